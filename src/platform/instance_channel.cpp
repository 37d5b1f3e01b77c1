/*
 * Lets running copies of the program reach each other's windows through Unix sockets in the
 * runtime folder, one per process and named after its process id. Each connection carries one
 * request frame and at most one reply frame: a server thread answers them in turn, while the
 * asking side connects, sends and waits under a time limit. Both ends check the other's user
 * before exchanging data, and numbers travel in the machine's own byte order. Separately, SIGTERM
 * and SIGINT are turned into WM_CLOSE for a window, which relies on those signals being blocked in
 * the other threads too.
 */
#include "platform/instance_channel.h"

#include "platform/message_queue.h"
#include "platform/runtime_folder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelicardia::platform {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// A copy that hangs must not hang the one that asks it.
constexpr auto reply_time_limit = std::chrono::seconds(3);
// 4 MiB. receive_frame compares the announced length with this before it allocates the body.
constexpr std::uint32_t largest_frame = 4 << 20;
// Class names and titles longer than this are cut on the wire.
constexpr std::uint32_t longest_text = 1024;
constexpr int pending_connections = 16;
// poll() takes an int of milliseconds; longer waits go round again.
constexpr int longest_poll_ms = 60000;

// These values are sent as one byte, so copies that talk to each other must agree on them.
enum class Request : std::uint8_t { list_windows = 1, copy_data = 2, set_foreground = 3 };

// Sole owner of a descriptor, so that each early return closes it. release hands it on and leaves
// -1, which the destructor skips.
class Descriptor {
public:
    explicit Descriptor(int value) : m_value(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_value >= 0) {
            ::close(m_value);
        }
    }
    int get() const { return m_value; }
    int release() { return std::exchange(m_value, -1); }

private:
    int m_value;
};

class Writer {
public:
    // The argument's type decides how many bytes are sent. Callers cast to the fixed-width type
    // that the matching take expects; a different width would shift everything after it.
    template <typename T>
    void put(T value) {
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put_bytes(const void* data, std::size_t size) {
        m_bytes.append(static_cast<const char*>(data), size);
    }
    void put_text(std::u16string_view text) {
        text = text.substr(0, longest_text);
        put(static_cast<std::uint32_t>(text.size()));
        put_bytes(text.data(), text.size() * sizeof(char16_t));
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Reads what a peer sent; every length is checked against what is there.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}
    template <typename T>
    bool take(T& value) {
        // A failed take consumes nothing. The value is copied out with memcpy because it may lie
        // at an unaligned address after a text of odd size or a single byte.
        if (m_rest.size() < sizeof value) {
            return false;
        }
        std::memcpy(&value, m_rest.data(), sizeof value);
        m_rest.remove_prefix(sizeof value);
        return true;
    }
    bool take_text(std::u16string& text) {
        std::uint32_t length = 0;
        // Lengths count UTF-16 units, so a length of 3 needs 6 more bytes. On failure the length
        // may already be consumed, and callers give up the whole message.
        if (!take(length) || length > longest_text || m_rest.size() < length * sizeof(char16_t)) {
            return false;
        }
        text.resize(length);
        std::memcpy(text.data(), m_rest.data(), length * sizeof(char16_t));
        m_rest.remove_prefix(length * sizeof(char16_t));
        return true;
    }
    // A view into the message the reader was made from, valid only as long as that message.
    std::string_view rest() const { return m_rest; }
    bool at_end() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// Waits until the descriptor is ready; false at the deadline or when abort_on becomes readable.
bool wait_ready(int descriptor, short events, Deadline deadline, int abort_on) {
    for (;;) {
        // Worked out anew on each round from the fixed deadline, so interrupted waits do not
        // extend it. Less than one whole millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return false;
        }
        pollfd watched[2] = {{descriptor, events, 0}, {abort_on, POLLIN, 0}};
        const int timeout = static_cast<int>(std::min<decltype(left)>(left, longest_poll_ms));
        // Without an abort_on only the first entry is polled, and the second keeps its revents of
        // 0, which the test below needs.
        const int ready = ::poll(watched, abort_on >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0) {
            // The abort wins even when the descriptor is ready as well. Errors and hang-ups also
            // count as ready, so that the following recv or send reports them.
            return watched[1].revents == 0 && watched[0].revents != 0;
        }
    }
}

bool read_exact(int descriptor, char* data, std::size_t size, Deadline deadline, int abort_on) {
    while (size > 0) {
        if (!wait_ready(descriptor, POLLIN, deadline, abort_on)) {
            return false;
        }
        const ssize_t got = ::recv(descriptor, data, size, MSG_DONTWAIT);
        // 0 means that the peer closed before all bytes came. EAGAIN and EINTR are no failures:
        // the loop waits again under the same deadline.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            return false;
        }
        if (got > 0) {
            data += got;
            size -= static_cast<std::size_t>(got);
        }
    }
    return true;
}

