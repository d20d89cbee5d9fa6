#include "support/last_error.h"

#include <cstring>

namespace {
// The engine's one failure text. A shorter text leaves the rest zero; the last byte is always NUL.
char lastErrorText[kLastErrorCapacity] = {};
}  // namespace

void setLastError(const char *text) noexcept {
    if (!text) return;
    std::memset(lastErrorText, 0, kLastErrorCapacity);
    std::strncpy(lastErrorText, text, kLastErrorCapacity - 1);
}

const char *lastError() noexcept { return lastErrorText; }
