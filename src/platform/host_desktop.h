// What the engine asks of the desktop about windows: the screen size, where a window's client area
// lies on the screen, moving a window's normal position, repainting it, and whether a compositing
// manager runs. Windows are X window ids passed as handles. Without a display every query reports
// failure (false or 0).
#pragma once
#include <cstdint>

namespace platform {

// The default screen's size in pixels; false (both 0) without a display.
bool screenSize(int32_t &width, int32_t &height);
// The screen position of the window's top-left client pixel.
bool windowOriginOnScreen(void *window, int32_t &x, int32_t &y);
// Places the window's normal (restored) frame at left, top with the given size. False when the
// window cannot be read.
bool moveWindowNormalPosition(void *window, int32_t left, int32_t top, int32_t width, int32_t height);
// The window's normal position as the server has it (for tests and diagnostics).
bool windowNormalPosition(void *window, int32_t &left, int32_t &top, int32_t &width, int32_t &height);
// Erases and repaints the whole window and every window inside it (exposures are sent).
bool redrawWindow(void *window);
// Redraw switch of a window: while off, repaints asked for with redrawWindow are held back and
// the last one is done when it is switched on again.
void setWindowRedraw(void *window, bool on);
// Whether the window exists on the display.
bool windowExists(void *window);
// True when a compositing manager owns the _NET_WM_CM_S<screen> selection.
bool compositionManagerRunning();

}  // namespace platform
