/*
 * Checks how free memory is derived from the kernel's text files, how a test can replace that
 * answer, and that advice on large blocks does not alter their contents. The fixture builds a
 * small tree of meminfo, cgroup and mount files and has the query read it instead of the real
 * root. The cgroup tests combine a membership file, a mount table and limit files, which must
 * agree on their paths for a limit to be found. The override is state shared by the whole process,
 * so the test that sets it also resets it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/memory_status.h"
#include "support/heap.h"

namespace {
namespace fs = std::filesystem;
// The meminfo figures are in kB while the status is in bytes. The 64-bit type also keeps products
// such as 4500000 * 1024 from overflowing an int.
constexpr uint64_t kKB = 1024;

// A private /proc and /sys tree under a temporary directory.
class MemoryStatusTree : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        // The test's name is part of the path, so fixture tests running side by side do not share
        // a tree.
        root = fs::temp_directory_path() /
               ("pollux-memstatus-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A tree left by an aborted run is removed first, as a stale meminfo would break the test
        // that expects no status.
        fs::remove_all(root);
        fs::create_directories(root / "proc/self");
    }
    void TearDown() override { fs::remove_all(root); }

    // The path must be relative. With a leading slash the / operator would drop the root and the
    // file would land in the real system tree.
    void write(const std::string &path, const std::string &text) {
        const fs::path file = root / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void meminfo(uint64_t availableKB, uint64_t swapFreeKB) {
        // MemTotal and MemFree hold figures unlike the available one, so reading the wrong line
        // shows up as a wrong result.
        write("proc/meminfo", "MemTotal:       24680648 kB\nMemFree:        1000 kB\nMemAvailable:   " +
                                  std::to_string(availableKB) + " kB\nSwapTotal:      0 kB\nSwapFree:       " +
                                  std::to_string(swapFreeKB) + " kB\n");
    }
    std::optional<platform::MemoryStatus> read() { return platform::queryMemoryStatusUnder(root.string()); }
};

TEST_F(MemoryStatusTree, PhysicalIsAvailableAndThePageFileAddsFreeSwap) {
    meminfo(4000000, 500000);
    const auto status = read();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->availablePhysicalBytes, 4000000 * kKB);
    EXPECT_EQ(status->availablePageFileBytes, 4500000 * kKB);
}

TEST_F(MemoryStatusTree, NoReadableFiguresIsNoStatus) {
    // Both a missing meminfo and one without MemAvailable give no status. MemFree is not taken as
    // a substitute.
    EXPECT_FALSE(read());
    write("proc/meminfo", "MemTotal: 100 kB\nMemFree: 50 kB\n");
    EXPECT_FALSE(read());
}

TEST_F(MemoryStatusTree, AUnifiedCgroupLimitOnAnyLevelLowersBothFigures) {
    meminfo(4000000, 1000000);
    write("proc/self/cgroup", "0::/user.slice/app.scope\n");
    write("proc/self/mountinfo",
          "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n"
          "31 23 0:27 / /tmp rw - tmpfs tmpfs rw\n");
    // The process's own level is unlimited and the limit sits on its parent, so the search has to
    // climb. There 1024 MB less 24 MB used leaves 1000 MB, below the machine's figures, and free
    // swap is not added on top.
    write("sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n");
    write("sys/fs/cgroup/user.slice/app.scope/memory.current", "1000\n");
    write("sys/fs/cgroup/user.slice/memory.max", std::to_string(1024 * 1024 * kKB) + "\n");      // 1 GB
    write("sys/fs/cgroup/user.slice/memory.current", std::to_string(24 * 1024 * kKB) + "\n");   // 24 MB used
    const auto status = read();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->availablePhysicalBytes, 1000 * 1024 * kKB);
    EXPECT_EQ(status->availablePageFileBytes, 1000 * 1024 * kKB);
}

TEST_F(MemoryStatusTree, LimitsAboveTheMachinesFiguresChangeNothing) {
    meminfo(2000, 0);
    write("proc/self/cgroup", "0::/\n");
    write("proc/self/mountinfo", "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
    write("sys/fs/cgroup/memory.max", "max\n");
    auto status = read();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->availablePhysicalBytes, 2000 * kKB);
    // 1 GB with nothing used is far above the 2000 kB the machine has, so the smaller machine
    // figure stands.
    write("sys/fs/cgroup/memory.max", std::to_string(1 << 30) + "\n");
    write("sys/fs/cgroup/memory.current", "0\n");
    status = read();
    EXPECT_EQ(status->availablePageFileBytes, 2000 * kKB);
}

TEST_F(MemoryStatusTree, AVersionOneMemoryLimitCounts) {
    meminfo(8000000, 0);
    write("proc/self/cgroup",
          "5:cpu,cpuacct:/\n4:memory:/jobs/42\n0::/\n");
    // Only the memory controller's line places the process in /jobs/42. Following the cpu or the
    // unified entry would lead to the top level and miss the limit.
    write("proc/self/mountinfo",
          "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
          "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
          "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n");
    // The unlimited number v1 shows at the top, a real limit on the job's own level.
    write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
    write("sys/fs/cgroup/memory/memory.usage_in_bytes", "5000000\n");
    write("sys/fs/cgroup/memory/jobs/42/memory.limit_in_bytes", std::to_string(512 * 1024 * kKB) + "\n");
    // Usage is 7 bytes above the limit. A plain unsigned subtraction would wrap to a huge number,
    // so the result has to stop at zero.
    write("sys/fs/cgroup/memory/jobs/42/memory.usage_in_bytes", std::to_string(512 * 1024 * kKB + 7) + "\n");
    const auto status = read();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->availablePhysicalBytes, 0u);  // already over its limit
    EXPECT_EQ(status->availablePageFileBytes, 0u);
}

TEST_F(MemoryStatusTree, AMountShowingPartOfTheHierarchyIsFollowedFromItsRoot) {
    meminfo(8000000, 0);
    write("proc/self/cgroup", "0::/kubepods/pod1/c1\n");
    // The mount shows the hierarchy from /kubepods/pod1 down, so that prefix is taken off the
    // process's path and /c1 is looked up under the mount point. 300 MB less 100 MB leaves 200 MB.
    write("proc/self/mountinfo", "30 23 0:26 /kubepods/pod1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
    write("sys/fs/cgroup/c1/memory.max", std::to_string(300 * 1024 * kKB) + "\n");
    write("sys/fs/cgroup/c1/memory.current", std::to_string(100 * 1024 * kKB) + "\n");
    const auto status = read();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->availablePhysicalBytes, 200 * 1024 * kKB);
}

TEST(MemoryStatus, TheTestOverrideStandsInForTheMachine) {
    // Three states are passed through: a fixed status, an explicit absence of one, and the real
    // machine again. The reset must come before the last query, which expects real figures.
    platform::setMemoryStatusForTesting(platform::MemoryStatus{5, 6});
    EXPECT_EQ(platform::queryMemoryStatus()->availablePageFileBytes, 6u);
    platform::setMemoryStatusForTesting(std::nullopt);
    EXPECT_FALSE(platform::queryMemoryStatus());
    platform::resetMemoryStatusForTesting();
    const auto machine = platform::queryMemoryStatus();
    ASSERT_TRUE(machine);
    EXPECT_GT(machine->availablePhysicalBytes, 0u);
}

}  // namespace

namespace {
TEST(LargeBlockAdvice, LeavesEveryBlockAsItWas) {
    // A null block with a large size has to be accepted without being touched.
    adviseLargeBlock(nullptr, size_t(64) << 20);
    // The sizes cover a small block, a few megabytes, and a larger one whose length is no multiple
    // of a page.
    for (const size_t bytes : {size_t(100), size_t(4) << 20, (size_t(9) << 20) + 12345}) {
        std::vector<uint8_t> block(bytes);
        for (size_t i = 0; i < bytes; ++i) block[i] = uint8_t(i * 13);
        adviseLargeBlock(block.data(), bytes);
        // A step of 4093 is just under 4096, so at least one byte of every 4 KB page is checked.
        // The last byte is checked separately because the steps may miss it.
        for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(block[i], uint8_t(i * 13));
        EXPECT_EQ(block[bytes - 1], uint8_t((bytes - 1) * 13));
    }
}
}  // namespace
