#include "core/last_error.h"

#include <cstring>

#include "core/engine_state.h"
#include "pollux.h"

void setLastError(const char *text) noexcept {
    if (!text) return;
    char *buffer = engine().lastError;
    // A shorter text leaves the rest of the buffer zero; the last byte is always NUL.
    std::memset(buffer, 0, kLastErrorCapacity);
    std::strncpy(buffer, text, kLastErrorCapacity - 1);
}

extern "C" PLX_API void PLX_SetLastError(const char *text) { setLastError(text); }

extern "C" PLX_API const char *PLX_GetLastError(void) { return engine().lastError; }
