/*
 * Ties a listener to the process's active scheduler: the nested Active object is what the
 * scheduler queues, and its run passes the expiry on to the listener.
 */
#include "runtime/timer.h"

#include "platform/clock.h"
#include "runtime/active_scheduler.h"

namespace pelicardia {

class Timer::Active final : public TimedActive {
public:
    explicit Active(Timer& timer) : m_timer(timer) {}

    void run() override { m_timer.m_listener.on_timer(m_timer); }

    // Expiring now makes the scheduler notify at once, so that cancel finds the completion.
    void do_cancel() override {
        set_due(platform::tick_count());
        CActiveScheduler::instance().process_timers();
    }

private:
    Timer& m_timer;
};

Timer::Timer(TimerListener& listener)
    : m_active(std::make_unique<Active>(*this)), m_listener(listener) {}

Timer::~Timer() {
    cancel();
}

void Timer::start(double seconds) {
    CActiveScheduler::instance().start_timer(*m_active, seconds);
}

void Timer::cancel() {
    // The check lets the destructor call this for a timer that was never started or has already
    // expired.
    if (is_running()) {
        CActiveScheduler::instance().cancel(*m_active);
    }
}

bool Timer::is_running() const {
    return m_active->is_active();
}

} // namespace pelicardia
