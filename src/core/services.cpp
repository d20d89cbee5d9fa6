// Small host services.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/canvas.h"
#include "pollux.h"
#include "support/error_texts.h"
#include "support/heap.h"
#include "support/last_error.h"

extern "C" PLX_API float PLX_Floor(float x) {
    return guarded(error_text::Floor, float(0), [&]() -> float {
        if (x < 0.0f) x -= 1.0f;
        // Truncation toward zero, as an integer conversion would give (+0, never -0), and safe for
        // values no integer holds.
        return std::trunc(x) + 0.0f;
    });
}

extern "C" PLX_API void *BankAdrs(void *pointer) { return pointer; }

extern "C" PLX_API int32_t PLX_RenameFile(const char *oldPath, const char *newPath) {
    return guarded(error_text::RenameFile, int32_t(0), [&]() -> int32_t {
        // The null checks come first, so rename never sees a null path; a missing path and a
        // failed rename both end in the error text and 0.
        if (oldPath && newPath && std::rename(oldPath, newPath) == 0) return 1;
        setLastError(error_text::RenameFile);
        return 0;
    });
}

extern "C" PLX_API void PLX_SetAlphaLocked(int32_t value) {
    guarded(error_text::SetAlphaLocked, [&] { canvas().alphaLocked = value; });
}

// Empty because a fade holds no state between calls; the export itself must stay for hosts that
// link to it.
extern "C" PLX_API void PLX_EndFade(void) {}

extern "C" PLX_API void PLX_SetLastError(const char *text) { setLastError(text); }

extern "C" PLX_API const char *PLX_GetLastError(void) { return lastError(); }

extern "C" PLX_API void *PLX_Alloc(int32_t byteCount) {
    return guarded(error_text::Alloc, static_cast<void *>(nullptr),
                   [&]() -> void * { return allocateBlockGivingUpHistory(byteCount); });
}

extern "C" PLX_API void PLX_Free(void *block) {
    // std::free ignores null, but any other pointer must be the start of a live block from the
    // malloc family, not one made with new.
    guarded(error_text::Free, [&] { std::free(block); });
}

extern "C" PLX_API void PLX_Memcpy(void *destination, const void *source, int32_t byteCount) {
    guarded(error_text::Memcpy, [&] {
        // This has to precede the cast: a count of -1 would become an enormous size_t. The two
        // ranges must not overlap, as memcpy requires.
        if (!destination || !source || byteCount <= 0) return;
        std::memcpy(destination, source, static_cast<size_t>(byteCount));
    });
}
