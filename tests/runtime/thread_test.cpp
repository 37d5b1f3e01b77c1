/*
 * Checks a thread class whose derived classes put their work in run(), which is asked rather than
 * forced to stop and can be started again, and a sleep that follows the process clock. BodyThread
 * takes its work as a lambda, while SlowThread reports its start and end through atomics that
 * outlive it. The lambdas write plain local variables, so the tests read those only after
 * is_running() has turned false.
 */
#include "runtime/thread.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace pelicardia {
namespace {

class BodyThread final : public Thread {
public:
    // The body is handed the thread itself, so that it can ask stop_requested().
    explicit BodyThread(std::function<void(BodyThread&)> body) : m_body(std::move(body)) {}
    void run() override { m_body(*this); }

private:
    std::function<void(BodyThread&)> m_body;
};

// There is no time limit: a body that waits for a stop request must have been sent one before this
// is called.
void wait_until_finished(const Thread& thread) {
    while (thread.is_running()) {
        std::this_thread::yield();
    }
}

TEST(Thread, RunsItsBodyElsewhereUntilStopIsRequested) {
    std::thread::id body_thread;
    BodyThread thread([&](BodyThread& self) {
        body_thread = std::this_thread::get_id();
        // Spinning until the request keeps the body alive, so the checks of is_running() and of
        // the refused second start cannot come too late.
        while (!self.stop_requested()) {
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(thread.is_running());
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.is_running());
    EXPECT_FALSE(thread.start()); // still running
    thread.request_stop();
    wait_until_finished(thread);
    EXPECT_NE(body_thread, std::this_thread::get_id());
}

TEST(Thread, StartsAgainAfterItsBodyReturnedWithTheStopRequestCleared) {
    int runs = 0;
    bool stop_seen = true;
    BodyThread thread([&](BodyThread& self) {
        ++runs;
        stop_seen = self.stop_requested();
    });
    ASSERT_TRUE(thread.start());
    wait_until_finished(thread);
    // Made between the two runs. The second start has to clear it, or the body would see a stop
    // request at once.
    thread.request_stop();
    ASSERT_TRUE(thread.start());
    wait_until_finished(thread);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(stop_seen);
}

// Signals that its body began, then finishes later without touching the object again, since
// the derived part is gone while the base destructor waits.
class SlowThread final : public Thread {
public:
    SlowThread(std::atomic<bool>& started, std::atomic<bool>& finished)
        : m_started(started), m_finished(finished) {}
    void run() override {
        // Taken before m_started is set, because the test may destroy this object from that moment
        // on.
        std::atomic<bool>& finished = m_finished;
        m_started = true;
        // Long enough for the destructor to begin meanwhile; one that did not wait would leave
        // finished false at the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    }

private:
    std::atomic<bool>& m_started;
    std::atomic<bool>& m_finished;
};

TEST(Thread, DestructorWaitsForARunningBody) {
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    {
        SlowThread thread(started, finished);
        ASSERT_TRUE(thread.start());
        // The destructor must not begin before run() has been entered, since the derived part goes
        // first.
        while (!started) {
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(finished);
}

TEST(SleepSeconds, TruncatesToMillisecondsOnTheProcessClock) {
    const struct {
        const char* name;
        double seconds;
        std::uint32_t milliseconds;
    } cases[] = {{"fraction of a millisecond dropped", 0.0129, 12},
                 {"whole seconds", 2.0, 2000},
                 {"negative sleeps not at all", -1.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This clock moves only when told, so the ticks gained are what the sleep added: 0.0129
        // seconds are 12.9 milliseconds and count as 12.
        platform::ManualClock clock{100};
        platform::install_clock(&clock);
        sleep_seconds(c.seconds);
        EXPECT_EQ(platform::tick_count() - 100, c.milliseconds);
    }
    // The clocks were local to the loop, so none may stay installed after it.
    platform::install_clock(nullptr);
}

} // namespace
} // namespace pelicardia
