// Filter plug-ins for the host's menus: the list a folder scan fills (taken one name at a time)
// and the running of one plug-in on the current layer.
#pragma once
#include <cstdint>
#include <forward_list>
#include <string>

#include "pollux_plugin.h"

// One plug-in as the scan reported it: first its path, second its name, third its category.
struct PluginListEntry {
    std::string first, second, third;
};

struct PluginList {
    std::forward_list<PluginListEntry> entries;  // newest first; an entry lives until it is taken
    std::string nameBuffer;                      // what PLX_PhotoshopPluginNextName returned last
};
[[gnu::const]] PluginList &pluginList();

struct LayerSlot;

namespace imaging {

// With force set, the current layer's transparency lock is on for the life of the guard and put
// back as it was after, also when the guarded write throws. Without force it does nothing.
class ForcedTransparencyLock {
public:
    explicit ForcedTransparencyLock(bool force);
    ~ForcedTransparencyLock();
    ForcedTransparencyLock(const ForcedTransparencyLock &) = delete;
    ForcedTransparencyLock &operator=(const ForcedTransparencyLock &) = delete;

private:
    LayerSlot *layer_ = nullptr;
    uint8_t before_ = 0;
};

// Scans the absolute folder `location` and puts an entry for every plug-in found at the head of
// the list. The number found, or -1 when the folder is refused.
int32_t scanPluginFolder(const char *location);

// The head entry as "name :: category :: path" (second, third, first), removed from the list;
// empty text when the list is empty. The text stays valid until the next call.
const char *takeNextPluginName();

// Runs the plug-in at `path` on the current layer: the source work buffer refreshed and turned to
// BGRA, the plug-in run into the destination buffer with mode 0 (keepTransparency) or 2, and on
// success the destination turned back to RGBA and written into the layer through the selection,
// with the layer's alpha kept during the write when keepTransparency is set. The source buffer
// holds the layer's RGBA again afterwards. False, with nothing written, when the buffers are
// missing, no path is given, the path names no plug-in or the plug-in reports failure; the last
// two leave "InvokePSPlugin Excpt" as the last error.
bool runPluginOnCurrentLayer(const char *path, PolluxPluginParams params, bool keepTransparency);

}  // namespace imaging
