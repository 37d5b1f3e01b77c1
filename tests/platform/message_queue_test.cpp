/*
 * Tests the message queue together with its timers, sends between threads, clock and input pump.
 * The fixture installs a manual clock at tick 1000 and creates two windows whose procedure records
 * each call, so most tests run without real waiting and can predict tick values exactly. Posted
 * messages are read back from the queue, while sent and dispatched ones show up in the shared list
 * of deliveries. Tests that need a real wait between threads switch back to the system clock or
 * rely on a post to wake them.
 */
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace pelicardia::platform {
namespace {

// Message numbers in these tests count up from here, so they stay clear of WM_USER itself.
constexpr std::uint32_t WM_APP_FIRST = WM_USER + 1;

struct Delivery {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::thread::id thread;
};

// What the test windows' procedure saw; sends arrive here from the main thread's waits.
std::mutex deliveries_lock;
// The procedure adds to it under deliveries_lock. The tests read it without the lock, at points
// where no other thread is sending.
std::vector<Delivery> deliveries;

std::intptr_t recording_procedure(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) {
    std::lock_guard guard(deliveries_lock);
    deliveries.push_back(Delivery{window, message, std::this_thread::get_id()});
    // Depends on both parameters, so a result shows that both arrived: 20 and 1 give 41, 3 and 1
    // give 7.
    return static_cast<std::intptr_t>(wparam) * 2 + lparam;
}

class MessageQueueTest : public testing::Test {
protected:
    MessageQueueTest() {
        install_clock(&m_clock);
        register_class(WindowClass{u"QueueTest", recording_procedure});
        m_first = create_window(u"QueueTest", u"first", 0, 0, 0, 10, 10);
        m_second = create_window(u"QueueTest", u"second", 0, 0, 0, 10, 10);
        // Comes last, so that anything the windows received while being created is not counted in
        // a test.
        deliveries.clear();
    }
    // The destructor body runs before the members are destroyed, so m_clock is uninstalled while
    // it still exists.
    ~MessageQueueTest() override {
        reset_message_queue();
        reset_windows();
        install_clock(nullptr);
    }

    // Everything still queued, in order.
    static std::vector<std::pair<WindowHandle, std::uint32_t>> drain() {
        std::vector<std::pair<WindowHandle, std::uint32_t>> left;
        Message message;
        while (peek_message(message)) {
            left.emplace_back(message.window, message.message);
        }
        return left;
    }

    // Start tick for the whole fixture: post times, timer due times and the differences in
    // ManualRest are reckoned from 1000.
    ManualClock m_clock{1000};
    WindowHandle m_first = 0;
    WindowHandle m_second = 0;
};

// A range of 0 to 0 means any message and window 0 means any window. In "window and range" the
// message at index 2 has a fitting number but belongs to the first window, so index 3 is taken.
TEST_F(MessageQueueTest, FiltersTakeTheFirstMatchAndKeepTheRestInOrder) {
    struct Case {
        const char* name;
        bool second_window; // filter on the second window instead of any
        std::uint32_t first;
        std::uint32_t last;
        int taken; // index into the posted messages, -1 for none
    };
    const Case cases[] = {
        {"any window, any message", false, 0, 0, 0},
        {"one window", true, 0, 0, 1},
        {"message range", false, WM_APP_FIRST + 2, WM_APP_FIRST + 3, 2},
        {"window and range", true, WM_APP_FIRST + 2, WM_APP_FIRST + 3, 3},
        {"nothing matches", true, WM_APP_FIRST + 2, WM_APP_FIRST + 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<WindowHandle, std::uint32_t>> posted = {
            {m_first, WM_APP_FIRST},
            {m_second, WM_APP_FIRST + 1},
            {m_first, WM_APP_FIRST + 2},
            {m_second, WM_APP_FIRST + 3},
        };
        for (const auto& [window, number] : posted) {
            ASSERT_TRUE(post_message(window, number, 0, 0));
        }
        Message message;
        const bool found =
            peek_message(message, c.second_window ? m_second : 0, c.first, c.last, true);
        // Copied so that the taken message can be struck out. What is left must come out of drain
        // in the posted order, which also empties the queue for the next case.
        auto expected_left = posted;
        ASSERT_EQ(found, c.taken >= 0);
        if (found) {
            EXPECT_EQ(message.window, posted[c.taken].first);
            EXPECT_EQ(message.message, posted[c.taken].second);
            expected_left.erase(expected_left.begin() + c.taken);
        }
        EXPECT_EQ(drain(), expected_left);
    }
}

TEST_F(MessageQueueTest, PeekWithoutRemovingLeavesTheMessageAndStampsThePostTime) {
    post_message(m_first, WM_APP_FIRST, 1, 2);
    m_clock.advance(40);
    Message message;
    ASSERT_TRUE(peek_message(message, 0, 0, 0, false));
    // The clock stands at 1040 by now, so 1000 is the time of the post and not of the peek.
    EXPECT_EQ(message.time, 1000u);
    ASSERT_TRUE(get_message(message));
    EXPECT_EQ(message.wparam, 1u);
    EXPECT_EQ(message.lparam, 2);
    EXPECT_FALSE(peek_message(message));
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesAndPassesEveryFilter) {
    post_message(m_first, WM_APP_FIRST, 0, 0);
    post_quit_message(3);
    // Posted after the quit request but still delivered before it: the quit is held back until no
    // posted message is left.
    post_message(m_second, WM_APP_FIRST + 1, 0, 0);
    Message message;
    ASSERT_TRUE(get_message(message));
    EXPECT_EQ(message.message, WM_APP_FIRST);
    ASSERT_TRUE(get_message(message));
    EXPECT_EQ(message.message, WM_APP_FIRST + 1);
    // The filter matches no message in this test, yet the quit gets through, and get_message
    // reports it by returning false.
    EXPECT_FALSE(get_message(message, m_second, WM_APP_FIRST + 5, WM_APP_FIRST + 5));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wparam, 3u);
    EXPECT_FALSE(peek_message(message)); // taken once only
}

TEST_F(MessageQueueTest, PostFromAnotherThreadWakesAWaitingGetMessage) {
    std::thread poster([this] {
        // The sleep only makes it likely that the main thread is already waiting. If the post
        // comes first, the test passes as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the main thread wait
        post_message(m_second, WM_APP_FIRST, 5, 0);
    });
    Message message;
    ASSERT_TRUE(get_message(message));
    poster.join();
    EXPECT_EQ(message.window, m_second);
    EXPECT_EQ(message.wparam, 5u);
}

TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheMainThreadAndReturnsTheResult) {
    std::intptr_t result = 0;
    std::thread sender([&] {
        post_message(m_first, WM_APP_FIRST, 0, 0);
        result = send_message(m_second, WM_APP_FIRST + 1, 20, 1);
        post_message(m_first, WM_APP_FIRST + 9, 0, 0);
    });
    // The wait takes only the last post, so the first one is still queued while the send runs.
    Message message;
    // The send is carried out inside this wait, although the filter fits neither its window nor
    // its number.
    ASSERT_TRUE(get_message(message, 0, WM_APP_FIRST + 9, WM_APP_FIRST + 9));
    // Has to come before result is read, since the sender thread writes it.
    sender.join();
    EXPECT_EQ(result, 41);
    // Only the send reached the procedure; posted messages wait for dispatch_message, which is not
    // called here.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].window, m_second);
    EXPECT_EQ(deliveries[0].thread, std::this_thread::get_id());
    EXPECT_EQ(drain(),
              (std::vector<std::pair<WindowHandle, std::uint32_t>>{{m_first, WM_APP_FIRST}}));
}

TEST_F(MessageQueueTest, SendToADestroyedWindowReturnsZeroAtOnce) {
    destroy_window(m_second);
    std::intptr_t result = -1;
    // The main thread sits in join and handles no messages, so the send must return without its
    // help. Starting from -1 shows that the 0 was really returned.
    std::thread sender([&] { result = send_message(m_second, WM_APP_FIRST, 20, 1); });
    sender.join();
    EXPECT_EQ(result, 0);
}

TEST_F(MessageQueueTest, TimerOnTheManualClockFiresWhenDueAndEveryIntervalAfter) {
    ASSERT_TRUE(set_timer(m_first, 7, 250));
    EXPECT_EQ(timer_interval(m_first, 7), 250u);
    Message message;
    // Nothing is queued, so the wait moves the manual clock itself to the due time: 1000 + 250 =
    // 1250.
    ASSERT_TRUE(get_message(message));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.window, m_first);
    EXPECT_EQ(message.wparam, 7u);
    EXPECT_EQ(tick_count(), 1250u);
    post_message(m_second, WM_APP_FIRST, 0, 0);
    // The clock jumps from 1250 to 2250, four intervals on, but the missed ones merge into a
    // single WM_TIMER.
    m_clock.advance(1000); // overdue: the posted message still goes first, then one WM_TIMER
    ASSERT_TRUE(get_message(message));
    EXPECT_EQ(message.message, WM_APP_FIRST);
    ASSERT_TRUE(get_message(message));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_FALSE(peek_message(message));
    EXPECT_TRUE(kill_timer(m_first, 7));
    EXPECT_EQ(timer_interval(m_first, 7), 0u);
    // A timer needs a window here; 0 is refused.
    EXPECT_FALSE(set_timer(0, 8, 10));
}

