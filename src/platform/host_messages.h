// Messages for the user and debugger output, where a desktop would show a modal box or feed a
// debugger: the host may install one callback that receives both; without it message boxes go to
// standard error and the last-error text, debugger output to standard error with a fixed prefix.
// Also the Escape flag that a host raises from its own key handling.
#pragma once
#include <cstddef>

namespace host_messages {

enum class Kind { MessageBox = 0, DebugOutput = 1 };

using Callback = void (*)(int kind, const char *text, const char *caption, void *userData);

// Texts handed on are cut to this many bytes (plus the NUL).
constexpr size_t kMessageLimit = 4095;
// Fixed prefix of debugger output written to standard error.
constexpr const char *kDebugPrefix = "pollux debug: ";

void setCallback(Callback callback, void *userData) noexcept;

// A modal message with an OK button: the callback's answer, or standard error and the last error.
// Null texts count as empty.
void showMessageBox(const char *text, const char *caption) noexcept;
// Debugger output: the callback, or standard error after kDebugPrefix; never a file.
void outputDebugText(const char *text) noexcept;

// The Escape flag: raised by the host (from any thread), read and cleared by each query.
void raiseEscape() noexcept;
bool escapePressedSinceLastQuery() noexcept;

}  // namespace host_messages
