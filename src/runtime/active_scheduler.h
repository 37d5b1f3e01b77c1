#pragma once

#include "platform/types.h"
#include "runtime/singleton.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace pelicardia {

// Base of the active objects: active from set_active until its completion has run or has been
// cancelled. Whoever completes the wait calls notify, from any thread.
class CActive {
public:
    CActive();
    virtual ~CActive();
    CActive(const CActive&) = delete;
    CActive& operator=(const CActive&) = delete;

    // The completion; runs on the main thread.
    virtual void run() = 0;
    // Makes the pending request complete soon, so that notify gets called.
    virtual void do_cancel() = 0;

    bool is_active() const { return m_active.load(); }
    std::int32_t id() const { return m_id; }

private:
    friend class CActiveScheduler;

    std::atomic<bool> m_active{false};
    std::int32_t m_id;
};

// An active object that completes once the tick count reaches its due time.
class TimedActive : public CActive {
public:
    std::uint32_t due() const { return m_due; }
    void set_due(std::uint32_t due) { m_due = due; }

private:
    std::uint32_t m_due = 0;
};

// Runs completions on the main thread, in the order of notification, through the messages of a
// hidden window; the same window's system timer wakes the main thread for timers. There is one
// per process, reached through instance().
class CActiveScheduler : public Singleton<CActiveScheduler> {
public:
    static constexpr std::uint32_t scheduler_message = platform::WM_USER + 5;
    static constexpr std::uintptr_t system_timer_id = 1;

    // The hidden window's class is "CActive" + the owner's window class name.
    explicit CActiveScheduler(const std::u16string& owner_class_name);
    ~CActiveScheduler();

    void set_active(CActive& object);
    void notify(CActive& object); // any thread
    void process_actives();
    // Waits until an active object's completion arrives and discards it.
    void cancel(CActive& object);

    void start_timer(TimedActive& object, double seconds);
    void process_timers();

    platform::WindowHandle window() const;

private:
    struct State;

    CActive* take_first_completed();
    bool take_completed(CActive& object);
    void complete(CActive& object);

    std::unique_ptr<State> m_state;
};

} // namespace pelicardia
