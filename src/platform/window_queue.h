#pragma once

#include "platform/types.h"

// What the window table and the message queue need of each other.
namespace pelicardia::platform {

// The first thread to create a window or to wait for messages becomes the main thread for the
// rest of the process.
void note_main_thread();
bool is_main_thread();

// Drops a destroyed window's queued messages and timers; senders waiting on it get 0.
void forget_window_messages(WindowHandle window);

} // namespace pelicardia::platform
