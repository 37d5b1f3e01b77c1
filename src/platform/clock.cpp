/*
 * Supplies the process-wide clock. An atomic pointer holds the installed one; while it is null,
 * clock() falls back to a system clock that is built on the first call.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace pelicardia::platform {

namespace {
std::atomic<Clock*> installed_clock{nullptr};
}

std::uint32_t SystemClock::ticks() const {
    // The steady clock does not jump when the wall time is set, so differences between ticks stay
    // true.
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    // Wraps at 2^32 like the device's tick count; callers compare ticks by difference.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

void SystemClock::sleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Clock& clock() {
    static SystemClock system_clock;
    Clock* installed = installed_clock.load();
    return installed != nullptr ? *installed : system_clock;
}

void install_clock(Clock* clock) {
    installed_clock.store(clock);
}

} // namespace pelicardia::platform
