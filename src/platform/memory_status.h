// How much memory the machine can still give this process, in the two figures the undo budget
// weighs: available physical memory and available commit (page file) headroom.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct MemoryStatus {
    uint64_t availablePhysicalBytes = 0;
    // What a Windows host calls the available page file: how much more memory may be committed,
    // RAM and swap together.
    uint64_t availablePageFileBytes = 0;
    // The totals beside them: MemTotal, and MemTotal + SwapTotal, each lowered to the tightest
    // cgroup limit.
    uint64_t totalPhysicalBytes = 0;
    uint64_t totalPageFileBytes = 0;
};

// The figures for this process. On Linux: MemAvailable of /proc/meminfo is the physical figure,
// MemAvailable + SwapFree the commit headroom, and both are lowered to what the process's memory
// cgroup (v2 memory.max or v1 memory.limit_in_bytes, on its own level and every level above)
// still leaves below its limit. Null when /proc/meminfo cannot be read.
std::optional<MemoryStatus> queryMemoryStatus();

// The same reading over another file-system root (the directory that holds proc/ and sys/), so
// that tests can lay out their own /proc and /sys trees.
std::optional<MemoryStatus> queryMemoryStatusUnder(const std::string &root);

// Test hook: while set, queryMemoryStatus returns this value (a null optional reads as a failed
// query) instead of reading the machine. resetMemoryStatusForTesting goes back to the machine.
void setMemoryStatusForTesting(std::optional<MemoryStatus> status);
void resetMemoryStatusForTesting();

}  // namespace platform
