/*
 * Exercises windows inside one process: creating them from a registered class, sending and posting
 * messages, replacing procedures, and passing state on to a native window. Two window procedures
 * note every message in global lists, because a plain function pointer carries no state of its
 * own, and the tests compare these lists with the expected order. The lists, the queue, the
 * windows and the clock are shared by the whole process, so the fixture clears or resets them
 * around each test.
 */
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>
#include <vector>

namespace pelicardia::platform {
namespace {

// Numbers from WM_USER up are free for private use, so this message has no built-in meaning that
// could blur the answers.
constexpr std::uint32_t WM_PING = WM_USER + 1;

std::vector<std::uint32_t> seen_by_window;
std::vector<std::uint32_t> seen_by_hook;
// The hook forwards to this procedure, so a test has to store the result of set_window_procedure
// here before a message reaches the hook.
WindowProc replaced = nullptr;

std::intptr_t window_procedure_under_test(WindowHandle window, std::uint32_t message,
                                          std::uintptr_t wparam, std::intptr_t lparam) {
    // Noted before the default procedure runs. Messages which that procedure causes therefore come
    // later in the list, as WM_DESTROY does after WM_CLOSE.
    seen_by_window.push_back(message);
    return message == WM_PING ? 10 : default_window_procedure(window, message, wparam, lparam);
}

// Sees every message first and adds one to the answer of the procedure it replaced.
std::intptr_t hook_procedure(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
    seen_by_hook.push_back(message);
    // The original runs inside the hook, so a WM_PING gets 10 from it and leaves the hook as 11.
    const std::intptr_t result = call_window_procedure(replaced, window, message, wparam, lparam);
    return message == WM_PING ? result + 1 : result;
}

class WindowTest : public testing::Test {
protected:
    WindowTest() {
        install_clock(&m_clock);
        register_class(WindowClass{u"WindowTest", window_procedure_under_test});
        seen_by_window.clear();
        seen_by_hook.clear();
    }
    ~WindowTest() override {
        reset_message_queue();
        reset_windows();
        // The clock is a member and is destroyed after this body, so the installed pointer has to
        // be withdrawn here.
        install_clock(nullptr);
    }

    static WindowHandle make_window(const std::u16string& title, WindowHandle parent = 0) {
        return create_window(u"WindowTest", title, WS_VISIBLE, 0, 0, 10, 10, parent);
    }

