#include "core/memory.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/engine_state.h"
#include "core/last_error.h"
#include "history/undo_store.h"
#include "platform/memory_status.h"
#include "pollux.h"

namespace {
AllocationFailureHook failureHook;

// The number of history entries that still hold memory, to tell whether a reduction released any.
int32_t heldUndoEntries() {
    int32_t held = 0;
    for (const UndoEntry &entry : engine().undo.entries) held += !entry.empty();
    return held;
}

// The allocate / give up history / retry loop shared by the three allocators. `hasHistory` is each
// allocator's own test of whether anything is left to give up.
template <class Request, class HasHistory>
void *allocateGivingUpHistory(size_t bytes, int32_t reductionKB, const char *failure, Request request,
                              HasHistory hasHistory) {
    void *block = nullptr;
    try {
        for (;;) {
            block = request(bytes);
            if (block) return block;
            if (!hasHistory()) return nullptr;
            const int32_t heldBefore = heldUndoEntries();
            const int32_t redoBefore = engine().undo.redoCount;
            // At least a kilobyte, so that a small request still frees an entry.
            reduceUndo(reductionKB > 0 ? reductionKB : 1);
            // History that cannot be given up (entries holding only a mask) must not spin forever.
            if (heldUndoEntries() == heldBefore && engine().undo.redoCount == redoBefore) return nullptr;
        }
    } catch (...) {
        setLastError(failure);
        return block;
    }
}

void *requestBlock(size_t bytes) {
    try {
        return heapAllocate(bytes);
    } catch (...) {
        return nullptr;
    }
}

int32_t kilobytesOf(size_t bytes) {
    const size_t kb = bytes >> 10;
    return kb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kb);
}
}  // namespace

void setAllocationFailureHookForTesting(AllocationFailureHook hook) { failureHook = std::move(hook); }

void *heapAllocate(size_t bytes) noexcept {
    if (failureHook && failureHook(bytes)) return nullptr;
    void *block = std::malloc(bytes);
    // Canvas-sized blocks are walked a row at a time across the whole canvas (dabs, display): huge
    // pages spare the TLB. The advice is given before the first touch so the pages fault in large.
    platform::adviseLargeBlock(block, bytes);
    return block;
}

HeapArray<uint8_t> x_NewCharUndoReduce(size_t byteCount) {
    void *block = allocateGivingUpHistory(
        byteCount, kilobytesOf(byteCount), "x_NewCharUndoReduce Excpt", requestBlock,
        [] { return canUndo() || engine().undo.redoCount != 0; });
    return HeapArray<uint8_t>(static_cast<uint8_t *>(block));
}

HeapArray<uint16_t> x_NewShortUndoReduce(size_t count) {
    if (count > SIZE_MAX / 2) return nullptr;
    const size_t bytes = 2 * count;
    void *block = allocateGivingUpHistory(
        bytes, kilobytesOf(bytes), "x_NewShortUndoReduce Excpt", requestBlock,
        [] { return canUndo() || engine().undo.redoCount != 0; });
    return HeapArray<uint16_t>(static_cast<uint16_t *>(block));
}

extern "C" PLX_API void *PLX_Alloc(int32_t byteCount) {
    if (byteCount < 0) return nullptr;
    return allocateGivingUpHistory(
        static_cast<size_t>(byteCount), byteCount / 1024, "PLX_Alloc Excpt", requestBlock,
        [] { return canUndo() || canRedo(); });
}

extern "C" PLX_API void PLX_Free(void *block) { std::free(block); }

extern "C" PLX_API void PLX_Memcpy(void *destination, const void *source, int32_t byteCount) {
    if (!destination || !source || byteCount <= 0) return;
    std::memcpy(destination, source, static_cast<size_t>(byteCount));
}
