// Blocks of history records kept for the next save. A record's buffers are freed when the save's
// make-room walk drops an old entry and allocated again a moment later for the new one; large
// blocks come from the system as fresh pages that fault in on their first write. The pool keeps
// such blocks (bounded) so that the next record reuses pages that are already there.
#pragma once
#include <cstddef>
#include <cstdint>

// Smaller blocks come back from malloc's own free lists without faulting: they are freed.
constexpr size_t kPooledBlockMinBytes = size_t(256) << 10;
constexpr int32_t kPooledBlockCount = 8;

struct UndoBlockPool {
    struct Block {
        void *data = nullptr;
        size_t bytes = 0;  // usable size
    };
    Block blocks[kPooledBlockCount];  // oldest first
    int32_t count = 0;
    size_t heldBytes = 0;
};

// The pool keeps at most about one record of the whole canvas (pixels and mask).
size_t pooledBytesLimit() noexcept;
// A block of at least `bytes` from the pool (the smallest that is no more than an eighth larger),
// else a new one from the heap; when the heap refuses, the pool is emptied and the heap asked once
// more. Null when that fails too.
void *allocateRecordBlock(size_t bytes) noexcept;
// Keeps a record's block for the next save, or frees it when it is small or the pool is full (the
// oldest blocks go first). A null block is ignored.
void recycleRecordBlock(void *block) noexcept;
// Frees every pooled block; returns the bytes given back.
size_t releasePooledBlocks() noexcept;
