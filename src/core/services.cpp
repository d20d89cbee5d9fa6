// Small host services.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/canvas.h"
#include "support/heap.h"
#include "support/last_error.h"
#include "pollux.h"

extern "C" PLX_API float PLX_Floor(float x) {
    if (x < 0.0f) x -= 1.0f;
    // Truncation toward zero, as an integer conversion would give (+0, never -0), and safe for
    // values no integer holds.
    return std::trunc(x) + 0.0f;
}

extern "C" PLX_API void *BankAdrs(void *pointer) { return pointer; }

extern "C" PLX_API int32_t PLX_RenameFile(const char *oldPath, const char *newPath) {
    if (oldPath && newPath && std::rename(oldPath, newPath) == 0) return 1;
    setLastError("RenameFile Excpt");
    return 0;
}

extern "C" PLX_API void PLX_SetAlphaLocked(int32_t value) { canvas().alphaLocked = value; }

extern "C" PLX_API void PLX_EndFade(void) {}

extern "C" PLX_API void PLX_SetLastError(const char *text) { setLastError(text); }

extern "C" PLX_API const char *PLX_GetLastError(void) { return lastError(); }

extern "C" PLX_API void *PLX_Alloc(int32_t byteCount) { return allocateBlockGivingUpHistory(byteCount); }

extern "C" PLX_API void PLX_Free(void *block) { std::free(block); }

extern "C" PLX_API void PLX_Memcpy(void *destination, const void *source, int32_t byteCount) {
    if (!destination || !source || byteCount <= 0) return;
    std::memcpy(destination, source, static_cast<size_t>(byteCount));
}
