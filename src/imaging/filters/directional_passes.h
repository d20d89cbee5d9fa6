// The directional pass schedule: four horizontal and four vertical in-place sweeps.
#pragma once
#include "imaging/own_filters.h"

namespace ownfilters {

template <class Pair>
void runDirectionalPasses(FilterParams &p, Pair &&pair) {
    p.singleBuffer = 1;
    const int32_t w = p.width, h = p.height;
    struct Sweep {
        int32_t xFrom, xTo, xStep;  // inclusive, in the order visited
        int32_t yFrom, yTo, yStep;
        int32_t dx, dy;  // the neighbour's offset
    };
    const Sweep sweeps[8] = {
        {0, w - 3, +1, 0, h - 3, +1, +1, 0}, {w - 1, 2, -1, h - 1, 2, -1, -1, 0},
        {w - 1, 2, -1, 1, h - 2, +1, -1, 0}, {0, w - 3, +1, h - 1, 2, -1, +1, 0},
        {0, w - 3, +1, 0, h - 3, +1, 0, +1}, {w - 1, 2, -1, h - 1, 2, -1, 0, -1},
        {w - 1, 2, -1, 0, h - 3, +1, 0, +1}, {0, w - 3, +1, h - 1, 2, -1, 0, -1},
    };
    for (int32_t index = 0; index < 8; ++index) {
        const Sweep &s = sweeps[index];
        const bool horizontal = s.dy == 0;
        // A range that runs against its direction (a picture too small for the pass) is empty.
        for (int32_t y = s.yFrom; s.yStep > 0 ? y <= s.yTo : y >= s.yTo; y += s.yStep)
            for (int32_t x = s.xFrom; s.xStep > 0 ? x <= s.xTo : x >= s.xTo; x += s.xStep) {
                PassStep step{index + 1, x, y, x + s.dx, y + s.dy, 0, 0};
                // The diagonal steps across the sweep: along the rows' direction in a horizontal
                // pass, along the columns' direction in a vertical one.
                if (horizontal)
                    step.qx = x + s.dx, step.qy = y + s.yStep;
                else
                    step.qx = x + s.xStep, step.qy = y + s.dy;
                pair(step);
            }
    }
}

}  // namespace ownfilters
