// The one check of a host buffer's row step. A call that walks rows of a host buffer `rowStep`
// bytes apart touches `rowBytes` bytes from the start of each row; a step smaller than that (a
// negative one included) would make rows overlap or walk before the buffer. Such a call is refused:
// nothing is read or written and `refusal` becomes the last error text.
#pragma once
#include <cstdint>

#include "support/last_error.h"

[[nodiscard]] inline bool rowStepAccepted(int64_t rowStep, int64_t rowBytes, const char *refusal) noexcept {
    if (rowStep >= rowBytes) return true;
    setLastError(refusal);
    return false;
}
