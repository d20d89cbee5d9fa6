// The plug-in host: finds filter plug-ins (shared objects with the entry point of
// include/pollux_plugin.h) in a folder the caller names, and runs one by path.
//
// Nothing is loaded from a path that is not absolute, and nothing from a file whose dynamic symbol
// table, read from the file itself, lacks the entry point: such a file's code never runs. A file
// that has it is loaded with dlopen(RTLD_NOW | RTLD_LOCAL) through the descriptor that was checked,
// so the file that is loaded is the file that was read. Loading runs the object's initialisers;
// that is the purpose of this layer, and the reason the caller must name the folder.
#pragma once
#include <cstdint>

#include "pollux_plugin.h"

namespace platform {

// Called once for each plug-in found: its path (folder + "/" + file name), its name and its
// category. Texts are valid only during the call.
using PluginReport = void (*)(const char *path, const char *name, const char *category, void *user);

// Scans the files directly inside `folder` (an absolute path) whose names end in ".so", in byte
// order of their names, and reports each that is a plug-in of this ABI. Returns the number
// reported, or -1 when the folder is refused (null, relative, not a directory).
int32_t scanPlugins(const char *folder, PluginReport report, void *user);

// Whether the ELF file open on `fd` is a shared object for this machine that defines
// pollux_plugin_entry as a function in its dynamic symbol table. Reads only; every offset and
// size in the file is checked against the file.
bool fileDefinesPluginEntry(int fd);

// Results of invokePlugin besides the plug-in's own: the path names no plug-in of this ABI, the
// images are unusable.
constexpr int32_t kPluginNotAPlugin = -1;
constexpr int32_t kPluginBadImages = -2;

// Runs the plug-in at `path` (absolute) on source into destination (same size, BGRA), with the
// parameter block. Returns the plug-in's result (0 = success) or one of the codes above.
int32_t invokePlugin(const char *path, const PolluxPluginImage &source, PolluxPluginImage &destination,
                     const PolluxPluginParams &params);

}  // namespace platform
