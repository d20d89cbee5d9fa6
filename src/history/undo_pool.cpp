/*
 * Holds on to the large blocks of dropped history records and hands them to the next record of
 * similar size. Blocks are appended at the end and evicted from the front, and the array stays
 * dense, so index 0 is the oldest. The state lives in the undo store, and heldBytes must equal the
 * sum of the listed sizes.
 */
#include "history/undo_pool.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

#include "core/canvas.h"
#include "history/undo_store.h"
#include "support/heap.h"

namespace {
UndoBlockPool &pool() { return undoStore().pool; }

void dropBlock(int32_t index) noexcept {
    UndoBlockPool &p = pool();
    std::free(p.blocks[index].data);
    p.heldBytes -= p.blocks[index].bytes;
    for (int32_t i = index; i + 1 < p.count; ++i) p.blocks[i] = p.blocks[i + 1];
    p.count -= 1;
    p.blocks[p.count] = {};
}
}  // namespace

size_t pooledBytesLimit() noexcept {
    // Ten bytes per canvas pixel: 8 for the colour and 2 for the mask.
    const size_t record = size_t(std::max<int64_t>(0, canvas().pixels())) * 10;
    return record + record / 8;  // the heap rounds blocks up a little
}

void *allocateRecordBlock(size_t bytes) noexcept {
    UndoBlockPool &p = pool();
    int32_t best = -1;
    for (int32_t i = 0; i < p.count; ++i) {
        const size_t have = p.blocks[i].bytes;
        // A request for 800,000 bytes takes blocks up to 900,000, so a small record never ties up
        // a huge one.
        if (have >= bytes && have - bytes <= bytes / 8 && (best < 0 || have < p.blocks[best].bytes)) best = i;
    }
    if (best >= 0) {
        void *block = p.blocks[best].data;
        p.heldBytes -= p.blocks[best].bytes;
        for (int32_t i = best; i + 1 < p.count; ++i) p.blocks[i] = p.blocks[i + 1];
        p.count -= 1;
        p.blocks[p.count] = {};
        return block;
    }
    if (void *block = heapAllocate(bytes)) return block;
    // Zero means nothing was pooled, so a second try would have no more memory to draw on.
    if (releasePooledBlocks() == 0) return nullptr;
    return heapAllocate(bytes);
}

void recycleRecordBlock(void *block) noexcept {
    if (!block) return;
    UndoBlockPool &p = pool();
    const size_t bytes = malloc_usable_size(block);
    const size_t limit = pooledBytesLimit();
    // A block above the limit could never fit: the loop below would empty the pool and still store
    // it.
    if (bytes < kPooledBlockMinBytes || bytes > limit) {
        std::free(block);
        return;
    }
    while (p.count > 0 && (p.count == kPooledBlockCount || p.heldBytes + bytes > limit)) dropBlock(0);
    p.blocks[p.count++] = {block, bytes};
    p.heldBytes += bytes;
}

size_t releasePooledBlocks() noexcept {
    const size_t released = pool().heldBytes;
    while (pool().count > 0) dropBlock(pool().count - 1);
    return released;
}
