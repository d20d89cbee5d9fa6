/* Test fake: a plug-in that scribbles over the destination and then reports failure. */
#include <stddef.h>
#include <string.h>

#include "pollux_plugin.h"

static int32_t failingFilter(const PolluxPluginImage *source, PolluxPluginImage *destination,
                             const PolluxPluginParams *params) {
    (void)source, (void)params;
    for (int32_t y = 0; y < destination->height; ++y)
        memset(destination->pixels + (size_t)y * (size_t)destination->rowBytes, 0x5A, (size_t)destination->width * 4);
    return 7;
}

static const PolluxPluginInfo kInfo = {POLLUX_PLUGIN_ABI_VERSION, "Always Fails", "Test", failingFilter};

POLLUX_PLUGIN_EXPORT const PolluxPluginInfo *pollux_plugin_entry(void) { return &kInfo; }
