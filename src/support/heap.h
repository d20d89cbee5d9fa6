// Heap blocks owned by the engine, and the canvas-sized allocators that give memory back (the
// oldest undo history) before they fail.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

struct FreeDeleter {
    void operator()(void *block) const noexcept { std::free(block); }
};
// An owned array from the C heap. Canvas buffers are plain memory the host may also see.
template <class T>
using HeapArray = std::unique_ptr<T[], FreeDeleter>;

// Huge-page advice for a block of 4 MB and more (every engine heap block gets it).
void adviseLargeBlock(void *block, size_t bytes) noexcept;

// malloc with the test hook below; null on failure, never throws.
void *heapAllocate(size_t bytes) noexcept;

// count values of T from heapAllocate; null when the heap cannot meet the request or count x
// sizeof(T) does not fit a size_t. The caller turns null into its own refusal.
template <class T>
HeapArray<T> allocateArray(size_t count) noexcept {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return HeapArray<T>(static_cast<T *>(heapAllocate(count * sizeof(T))));
}

// A byte block of byteCount, releasing the oldest undo history while the request fails; null
// once there is nothing left to give up.
HeapArray<uint8_t> x_NewCharUndoReduce(size_t byteCount) noexcept;
// count 16-bit values (2 x count bytes), the same way.
HeapArray<uint16_t> x_NewShortUndoReduce(size_t count) noexcept;

// A plain heap block of byteCount bytes the same way (the host's allocator); null for a negative count.
void *allocateBlockGivingUpHistory(int32_t byteCount) noexcept;

// What the allocators may give back when a request fails: the undo history registers itself here,
// so the allocators need not know it. canGiveBack tells whether anything is held; giveBack releases
// at least `kilobytes` (oldest first) and returns false when it released nothing.
struct MemoryRelief {
    bool (*canGiveBack)() = nullptr;
    bool (*giveBack)(int32_t kilobytes) = nullptr;
};
void setMemoryRelief(MemoryRelief hooks) noexcept;

// Test hook: while set, every heap request for which it returns true fails as if the heap were
// exhausted. Lets tests show memory pressure without exhausting the machine; null turns it off.
// A hook that throws refuses the request.
using AllocationFailureHook = std::function<bool(size_t bytes)>;
void setAllocationFailureHookForTesting(AllocationFailureHook hook);
