/*
 * Drives a CActiveScheduler through scripted Probe objects. A Probe is marked active with
 * set_active, its completion is announced with notify from the main thread or a worker, and it
 * runs once the main thread drains the message queue or calls process_actives. Cancelling takes
 * another path: it asks the object to stop, waits for the completion and discards it. The message
 * queue, the windows and the clock are process-wide, so the fixture resets them after each test.
 * Misuse is fatal, so those tests provoke it in a child process and match its exit code and
 * message.
 */
#include "runtime/active_scheduler.h"

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

// An active object whose completion and cancellation do what the test says.
class Probe final : public CActive {
public:
    // Count and thread are recorded before the hook is called, so they hold even if the hook
    // itself drives the scheduler. An empty hook leaves a Probe that just counts.
    void run() override {
        ++m_runs;
        m_run_thread = std::this_thread::get_id();
        if (m_on_run) {
            m_on_run();
        }
    }
    void do_cancel() override {
        ++m_cancels;
        if (m_on_cancel) {
            m_on_cancel();
        }
    }

    std::function<void()> m_on_run;
    std::function<void()> m_on_cancel;
    int m_runs = 0;
    int m_cancels = 0;
    std::thread::id m_run_thread;
};

class SchedulerTest : public testing::Test {
protected:
    SchedulerTest() {
        // A fatal error writes the log, which must not touch the user's own files.
        char folder[] = "/tmp/scheduler_test_XXXXXX";
        // mkdtemp fills in the X characters in place, which is why the template is a writable
        // array. The string copies the result before the array goes out of scope.
        m_folder = ::mkdtemp(folder);
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            ::setenv(variable, m_folder.c_str(), 1);
        }
        platform::install_clock(&m_clock);
        m_scheduler = std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
    }
    ~SchedulerTest() override {
        // The scheduler owns a window and uses the queue, so it goes first, while both still
        // exist. The clock is uninstalled here because the platform holds a pointer to m_clock,
        // which dies with the fixture.
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // Dispatches until the queue is empty, as the main loop does between frames.
    static void drain() {
        platform::Message message;
        while (platform::peek_message(message)) {
            platform::dispatch_message(message);
        }
    }

    std::string m_folder;
    platform::ManualClock m_clock{5000};
    std::unique_ptr<CActiveScheduler> m_scheduler;
};

TEST_F(SchedulerTest, HiddenWindowIsNamedAfterTheOwnersClass) {
    const platform::WindowHandle window = m_scheduler->window();
    EXPECT_EQ(platform::window_class_name(window), u"CActiveLacquerClass_Test");
    EXPECT_EQ(platform::window_text(window), u"CActiveLacquerClass_Test");
    EXPECT_FALSE(platform::is_window_visible(window));
    EXPECT_EQ(&CActiveScheduler::instance(), m_scheduler.get());
}

TEST_F(SchedulerTest, CompletionsRunOnTheMainThreadInNotificationOrder) {
    Probe first, second, third;
    std::vector<int> order;
    first.m_on_run = [&] { order.push_back(1); };
    second.m_on_run = [&] { order.push_back(2); };
    third.m_on_run = [&] { order.push_back(3); };
    for (Probe* probe : {&first, &second, &third}) {
        m_scheduler->set_active(*probe);
        EXPECT_TRUE(probe->is_active());
    }
    // The join puts both worker notifications ahead of the third one. The order 2, 1, 3 therefore
    // differs from the activation order 1, 2, 3, and shows which of the two the scheduler follows.
    std::thread([&] {
        m_scheduler->notify(second);
        m_scheduler->notify(first);
    }).join();
    m_scheduler->notify(third);
    EXPECT_EQ(first.m_runs, 0); // nothing runs before the main thread takes the messages
    drain();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    for (Probe* probe : {&first, &second, &third}) {
        EXPECT_FALSE(probe->is_active());
        EXPECT_EQ(probe->m_run_thread, std::this_thread::get_id());
    }
}

TEST_F(SchedulerTest, NotifyFromAWorkerDuringAnotherRunRunsInTheSameCall) {
    Probe running, notified_meanwhile;
    m_scheduler->set_active(running);
    m_scheduler->set_active(notified_meanwhile);
    // Joining inside the hook guarantees that the second object is queued before the first one's
    // run returns, so process_actives has to notice it in the same call.
    running.m_on_run = [&] {
        std::thread([&] { m_scheduler->notify(notified_meanwhile); }).join();
    };
    m_scheduler->notify(running);
    m_scheduler->process_actives();
    EXPECT_EQ(notified_meanwhile.m_runs, 1);
    drain(); // the later scheduler messages find nothing left to run
    EXPECT_EQ(running.m_runs, 1);
    EXPECT_EQ(notified_meanwhile.m_runs, 1);
}

