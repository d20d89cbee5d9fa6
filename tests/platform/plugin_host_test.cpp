// The plug-in host: which files count as plug-ins (read from the file before anything is loaded),
// the folder scan and running a plug-in by path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/plugin_host.h"
#include "scratch_dir.h"

namespace {

// Both folders come from the build and must be absolute, since the scan refuses relative ones.
const std::string kExamples = POLLUX_PLUGIN_BUILD_DIR;
const std::string kFakes = POLLUX_PLUGIN_FAKES_DIR;

using Reports = std::vector<std::tuple<std::string, std::string, std::string>>;

// The texts are copied into strings, so the pointers need to live only for the call. The user
// pointer must be a Reports; scans below that pass null rely on nothing being reported.
void collect(const char *path, const char *name, const char *category, void *user) {
    static_cast<Reports *>(user)->emplace_back(path, name, category);
}

// A file that cannot be opened gives an empty vector rather than an error, so callers have to
// check the size.
std::vector<char> readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class PluginHost : public ::testing::Test {
protected:
    ScratchDir scratch{"pollux-plugin-host"};
    // This is initialised from scratch and so must stay declared after it, because members are
    // built in declaration order.
    const std::string dir = scratch.path();
    void SetUp() override {
        // The environment belongs to the whole process, so a mark inherited from outside or left
        // by an earlier test is cleared before this one starts.
        unsetenv("POLLUX_FAKE_NO_ENTRY_LOADED");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        // The fake's initialiser would have marked the environment had it ever run.
        EXPECT_EQ(std::getenv("POLLUX_FAKE_NO_ENTRY_LOADED"), nullptr) << "the file without an entry point was loaded";
    }
    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is returned.
    std::string write(const std::string &name, const std::vector<char> &bytes) const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
    // The check works on an open descriptor, which stays with the caller and is closed here. A
    // file that cannot be opened also gives false, so a wrong path would look like a file that is
    // no plug-in.
    static bool definesEntry(const std::string &path) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        const bool yes = platform::fileDefinesPluginEntry(fd);
        close(fd);
        return yes;
    }
};

TEST_F(PluginHost, OnlyElfObjectsDefiningTheEntryPointCount) {
    const std::vector<char> invert = readAll(kExamples + "/invert.so");
    // The edits below cut at 64 bytes and patch offsets 0x12 and 0x28, so a missing or tiny
    // example has to stop the test here.
    ASSERT_GT(invert.size(), 1000u);
    // Damaged copies of a real plug-in: cut short, section table moved past the end, symbol table
    // claiming more than the file holds.
    std::vector<char> cut(invert.begin(), invert.begin() + 64);
    std::vector<char> farSections = invert;
    // An offset of 1 TB lies far beyond the end of the file, so the section table must be checked
    // against the file size before it is read.
    const uint64_t far = uint64_t(1) << 40;
    std::memcpy(farSections.data() + 0x28, &far, sizeof far);  // e_shoff
    std::vector<char> wrongMachine = invert;
    // Changing the low byte of this two-byte field is enough to name another machine; the rest of
    // the file stays a valid plug-in.
    wrongMachine[0x12] = 0x28;  // e_machine: ARM
    const struct {
        const char *what;
        std::string path;
        bool expected;
    } cases[] = {
        {"the invert example", kExamples + "/invert.so", true},
        {"the sepia example", kExamples + "/sepia.so", true},
        {"a plug-in that fails when run", kFakes + "/failing.so", true},
        {"a shared object without the entry point", kFakes + "/no_entry.so", false},
        {"a text file", write("text.so", {'h', 'i', '\n'}), false},
        {"an empty file", write("empty.so", {}), false},
        {"a cut ELF header", write("cut.so", cut), false},
        {"a section table past the end", write("far.so", farSections), false},
        {"another machine", write("arm.so", wrongMachine), false},
        {"the test program (no entry point)", "/proc/self/exe", false},
    };
    for (const auto &c : cases) EXPECT_EQ(definesEntry(c.path), c.expected) << c.what;
    // An invalid descriptor is answered with false like any other file that does not qualify.
    EXPECT_FALSE(platform::fileDefinesPluginEntry(-1));
}

TEST_F(PluginHost, ScanReportsPathNameAndCategoryInNameOrder) {
    Reports reports;
    // The folder is given with a trailing slash, yet the expected paths hold a single one, so the
    // scan must not add a second.
    EXPECT_EQ(platform::scanPlugins((kExamples + "/").c_str(), collect, &reports), 2);
    EXPECT_EQ(reports,
              (Reports{{kExamples + "/invert.so", "Invert", "Colour"}, {kExamples + "/sepia.so", "Sepia", "Photo"}}));
    // Among the fakes only the one that fails when run is a plug-in: the one without the entry
    // point is never loaded, the one of another ABI is refused.
    reports.clear();
    EXPECT_EQ(platform::scanPlugins(kFakes.c_str(), collect, &reports), 2);
    EXPECT_EQ(reports,
              (Reports{{kFakes + "/failing.so", "Always Fails", "Test"}, {kFakes + "/opaque.so", "Opaque", "Test"}}));
}

