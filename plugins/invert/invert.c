/* Invert: every colour channel becomes 255 minus itself; alpha is kept.
   style[0] chooses the channels: 0 all three, 1 red only, 2 green only, 3 blue only (other values:
   all three). */
#include <stddef.h>

#include "pollux_plugin.h"

static int32_t invertFilter(const PolluxPluginImage *source, PolluxPluginImage *destination,
                            const PolluxPluginParams *params) {
    if (!source || !destination || !params || source->width != destination->width ||
        source->height != destination->height)
        return 1;
    /* Byte order is blue, green, red, alpha. */
    int invertBlue = 1, invertGreen = 1, invertRed = 1;
    switch (params->style[0]) {
        case 1: invertGreen = invertBlue = 0; break;
        case 2: invertRed = invertBlue = 0; break;
        case 3: invertRed = invertGreen = 0; break;
        default: break;
    }
    for (int32_t y = 0; y < source->height; ++y) {
        const uint8_t *from = source->pixels + (size_t)y * (size_t)source->rowBytes;
        uint8_t *to = destination->pixels + (size_t)y * (size_t)destination->rowBytes;
        for (int32_t x = 0; x < source->width; ++x, from += 4, to += 4) {
            to[0] = invertBlue ? (uint8_t)(255 - from[0]) : from[0];
            to[1] = invertGreen ? (uint8_t)(255 - from[1]) : from[1];
            to[2] = invertRed ? (uint8_t)(255 - from[2]) : from[2];
            to[3] = from[3];
        }
    }
    return 0;
}

static const PolluxPluginInfo kInfo = {POLLUX_PLUGIN_ABI_VERSION, "Invert", "Colour", invertFilter};

POLLUX_PLUGIN_EXPORT const PolluxPluginInfo *pollux_plugin_entry(void) { return &kInfo; }