bool write_all(int descriptor, const char* data, std::size_t size, Deadline deadline,
               int abort_on) {
    while (size > 0) {
        if (!wait_ready(descriptor, POLLOUT, deadline, abort_on)) {
            return false;
        }
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which ends
        // the process by default; this way it is an ordinary error. A partial send is continued
        // from where it stopped.
        const ssize_t sent = ::send(descriptor, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }
    return true;
}

// A frame is a 32-bit length and that many bytes.
bool send_frame(int descriptor, const std::string& body, Deadline deadline, int abort_on) {
    Writer frame;
    frame.put(static_cast<std::uint32_t>(body.size()));
    frame.put_bytes(body.data(), body.size());
    return write_all(descriptor, frame.bytes().data(), frame.bytes().size(), deadline, abort_on);
}

std::optional<std::string> receive_frame(int descriptor, Deadline deadline, int abort_on) {
    std::uint32_t size = 0;
    if (!read_exact(descriptor, reinterpret_cast<char*>(&size), sizeof size, deadline, abort_on) ||
        size > largest_frame) {
        return std::nullopt;
    }
    // A size of 0 gives an empty body at once, which differs from the nullopt of a failed read.
    std::string body(size, '\0');
    if (!read_exact(descriptor, body.data(), size, deadline, abort_on)) {
        return std::nullopt;
    }
    return body;
}

// The kernel supplies this user id, not the data the peer sends.
std::optional<uid_t> peer_user(int connection) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

bool is_trusted_connection(int connection) {
    const std::optional<uid_t> user = peer_user(connection);
    // A peer whose user cannot be told is refused.
    return user && accepts_peer(*user);
}

std::string socket_name(int process_id) {
    return "window-" + std::to_string(process_id) + ".sock";
}

std::string socket_path(const std::string& folder, int process_id) {
    return folder + "/" + socket_name(process_id);
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un address{};
    // The path needs room for its terminating zero, so one that exactly fills sun_path is already
    // too long.
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Binds at a temporary name and renames into place once listening, so that a connection
// refused at the real name always means a socket nobody listens on.
int listen_at(const std::string& path) {
    const std::string temporary = path + ".new";
    const std::optional<sockaddr_un> address = socket_address(temporary);
    if (!address) {
        return -1;
    }
    Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0) {
        return -1;
    }
    ::unlink(temporary.c_str());
    // bind fails on a name that exists, hence the unlink before it. rename replaces an existing
    // file, so a socket left at the real name by an earlier process with the same id is no
    // obstacle.
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0 ||
        ::listen(listener.get(), pending_connections) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return -1;
    }
    return listener.release();
}

sigset_t termination_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

// Blocks them in the calling thread; returns the mask it had.
sigset_t block_termination_signals() {
    const sigset_t signals = termination_signals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    return previous;
}

// A live window of this process; a peer may name no other.
bool is_own_window(WindowHandle handle) {
    const std::vector<WindowInfo> windows = local_windows();
    return std::any_of(windows.begin(), windows.end(),
                       [handle](const WindowInfo& window) { return window.handle == handle; });
}

