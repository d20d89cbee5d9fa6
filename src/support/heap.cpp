#include "support/heap.h"

#include <cstdint>
#include <utility>

#include <sys/mman.h>

#include "support/error_texts.h"
#include "support/last_error.h"

namespace {
AllocationFailureHook failureHook;
MemoryRelief relief;

// The allocate / give memory back / retry loop shared by the allocators.
void *allocateGivingUpHistory(size_t bytes, int32_t reductionKB, const char *failure) noexcept {
    void *block = nullptr;
    try {
        for (;;) {
            block = heapAllocate(bytes);
            if (block) return block;
            if (!relief.canGiveBack || !relief.canGiveBack()) return nullptr;
            // At least a kilobyte, so that a small request still frees something. Memory that cannot
            // be given up (history entries holding only a mask) must not spin forever.
            if (!relief.giveBack(reductionKB > 0 ? reductionKB : 1)) return nullptr;
        }
    } catch (...) {
        // Giving history back runs the undo store's own code, which may throw; the allocators
        // never do, so that failure becomes the allocator's text and a null block.
        setLastError(failure);
        return block;
    }
}

int32_t kilobytesOf(size_t bytes) noexcept {
    const size_t kb = bytes >> 10;
    return kb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kb);
}

}  // namespace

void setAllocationFailureHookForTesting(AllocationFailureHook hook) { failureHook = std::move(hook); }

void setMemoryRelief(MemoryRelief hooks) noexcept { relief = hooks; }

// Asks the system to back a large block with huge pages where it can: canvas buffers and history
// records are written end to end when made and walked row by row after, and faulting them in 2 MB
// at a time makes the first several times cheaper and spares the TLB in the second. Contents and
// size do not change; small blocks and systems without the advice are left alone.
void adviseLargeBlock(void *block, size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (!block || bytes < 2 * kHugePage) return;
    // Only whole huge pages inside the block: the advice never reaches a neighbour's memory.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void *heapAllocate(size_t bytes) noexcept {
    try {
        if (failureHook && failureHook(bytes)) return nullptr;
    } catch (...) {
        // The test hook is a std::function and may throw; the allocator never does, so a hook
        // that throws refuses the request like one that answers true.
        return nullptr;
    }
    void *block = std::malloc(bytes);
    // Canvas-sized blocks are walked a row at a time across the whole canvas (dabs, display): huge
    // pages spare the TLB. The advice is given before the first touch so the pages fault in large.
    adviseLargeBlock(block, bytes);
    return block;
}

HeapArray<uint8_t> x_NewCharUndoReduce(size_t byteCount) noexcept {
    void *block = allocateGivingUpHistory(byteCount, kilobytesOf(byteCount), error_text::x_NewCharUndoReduce);
    return HeapArray<uint8_t>(static_cast<uint8_t *>(block));
}

HeapArray<uint16_t> x_NewShortUndoReduce(size_t count) noexcept {
    if (count > SIZE_MAX / 2) return nullptr;
    const size_t bytes = 2 * count;
    void *block = allocateGivingUpHistory(bytes, kilobytesOf(bytes), error_text::x_NewShortUndoReduce);
    return HeapArray<uint16_t>(static_cast<uint16_t *>(block));
}

void *allocateBlockGivingUpHistory(int32_t byteCount) noexcept {
    if (byteCount < 0) return nullptr;
    return allocateGivingUpHistory(static_cast<size_t>(byteCount), byteCount / 1024, error_text::Alloc);
}
