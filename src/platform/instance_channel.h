#pragma once

#include "platform/types.h"
#include "platform/window.h"

#include <atomic>
#include <functional>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <thread>

namespace pelicardia::platform {

// Makes this process's windows reachable by the other running copies of this user: a socket
// "window-<pid>.sock" in the runtime folder, answered by a thread of its own. It lists this
// process's windows, delivers WM_COPYDATA to one of them on the main thread and brings one to
// the foreground. A request for a window of another process is refused.
class InstanceServer {
public:
    // nullptr when the runtime folder or the socket cannot be had.
    static std::unique_ptr<InstanceServer> start();

    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;
    ~InstanceServer(); // stops answering and removes the socket

private:
    InstanceServer(int listener, int wake_reader, int wake_writer, std::string path);
    void serve();
    void answer(int connection);

    int m_listener;
    int m_wake_reader;
    int m_wake_writer;
    std::string m_path;
    std::thread m_thread;
};

// Every window of this user's running copies: this process's in creation order, then those of
// each other copy in the order of their process ids. visit returns false to stop. A copy that
// does not answer within a few seconds is left out.
void enumerate_windows(const std::function<bool(const WindowInfo&)>& visit);

// Whether a connection from a process of that user may be answered: only this user's own.
bool accepts_peer(uid_t peer_user);

// Keeps SIGTERM and SIGINT pending in the calling thread and every thread it starts afterwards,
// until a TerminationWatcher takes them. Called on the main thread before any other thread
// starts, so that a signal that comes before the window exists still ends the program cleanly.
void hold_termination_signals();

// Turns SIGTERM and SIGINT into WM_CLOSE posted to the window, for the life of this object.
// Construct it on the main thread: the signals are blocked there and in every thread started
// from it afterwards, so that they reach only the watcher's own thread.
class TerminationWatcher {
public:
    explicit TerminationWatcher(WindowHandle window);

    TerminationWatcher(const TerminationWatcher&) = delete;
    TerminationWatcher& operator=(const TerminationWatcher&) = delete;
    ~TerminationWatcher(); // puts the signal mask back

private:
    void watch();

    WindowHandle m_window;
    sigset_t m_previous_mask;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace pelicardia::platform
