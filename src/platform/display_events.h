// Display and settings changes of the X server, turned into the notifications of the hidden
// window: a RandR screen change or a resize of the root window becomes a display change, a change
// of the root window's resource or desktop-geometry properties a settings change. A background
// thread listens on its own connection and queues them; the thread that owns the hidden window
// delivers the queue to it, so the window procedure never runs on another thread.
#pragma once
#include <cstdint>

#include "platform/notification_window.h"

namespace platform {

// Starts listening when a display is named and nobody listens yet (or the display changed, or the
// last connection broke). Never waits for the server.
void startDisplayEvents();
// Sends every queued notification to the window, in arrival order, on the calling thread.
void deliverDisplayEvents(WindowHandle window);
// True once the listener is connected and has asked for the events (for tests).
bool displayEventsListening();
// Ends the listener (also at unload).
void stopDisplayEvents();

}  // namespace platform
