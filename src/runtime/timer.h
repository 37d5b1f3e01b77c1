#pragma once

#include <memory>

namespace pelicardia {

class Timer;

// Told on the main thread that a timer expired.
class TimerListener {
public:
    virtual void on_timer(Timer& timer) = 0;

protected:
    ~TimerListener() = default;
};

// A one-shot timer on the process's active scheduler. It never fires early.
class Timer {
public:
    explicit Timer(TimerListener& listener);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts from now; a running timer is cancelled first, so its first expiry never arrives.
    void start(double seconds);
    // Nothing is called back afterwards.
    void cancel();
    bool is_running() const;

private:
    class Active;

    std::unique_ptr<Active> m_active;
    TimerListener& m_listener;
};

} // namespace pelicardia
