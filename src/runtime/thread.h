#pragma once

#include <atomic>
#include <thread>

namespace pelicardia {

// A worker thread whose body is run. It counts as running until run has returned, and can be
// started again after that.
class Thread {
public:
    Thread();
    // Waits for a body that still runs. A derived class whose run may still be going must end it
    // in its own destructor, before its members go away.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void run() = 0;

    // False when the thread is still running or cannot be created.
    bool start();
    bool is_running() const { return m_running.load(); }
    void request_stop() { m_stop_requested = true; }
    bool stop_requested() const { return m_stop_requested.load(); }

private:
    void body();

    std::thread m_handle;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop_requested{false};
};

// Sleeps the calling thread on the process's clock; seconds are truncated to milliseconds.
void sleep_seconds(double seconds);

} // namespace pelicardia