std::string list_reply() {
    // The layout is a count, then handle, parent, class name and title for each window. windows_of
    // reads the same order, so the two must change together.
    Writer reply;
    const std::vector<WindowInfo> windows = local_windows();
    reply.put(static_cast<std::uint32_t>(windows.size()));
    for (const WindowInfo& window : windows) {
        reply.put(static_cast<std::int64_t>(window.handle));
        reply.put(static_cast<std::int64_t>(window.parent));
        reply.put_text(window.class_name);
        reply.put_text(window.title);
    }
    return reply.bytes();
}

std::string copy_data_reply(Reader& request) {
    std::int64_t window = 0;
    std::uint64_t wparam = 0;
    std::uint64_t data = 0;
    // The kind and these three values take 1 + 3 * 8 = 25 bytes, and whatever follows is the
    // payload: a body of 35 bytes carries 10. Hence there is no check for the end here.
    if (!request.take(window) || !request.take(wparam) || !request.take(data) ||
        !is_own_window(window)) {
        return {};
    }
    const std::string_view bytes = request.rest();
    // copy lives on this stack and its bytes in the request's body, so the pointer sent as lparam
    // is good only until this function returns.
    const CopyData copy{data, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    Writer reply;
    reply.put(static_cast<std::int64_t>(send_message_from_other_thread(
        window, WM_COPYDATA, wparam, reinterpret_cast<std::intptr_t>(&copy))));
    return reply.bytes();
}

std::string set_foreground_reply(Reader& request) {
    std::int64_t window = 0;
    // Bytes left over mark a malformed request, which is refused like one for a window that is not
    // ours.
    if (!request.take(window) || !request.at_end() || !is_own_window(window)) {
        return {};
    }
    Writer reply;
    reply.put(static_cast<std::uint8_t>(set_foreground_window(window)));
    return reply.bytes();
}

// An empty reply refuses the request.
std::string answer_request(std::string_view body) {
    Reader request(body);
    Request kind{};
    if (!request.take(kind)) {
        return {};
    }
    // The kind may be any byte a peer sends; a value without a case reaches the empty reply below.
    switch (kind) {
    case Request::list_windows:
        return request.at_end() ? list_reply() : std::string();
    case Request::copy_data:
        return copy_data_reply(request);
    case Request::set_foreground:
        return set_foreground_reply(request);
    }
    return {};
}

// Connects to the copy with that process id; a socket that refuses is left over from a copy that
// ended without removing it, and goes.
int connect_to_copy(int process_id) {
    const std::string folder = runtime_folder();
    if (folder.empty()) {
        return -1;
    }
    const std::string path = socket_path(folder, process_id);
    const std::optional<sockaddr_un> address = socket_address(path);
    if (!address) {
        return -1;
    }
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (connection.get() < 0) {
        return -1;
    }
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address),
                  sizeof *address) != 0) {
        // Only a refusal shows that nobody listens. Other errors, such as EAGAIN when the queue of
        // pending connections is full, leave the socket file in place.
        if (errno == ECONNREFUSED) {
            ::unlink(path.c_str());
        }
        return -1;
    }
    return connection.release();
}

std::optional<std::string> ask_copy(int process_id, const std::string& request) {
    const Descriptor connection(connect_to_copy(process_id));
    if (connection.get() < 0 || !is_trusted_connection(connection.get())) {
        return std::nullopt;
    }
    // One deadline covers both directions, so sending and waiting for the reply share the 3
    // seconds.
    const Deadline deadline = std::chrono::steady_clock::now() + reply_time_limit;
    if (!send_frame(connection.get(), request, deadline, -1)) {
        return std::nullopt;
    }
    return receive_frame(connection.get(), deadline, -1);
}

// The process id in a socket name made by socket_name, in its one spelling.
std::optional<int> socket_process_id(std::string_view name) {
    constexpr std::string_view prefix = "window-";
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    int process_id = 0;
    const char* digits = name.data() + prefix.size();
    const auto [end, failure] = std::from_chars(digits, name.data() + name.size(), process_id);
    // from_chars stops at the first character that is no digit, so the name is rebuilt and
    // compared. That rejects "window-07.sock" and also "window-7.sock.new", the temporary name
    // used by listen_at.
    if (failure != std::errc() || process_id <= 0 || name != socket_name(process_id)) {
        return std::nullopt;
    }
    return process_id;
}

