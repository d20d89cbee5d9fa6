#include "platform/memory_status.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#if defined(__linux__)
#endif

namespace platform {
namespace {

struct Override {
    bool active = false;
    std::optional<MemoryStatus> status;
};
Override &testOverride() {
    static Override value;
    return value;
}

std::optional<std::string> readFile(const std::string &path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first number of a file ("max" and anything unreadable give nothing).
std::optional<uint64_t> readNumber(const std::string &path) {
    const std::optional<std::string> text = readFile(path);
    if (!text) return std::nullopt;
    const char *begin = text->c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin < '0' || *begin > '9') return std::nullopt;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(begin, &end, 10);
    if (end == begin) return std::nullopt;
    return static_cast<uint64_t>(value);
}

// A "Name:   123 kB" line of /proc/meminfo, in bytes.
std::optional<uint64_t> meminfoBytes(const std::string &meminfo, const std::string &name) {
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        uint64_t kilobytes = 0;
        if (!(fields >> kilobytes)) return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;
}

std::vector<std::string> splitFields(const std::string &line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

// One mounted cgroup hierarchy: where it is mounted, the part of the hierarchy the mount shows,
// and the process's path inside the hierarchy.
struct CgroupMount {
    std::string mountPoint;
    std::string mountRoot;
    std::string processPath;
    bool unified = false;
};

// The memory hierarchies of the process from /proc/self/mountinfo and /proc/self/cgroup.
std::vector<CgroupMount> memoryCgroups(const std::string &root) {
    std::vector<CgroupMount> mounts;
    const std::optional<std::string> membership = readFile(root + "/proc/self/cgroup");
    const std::optional<std::string> mountinfo = readFile(root + "/proc/self/mountinfo");
    if (!membership || !mountinfo) return mounts;

    std::string unifiedPath, memoryPath;
    bool haveUnified = false, haveMemory = false;
    std::istringstream memberLines(*membership);
    std::string line;
    while (std::getline(memberLines, line)) {
        // "hierarchy-id:controllers:path"; the path may itself hold colons.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            unifiedPath = path;
            haveUnified = true;
        }
        for (const std::string &controller : splitFields(controllers, ','))
            if (controller == "memory") {
                memoryPath = path;
                haveMemory = true;
            }
    }

    std::istringstream mountLines(*mountinfo);
    while (std::getline(mountLines, line)) {
        // "id parent major:minor root mount-point options [optional...] - type source super-options"
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream head(line.substr(0, dash));
        std::string id, parent, device, mountRoot, mountPoint;
        if (!(head >> id >> parent >> device >> mountRoot >> mountPoint)) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source, superOptions;
        tail >> type >> source >> superOptions;
        CgroupMount mount{root + mountPoint, mountRoot, {}, false};
        if (type == "cgroup2" && haveUnified) {
            mount.processPath = unifiedPath;
            mount.unified = true;
            mounts.push_back(mount);
        } else if (type == "cgroup" && haveMemory) {
            for (const std::string &option : splitFields(superOptions, ','))
                if (option == "memory") {
                    mount.processPath = memoryPath;
                    mounts.push_back(mount);
                }
        }
    }
    return mounts;
}

// A limit file and the usage file beside it.
struct LimitFiles {
    std::string limit, usage;
};

// Every level from the process's cgroups up to the top of each memory hierarchy, whether or not it
// sets a limit now.
std::vector<LimitFiles> cgroupLimitFiles(const std::string &root) {
    std::vector<LimitFiles> files;
    for (const CgroupMount &mount : memoryCgroups(root)) {
        // Only the part of the process's path below what the mount shows is reachable. (A path
        // from outside it, as a cgroup namespace gives, is read at the mount.)
        std::string path = mount.processPath;
        if (mount.mountRoot != "/")
            path = path.compare(0, mount.mountRoot.size(), mount.mountRoot) == 0 ? path.substr(mount.mountRoot.size())
                                                                                 : std::string();
        const char *limitFile = mount.unified ? "/memory.max" : "/memory.limit_in_bytes";
        const char *usageFile = mount.unified ? "/memory.current" : "/memory.usage_in_bytes";
        for (;;) {
            while (!path.empty() && path.back() == '/') path.pop_back();
            const std::string directory = mount.mountPoint + path;
            files.push_back({directory + limitFile, directory + usageFile});
            if (path.empty()) break;
            const size_t parent = path.rfind('/');
            path.erase(parent == std::string::npos ? 0 : parent);
        }
    }
    return files;
}

// The levels of a root, found once: a process does not move between cgroups while it paints.
const std::vector<LimitFiles> &cachedLimitFiles(const std::string &root) {
    static std::map<std::string, std::vector<LimitFiles>> found;
    auto at = found.find(root);
    if (at == found.end()) at = found.emplace(root, cgroupLimitFiles(root)).first;
    return at->second;
}

constexpr uint64_t kNoLimit = uint64_t(1) << 62;

// What the process's cgroups still allow before the tightest limit on its way to the top is hit;
// nothing when no level sets a limit.
std::optional<uint64_t> cgroupHeadroom(const std::string &root) {
    std::optional<uint64_t> headroom;
    for (const LimitFiles &level : cachedLimitFiles(root)) {
        const std::optional<uint64_t> limit = readNumber(level.limit);
        // "max", or the page-rounded largest number that version 1 shows for no limit.
        if (!limit || *limit >= kNoLimit) continue;
        const uint64_t usage = readNumber(level.usage).value_or(0);
        const uint64_t left = usage < *limit ? *limit - usage : 0;
        headroom = headroom ? std::min(*headroom, left) : left;
    }
    return headroom;
}

// The tightest limit on the way to the top; nothing when no level sets one.
std::optional<uint64_t> cgroupLimit(const std::string &root) {
    std::optional<uint64_t> tightest;
    for (const LimitFiles &level : cachedLimitFiles(root)) {
        const std::optional<uint64_t> limit = readNumber(level.limit);
        if (!limit || *limit >= kNoLimit) continue;
        tightest = tightest ? std::min(*tightest, *limit) : *limit;
    }
    return tightest;
}

}  // namespace

std::optional<MemoryStatus> queryMemoryStatusUnder(const std::string &root) {
    const std::optional<std::string> meminfo = readFile(root + "/proc/meminfo");
    if (!meminfo) return std::nullopt;
    const std::optional<uint64_t> available = meminfoBytes(*meminfo, "MemAvailable");
    if (!available) return std::nullopt;
    MemoryStatus status;
    status.availablePhysicalBytes = *available;
    status.availablePageFileBytes = *available + meminfoBytes(*meminfo, "SwapFree").value_or(0);
    status.totalPhysicalBytes = meminfoBytes(*meminfo, "MemTotal").value_or(*available);
    status.totalPageFileBytes = status.totalPhysicalBytes + meminfoBytes(*meminfo, "SwapTotal").value_or(0);
    if (const std::optional<uint64_t> limit = cgroupLimit(root)) {
        status.totalPhysicalBytes = std::min(status.totalPhysicalBytes, *limit);
        status.totalPageFileBytes = std::min(status.totalPageFileBytes, *limit);
    }
    // A limit of "max" or the v1 "unlimited" number leaves the machine's figures as they are.
    if (const std::optional<uint64_t> headroom = cgroupHeadroom(root)) {
        status.availablePhysicalBytes = std::min(status.availablePhysicalBytes, *headroom);
        status.availablePageFileBytes = std::min(status.availablePageFileBytes, *headroom);
    }
    return status;
}

std::optional<MemoryStatus> queryMemoryStatus() {
    if (testOverride().active) return testOverride().status;
    return queryMemoryStatusUnder("");
}

void setMemoryStatusForTesting(std::optional<MemoryStatus> status) {
    testOverride().active = true;
    testOverride().status = status;
}

void resetMemoryStatusForTesting() { testOverride() = Override{}; }

}  // namespace platform