TEST_F(SchedulerTest, CancelWaitsForTheCompletionAndDropsItButKeepsOthers) {
    Probe cancelled, other;
    m_scheduler->set_active(cancelled);
    m_scheduler->set_active(other);
    m_scheduler->notify(other);
    std::thread completer;
    // The hook is called from within cancel, on the main thread. It must return at once and leave
    // the completion to another thread, because cancel begins to wait only afterwards.
    cancelled.m_on_cancel = [&] {
        completer = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let cancel wait
            m_scheduler->notify(cancelled);
        });
    };
    m_scheduler->cancel(cancelled);
    completer.join();
    EXPECT_FALSE(cancelled.is_active());
    EXPECT_EQ(cancelled.m_cancels, 1);
    drain();
    EXPECT_EQ(cancelled.m_runs, 0);
    EXPECT_EQ(other.m_runs, 1); // its message was taken by the wait, and posted again
}

TEST_F(SchedulerTest, CancelOfAnInactiveObjectDoesNothing) {
    Probe idle;
    m_scheduler->cancel(idle);
    EXPECT_EQ(idle.m_cancels, 0);
}

TEST_F(SchedulerTest, QuitTakenWhileCancellingStillReachesTheLoop) {
    Probe never_completes;
    m_scheduler->set_active(never_completes);
    // The quit is posted first, so the waiting cancel meets it instead of a completion. Cancel
    // then gives up the wait, leaves the object active and lets get_message still see the quit
    // with its code 4.
    platform::post_quit_message(4);
    m_scheduler->cancel(never_completes);
    platform::Message message;
    EXPECT_FALSE(platform::get_message(message));
    EXPECT_EQ(message.wparam, 4u);
    // Its completion comes later after all and runs.
    m_scheduler->notify(never_completes);
    drain();
    EXPECT_EQ(never_completes.m_runs, 1);
}

using SchedulerDeathTest = SchedulerTest;

// Each misuse happens in the child process, so the parent's probe is still inactive when the next
// case starts and one probe serves all three. The parentheses are escaped because the expected
// message is a regular expression.
TEST_F(SchedulerDeathTest, MisusedCallsEndTheProgramNamingTheObject) {
    Probe probe;
    const std::string id = std::to_string(probe.id());
    struct Case {
        const char* name;
        void (*misuse)(CActiveScheduler& scheduler, Probe& probe);
        std::string message;
    };
    const Case cases[] = {
        {"set_active on an active object",
         [](CActiveScheduler& scheduler, Probe& probe) {
             scheduler.set_active(probe);
             scheduler.set_active(probe);
         },
         "Gluck: Object " + id + " is already active @ CActiveScheduler::set_active\\(\\)"},
        {"notify on an object that is not active",
         [](CActiveScheduler& scheduler, Probe& probe) { scheduler.notify(probe); },
         "Gluck: Active object " + id + " is not active @ CActiveScheduler::notify\\(\\)"},
        {"an object queued twice",
         [](CActiveScheduler& scheduler, Probe& probe) {
             // The second notify is accepted because the object is still active until it runs.
             // Processing the first entry makes it inactive, and the second entry then trips the
             // check.
             scheduler.set_active(probe);
             scheduler.notify(probe);
             scheduler.notify(probe);
             scheduler.process_actives();
         },
         "Gluck: Active object " + id +
             " is not marked active @ CActiveScheduler::process_actives\\(\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.misuse(*m_scheduler, probe), testing::ExitedWithCode(70), c.message);
    }
}

TEST_F(SchedulerDeathTest, DestroyingAnActiveObjectEndsTheProgram) {
    auto probe = std::make_unique<Probe>();
    const std::string id = std::to_string(probe->id());
    // The probe is activated and destroyed in the child alone. The parent's copy stays inactive,
    // so its own destruction at the end of the test passes the same check.
    EXPECT_EXIT(
        {
            m_scheduler->set_active(*probe);
            probe.reset();
        },
        testing::ExitedWithCode(70),
        "Gluck: Active object " + id + " is already active @ CActive::~CActive\\(\\)");
}

TEST_F(SchedulerDeathTest, DestroyingTheSchedulerWithActiveObjectsEndsTheProgram) {
    Probe first, second;
    // The counter in the message is 2 because both objects are active. In the parent the scheduler
    // survives this statement, and the fixture destroys it with nothing active.
    EXPECT_EXIT(
        {
            m_scheduler->set_active(first);
            m_scheduler->set_active(second);
            m_scheduler.reset();
        },
        testing::ExitedWithCode(70),
        "Gluck: Some active objects still live while scheduler is terminating "
        "active_counter=2 @ \n");
}

} // namespace
} // namespace pelicardia
