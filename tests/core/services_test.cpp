/*
 * Checks the library's small service calls: the last-error text, the exception guard, floor,
 * memory copy, file rename, the alpha lock and the hidden notification window. The tests share the
 * canvas fixture, and several of them read state that the library keeps between calls, so the
 * order of calls inside a test matters. The error text shows this best: a setter call or a failing
 * guarded call writes it, and it then stays until the next write.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "canvas_fixture.h"
#include "support/last_error.h"
#include "platform/notification_window.h"

namespace {
using Services = CanvasTest;

TEST_F(Services, LastErrorKeeps511CharactersAndZeroesTheRest) {
    const std::string longText(600, 'x');
    PLX_SetLastError(longText.c_str());
    EXPECT_EQ(std::string(PLX_GetLastError()), longText.substr(0, 511));
    PLX_SetLastError("short");
    EXPECT_STREQ(PLX_GetLastError(), "short");
    // Starts at 5, the length of "short", so it covers the terminator and the x's left by the long
    // text. A setter that wrote just one terminator would pass the string comparison above and
    // fail here.
    for (int i = 5; i < kLastErrorCapacity; ++i) ASSERT_EQ(PLX_GetLastError()[i], 0) << i;
    PLX_SetLastError(nullptr);
    EXPECT_STREQ(PLX_GetLastError(), "short");
    EXPECT_EQ(PLX_GetLastError(), lastError());  // one buffer for the life of the library
}

TEST_F(Services, TheGuardTurnsEveryFailureIntoTheTextAndTheFallback) {
    // The lambda throws before it yields a value, so the 5 can come only from the fallback
    // argument.
    EXPECT_EQ(guarded("Sample Excpt", 5, []() -> int { throw std::bad_alloc(); }), 5);
    EXPECT_STREQ(PLX_GetLastError(), "Sample Excpt");
    guarded("Other Excpt", [] { throw 42; });
    EXPECT_STREQ(PLX_GetLastError(), "Other Excpt");
    // Success returns the lambda's own 9 and leaves the text of the earlier failure alone.
    EXPECT_EQ(guarded("Unused Excpt", 0, [] { return 9; }), 9);
    EXPECT_STREQ(PLX_GetLastError(), "Other Excpt");
}

TEST_F(Services, FloorTakesOneFromNegativesBeforeTruncating) {
    // Whole negatives drop by one too: -2.0 gives -3.0, where std::floor would give -2.0. 1e30 is
    // far outside the 64-bit integer range and must come back unchanged.
    const float cases[][2] = {{2.7f, 2.0f}, {-0.5f, -1.0f}, {-2.0f, -3.0f}, {0.0f, 0.0f},
                              {3.0f, 3.0f}, {-2.7f, -3.0f}, {1e30f, 1e30f}};
    for (const auto &c : cases) EXPECT_EQ(PLX_Floor(c[0]), c[1]) << c[0];
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(PLX_Floor(-0.0f)));
    EXPECT_TRUE(std::isnan(PLX_Floor(NAN)));
}

TEST_F(Services, MemcpyAndBankAdrs) {
    char source[] = "pollux", target[8] = {};
    // Seven bytes are the six letters and the terminator.
    PLX_Memcpy(target, source, 7);
    EXPECT_STREQ(target, "pollux");
    PLX_Memcpy(nullptr, source, 7);
    PLX_Memcpy(target, nullptr, 7);
    PLX_Memcpy(target, "zzzz", -3);
    EXPECT_STREQ(target, "pollux");
    EXPECT_EQ(BankAdrs(target), target);
    EXPECT_EQ(BankAdrs(nullptr), nullptr);
}

TEST_F(Services, RenameFileReportsSuccessAndFailure) {
    const auto dir = std::filesystem::temp_directory_path() / ("pollux_rename_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string from = (dir / "a.txt").string(), to = (dir / "b.txt").string();
    std::ofstream(from) << "paint";
    EXPECT_EQ(PLX_RenameFile(from.c_str(), to.c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(to));
    // The first rename moved a.txt away, so the same call now has no source.
    EXPECT_EQ(PLX_RenameFile(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(PLX_RenameFile(nullptr, to.c_str()), 0);
    EXPECT_EQ(PLX_RenameFile(to.c_str(), nullptr), 0);
    std::filesystem::remove_all(dir);
}

TEST_F(Services, AlphaLockAndEndFadeAreStoredOrIgnored) {
    PLX_SetAlphaLocked(3);
    EXPECT_EQ(canvas().alphaLocked, 3);
    PLX_EndFade();
    EXPECT_EQ(canvas().alphaLocked, 3);
}

TEST_F(Services, TheHiddenWindowReportsEachChangeOnce) {
    ASSERT_NE(engine().hiddenWindow, nullptr);
    EXPECT_NE(engine().moduleInstance, nullptr);
    // The class was registered when the library was loaded.
    EXPECT_FALSE(platform::registerWindowClass(
        {"Quillmark DLL window", 0, platform::defaultWindowProcedure, nullptr}));
    struct Case {
        uint32_t message;
        uintptr_t wParam;
        int32_t reported;
    };
    const Case cases[] = {
        {platform::kMessageDisplayChange, 0, 1}, {platform::kMessageSettingsChange, 0, 1},
        {platform::kMessageUserChanged, 0, 1},   {platform::kMessageActivateApp, 1, 1},
        {platform::kMessageActivateApp, 0, 0},   {platform::kMessagePowerBroadcast, 7, 1},
        {platform::kMessagePowerBroadcast, 4, 0}, {0x0200, 0, 0},
    };
    EXPECT_EQ(PLX_IsDisplayChanged(), 0);
    for (const Case &c : cases) {
        EXPECT_EQ(platform::sendWindowMessage(engine().hiddenWindow, c.message, c.wParam, 0), 0);
        EXPECT_EQ(PLX_IsDisplayChanged(), c.reported) << std::hex << c.message << " " << c.wParam;
        // Reading the flag clears it, so a second read gives 0 even after a reported message.
        EXPECT_EQ(PLX_IsDisplayChanged(), 0);
    }
}
}  // namespace