    ManualClock m_clock;
};

TEST_F(WindowTest, CreateSendsWmCreateOnlyForARegisteredClass) {
    const WindowHandle window = make_window(u"main");
    ASSERT_NE(window, 0);
    // The message is sent during create_window and not queued, so it is already in the list.
    EXPECT_EQ(seen_by_window, std::vector<std::uint32_t>{WM_CREATE});
    EXPECT_EQ(window_class_name(window), u"WindowTest");
    EXPECT_EQ(window_text(window), u"main");
    // A name that is taken is refused even with another procedure.
    EXPECT_FALSE(register_class(WindowClass{u"WindowTest", hook_procedure}));
    EXPECT_EQ(create_window(u"Unknown", u"", 0, 0, 0, 0, 0), 0);
    // This succeeds while a window of the class still exists; what it stops is the creation of
    // further ones.
    EXPECT_TRUE(unregister_class(u"WindowTest"));
    EXPECT_EQ(make_window(u"again"), 0);
}

TEST_F(WindowTest, DestroyTellsTheCurrentProcedureAndDropsTheWindowsMessagesAndTimers) {
    const WindowHandle doomed = make_window(u"doomed");
    const WindowHandle other = make_window(u"other");
    // The messages of the two windows alternate, so dropping those of one has to pick them out
    // from around the other's.
    post_message(doomed, WM_PING, 1, 0);
    post_message(other, WM_PING, 2, 0);
    post_message(doomed, WM_PING, 3, 0);
    // Both timers use the number 1, which shows that a timer belongs to its window and number
    // together.
    set_timer(doomed, 1, 10);
    set_timer(other, 1, 10);
    replaced = set_window_procedure(doomed, hook_procedure);

    ASSERT_TRUE(destroy_window(doomed));
    // The hook was installed after creation, so it sees WM_DESTROY but no WM_CREATE.
    EXPECT_EQ(seen_by_hook, std::vector<std::uint32_t>{WM_DESTROY});
    EXPECT_FALSE(is_window(doomed));
    EXPECT_FALSE(destroy_window(doomed));
    // An interval of 0 means that there is no such timer.
    EXPECT_EQ(timer_interval(doomed, 1), 0u);
    EXPECT_EQ(timer_interval(other, 1), 10u);
    Message message;
    ASSERT_TRUE(peek_message(message));
    EXPECT_EQ(message.window, other);
    EXPECT_EQ(message.wparam, 2u);
    // The message with 2 was taken out above, so an empty queue here proves that 1 and 3 are gone.
    EXPECT_FALSE(peek_message(message, 0, WM_PING, WM_PING));
    EXPECT_FALSE(post_message(doomed, WM_PING, 0, 0));
}

TEST_F(WindowTest, CloseThroughTheDefaultProcedureDestroysTheWindow) {
    const WindowHandle window = make_window(u"main");
    EXPECT_EQ(send_message(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(is_window(window));
    // WM_DESTROY arrives while WM_CLOSE is still being handled, since the default procedure
    // destroys the window.
    EXPECT_EQ(seen_by_window, (std::vector<std::uint32_t>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
}

TEST_F(WindowTest, ReplacedProcedureChainsToTheOneItReplaced) {
    const WindowHandle window = make_window(u"main");
    replaced = set_window_procedure(window, hook_procedure);
    EXPECT_EQ(replaced, &window_procedure_under_test);
    EXPECT_EQ(window_procedure(window), &hook_procedure);
    EXPECT_EQ(send_message(window, WM_PING, 0, 0), 11);
    post_message(window, WM_PING, 0, 0);
    Message message;
    ASSERT_TRUE(get_message(message));
    // Dispatching a posted message gives the procedure's answer just as sending does, and it
    // passes through the hook as well.
    EXPECT_EQ(dispatch_message(message), 11);
    EXPECT_EQ(seen_by_hook, (std::vector<std::uint32_t>{WM_PING, WM_PING}));

    EXPECT_EQ(set_window_procedure(window, replaced), &hook_procedure);
    EXPECT_EQ(send_message(window, WM_PING, 0, 0), 10);
    EXPECT_EQ(seen_by_hook.size(), 2u);
    // No window has this handle, so there is no earlier procedure to return.
    EXPECT_EQ(set_window_procedure(window + 1, hook_procedure), nullptr);
}

TEST_F(WindowTest, HandlesCarryTheOwningProcess) {
    const WindowHandle window = make_window(u"main");
    EXPECT_EQ(window_process_id(window), ::getpid());
    EXPECT_TRUE(is_local_window(window));
    // A handle holds the process id above its low 20 bits and a window number within them. For
    // process 5 and window 1 that is 5 * 1048576 + 1 = 5242881. The id can thus be read back
    // without the window existing.
    const WindowHandle foreign = (static_cast<WindowHandle>(::getpid() + 1) << 20) | 1;
    EXPECT_EQ(window_process_id(foreign), ::getpid() + 1);
    EXPECT_FALSE(is_local_window(foreign));
    EXPECT_FALSE(is_window(foreign));
    EXPECT_FALSE(is_local_window(0));
}

TEST_F(WindowTest, LocalWindowsListsCreationOrderFromAnyThread) {
    const WindowHandle parent = make_window(u"parent");
    const WindowHandle child = make_window(u"child", parent);
    std::vector<WindowInfo> listed;
    // join comes before the list is read, so the two threads never touch it at the same time.
    std::thread([&] { listed = local_windows(); }).join();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].handle, parent);
    EXPECT_EQ(listed[0].parent, 0);
    EXPECT_EQ(listed[0].title, u"parent");
    EXPECT_EQ(listed[1].handle, child);
    EXPECT_EQ(listed[1].parent, parent);
    EXPECT_EQ(listed[1].class_name, u"WindowTest");
    EXPECT_EQ(window_parent(child), parent);
}

TEST_F(WindowTest, StateChangesReportTheEarlierStateAndReachTheNativeWindow) {
    // Notes the calls that reach the native side, in order, so that they can be compared with the
    // calls made on the window.
    class RecordingNative final : public NativeWindow {
    public:
        void show(int command) override { m_shown.push_back(command); }
        void raise() override { ++m_raised; }
        std::vector<int> m_shown;
        int m_raised = 0;
    };
    // This object lives only as long as the test body, so the window attached to it is destroyed
    // before the body ends.
    RecordingNative native;
    const WindowHandle window = make_window(u"main");
    attach_native_window(window, &native);

    // The answer is whether the window was visible before the call. It was created with
    // WS_VISIBLE, so hiding it gives true and showing it again gives false.
    EXPECT_TRUE(show_window(window, SW_HIDE));
    EXPECT_FALSE(is_window_visible(window));
    EXPECT_FALSE(show_window(window, SW_SHOWNORMAL_RESTORE));
    EXPECT_TRUE(is_window_visible(window));
    EXPECT_EQ(native.m_shown, (std::vector<int>{SW_HIDE, SW_SHOWNORMAL_RESTORE}));

    // Here the answer is whether the window was disabled before, the opposite sense of
    // show_window: false for the first call, true for the second.
    EXPECT_FALSE(enable_window(window, false));
    EXPECT_FALSE(is_window_enabled(window));
    EXPECT_TRUE(enable_window(window, true));
    EXPECT_TRUE(is_window_enabled(window));

    EXPECT_TRUE(set_foreground_window(window));
    EXPECT_EQ(foreground_window(), window);
    EXPECT_EQ(native.m_raised, 1);
    destroy_window(window);
    // Destroying the foreground window leaves none in front, and its old handle can no longer be
    // brought there.
    EXPECT_EQ(foreground_window(), 0);
    EXPECT_FALSE(set_foreground_window(window));
}

} // namespace
} // namespace pelicardia::platform
