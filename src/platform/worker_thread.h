// Ending the background threads of the desktop stand-ins (clipboard owner, display listener).
#pragma once
#include <thread>

namespace platform {

// Waits for the worker to end; called on the worker itself (an exit that started there), it is
// left to end on its own instead.
inline void endWorker(std::thread worker) {
    if (!worker.joinable()) return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

}  // namespace platform
