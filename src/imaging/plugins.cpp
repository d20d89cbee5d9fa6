// The plug-in list of the host's menus and the running of one plug-in on the current layer.
#include "imaging/plugins.h"

#include <algorithm>

#include "core/canvas.h"
#include "core/layer_slot.h"
#include "core/pixel_transfer.h"
#include "imaging/layer_io.h"
#include "imaging/work_buffers.h"
#include "platform/plugin_host.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/last_error.h"
#include "support/parallel_rows.h"

namespace imaging {
namespace {

// The report of one plug-in: a new entry at the head of the list. A failure here (no memory)
// leaves its own text and the scan goes on with the next plug-in.
void addReport(const char *first, const char *second, const char *third, void *) {
    guarded(error_text::PhotoshopPluginScan_cb, [&] {
        pluginList().entries.push_front(PluginListEntry{first ? first : "", second ? second : "", third ? third : ""});
    });
}

// Red and blue change places in every pixel of a canvas-sized RGBA32 buffer (RGBA <-> BGRA).
void swapRedBlue(uint8_t *buffer, int32_t width, int32_t height) {
    forEachRow(height, aboveParallelPixelThreshold(width, height), [&](int32_t y) noexcept {
        uint8_t *p = buffer + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, p += 4) std::swap(p[0], p[2]);
    });
}

}  // namespace

ForcedTransparencyLock::ForcedTransparencyLock(bool force) {
    if (force && layerTable().currentSlot) {
        layer_ = layerTable().currentSlot;
        before_ = layer_->transparencyLocked;
        layer_->transparencyLocked = 1;
    }
}

ForcedTransparencyLock::~ForcedTransparencyLock() {
    if (layer_) layer_->transparencyLocked = before_;
}

int32_t scanPluginFolder(const char *location) { return platform::scanPlugins(location, addReport, nullptr); }

const char *takeNextPluginName() {
    PluginList &list = pluginList();
    if (list.entries.empty()) {
        list.nameBuffer.clear();
        return list.nameBuffer.c_str();
    }
    const PluginListEntry &head = list.entries.front();
    list.nameBuffer = head.second + " :: " + head.third + " :: " + head.first;
    list.entries.pop_front();
    return list.nameBuffer.c_str();
}

bool runPluginOnCurrentLayer(const char *path, PolluxPluginParams params, bool keepTransparency) {
    WorkBuffers &buffers = workBuffers();
    const size_t bytes = canvasBytes32();
    if (bytes == 0 || !buffers.source32 || buffers.source32.bytes != bytes || !buffers.destination32 ||
        buffers.destination32.bytes != bytes)
        return false;
    // No file named, nothing to run and nothing to report.
    if (!path || !*path) return false;
    const int32_t width = canvas().width, height = canvas().height;
    uint8_t *source = buffers.source32.get();
    uint8_t *destination = buffers.destination32.get();
    fillFromCurrentLayer32(source);
    swapRedBlue(source, width, height);
    const PolluxPluginImage in{width, height, width * 4, source};
    PolluxPluginImage out{width, height, width * 4, destination};
    params.mode = keepTransparency ? POLLUX_PLUGIN_MODE_KEEP_TRANSPARENCY : POLLUX_PLUGIN_MODE_ALL_CHANNELS;
    const int32_t result = platform::invokePlugin(path, in, out, params);
    swapRedBlue(source, width, height);
    if (result != 0) {
        setLastError(error_text::InvokePSPlugin);
        return false;
    }
    swapRedBlue(destination, width, height);
    const ForcedTransparencyLock lock(keepTransparency);
    loadCurrentLayerThroughSelection(destination, size_t(width) * 4);
    return true;
}

}  // namespace imaging

extern "C" PLX_API int32_t PLX_PhotoshopPluginScan(const char *location) {
    return guarded(error_text::PhotoshopPluginScan, -1, [&] { return imaging::scanPluginFolder(location); });
}

extern "C" PLX_API const char *PLX_PhotoshopPluginNextName(void) {
    return guarded(error_text::PLX_PhotoshopPluginNextName, "", [] { return imaging::takeNextPluginName(); });
}
