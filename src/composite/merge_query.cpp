#include "composite/merge_query.h"

#include "composite/merge.h"

bool colorAtMerged(int32_t x, int32_t y, Pixel64 *destination) {
    if (!destination) return false;
    mergeVisibleLayersInto(reinterpret_cast<uint16_t *>(destination), x, y, 1, 1);
    return true;
}
