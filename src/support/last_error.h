// The last failure text, and the one guard every export runs its body in.
#pragma once
#include <exception>
#include <cstdint>
#include <utility>

// Room for the text and its terminating NUL: longer texts are cut.
constexpr int32_t kLastErrorCapacity = 512;

void setLastError(const char *text) noexcept;
const char *lastError() noexcept;

// Runs body; any exception (std::bad_alloc included) becomes `what` in the last error and the
// fallback as the result. Nothing is thrown across the export boundary.
template <class R, class F>
R guarded(const char *what, R fallback, F &&body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        setLastError(what);
        return fallback;
    }
}

template <class F>
void guarded(const char *what, F &&body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
        setLastError(what);
    }
}
