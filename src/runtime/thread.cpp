/*
 * Runs the virtual run on a std::thread, with one atomic flag that shows whether it is still going
 * and another that run can poll to end early.
 */
#include "runtime/thread.h"

#include "platform/clock.h"

#include <cstdint>
#include <system_error>

namespace pelicardia {

Thread::Thread() = default;

Thread::~Thread() {
    if (m_handle.joinable()) {
        m_handle.join();
    }
}

bool Thread::start() {
    if (m_running) {
        return false;
    }
    // The earlier body has returned; its thread only has to be reaped.
    if (m_handle.joinable()) {
        m_handle.join();
    }
    m_stop_requested = false;
    // Set before the thread exists: a short run could otherwise clear the flag first and leave it
    // true for good.
    m_running = true;
    try {
        m_handle = std::thread(&Thread::body, this);
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void Thread::body() {
    run();
    m_running = false;
}

void sleep_seconds(double seconds) {
    platform::sleep_milliseconds(seconds > 0.0 ? static_cast<std::uint32_t>(seconds * 1000.0) : 0);
}

} // namespace pelicardia
