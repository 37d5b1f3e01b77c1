#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>

namespace pelicardia::platform {

// The main thread's message queue. The first thread that waits on it (or creates a window) is
// the main thread for the rest of the process; any thread may post to it. Filters work as on the
// device: window 0 takes every window, and a range of 0..0 takes every message.

bool post_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                  std::intptr_t lparam);
void post_quit_message(int exit_code);

// Waits for a message; false when it is WM_QUIT. Messages sent from other threads are
// delivered to their window procedures while waiting. Due timers produce WM_TIMER when no
// posted message matches. On a manual clock a wait with nothing but timers pending advances
// the clock to the first due timer.
bool get_message(Message& out, WindowHandle window = 0, std::uint32_t first = 0,
                 std::uint32_t last = 0);

// Waits, without taking anything, until a message may be there to take (a post, a send, a due
// timer, the quit) or timeout_ms have passed; no time-out waits as long as it takes. On a manual
// clock nothing waits: the clock jumps to the first due timer or the end of the time-out,
// whichever comes first, and stands still when there is neither.
void wait_message(std::optional<std::uint32_t> timeout_ms);

// Like get_message without waiting; true when a message was found.
bool peek_message(Message& out, WindowHandle window = 0, std::uint32_t first = 0,
                  std::uint32_t last = 0, bool remove = true);

// Calls the message's window procedure; 0 for a message without a live local window.
std::intptr_t dispatch_message(const Message& message);

// System timers: WM_TIMER with wparam = id every interval, at the earliest when due.
bool set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t interval_ms);
bool kill_timer(WindowHandle window, std::uintptr_t id);
// The interval a timer is set to; 0 when it is not set.
std::uint32_t timer_interval(WindowHandle window, std::uintptr_t id);

// Sends from a thread other than the main thread: the main thread runs the window procedure
// inside its next get_message or peek_message and this call returns its result. 0 when the
// window does not exist (or is destroyed before it is reached).
std::intptr_t send_message_from_other_thread(WindowHandle window, std::uint32_t message,
                                             std::uintptr_t wparam, std::intptr_t lparam);

// Input from a display adapter: pump is called at every get and peek, and whenever a wait may
// have been ended by input, and posts what arrived.
class InputPump {
public:
    virtual ~InputPump() = default;
    virtual void pump() = 0;
    // Blocks the main thread until input may have arrived, wake is called or timeout_ms have
    // passed (none: no limit). A pump that cannot block returns false at once and is then
    // asked again every few milliseconds of a wait.
    virtual bool wait(std::optional<std::uint32_t> /*timeout_ms*/) { return false; }
    // Ends a wait, from any thread.
    virtual void wake() {}
};
void install_input_pump(InputPump* pump);

// Drops every queued message, timer and pump (between tests).
void reset_message_queue();

} // namespace pelicardia::platform
