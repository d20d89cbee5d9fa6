/*
 * Finds and runs plug-ins, which are shared libraries exporting one agreed entry function. A
 * candidate is opened as a regular file, its ELF symbol table is searched for that function, and
 * only then is it loaded through the same descriptor and its description checked. Scanning does
 * this for the libraries of one folder and reports their names and categories; invoking does it
 * for a single path, then runs the filter on a pair of images. Nothing stays loaded on the host's
 * behalf between calls: the file and library handles are released when their holders leave scope.
 */
#include "platform/plugin_host.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
#error "plug-ins: unknown machine"
#endif

// Bounds on what a file may make the host read or keep.
constexpr uint64_t kMaxTableBytes = uint64_t(64) << 20;  // one symbol or string table
constexpr size_t kMaxCandidates = 4096;                  // .so files looked at in one folder
constexpr size_t kMaxText = 255;                         // name and category bytes kept

// Reads exactly `bytes` at `offset` when the range lies inside a file of `fileBytes`.
bool readAt(int fd, uint64_t fileBytes, uint64_t offset, void *out, uint64_t bytes) {
    // Subtracting after the first test cannot wrap, while offset + bytes could. In a 100-byte
    // file, 20 bytes at offset 90 are refused because only 10 remain.
    if (offset > fileBytes || bytes > fileBytes - offset) return false;
    auto *to = static_cast<uint8_t *>(out);
    while (bytes > 0) {
        const ssize_t got = pread(fd, to, size_t(bytes), off_t(offset));
        // pread may deliver less than asked, hence the loop; zero here means the file became
        // shorter after its size was taken.
        if (got <= 0) return false;
        to += got, offset += uint64_t(got), bytes -= uint64_t(got);
    }
    return true;
}

bool endsWith(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// A regular file open for reading without blocking, or -1. With dirFd the name is inside it.
int openRegular(int dirFd, const char *name) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is then
    // checked on the descriptor, not the path, so it describes the very file that was opened.
    const int fd = dirFd >= 0 ? openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)
                              : open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
};

// A loaded plug-in: the library handle and its validated description.
struct LoadedPlugin {
    void *handle = nullptr;
    // Points into the library's own memory, so it is valid only while the handle is open.
    const PolluxPluginInfo *info = nullptr;
    ~LoadedPlugin() {
        if (handle) dlclose(handle);
    }
};

// Stops at kMaxText + 1, so 256 means "too long" without searching further for a terminator. Null
// counts as 0 and is refused like an empty text.
size_t boundedLength(const char *text) { return text ? strnlen(text, kMaxText + 1) : 0; }

// Loads the checked file through its descriptor: the object loaded is the one that was read,
// whatever happens to the path meanwhile. False (nothing kept) for anything that is no plug-in.
bool loadPlugin(int fd, LoadedPlugin &plugin) {
    // Comes before dlopen because loading already runs the library's initialisers.
    if (!fileDefinesPluginEntry(fd)) return false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    // RTLD_NOW makes an unresolved symbol fail the load here instead of in the middle of a filter;
    // RTLD_LOCAL keeps the plug-in's symbols from resolving those of libraries loaded later.
    plugin.handle = dlopen(self, RTLD_NOW | RTLD_LOCAL);
    if (!plugin.handle) return false;
    auto entry = reinterpret_cast<PolluxPluginEntry>(dlsym(plugin.handle, POLLUX_PLUGIN_ENTRY_NAME));
    if (!entry) return false;
    const PolluxPluginInfo *info = entry();
    // The version is compared before any other field is read, as the layout of the rest depends on
    // it.
    if (!info || info->abiVersion != POLLUX_PLUGIN_ABI_VERSION || !info->filter) return false;
    const size_t nameBytes = boundedLength(info->name), categoryBytes = boundedLength(info->category);
    if (nameBytes == 0 || nameBytes > kMaxText || categoryBytes == 0 || categoryBytes > kMaxText) return false;
    plugin.info = info;
    return true;
}

bool absolute(const char *path) { return path && path[0] == '/'; }

// Rows may be padded but not short: a width of 100 needs rowBytes of at least 400, four bytes a
// pixel.
bool usableImage(const PolluxPluginImage &image) {
    return image.pixels && image.width > 0 && image.height > 0 && image.width <= (1 << 16) &&
           image.height <= (1 << 16) && int64_t(image.rowBytes) >= int64_t(image.width) * 4;
}

}  // namespace

