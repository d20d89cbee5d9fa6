/* Sepia: a channel mixer toward old-photograph brown.
   slider[0] (0..1000) is the strength: 0 leaves the picture, 1000 is full sepia; values outside
   are taken to the nearest end. With flag[1] on, the tone is the request's colour (red, green,
   blue) scaled by each pixel's brightness instead of the sepia mix. Alpha is kept, and with mode
   POLLUX_PLUGIN_MODE_ALL_CHANNELS and flag[2] on it becomes opaque. */
#include <stddef.h>

#include "pollux_plugin.h"

static uint8_t clampByte(int32_t v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

static int32_t sepiaFilter(const PolluxPluginImage *source, PolluxPluginImage *destination,
                           const PolluxPluginParams *params) {
    if (!source || !destination || !params || source->width != destination->width ||
        source->height != destination->height)
        return 1;
    int32_t strength = params->slider[0];
    strength = strength < 0 ? 0 : strength > 1000 ? 1000 : strength;
    const int tinted = params->flag[1] != 0;
    const int opaque = params->mode == POLLUX_PLUGIN_MODE_ALL_CHANNELS && params->flag[2] != 0;
    const int32_t tr = clampByte(params->red), tg = clampByte(params->green), tb = clampByte(params->blue);
    for (int32_t y = 0; y < source->height; ++y) {
        const uint8_t *from = source->pixels + (size_t)y * (size_t)source->rowBytes;
        uint8_t *to = destination->pixels + (size_t)y * (size_t)destination->rowBytes;
        for (int32_t x = 0; x < source->width; ++x, from += 4, to += 4) {
            const int32_t b = from[0], g = from[1], r = from[2];
            int32_t sr, sg, sb;
            if (tinted) {
                const int32_t grey = (77 * r + 150 * g + 29 * b + 128) >> 8;
                sr = grey * tr / 255, sg = grey * tg / 255, sb = grey * tb / 255;
            } else {
                /* The mixer in thousandths. */
                sr = (393 * r + 769 * g + 189 * b) / 1000;
                sg = (349 * r + 686 * g + 168 * b) / 1000;
                sb = (272 * r + 534 * g + 131 * b) / 1000;
            }
            to[2] = clampByte(r + (clampByte(sr) - r) * strength / 1000);
            to[1] = clampByte(g + (clampByte(sg) - g) * strength / 1000);
            to[0] = clampByte(b + (clampByte(sb) - b) * strength / 1000);
            to[3] = opaque ? 255 : from[3];
        }
    }
    return 0;
}

static const PolluxPluginInfo kInfo = {POLLUX_PLUGIN_ABI_VERSION, "Sepia", "Photo", sepiaFilter};

POLLUX_PLUGIN_EXPORT const PolluxPluginInfo *pollux_plugin_entry(void) { return &kInfo; }
