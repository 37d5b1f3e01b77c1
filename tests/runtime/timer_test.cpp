/*
 * Checks a one-shot timer that reports to its listener through the active scheduler, on a clock
 * that moves only when told. An expiry takes two steps through the message queue: WM_TIMER reaches
 * the scheduler, whose handling queues a completion, and dispatching that completion calls
 * on_timer(). The tests advance the clock and dispatch messages to move this along, or stop
 * between the steps to restart or cancel the timer. A clock has to be installed before the
 * scheduler is made and has to outlive it.
 */
#include "runtime/timer.h"

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

class RecordingListener final : public TimerListener {
public:
    void on_timer(Timer& timer) override {
        m_ticks.push_back(platform::tick_count());
        m_threads.push_back(std::this_thread::get_id());
        if (m_then) {
            m_then(timer);
        }
    }

    std::vector<std::uint32_t> m_ticks;
    std::vector<std::thread::id> m_threads;
    // Runs inside the callback, after the expiry was noted, so a test can start the timer again
    // from there.
    std::function<void(Timer&)> m_then;
};

class TimerTest : public testing::Test {
protected:
    TimerTest() { start_on(5000); }
    ~TimerTest() override {
        // The scheduler goes while its queue, window and clock still exist. The clock is
        // uninstalled before m_clock is freed with the other members.
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
    }

    void start_on(std::uint32_t ticks) {
        // The old scheduler must be gone before the clock it ran on is replaced.
        m_scheduler.reset();
        m_clock = std::make_unique<platform::ManualClock>(ticks);
        platform::install_clock(m_clock.get());
        m_scheduler = std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
    }

    // Dispatches what is queued now, as the main loop does between frames.
    static void drain() {
        platform::Message message;
        // Messages queued during a dispatch are taken too, so one call carries an expiry through
        // both of its steps.
        while (platform::peek_message(message)) {
            platform::dispatch_message(message);
        }
    }

    // Frames of 10 ms until the condition holds; false if it never does.
    bool run_frames_until(const std::function<bool()>& done, int frames = 1000) {
        for (int frame = 0; frame < frames && !done(); ++frame) {
            drain();
            // Asked again after the messages ran, so that the clock stops at the tick where the
            // condition came true. The default of 1000 frames covers 10 seconds.
            if (!done()) {
                m_clock->advance(10);
            }
        }
        return done();
    }

    std::uint32_t system_timer_interval() const {
        return platform::timer_interval(m_scheduler->window(), CActiveScheduler::system_timer_id);
    }

    std::unique_ptr<platform::ManualClock> m_clock;
    std::unique_ptr<CActiveScheduler> m_scheduler;
    RecordingListener m_listener;
};

