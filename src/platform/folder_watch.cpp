#include "platform/folder_watch.h"

#include "platform/files.h"

#include <algorithm>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>

namespace pelicardia::platform {

namespace {

constexpr std::uint32_t watched_events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                         IN_MOVED_TO | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;
// What the parent sees of the folder's name coming and going.
constexpr std::uint32_t parent_events =
    IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR;
// The watched folder itself went away, or its watch ended.
constexpr std::uint32_t folder_gone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// A writer that never pauses for the quiet period still gets a call this often.
constexpr std::chrono::seconds longest_burst{1};

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }
    return path;
}

std::string name_of(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

} // namespace

FolderWatch::FolderWatch(std::u16string_view folder, std::chrono::milliseconds quiet_period,
                         std::function<void()> on_change, Start start)
    : m_folder(without_trailing_slashes(to_system_path(folder))), m_name(name_of(m_folder)),
      m_quiet_period(quiet_period), m_on_change(std::move(on_change)) {
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_inotify < 0 || m_stop < 0) {
        return;
    }
    watch_folder();
    if (m_folder_watch < 0) {
        return;
    }
    m_parent_watch = ::inotify_add_watch(m_inotify, folder_of(m_folder).c_str(), parent_events);
    m_settling = start == Start::with_first_look;
    m_thread = std::thread([this] { run(); });
}

FolderWatch::~FolderWatch() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    for (int fd : {m_inotify, m_stop}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void FolderWatch::run() {
    if (m_settling) {
        m_on_change();
        m_settling = false;
    }
    while (wait(-1) == Wake::events) {
        // Set before the events are taken, so that is_settling sees either them or the flag.
        m_settling = true;
        if (!drain()) {
            m_settling = false;
            continue;
        }
        const auto latest = std::chrono::steady_clock::now() + longest_burst;
        Wake wake;
        while ((wake = wait(wait_ms(latest))) == Wake::events) {
            drain();
        }
        if (wake == Wake::stop) {
            return;
        }
        m_on_change();
        m_settling = false;
    }
}

// The quiet period, or what is left of the burst's time when that is shorter.
int FolderWatch::wait_ms(std::chrono::steady_clock::time_point latest) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        latest - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), m_quiet_period).count());
}

bool FolderWatch::is_settling() const {
    if (m_settling) {
        return true;
    }
    pollfd waiting{.fd = m_inotify, .events = POLLIN, .revents = 0};
    return ::poll(&waiting, 1, 0) > 0;
}

FolderWatch::Wake FolderWatch::wait(int timeout_ms) const {
    std::array<pollfd, 2> fds = {{{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    if (fds[1].revents != 0 || (ready < 0 && errno != EINTR)) {
        return Wake::stop;
    }
    // An interrupted wait counts as activity: the quiet period starts again.
    return ready == 0 ? Wake::quiet : Wake::events;
}

// What changed is not needed: the owner compares the folder with what it knew. True when
// something happened to the folder, not only to its parent's other entries.
bool FolderWatch::drain() {
    alignas(inotify_event) std::array<char, 4096> buffer;
    bool changed = false;
    bool replaced = false;
    ssize_t length = 0;
    while ((length = ::read(m_inotify, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->wd == m_folder_watch) {
                changed = true;
                replaced = replaced || (event->mask & folder_gone) != 0;
            } else if (event->wd == m_parent_watch && event->len > 0 &&
                       m_name == std::string_view(event->name)) {
                changed = true;
                replaced = true;
            }
        }
    }
    if (replaced) {
        watch_folder();
    }
    return changed;
}

// Watches whatever folder has the name now; the watch of one that left it ends.
void FolderWatch::watch_folder() {
    const int watch = ::inotify_add_watch(m_inotify, m_folder.c_str(), watched_events);
    if (watch != m_folder_watch && m_folder_watch >= 0) {
        ::inotify_rm_watch(m_inotify, m_folder_watch);
    }
    m_folder_watch = watch;
}

} // namespace pelicardia::platform
