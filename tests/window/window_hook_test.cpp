/*
 * Checks how hooks attached to a window share its messages with each other and with the window's
 * own procedure. The tests attach RecordingHook objects to windows whose procedure is
 * own_procedure, send messages and look at what comes back. Hooks and own_procedure append to the
 * one list calls, so its order shows who was reached and when, while the returned number shows who
 * answered.
 */
#include "window/window_hook.h"

#include "platform/message_queue.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelicardia {
namespace {

using platform::WindowHandle;

constexpr std::uint32_t probe_message = platform::WM_USER + 1;

// Outlives the single test, so the fixture has to empty it before each one.
std::vector<std::string> calls;

std::intptr_t own_procedure(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                            std::intptr_t lparam) {
    calls.push_back("window " + std::to_string(message));
    if (message == probe_message) {
        // No hook below is given 100 as its result, so this number proves that the window itself
        // answered.
        return 100;
    }
    return platform::default_window_procedure(window, message, wparam, lparam);
}

class RecordingHook final : public WindowHook {
public:
    RecordingHook(std::string name, bool consumes, std::intptr_t result)
        : m_name(std::move(name)), m_consumes(consumes), m_result(result) {}

    std::intptr_t on_message(std::uint32_t message, std::uintptr_t, std::intptr_t,
                             bool& call_previous) override {
        // Must hold for each hook in turn, even when one called earlier for the same message has
        // already set its own flag to false.
        EXPECT_TRUE(call_previous);
        calls.push_back(m_name + " " + std::to_string(message));
        // Runs while the message is still being handed round, so the other hook may go before its
        // turn has come.
        if (m_detach_on_call != nullptr) {
            m_detach_on_call->detach_hook();
        }
        if (m_consumes) {
            call_previous = false;
        }
        return m_result;
    }

    // Makes the next calls detach that hook.
    void detach_when_called(WindowHook* hook) { m_detach_on_call = hook; }

private:
    std::string m_name;
    bool m_consumes;
    std::intptr_t m_result;
    // Not owned; the hook pointed to must still exist whenever this one is called. Null leaves the
    // others attached.
    WindowHook* m_detach_on_call = nullptr;
};

class WindowHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        platform::reset_windows();
        platform::register_class(platform::WindowClass{u"Hooked", own_procedure});
        m_window = platform::create_window(u"Hooked", u"main", platform::WS_VISIBLE, 0, 0, 1, 1);
        // Drops whatever own_procedure recorded while the window was being created, so a test sees
        // only its own messages.
        calls.clear();
    }
    void TearDown() override {
        // The hooks are locals of the test bodies and are gone by now, so the windows are reset
        // with no hook left on them.
        platform::reset_windows();
        platform::reset_message_queue();
    }

    std::intptr_t send_probe() { return platform::send_message(m_window, probe_message, 0, 0); }

    WindowHandle m_window = 0;
    const std::string probe = std::to_string(probe_message);
};

TEST_F(WindowHookTest, ConsumingHooksAreAllCalledLastAttachedFirstAndTheEarliestAnswers) {
    RecordingHook earlier("earlier", true, 1);
    RecordingHook later("later", true, 2);
    earlier.attach_hook(m_window);
    later.attach_hook(m_window);
    // later runs first and returns 2, then earlier returns 1; among consuming hooks the last one
    // called decides.
    EXPECT_EQ(send_probe(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"later " + probe, "earlier " + probe}));
}

TEST_F(WindowHookTest, AMessageNoHookConsumesReachesTheWindow) {
    RecordingHook watcher("watcher", false, 5);
    watcher.attach_hook(m_window);
    // The watcher returned 5 but left call_previous true, so its result is dropped for the
    // window's 100.
    EXPECT_EQ(send_probe(), 100);
    EXPECT_EQ(calls, (std::vector<std::string>{"watcher " + probe, "window " + probe}));
}

TEST_F(WindowHookTest, OneConsumingHookAmongOthersKeepsTheMessageFromTheWindow) {
    RecordingHook consumer("consumer", true, 7);
    RecordingHook watcher("watcher", false, 5);
    consumer.attach_hook(m_window);
    watcher.attach_hook(m_window);
    // One consuming hook is enough to keep the window out, and the answer is its 7, not the
    // watcher's 5.
    EXPECT_EQ(send_probe(), 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"watcher " + probe, "consumer " + probe}));
}

TEST_F(WindowHookTest, DestroyDetachesEveryHookAndGivesTheWindowItsProcedureBack) {
    RecordingHook earlier("earlier", false, 0);
    RecordingHook later("later", false, 0);
    earlier.attach_hook(m_window);
    later.attach_hook(m_window);
    platform::send_message(m_window, platform::WM_DESTROY, 0, 0);
    const std::string destroy = std::to_string(platform::WM_DESTROY);
    // The hooks still see the message that detaches them, and the window gets it after them.
    EXPECT_EQ(calls, (std::vector<std::string>{"later " + destroy, "earlier " + destroy,
                                               "window " + destroy}));
    EXPECT_EQ(platform::window_procedure(m_window), &own_procedure);
    calls.clear();
    send_probe();
    EXPECT_EQ(calls, (std::vector<std::string>{"window " + probe}));
}

TEST_F(WindowHookTest, DetachingTheLastHookGivesTheWindowItsProcedureBack) {
    RecordingHook hook("hook", true, 1);
    hook.attach_hook(m_window);
    EXPECT_NE(platform::window_procedure(m_window), &own_procedure);
    hook.detach_hook();
    // A second detach has to be harmless.
    hook.detach_hook();
    EXPECT_EQ(platform::window_procedure(m_window), &own_procedure);
    EXPECT_EQ(send_probe(), 100);
}

TEST_F(WindowHookTest, AHookThatGoesOutOfScopeIsDetached) {
    RecordingHook staying("staying", false, 0);
    staying.attach_hook(m_window);
    {
        RecordingHook leaving("leaving", true, 1);
        leaving.attach_hook(m_window);
    }
    // Still attached, leaving would have consumed the message and answered 1.
    EXPECT_EQ(send_probe(), 100);
    EXPECT_EQ(calls, (std::vector<std::string>{"staying " + probe, "window " + probe}));
}

TEST_F(WindowHookTest, AHookDetachedByAnotherDuringTheCallIsNotCalled) {
    RecordingHook earlier("earlier", true, 1);
    RecordingHook later("later", false, 0);
    earlier.attach_hook(m_window);
    later.attach_hook(m_window);
    later.detach_when_called(&earlier);
    // later is called first and detaches earlier, which would have answered 1; with no consumer
    // left the window answers 100.
    EXPECT_EQ(send_probe(), 100);
    EXPECT_EQ(calls, (std::vector<std::string>{"later " + probe, "window " + probe}));
}

TEST_F(WindowHookTest, AttachingAnAttachedHookMovesIt) {
    const WindowHandle other =
        platform::create_window(u"Hooked", u"other", platform::WS_VISIBLE, 0, 0, 1, 1);
    RecordingHook hook("hook", true, 1);
    hook.attach_hook(m_window);
    // There is no detach in between: attaching elsewhere must itself release the first window,
    // which had no other hook.
    hook.attach_hook(other);
    EXPECT_EQ(platform::window_procedure(m_window), &own_procedure);
    EXPECT_EQ(platform::send_message(other, probe_message, 0, 0), 1);
    hook.detach_hook();
    EXPECT_EQ(platform::window_procedure(other), &own_procedure);
}

} // namespace
} // namespace pelicardia
