/*
 * Tests how separate processes of one program find each other's windows and talk to them over Unix
 * sockets. The peer fixture starts this same test binary again as a child, waits until its two
 * windows are listed, and ends it by sending it the text "close". Raw sockets and a fake copy then
 * feed broken bytes to the serving side and to the asking side. Further tests check which user ids
 * are accepted and that SIGTERM and SIGINT become one WM_CLOSE. The peer's window procedure, the
 * socket names and the frame helper are shared, so a change to one of them touches several tests.
 */
#include "platform/instance_channel.h"

#include "platform/message_queue.h"
#include "platform/runtime_folder.h"
#include "platform/window.h"
#include "support/child_process.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pelicardia::platform {
namespace {

namespace fs = std::filesystem;

// Keeps data and size readable in one number: data 7 with the five bytes of "hello" gives 7 * 1000
// + 5 = 7005. That holds for texts shorter than 1000 bytes.
constexpr std::uintptr_t peer_answer_base = 1000;

// The peer: a second process of this test program with two windows, answering WM_COPYDATA with
// data * 1000 + size, and ending on the text "close".
std::intptr_t peer_procedure(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
    if (message == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const CopyData*>(lparam);
        const std::string text(static_cast<const char*>(copy->bytes), copy->size);
        // Quitting does not skip the answer: the sender of "close" still gets its result, and the
        // loop in DISABLED_Serve ends afterwards.
        if (text == "close") {
            post_quit_message(0);
        }
        return static_cast<std::intptr_t>(copy->data * peer_answer_base + copy->size);
    }
    // A result other than 0, so that OnlyCopyDataTravels can tell a message that arrived from one
    // that was not carried over.
    if (message == WM_USER) {
        return 77;
    }
    return default_window_procedure(window, message, wparam, lparam);
}

// Not a check in itself but the body of the child process. The DISABLED_ prefix keeps it out of
// normal runs, and the environment variable also guards runs that include disabled tests, where
// the loop would wait for a "close" that nobody sends.
TEST(InstanceChannelPeer, DISABLED_Serve) {
    if (std::getenv("PELICARDIA_CHANNEL_PEER") == nullptr) {
        GTEST_SKIP();
    }
    register_class(WindowClass{u"PeerWindow", peer_procedure});
    const WindowHandle first = create_window(u"PeerWindow", u"first", WS_VISIBLE, 0, 0, 1, 1);
    create_window(u"PeerWindow", u"second", 0, 0, 0, 1, 1, first);
    // Started after both windows exist, so a process that reaches the socket does not find a
    // half-built list.
    const auto server = InstanceServer::start();
    ASSERT_TRUE(server);
    Message message;
    // get_message returns false once the quit message is taken. The test then passes and the
    // process exits with 0, which the fixture's TearDown expects.
    while (get_message(message)) {
        dispatch_message(message);
    }
}

std::vector<WindowInfo> all_windows() {
    std::vector<WindowInfo> windows;
    enumerate_windows([&](const WindowInfo& window) {
        windows.push_back(window);
        return true;
    });
    return windows;
}

std::vector<WindowInfo> windows_of(int process_id) {
    std::vector<WindowInfo> windows;
    for (const WindowInfo& window : all_windows()) {
        if (window_process_id(window.handle) == process_id) {
            windows.push_back(window);
        }
    }
    return windows;
}

std::intptr_t send_copy_data(WindowHandle window, std::uintptr_t data, const std::string& text) {
    // The structure points into text and is itself passed by address, so both must live until
    // send_message returns. The size leaves out the terminating zero, and the receiver must go by
    // the size.
    const CopyData copy{data, static_cast<std::uint32_t>(text.size()), text.data()};
    return send_message(window, WM_COPYDATA, 0, reinterpret_cast<std::intptr_t>(&copy));
}

sockaddr_un address_of(const fs::path& path) {
    sockaddr_un address{};
    // The structure starts zeroed and at most size - 1 bytes are copied, so sun_path stays
    // terminated.
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Must match the name the server gives its socket, since the tests use it to reach the peer
// directly and to plant sockets of their own.
fs::path socket_of(int process_id) {
    return fs::path(runtime_folder()) / ("window-" + std::to_string(process_id) + ".sock");
}

class InstanceChannelTest : public ::testing::Test {
protected:
    // Windows and queue are process-wide, so they are emptied on both sides of a test and nothing
    // leaks into the next one.
    void SetUp() override {
        reset_windows();
        reset_message_queue();
    }
    void TearDown() override {
        reset_windows();
        reset_message_queue();
    }

    // As a base class member it is built before m_peer starts the child and destroyed after
    // m_peer.
    testing::TemporaryFolder m_folder;
};

class InstanceChannelPeerTest : public InstanceChannelTest {
protected:
    void SetUp() override {
        InstanceChannelTest::SetUp();
        ASSERT_GT(m_peer.id(), 0);
        // The child needs time to start, register its class and open its socket. Without this wait
        // a test could run while no peer window is listed yet.
        ASSERT_TRUE(testing::eventually([this] { return windows_of(m_peer.id()).size() == 2; }));
    }
    // Asks the child to end through the channel under test, then waits for it. Exit code 0 means
    // that its own gtest run passed too. The list is empty if the child never came up, and then
    // there is no window to write to.
    void TearDown() override {
        const std::vector<WindowInfo> windows = windows_of(m_peer.id());
        if (!windows.empty()) {
            send_copy_data(windows.front().handle, 0, "close");
        }
        EXPECT_EQ(m_peer.wait(), 0);
        InstanceChannelTest::TearDown();
    }

    // Looks the window up anew at each call and throws if the peer lists none. Index 0 is the
    // window titled "first", as it was created first.
    WindowHandle peer_window() { return windows_of(m_peer.id()).at(0).handle; }

    // On Linux /proc/self/exe links to the running binary. The child gets a filter for the one
    // serving test, permission to run disabled tests, and the variable that test looks for.
    testing::ChildProcess m_peer{
        fs::read_symlink("/proc/self/exe").string(),
        {"--gtest_filter=InstanceChannelPeer.DISABLED_Serve", "--gtest_also_run_disabled_tests"},
        {"PELICARDIA_CHANNEL_PEER=1"}};
};

// The local windows are created after the peer's, which exist since SetUp, yet must be listed
// first: the order is by process before it is by creation.
TEST_F(InstanceChannelPeerTest, ListsThisProcessFirstThenTheOtherCopiesInCreationOrder) {
    register_class(WindowClass{u"Local", default_window_procedure});
    const WindowHandle one = create_window(u"Local", u"one", WS_VISIBLE, 0, 0, 1, 1);
    const WindowHandle two = create_window(u"Local", u"two", WS_VISIBLE, 0, 0, 1, 1);

    const std::vector<WindowInfo> windows = all_windows();
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[0].handle, one);
    EXPECT_EQ(windows[1].handle, two);
    EXPECT_EQ(window_process_id(windows[2].handle), m_peer.id());
    EXPECT_EQ(windows[2].class_name, u"PeerWindow");
    EXPECT_EQ(windows[2].title, u"first");
    EXPECT_EQ(windows[2].parent, 0);
    EXPECT_EQ(windows[3].title, u"second");
    // The parent arrives as a handle that is valid here too, equal to the one listed for the first
    // window.
    EXPECT_EQ(windows[3].parent, windows[2].handle);
}

TEST_F(InstanceChannelPeerTest, EnumerationStopsWhenTheVisitorSaysSo) {
    int visited = 0;
    // The first visit compares 1 < 1 and returns false. Two windows are there to visit, so a
    // visitor whose result was ignored would count 2.
    enumerate_windows([&](const WindowInfo&) { return ++visited < 1; });
    EXPECT_EQ(visited, 1);
}

TEST_F(InstanceChannelPeerTest, CopyDataReachesTheOtherCopyAndItsResultComesBack) {
    // The results are 7 * 1000 + 5 and 3 * 1000 + 0. The second shows that an empty text is still
    // delivered, as a lost one would give 0.
    EXPECT_EQ(send_copy_data(peer_window(), 7, "hello"), 7005);
    EXPECT_EQ(send_copy_data(peer_window(), 3, ""), 3000);
}

TEST_F(InstanceChannelPeerTest, OnlyCopyDataTravels) {
    // The peer's procedure answers WM_USER with 77, so 0 shows that it was not called.
    EXPECT_EQ(send_message(peer_window(), WM_USER, 0, 0), 0);
}

TEST_F(InstanceChannelPeerTest, BringsAWindowOfTheOtherCopyToTheForeground) {
    EXPECT_TRUE(set_foreground_window(peer_window()));
}

TEST_F(InstanceChannelPeerTest, AWindowTheOtherCopyDoesNotHaveIsRefused) {
    // The process id sits above the low 20 bits of a handle, as in fake_window, so adding 100
    // still names the peer but a window number it has not given out.
    const WindowHandle unknown = peer_window() + 100;
    EXPECT_FALSE(set_foreground_window(unknown));
    EXPECT_EQ(send_copy_data(unknown, 7, "hello"), 0);
}

struct RawRequest {
    const char* name;
    std::string bytes;
};

// Listed by its name, not its bytes.
void PrintTo(const RawRequest& row, std::ostream* out) {
    *out << row.name;
}

// Puts the body's length before it as four bytes in the machine's byte order. The length does not
// count itself: a body of one byte makes a frame of five.
std::string frame(const std::string& body) {
    const auto size = static_cast<std::uint32_t>(body.size());
    return std::string(reinterpret_cast<const char*>(&size), sizeof size) + body;
}

class MalformedRequest : public InstanceChannelPeerTest,
                         public ::testing::WithParamInterface<RawRequest> {};

// Talks to the peer's socket directly, because the normal client functions would not produce such
// bytes.
TEST_P(MalformedRequest, IsClosedWithoutAnswerAndTheCopyGoesOnAnswering) {
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = address_of(socket_of(m_peer.id()));
    ASSERT_EQ(::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    const std::string& bytes = GetParam().bytes;
    // MSG_NOSIGNAL makes a peer that has already closed show up as a failed send, not as a SIGPIPE
    // that ends the test program.
    ASSERT_EQ(::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    pollfd watched{connection, POLLIN, 0};
    // Bounded to 20 seconds, so a peer that neither answers nor closes fails the test instead of
    // hanging it.
    ASSERT_EQ(::poll(&watched, 1, 20000), 1);
    char answer = 0;
    // A result of 0 is the orderly end of the stream with no byte before it; an answer would give
    // 1.
    EXPECT_EQ(::recv(connection, &answer, 1, 0), 0);
    ::close(connection);
    // Listing needs a fresh answer from the peer, so finding both windows proves that it still
    // serves.
    EXPECT_EQ(windows_of(m_peer.id()).size(), 2u);
}

// Strings with zero bytes are given an explicit length, since one built from the bare literal
// would end at the first zero. The first row is a bare length prefix without a body, so it has to
// be refused on the length alone.
INSTANTIATE_TEST_SUITE_P(
    Requests, MalformedRequest,
    ::testing::Values(RawRequest{"FrameLongerThanAllowed", std::string("\xFF\xFF\xFF\x7F", 4)},
                      RawRequest{"UnknownKind", frame("\x09")},
                      RawRequest{"ListWithTrailingBytes", frame(std::string("\x01\x00", 2))},
                      RawRequest{"CopyDataWithoutWindow", frame("\x02")},
                      RawRequest{"ForegroundWithShortHandle",
                                 frame(std::string("\x03\x00\x00", 3))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceChannelTest, TheSocketLivesAsLongAsTheServerAndIsNotAskedByItsOwnProcess) {
    register_class(WindowClass{u"Local", default_window_procedure});
    create_window(u"Local", u"one", WS_VISIBLE, 0, 0, 1, 1);
    {
        const auto server = InstanceServer::start();
        ASSERT_TRUE(server);
        EXPECT_TRUE(fs::exists(socket_of(::getpid())));
        // The server's own socket lies in the folder that is searched. Asking it as well would
        // list the one window twice.
        EXPECT_EQ(all_windows().size(), 1u);
    }
    EXPECT_FALSE(fs::exists(socket_of(::getpid())));
}

TEST_F(InstanceChannelTest, ASocketNobodyListensOnIsSkippedAndRemoved) {
    // Above the highest process id Linux hands out, so it cannot belong to a running process.
    const fs::path stale = socket_of(99999999);
    const int left_over = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = address_of(stale);
    // bind creates the file and close does not remove it, which leaves what a process that died
    // without cleaning up would leave.
    ASSERT_EQ(::bind(left_over, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(left_over);
    ASSERT_TRUE(fs::exists(stale));
    // The listing itself does the cleaning: it meets the dead socket, reports no window for it and
    // deletes the file.
    EXPECT_TRUE(all_windows().empty());
    EXPECT_FALSE(fs::exists(stale));
}

// A copy that answers whatever it is told to, for one connection.
class FakeCopy {
public:
    static constexpr int process_id = 99999998;

    // Binds and listens before the thread starts, so a caller can connect as soon as the
    // constructor returns, even if the thread has not reached accept yet.
    explicit FakeCopy(std::string reply) : m_reply(std::move(reply)) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = address_of(socket_of(process_id));
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        m_thread = std::thread([this] { answer(); });
    }
    // The shutdown wakes an accept that nobody has connected to, without which join would wait
    // forever. The descriptor is closed only after the join, so the thread cannot be using it
    // then.
    ~FakeCopy() {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }

private:
    void answer() {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        ::send(connection, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
        // Holds the connection until the asking side gives up.
        char ignored[64];
        // Because the connection stays open, a short or empty reply does not end in a closed
        // stream, and the asking side has to stop waiting by itself.
        while (::recv(connection, ignored, sizeof ignored, 0) > 0) {
        }
        ::close(connection);
    }

    std::string m_reply;
    int m_listener = -1;
    std::thread m_thread;
};

// Builds reply bodies field by field, including ones whose lengths contradict their content.
class Reply {
public:
    // The argument's type sets how many bytes are written, so callers spell it out:
    // std::uint32_t{0} adds four bytes, std::uint8_t{0} adds one.
    template <typename T>
    Reply& put(T value) {
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    // The claimed length counts UTF-16 units and is written as given, independent of the text.
    // "Class" with 5 adds 4 + 10 bytes; with 500 it adds the same 14 but promises 1000 bytes of
    // text.
    Reply& text(const std::u16string& text, std::uint32_t claimed_length) {
        put(claimed_length);
        m_bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        return *this;
    }
    std::string framed() const { return frame(m_bytes); }

private:
    std::string m_bytes;
};

// Process id from bit 20 upwards, window number 1 below. The shift is done in 64 bits because the
// result does not fit into 32.
constexpr std::int64_t fake_window = (std::int64_t{FakeCopy::process_id} << 20) | 1;

struct FakeReply {
    const char* name;
    std::string bytes;
    std::size_t windows;
};

// Listed by its name, not its bytes.
void PrintTo(const FakeReply& row, std::ostream* out) {
    *out << row.name;
}

class UntrustedReply : public InstanceChannelTest,
                       public ::testing::WithParamInterface<FakeReply> {};

// This process has no windows of its own here, so the count comes from the fake copy alone.
TEST_P(UntrustedReply, CountsOnlyWhenItParsesAndNamesWindowsOfThatCopy) {
    const FakeCopy copy(GetParam().bytes);
    EXPECT_EQ(all_windows().size(), GetParam().windows);
}

// A list reply that claims count windows and begins with one of the given handle.
Reply list_of(std::uint32_t count, std::int64_t handle = fake_window) {
    return Reply().put(count).put(handle).put(std::int64_t{0});
}

// A reply counts as a whole or not at all: the row claiming 1000000 windows holds one complete
// entry and still yields 0. "TextOverTheLimit" really carries its 5000 units, so it fails on the
// limit and not on missing bytes. "WindowOfAnotherProcess" is well formed, but its handle carries
// process id 4242 instead of the fake copy's.
INSTANTIATE_TEST_SUITE_P(
    Replies, UntrustedReply,
    ::testing::Values(
        FakeReply{"WellFormed", list_of(1).text(u"Class", 5).text(u"Title", 5).framed(), 1},
        FakeReply{"CountBeyondTheReply",
                  list_of(1000000).text(u"Class", 5).text(u"Title", 5).framed(), 0},
        FakeReply{"TextLongerThanTheReply", list_of(1).text(u"Class", 500).framed(), 0},
        FakeReply{"TextOverTheLimit",
                  list_of(1).text(std::u16string(5000, u'x'), 5000).text(u"Title", 5).framed(), 0},
        FakeReply{
            "WindowOfAnotherProcess",
            list_of(1, (std::int64_t{4242} << 20) | 1).text(u"Class", 5).text(u"Title", 5).framed(),
            0},
        FakeReply{"TrailingBytes", Reply().put(std::uint32_t{0}).put(std::uint8_t{0}).framed(), 0},
        FakeReply{"FrameLongerThanAllowed", std::string("\xFF\xFF\xFF\x7F", 4), 0},
        FakeReply{"NoReplyAtAll", std::string(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstanceChannelPeerCheck, AcceptsOnlyThisUser) {
    EXPECT_TRUE(accepts_peer(::geteuid()));
    EXPECT_FALSE(accepts_peer(::geteuid() + 1));
    // When the tests run as root, 0 is this very user and must be accepted, so the check applies
    // to other users only.
    if (::geteuid() != 0) {
        EXPECT_FALSE(accepts_peer(0));
    }
}

class TerminationWatcherTest : public InstanceChannelTest,
                               public ::testing::WithParamInterface<int> {
protected:
    static std::intptr_t procedure(WindowHandle window, std::uint32_t message,
                                   std::uintptr_t wparam, std::intptr_t lparam) {
        // Counts and then passes the message on, because the default handling is what destroys the
        // window, as the tests check with is_window.
        if (message == WM_CLOSE) {
            ++s_closes;
        }
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Takes the messages that come until the window got its WM_CLOSE.
    static bool closes_eventually() {
        // Peeks instead of waiting in get_message, so each try returns even if the signal has not
        // become a message yet.
        return testing::eventually([] {
            Message message;
            while (peek_message(message)) {
                dispatch_message(message);
            }
            return s_closes > 0;
        });
    }

    // Static because the window procedure is a plain function without access to the fixture. It
    // outlives a test, so each test sets it to 0 first.
    static inline int s_closes = 0;
};

bool blocks(int signal_number) {
    sigset_t mask;
    // With a null new set the call only reads the calling thread's mask; SIG_BLOCK has no effect
    // then.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal_number) == 1;
}

TEST_P(TerminationWatcherTest, TurnsTheSignalIntoCloseForTheWindow) {
    s_closes = 0;
    register_class(WindowClass{u"Watched", procedure});
    const WindowHandle window = create_window(u"Watched", u"main", WS_VISIBLE, 0, 0, 1, 1);
    {
        // Must exist before the kill below, as the default action of either signal would end the
        // test program.
        const TerminationWatcher watcher(window);
        ::kill(::getpid(), GetParam());
        EXPECT_TRUE(closes_eventually());
    }
    EXPECT_EQ(s_closes, 1);
    EXPECT_FALSE(is_window(window));
    // Once the watcher is gone, the signal must no longer be blocked in this thread.
    EXPECT_FALSE(blocks(GetParam()));
}

// A signal that comes while the window does not exist yet, even to a thread started meanwhile,
// waits for the watcher.
TEST_P(TerminationWatcherTest, ASignalHeldBeforeTheWatcherExistsStillClosesTheWindow) {
    s_closes = 0;
    register_class(WindowClass{u"Watched", procedure});
    hold_termination_signals();
    // A new thread inherits the mask of its creator, so it holds the signal back too and the
    // signal stays pending for the process. Joining at once makes sure it was sent before the
    // window exists.
    std::thread([] { ::kill(::getpid(), GetParam()); }).join();
    const WindowHandle window = create_window(u"Watched", u"main", WS_VISIBLE, 0, 0, 1, 1);
    {
        const TerminationWatcher watcher(window);
        EXPECT_TRUE(closes_eventually());
    }
    EXPECT_EQ(s_closes, 1);
    // Takes the signal under test out of this thread's mask again, so that tests running later in
    // this process do not start with it blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, GetParam());
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// sigabbrev_np gives the names without their prefix, so the cases end in TERM and INT.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationWatcherTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
} // namespace pelicardia::platform