TEST_F(PluginHost, ScanRefusesWhatIsNoAbsoluteFolder) {
    // From the examples' parent folder a relative path would find them.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory is shared by the whole process. The loop uses EXPECT rather than
    // ASSERT so that a failure still reaches the line that restores it.
    std::filesystem::current_path(std::filesystem::path(kExamples).parent_path());
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // compile.
    for (const char *location : {(const char *)nullptr, "", ".", "plugins", "plugins/", "./plugins"})
        EXPECT_EQ(platform::scanPlugins(location, collect, nullptr), -1) << (location ? location : "null");
    std::filesystem::current_path(before);
    // A plain file and a missing folder both give -1, which differs from the 0 of a folder that
    // was read but holds no plug-ins.
    EXPECT_EQ(platform::scanPlugins((kExamples + "/invert.so").c_str(), collect, nullptr), -1);
    EXPECT_EQ(platform::scanPlugins((dir + "/missing").c_str(), collect, nullptr), -1);
    // Names that do not end in ".so" are not looked at, hidden files neither.
    ASSERT_EQ(symlink((kExamples + "/invert.so").c_str(), (dir + "/invert.so.bak").c_str()), 0);
    // Both links lead to a real plug-in, so nothing but their names can keep them out of the
    // count.
    ASSERT_EQ(symlink((kExamples + "/invert.so").c_str(), (dir + "/.hidden.so").c_str()), 0);
    EXPECT_EQ(platform::scanPlugins(dir.c_str(), collect, nullptr), 0);
}

TEST_F(PluginHost, InvokeRunsThePluginIntoTheDestination) {
    // Two BGRA pixels in rows of 12 bytes (4 bytes of padding).
    std::vector<uint8_t> source = {10, 20, 30, 40, 200, 100, 0, 255, 9, 9, 9, 9};
    std::vector<uint8_t> destination(12, 0);
    const PolluxPluginImage in{2, 1, 12, source.data()};
    PolluxPluginImage out{2, 1, 12, destination.data()};
    PolluxPluginParams params{};
    EXPECT_EQ(platform::invokePlugin((kExamples + "/invert.so").c_str(), in, out, params), 0);
    // Each colour byte becomes 255 minus itself, such as 10 to 245 and 200 to 55, while the alpha
    // bytes 40 and 255 stay. The last four bytes remain 0 although the source padding holds 9, so
    // padding is not copied.
    EXPECT_EQ(destination, (std::vector<uint8_t>{245, 235, 225, 40, 55, 155, 255, 255, 0, 0, 0, 0}));
    // style[0] = 1: red only (the third byte).
    params.style[0] = 1;
    EXPECT_EQ(platform::invokePlugin((kExamples + "/invert.so").c_str(), in, out, params), 0);
    // Red goes from 30 to 225 and from 0 to 255. Blue and green are back to the source's values,
    // so they must be written from the source and not left from the first run.
    EXPECT_EQ(destination, (std::vector<uint8_t>{10, 20, 225, 40, 200, 100, 255, 255, 0, 0, 0, 0}));
    EXPECT_EQ(source, (std::vector<uint8_t>{10, 20, 30, 40, 200, 100, 0, 255, 9, 9, 9, 9}));
}

TEST_F(PluginHost, InvokeReportsFailuresAndRunsNothingElse) {
    std::vector<uint8_t> source(16, 77), destination(16, 1);
    const PolluxPluginImage in{2, 2, 8, source.data()};
    PolluxPluginImage out{2, 2, 8, destination.data()};
    const PolluxPluginParams params{};
    // The plug-in's own result, here 7, is handed back unchanged, apart from the host's named
    // codes for calls it refuses.
    EXPECT_EQ(platform::invokePlugin((kFakes + "/failing.so").c_str(), in, out, params), 7);
    // The refusals cover a library without the entry point, one of another ABI, a folder, a
    // missing file, a bare name and an empty path. The bare name matters because the system loader
    // would look for it in its library search path.
    for (const std::string &path : {kFakes + "/no_entry.so", kFakes + "/old_abi.so", kExamples, dir + "/missing.so",
                                    std::string("invert.so"), std::string()})
        EXPECT_EQ(platform::invokePlugin(path.c_str(), in, out, params), platform::kPluginNotAPlugin) << path;
    EXPECT_EQ(platform::invokePlugin(nullptr, in, out, params), platform::kPluginNotAPlugin);
    // Two pixels of 4 bytes need rows of at least 8, so 7 is refused. The other image is 1 pixel
    // wide against the source's 2, and both sizes have to match.
    const PolluxPluginImage shortRows{2, 2, 7, source.data()};
    const PolluxPluginImage otherSize{1, 2, 8, destination.data()};
    PolluxPluginImage outCopy = out;
    EXPECT_EQ(platform::invokePlugin((kExamples + "/invert.so").c_str(), shortRows, outCopy, params),
              platform::kPluginBadImages);
    PolluxPluginImage otherOut = otherSize;
    EXPECT_EQ(platform::invokePlugin((kExamples + "/invert.so").c_str(), in, otherOut, params),
              platform::kPluginBadImages);
}

}  // namespace
