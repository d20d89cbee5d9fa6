/*
 * Passes message boxes and debug text to one installed callback, or to standard error when there
 * is none, and keeps a separate Escape flag. Texts are first cut into static buffers, so a
 * callback must copy what it wants to keep beyond the next message.
 */
#include "platform/host_messages.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "support/last_error.h"

namespace host_messages {
namespace {
Callback gCallback = nullptr;
void *gUserData = nullptr;
std::atomic<bool> gEscape{false};

// Copies at most kMessageLimit bytes of text (null as empty) into out.
void cut(const char *text, char (&out)[kMessageLimit + 1]) {
    // strnlen stops at the limit, so a 5000-byte text gives n = 4095 and the NUL still fits.
    const size_t n = text ? strnlen(text, kMessageLimit) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}
}  // namespace

void setCallback(Callback callback, void *userData) noexcept {
    gCallback = callback;
    gUserData = userData;
}

void showMessageBox(const char *text, const char *caption) noexcept {
    static char textCut[kMessageLimit + 1], captionCut[kMessageLimit + 1];
    cut(text, textCut);
    cut(caption, captionCut);
    if (gCallback) {
        gCallback(int(Kind::MessageBox), textCut, captionCut, gUserData);
        return;
    }
    std::fprintf(stderr, "pollux: [%s] %s\n", captionCut, textCut);
    std::fflush(stderr);
    // Reached only without a callback; an installed one leaves the last error untouched.
    setLastError(textCut);
}

void outputDebugText(const char *text) noexcept {
    static char textCut[kMessageLimit + 1];
    cut(text, textCut);
    if (gCallback) {
        gCallback(int(Kind::DebugOutput), textCut, nullptr, gUserData);
        return;
    }
    std::fprintf(stderr, "%s%s\n", kDebugPrefix, textCut);
    std::fflush(stderr);
}

void raiseEscape() noexcept { gEscape.store(true, std::memory_order_relaxed); }

// Reads and clears in one atomic step, so a raise is never lost in between; several raises before
// a query count as one.
bool escapePressedSinceLastQuery() noexcept { return gEscape.exchange(false, std::memory_order_relaxed); }

}  // namespace host_messages