bool fileDefinesPluginEntry(int fd) {
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const uint64_t fileBytes = uint64_t(info.st_size);
    Elf64_Ehdr header{};
    if (!readAt(fd, fileBytes, 0, &header, sizeof header)) return false;
    // Accepts a 64-bit little-endian shared object for this machine. The entry size must match
    // because the headers are read straight into an array of Elf64_Shdr, and the limits on e_shnum
    // bound that array.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN || header.e_machine != kMachine ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shnum >= SHN_LORESERVE)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(fd, fileBytes, header.e_shoff, sections.data(), uint64_t(sections.size()) * sizeof(Elf64_Shdr)))
        return false;
    for (const Elf64_Shdr &symbols : sections) {
        if (symbols.sh_type != SHT_DYNSYM) continue;
        // The size is limited before memory is reserved for the table, and sh_link, the index of
        // the matching string table, is checked before it is used.
        if (symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_size > kMaxTableBytes ||
            symbols.sh_link >= sections.size())
            return false;
        const Elf64_Shdr &strings = sections[symbols.sh_link];
        if (strings.sh_type != SHT_STRTAB || strings.sh_size > kMaxTableBytes) return false;
        std::vector<Elf64_Sym> table(size_t(symbols.sh_size / sizeof(Elf64_Sym)));
        std::vector<char> names(size_t(strings.sh_size));
        if (!readAt(fd, fileBytes, symbols.sh_offset, table.data(), uint64_t(table.size()) * sizeof(Elf64_Sym)) ||
            !readAt(fd, fileBytes, strings.sh_offset, names.data(), names.size()))
            return false;
        static constexpr char kEntry[] = POLLUX_PLUGIN_ENTRY_NAME;
        for (const Elf64_Sym &symbol : table) {
            const int type = ELF64_ST_TYPE(symbol.st_info), bind = ELF64_ST_BIND(symbol.st_info);
            // An undefined symbol is an import, not a definition. The last two tests keep the
            // comparison below inside the string table.
            if (type != STT_FUNC || (bind != STB_GLOBAL && bind != STB_WEAK) || symbol.st_shndx == SHN_UNDEF ||
                symbol.st_name >= names.size() || names.size() - symbol.st_name < sizeof kEntry)
                continue;
            // The compared size includes the terminating zero, so a longer name that merely begins
            // with the entry's name does not match.
            if (std::memcmp(names.data() + symbol.st_name, kEntry, sizeof kEntry) == 0) return true;
        }
        return false;
    }
    return false;
}

// Returns the number of plug-ins found, or -1 when the folder is not an absolute path or cannot be
// opened. Files that fail a check are skipped without ending the scan.
int32_t scanPlugins(const char *folder, PluginReport report, void *user) {
    if (!absolute(folder)) return -1;
    const int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (dirFd < 0) return -1;
    // On success the stream owns dirFd and closedir releases it; only the failure path closes it
    // by hand.
    DIR *dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return -1;
    }
    std::vector<std::string> candidates;
    while (const dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name[0] != '.' && endsWith(name, ".so") && candidates.size() < kMaxCandidates)
            candidates.push_back(std::move(name));
    }
    // readdir promises no order; sorting makes the reports come in byte order of the names.
    std::sort(candidates.begin(), candidates.end());
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes were dropped first, so "/a//" becomes "/a/" and the root stays "/".
    if (base != "/") base += '/';
    int32_t found = 0;
    for (const std::string &name : candidates) {
        // Opened relative to the directory being read, so renaming the folder during the scan does
        // not lead to another one.
        OpenFile file{openRegular(dirfd(dir), name.c_str())};
        if (file.fd < 0) continue;
        LoadedPlugin plugin;
        if (!loadPlugin(file.fd, plugin)) continue;
        ++found;
        // The texts passed here live in a library that is released at the end of this turn, so the
        // callback must copy what it wants to keep.
        if (report) report((base + name).c_str(), plugin.info->name, plugin.info->category, user);
    }
    closedir(dir);
    return found;
}

int32_t invokePlugin(const char *path, const PolluxPluginImage &source, PolluxPluginImage &destination,
                     const PolluxPluginParams &params) {
    // Equal sizes matter because the copy below walks both images with the source's width and
    // height.
    if (!usableImage(source) || !usableImage(destination) || source.width != destination.width ||
        source.height != destination.height)
        return kPluginBadImages;
    if (!absolute(path)) return kPluginNotAPlugin;
    OpenFile file{openRegular(-1, path)};
    if (file.fd < 0) return kPluginNotAPlugin;
    LoadedPlugin plugin;
    if (!loadPlugin(file.fd, plugin)) return kPluginNotAPlugin;
    // The destination starts as the source, so a plug-in that changes part of the picture
    // leaves the rest.
    for (int32_t y = 0; y < source.height; ++y)
        std::memcpy(destination.pixels + size_t(y) * size_t(destination.rowBytes),
                    source.pixels + size_t(y) * size_t(source.rowBytes), size_t(source.width) * 4);
    PolluxPluginParams block = params;
    // Set by the host, whatever the caller put there.
    block.structSize = sizeof(PolluxPluginParams);
    // The plug-in gets its own copy of the source descriptor: it cannot redirect the host's.
    const PolluxPluginImage in = source;
    // Also a copy, but its pixel pointer is the caller's: the filter's pixels arrive, while
    // changes to the descriptor are dropped. The filter's result is returned unchanged.
    PolluxPluginImage out = destination;
    return plugin.info->filter(&in, &out, &block);
}

}  // namespace platform
