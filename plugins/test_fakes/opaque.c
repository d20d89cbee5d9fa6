/* Test fake: makes every pixel opaque whatever the mode says, so a test can see whether the host
   keeps the layer's alpha when it was asked to. */
#include <stddef.h>

#include "pollux_plugin.h"

static int32_t opaqueFilter(const PolluxPluginImage *source, PolluxPluginImage *destination,
                            const PolluxPluginParams *params) {
    (void)source, (void)params;
    for (int32_t y = 0; y < destination->height; ++y) {
        uint8_t *p = destination->pixels + (size_t)y * (size_t)destination->rowBytes;
        for (int32_t x = 0; x < destination->width; ++x) p[4 * x + 3] = 255;
    }
    return 0;
}

static const PolluxPluginInfo kInfo = {POLLUX_PLUGIN_ABI_VERSION, "Opaque", "Test", opaqueFilter};

POLLUX_PLUGIN_EXPORT const PolluxPluginInfo *pollux_plugin_entry(void) { return &kInfo; }