// The process ids of the other copies that have a socket, in ascending order.
std::vector<int> other_copies() {
    std::vector<int> result;
    const std::string folder = runtime_folder();
    if (folder.empty()) {
        return result;
    }
    std::error_code error;
    // The error_code forms keep an unreadable folder from throwing. A failure midway ends the
    // loop, and the copies found so far are kept.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<int> process_id = socket_process_id(entry->path().filename().string());
        if (process_id && *process_id != ::getpid()) {
            result.push_back(*process_id);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The windows a copy reports; a reply that does not parse counts for nothing, and a window that
// does not belong to that copy is left out.
std::vector<WindowInfo> windows_of(int process_id) {
    Writer request;
    request.put(Request::list_windows);
    const std::optional<std::string> reply = ask_copy(process_id, request.bytes());
    if (!reply) {
        return {};
    }
    Reader reader(*reply);
    std::uint32_t count = 0;
    if (!reader.take(count)) {
        return {};
    }
    std::vector<WindowInfo> windows;
    // Nothing is reserved from count, which is the peer's word: one larger than the data ends at
    // the first failed take and drops the whole list.
    for (std::uint32_t index = 0; index < count; ++index) {
        std::int64_t handle = 0;
        std::int64_t parent = 0;
        WindowInfo window;
        if (!reader.take(handle) || !reader.take(parent) || !reader.take_text(window.class_name) ||
            !reader.take_text(window.title)) {
            return {};
        }
        window.handle = handle;
        window.parent = parent;
        if (window_process_id(window.handle) == process_id) {
            windows.push_back(std::move(window));
        }
    }
    return reader.at_end() ? windows : std::vector<WindowInfo>();
}

} // namespace

bool accepts_peer(uid_t peer_user) {
    return peer_user == ::geteuid();
}

// Gives null when there is no runtime folder, or when the socket or the pipe cannot be made. The
// pipe exists to wake the thread out of its waits at the end.
std::unique_ptr<InstanceServer> InstanceServer::start() {
    const std::string folder = runtime_folder();
    if (folder.empty()) {
        return nullptr;
    }
    const std::string path = socket_path(folder, ::getpid());
    Descriptor listener(listen_at(path));
    int wake[2];
    if (listener.get() < 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
        // Closing the listener does not remove its name from the folder, so that is done here.
        if (listener.get() >= 0) {
            ::unlink(path.c_str());
        }
        return nullptr;
    }
    return std::unique_ptr<InstanceServer>(
        new InstanceServer(listener.release(), wake[0], wake[1], path));
}

// The thread may use the descriptors as soon as it starts. Members are initialised in the order of
// their declaration, so m_thread has to be declared after them.
InstanceServer::InstanceServer(int listener, int wake_reader, int wake_writer, std::string path)
    : m_listener(listener), m_wake_reader(wake_reader), m_wake_writer(wake_writer),
      m_path(std::move(path)), m_thread([this] { serve(); }) {}

InstanceServer::~InstanceServer() {
    const char wake = 0;
    // The byte is never read, so the pipe stays readable and ends each later wait as well,
    // including one in the middle of a frame. The join comes before the closes, as the thread
    // still uses the descriptors until then.
    [[maybe_unused]] const ssize_t written = ::write(m_wake_writer, &wake, 1);
    m_thread.join();
    ::unlink(m_path.c_str());
    ::close(m_listener);
    ::close(m_wake_reader);
    ::close(m_wake_writer);
}

void InstanceServer::serve() {
    // Termination signals belong to the main thread's watcher.
    block_termination_signals();
    const Deadline never = Deadline::max();
    // The wait has no real time limit and ends for a connection or for the wake pipe. Connections
    // are answered one at a time, so a slow peer delays the next one, with each frame limited by
    // its own deadline.
    while (wait_ready(m_listener, POLLIN, never, m_wake_reader)) {
        const Descriptor connection(
            ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.get() >= 0) {
            answer(connection.get());
        }
    }
}

void InstanceServer::answer(int connection) {
    if (!is_trusted_connection(connection)) {
        return;
    }
    const std::optional<std::string> request = receive_frame(
        connection, std::chrono::steady_clock::now() + reply_time_limit, m_wake_reader);
    if (!request) {
        return;
    }
    const std::string reply = answer_request(*request);
    // A refusal sends nothing: the connection closes when serve drops it, and the asker's read
    // fails at once instead of running into its time limit. The reply gets a fresh deadline
    // because handling the request may have used up the first.
    if (!reply.empty()) {
        send_frame(connection, reply, std::chrono::steady_clock::now() + reply_time_limit,
                   m_wake_reader);
    }
}

// This process's windows come first, then those of the other copies by ascending process id. A
// false from visit ends everything, so the remaining copies are not even asked.
void enumerate_windows(const std::function<bool(const WindowInfo&)>& visit) {
    for (const WindowInfo& window : local_windows()) {
        if (!visit(window)) {
            return;
        }
    }
    for (const int process_id : other_copies()) {
        for (const WindowInfo& window : windows_of(process_id)) {
            if (!visit(window)) {
                return;
            }
        }
    }
}

std::intptr_t send_message_to_other_process(WindowHandle window, std::uint32_t message,
                                            std::uintptr_t wparam, std::intptr_t lparam) {
    const auto* copy = reinterpret_cast<const CopyData*>(lparam);
    // A pointer means nothing in another process, so only WM_COPYDATA, whose content can be
    // copied, is passed on. The limit of 2 MiB leaves room in the frame for the 25 bytes before
    // the payload. Null bytes are accepted when the size is 0.
    if (message != WM_COPYDATA || copy == nullptr || copy->size > largest_frame / 2 ||
        (copy->size > 0 && copy->bytes == nullptr)) {
        return 0;
    }
    Writer request;
    request.put(Request::copy_data);
    request.put(static_cast<std::int64_t>(window));
    request.put(static_cast<std::uint64_t>(wparam));
    request.put(static_cast<std::uint64_t>(copy->data));
    request.put_bytes(copy->bytes, copy->size);
    const std::string reply =
        ask_copy(window_process_id(window), request.bytes()).value_or(std::string());
    std::int64_t result = 0;
    Reader reader(reply);
    // A failed exchange gives 0, which the caller cannot tell from a window that answered 0.
    if (!reader.take(result) || !reader.at_end()) {
        return 0;
    }
    return static_cast<std::intptr_t>(result);
}

bool set_foreground_in_other_process(WindowHandle window) {
    Writer request;
    request.put(Request::set_foreground);
    request.put(static_cast<std::int64_t>(window));
    const std::string reply =
        ask_copy(window_process_id(window), request.bytes()).value_or(std::string());
    std::uint8_t done = 0;
    Reader reader(reply);
    return reader.take(done) && reader.at_end() && done == 1;
}

// Threads inherit the signal mask of the one that creates them, so this has to run before other
// threads start. A signal sent to the process could otherwise reach a thread that does not block
// it and end the program.
void hold_termination_signals() {
    block_termination_signals();
}

// The signals must be blocked before the thread starts, so that it inherits the mask sigwait
// needs; m_thread therefore has to be declared after m_previous_mask.
TerminationWatcher::TerminationWatcher(WindowHandle window)
    : m_window(window), m_previous_mask(block_termination_signals()),
      m_thread([this] { watch(); }) {}

TerminationWatcher::~TerminationWatcher() {
    // Set before the signal is sent, so that the woken thread sees it and leaves without posting
    // WM_CLOSE. SIGTERM is blocked in that thread, so sigwait takes it and the process does not
    // end.
    m_stopping = true;
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
    // This changes the calling thread's mask only, so the watcher has to be destroyed on the
    // thread that made it.
    pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
}

void TerminationWatcher::watch() {
    const sigset_t signals = termination_signals();
    int number = 0;
    // sigwait takes the signal in ordinary thread code, not in a handler, so calling post_message
    // is not bound by the limits on signal handlers. The loop goes on, and a second signal posts
    // another WM_CLOSE.
    while (sigwait(&signals, &number) == 0 && !m_stopping) {
        post_message(m_window, WM_CLOSE, 0, 0);
    }
}

} // namespace pelicardia::platform
