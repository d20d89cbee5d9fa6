// The result of an internal step that either does its work, finds nothing to do, or is refused the
// memory it needs. Internals report a refusal this way and the export that called them sets its
// own last-error text; nothing is thrown for it.
#pragma once
#include <cstdint>

// Dropping one unread is a lost failure, so the compiler warns of it.
enum class [[nodiscard]] Outcome : uint8_t{
    Done,      // the work was done
    Nothing,   // nothing to do (no input, a failed render): nothing was written, and no error
    NoMemory,  // a block the step needs could not be had: it stopped before writing its result
};