TEST_F(TimerTest, FiresNoEarlierThanItsTimeAndOnTheMainThread) {
    const struct {
        const char* name;
        // 0xFFFFFF00 is 256 below the wrap, so 300 ms later the tick count reads 44. The unsigned
        // difference taken below is still 300.
        std::uint32_t start;
    } cases[] = {{"ordinary ticks", 5000}, {"across the tick wrap", 0xFFFFFF00u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_on(c.start);
        RecordingListener listener;
        // Made after start_on() and destroyed at the end of the pass, before the next start_on()
        // replaces the scheduler.
        Timer timer(listener);
        timer.start(0.3);
        EXPECT_TRUE(timer.is_running());
        // One millisecond short of the 300, where nothing may fire yet.
        m_clock->advance(299);
        drain();
        EXPECT_TRUE(listener.m_ticks.empty());
        m_clock->advance(1);
        drain();
        ASSERT_EQ(listener.m_ticks.size(), 1u);
        EXPECT_EQ(listener.m_ticks[0] - c.start, 300u);
        EXPECT_EQ(listener.m_threads[0], std::this_thread::get_id());
        EXPECT_FALSE(timer.is_running());
    }
}

TEST_F(TimerTest, WaitingMessageLoopWakesForTheTimer) {
    Timer timer(m_listener);
    timer.start(0.25);
    platform::Message message;
    // No one advances the clock here. Waiting for a message has to carry it to the due time, 5000
    // + 250.
    while (m_listener.m_ticks.empty() && platform::get_message(message)) {
        platform::dispatch_message(message);
    }
    ASSERT_EQ(m_listener.m_ticks.size(), 1u);
    EXPECT_EQ(m_listener.m_ticks[0], 5250u);
}

TEST_F(TimerTest, RestartDropsTheFirstExpiry) {
    const struct {
        const char* name;
        std::uint32_t after; // ms before the restart
        bool expiry_queued;  // the first expiry is already waiting to run
    } cases[] = {{"restarted while waiting", 200, false},
                 {"restarted with the expiry queued", 400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_on(5000);
        RecordingListener listener;
        Timer timer(listener);
        timer.start(0.3);
        m_clock->advance(c.after);
        // Stops between the two steps: the completion is in the queue but has not run, and the
        // restart must make it void.
        if (c.expiry_queued) {
            platform::Message message;
            ASSERT_TRUE(platform::peek_message(message));
            ASSERT_EQ(message.message, platform::WM_TIMER);
            platform::dispatch_message(message); // queues the completion
        }
        const std::uint32_t restarted = platform::tick_count();
        timer.start(0.3);
        ASSERT_TRUE(run_frames_until([&] { return !timer.is_running(); }));
        drain();
        // Gives a leftover of the first expiry a full second to show itself before the count is
        // checked.
        m_clock->advance(1000);
        drain();
        ASSERT_EQ(listener.m_ticks.size(), 1u);
        EXPECT_GE(listener.m_ticks[0] - restarted, 300u);
    }
}

TEST_F(TimerTest, CancellingAQueuedExpiryDropsIt) {
    Timer timer(m_listener);
    timer.start(0.1);
    m_clock->advance(150);
    platform::Message message;
    // At 150 ms the 100 ms timer is overdue, so its message is waiting. Dispatching it queues the
    // completion that cancel() must then drop.
    ASSERT_TRUE(platform::peek_message(message));
    ASSERT_EQ(message.message, platform::WM_TIMER);
    platform::dispatch_message(message);
    timer.cancel();
    EXPECT_FALSE(timer.is_running());
    EXPECT_FALSE(run_frames_until([&] { return !m_listener.m_ticks.empty(); }, 100));
}

TEST_F(TimerTest, SystemTimerIsSetToTheNearestDueTimeThenToTheRemainder) {
    RecordingListener second_listener;
    Timer first(m_listener);
    Timer second(second_listener);
    first.start(1.0);
    second.start(2.0);
    EXPECT_EQ(system_timer_interval(), 1000u);
    m_clock->advance(1300); // the main thread was busy past the first due time
    drain();
    ASSERT_EQ(m_listener.m_ticks.size(), 1u);
    // The clock stands at 6300 and the second timer is due at 7000, which leaves 700. Once that
    // one has fired too, the interval is 0.
    EXPECT_EQ(system_timer_interval(), 700u);
    ASSERT_TRUE(run_frames_until([&] { return !second_listener.m_ticks.empty(); }));
    EXPECT_EQ(second_listener.m_ticks[0], 7000u);
    EXPECT_EQ(system_timer_interval(), 0u);
}

TEST_F(TimerTest, ListenerMayStartItsTimerAgain) {
    Timer timer(m_listener);
    // Each new start counts from the tick of the expiry, and frames of 10 ms meet 5100, 5200 and
    // 5300 exactly.
    m_listener.m_then = [](Timer& expired) { expired.start(0.1); };
    timer.start(0.1);
    ASSERT_TRUE(run_frames_until([&] { return m_listener.m_ticks.size() == 3; }));
    EXPECT_EQ(m_listener.m_ticks, (std::vector<std::uint32_t>{5100, 5200, 5300}));
    // The third expiry has started the timer once more, so it is still running here.
    timer.cancel();
}

TEST_F(TimerTest, DestroyingARunningTimerCancelsIt) {
    auto timer = std::make_unique<Timer>(m_listener);
    timer->start(0.5);
    timer.reset(); // no fatal error, and the scheduler ends with no active object
    EXPECT_FALSE(run_frames_until([&] { return !m_listener.m_ticks.empty(); }, 100));
}

} // namespace
} // namespace pelicardia