struct RestCase {
    const char* name;
    std::optional<std::uint32_t> timer_ms; // a timer set before the wait
    std::optional<std::uint32_t> timeout_ms;
    bool posted;               // a message waits already
    std::uint32_t expected_ms; // how far the manual clock moved
};

class ManualRest : public MessageQueueTest, public ::testing::WithParamInterface<RestCase> {};

// wait_message may move the clock only as far as the nearer of the two. With a timer at 500 and a
// time-out of 200 it stops at 200; with neither it returns without moving, as nothing could ever
// end the wait.
TEST_P(ManualRest, JumpsToTheFirstOfTimerAndTimeOut) {
    const RestCase& row = GetParam();
    if (row.timer_ms) {
        set_timer(m_first, 1, *row.timer_ms);
    }
    if (row.posted) {
        post_message(m_second, WM_APP_FIRST, 0, 0);
    }
    wait_message(row.timeout_ms);
    EXPECT_EQ(tick_count() - 1000, row.expected_ms);
}

INSTANTIATE_TEST_SUITE_P(
    MessageQueue, ManualRest,
    ::testing::Values(RestCase{"time_out_first", 500, 200, false, 200},
                      RestCase{"timer_first", 150, 200, false, 150},
                      RestCase{"timer_without_time_out", 150, std::nullopt, false, 150},
                      RestCase{"time_out_alone", std::nullopt, 70, false, 70},
                      RestCase{"neither_stands_still", std::nullopt, std::nullopt, false, 0},
                      RestCase{"a_posted_message_waits_not_at_all", 150, 200, true, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(MessageQueueTest, ARestOnTheSystemClockEndsWithAPostFromAnotherThread) {
    install_clock(nullptr);
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the main thread wait
        post_message(m_second, WM_APP_FIRST, 5, 0);
    });
    // Without a time-out or a timer, only the post from the other thread can end this wait.
    wait_message(std::nullopt);
    poster.join();
    Message message;
    ASSERT_TRUE(peek_message(message)) << "the rest takes nothing";
    EXPECT_EQ(message.wparam, 5u);
}

TEST_F(MessageQueueTest, APumpThatBlocksIsWokenByAPostFromAnotherThread) {
    // Blocks until woken, as a window system's wait does until its own events come.
    class BlockingPump final : public InputPump {
    public:
        void pump() override {}
        bool wait(std::optional<std::uint32_t>) override {
            std::unique_lock lock(m_mutex);
            waiting = true;
            // Waits on a counter and not on the bare notification, so a wake that came before the
            // wait is not lost.
            m_woken.wait(lock, [this] { return m_wakes > 0; });
            --m_wakes;
            ++waits;
            return true;
        }
        void wake() override {
            const std::lock_guard lock(m_mutex);
            ++m_wakes;
            m_woken.notify_all();
        }
        int waits = 0;
        // Atomic because the poster thread reads it without the mutex.
        std::atomic<bool> waiting = false;

    private:
        std::mutex m_mutex;
        std::condition_variable m_woken;
        int m_wakes = 0;
    };
    install_clock(nullptr);
    BlockingPump pump;
    install_input_pump(&pump);
    std::thread poster([this, &pump] {
        // Posts only after the pump has begun to wait, so the post has to end a wait that is
        // really under way.
        while (!pump.waiting) {
            std::this_thread::yield();
        }
        post_message(m_second, WM_APP_FIRST, 7, 0);
    });
    Message message;
    ASSERT_TRUE(get_message(message));
    poster.join();
    EXPECT_EQ(message.wparam, 7u);
    EXPECT_EQ(pump.waits, 1) << "one wait, ended by the post";
}

// The timer is due at 0xFFFFFF00 + 0x200, which wraps to 0x100. A plain comparison of ticks would
// call it overdue at once, since 0xFFFFFF00 is the larger number. After 0x1FF ticks the clock
// reads 0xFF, one short; the next tick makes it due.
TEST_F(MessageQueueTest, TimersAreComparedAcrossTheTickWrap) {
    ManualClock near_wrap{0xFFFFFF00u};
    install_clock(&near_wrap);
    set_timer(m_first, 1, 0x200);
    Message message;
    EXPECT_FALSE(peek_message(message));
    near_wrap.advance(0x1FF);
    EXPECT_FALSE(peek_message(message));
    near_wrap.advance(1);
    ASSERT_TRUE(peek_message(message));
    EXPECT_EQ(message.message, WM_TIMER);
}

TEST_F(MessageQueueTest, WaitAsksThePumpAgainUntilInputArrives) {
    class LatePump final : public InputPump {
    public:
        explicit LatePump(WindowHandle window) : m_window(window) {}
        void pump() override {
            // The first two calls bring nothing, so get_message has to come back to the pump. The
            // count must also stay at 3: once input is there, it does not ask again.
            if (++m_calls == 3) {
                post_message(m_window, WM_KEYDOWN, 13, 0);
            }
        }
        int m_calls = 0;

    private:
        WindowHandle m_window;
    };
    LatePump pump(m_first);
    install_input_pump(&pump);
    Message message;
    ASSERT_TRUE(get_message(message));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(pump.m_calls, 3);
}

TEST_F(MessageQueueTest, DispatchCallsTheProcedureOfALiveWindowOnly) {
    EXPECT_EQ(dispatch_message(Message{m_first, WM_APP_FIRST, 3, 1, 0}), 7);
    destroy_window(m_first);
    // Drops the record of the first dispatch and of anything the window received while being
    // destroyed, so the list shows only what the second dispatch does.
    deliveries.clear();
    EXPECT_EQ(dispatch_message(Message{m_first, WM_APP_FIRST, 3, 1, 0}), 0);
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(MessageQueueTest, ResetDropsMessagesTimersAndQuit) {
    post_message(m_first, WM_APP_FIRST, 0, 0);
    set_timer(m_first, 1, 0);
    post_quit_message(0);
    reset_message_queue();
    Message message;
    // One check covers all three: a message, a due timer or a pending quit left behind would each
    // make the peek succeed.
    EXPECT_FALSE(peek_message(message));
}

} // namespace
} // namespace pelicardia::platform
