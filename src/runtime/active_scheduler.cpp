/*
 * Delivers completions of asynchronous work to the main thread through a hidden window. An object
 * is marked active, its request finishes on some thread, and notify queues it and posts a message;
 * the window's procedure then empties the queue and runs each object. Timers join the same path:
 * when one is due, process_timers notifies it like any other completion. The active flag and the
 * counter change together, and set_active has to come before notify.
 */
#include "runtime/active_scheduler.h"

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/fatal_error.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

namespace pelicardia {

namespace {

std::atomic<std::int32_t> next_active_id{1};

std::u16string object_text(std::u16string_view before, std::int32_t id, std::u16string_view after) {
    std::u16string text(before);
    text += platform::to_decimal(id);
    text += after;
    return text;
}

std::intptr_t hidden_window_procedure(platform::WindowHandle window, std::uint32_t message,
                                      std::uintptr_t wparam, std::intptr_t lparam) {
    // Other messages must not touch instance(): WM_CREATE arrives while the scheduler's
    // constructor is still running, and WM_DESTROY arrives from its destructor.
    if (message == CActiveScheduler::scheduler_message) {
        CActiveScheduler::instance().process_actives();
    } else if (message == platform::WM_TIMER) {
        CActiveScheduler::instance().process_timers();
    }
    return platform::default_window_procedure(window, message, wparam, lparam);
}

} // namespace

CActive::CActive() : m_id(next_active_id.fetch_add(1)) {}

CActive::~CActive() {
    // While the object is active, the completed queue or the timer list may hold its address, so
    // destroying it would leave a dangling pointer there.
    if (m_active) {
        fatal_error(u"CActive::~CActive()",
                    object_text(u"Active object ", m_id, u" is already active"));
    }
}

// active_counter equals the number of objects whose active flag is set: set_active raises it and
// complete lowers it. The queues hold plain pointers and own nothing.
struct CActiveScheduler::State {
    std::mutex lock; // guards completed, which other threads append to
    std::atomic<std::int32_t> active_counter{0};
    std::deque<CActive*> completed;
    std::deque<TimedActive*> timers; // main thread only
    platform::WindowHandle window = 0;
};

CActiveScheduler::CActiveScheduler(const std::u16string& owner_class_name)
    : m_state(std::make_unique<State>()) {
    const std::u16string class_name = u"CActive" + owner_class_name;
    // A class left registered by an earlier scheduler has the same procedure and serves again.
    platform::register_class(platform::WindowClass{class_name, hidden_window_procedure});
    // WS_POPUP is given without WS_VISIBLE, so the window is recorded as hidden.
    m_state->window = platform::create_window(class_name, class_name, platform::WS_POPUP,
                                              platform::CW_USEDEFAULT, platform::CW_USEDEFAULT,
                                              platform::CW_USEDEFAULT, platform::CW_USEDEFAULT);
}

CActiveScheduler::~CActiveScheduler() {
    // Checked before the window goes, because completions still outstanding could not be delivered
    // without it.
    const std::int32_t count = m_state->active_counter.load();
    if (count != 0) {
        fatal_error(u"", object_text(u"Some active objects still live while scheduler is "
                                     u"terminating active_counter=",
                                     count, u""));
    }
    platform::destroy_window(m_state->window);
}

void CActiveScheduler::set_active(CActive& object) {
    if (object.m_active) {
        fatal_error(u"CActiveScheduler::set_active()",
                    object_text(u"Object ", object.id(), u" is already active"));
    }
    // Do this before starting a request that another thread may finish, since notify ends the
    // process when it finds the object inactive.
    object.m_active = true;
    ++m_state->active_counter;
}

void CActiveScheduler::notify(CActive& object) {
    if (!object.m_active) {
        fatal_error(u"CActiveScheduler::notify()",
                    object_text(u"Active object ", object.id(), u" is not active"));
    }
    {
        std::lock_guard guard(m_state->lock);
        // Queued before the message is posted, so the main thread finds the object when it wakes.
        // The lock ends with this block and is not held while posting.
        m_state->completed.push_back(&object);
    }
    // Each notify posts one message, but the first one handled may empty the whole queue; the
    // later ones then find nothing to do.
    platform::post_message(m_state->window, scheduler_message, 0, 0);
}

void CActiveScheduler::process_actives() {
    // Completions notified while a run executes are run in this same call.
    while (CActive* object = take_first_completed()) {
        if (!object->m_active) {
            fatal_error(u"CActiveScheduler::process_actives()",
                        object_text(u"Active object ", object->id(), u" is not marked active"));
        }
        // Cleared before run, so that run may activate the same object again or destroy it. The
        // object is not touched after run returns.
        complete(*object);
        object->run();
    }
}

void CActiveScheduler::cancel(CActive& object) {
    if (!object.m_active) {
        return;
    }
    // An object that was already notified is found by the first take_completed, without waiting.
    // Otherwise the loop takes scheduler messages one by one without dispatching them, so it does
    // not itself run other objects' completions.
    object.do_cancel();
    bool took_message = false;
    while (!take_completed(object)) {
        platform::Message message;
        if (!platform::get_message(message, m_state->window, scheduler_message,
                                   scheduler_message)) {
            // The loop outside must still see the quit message that this wait took.
            platform::post_quit_message(static_cast<int>(message.wparam));
            break;
        }
        took_message = true;
    }
    // Completions of other objects may have been announced by the messages taken here.
    if (took_message) {
        // One message is enough however many were taken, since process_actives goes on until the
        // queue is empty.
        platform::post_message(m_state->window, scheduler_message, 0, 0);
    }
}

void CActiveScheduler::start_timer(TimedActive& object, double seconds) {
    if (object.m_active) {
        cancel(object);
    }
    // Adding 0.5 rounds positive times to the nearest millisecond: 0.0126 seconds becomes 13.1 and
    // is cut to 13. Zero seconds expires in the process_timers call below, though run still waits
    // for the posted message.
    const auto milliseconds = static_cast<std::int32_t>(seconds * 1000.0 + 0.5);
    object.set_due(platform::tick_count() + static_cast<std::uint32_t>(milliseconds));
    // Must precede process_timers, which may notify the object at once.
    set_active(object);
    m_state->timers.push_back(&object);
    process_timers();
}

void CActiveScheduler::process_timers() {
    // All timers share this one system timer, so it is stopped and then set again for the nearest
    // due time, or left off when no timer remains.
    platform::kill_timer(m_state->window, system_timer_id);
    const std::uint32_t now = platform::tick_count();
    // Expiry is decided by the ticks alone; the system timer only wakes the main thread.
    std::optional<std::int32_t> shortest;
    auto& timers = m_state->timers;
    for (auto timer = timers.begin(); timer != timers.end();) {
        // The unsigned difference read as signed survives the tick count's wrap: due 5 and now
        // 4294967290 give 11 milliseconds left. This holds for spans below 2^31 milliseconds,
        // about 24 days.
        const auto remaining = static_cast<std::int32_t>((*timer)->due() - now);
        if (remaining <= 0) {
            // notify only queues the object, so no completion runs here to change the list during
            // the loop.
            notify(**timer);
            timer = timers.erase(timer);
        } else {
            shortest = std::min(shortest.value_or(remaining), remaining);
            ++timer;
        }
    }
    if (shortest) {
        platform::set_timer(m_state->window, system_timer_id,
                            static_cast<std::uint32_t>(*shortest));
    }
}

platform::WindowHandle CActiveScheduler::window() const {
    return m_state->window;
}

CActive* CActiveScheduler::take_first_completed() {
    std::lock_guard guard(m_state->lock);
    if (m_state->completed.empty()) {
        return nullptr;
    }
    CActive* object = m_state->completed.front();
    m_state->completed.pop_front();
    return object;
}

bool CActiveScheduler::take_completed(CActive& object) {
    std::lock_guard guard(m_state->lock);
    auto& completed = m_state->completed;
    const auto found = std::find(completed.begin(), completed.end(), &object);
    if (found == completed.end()) {
        return false;
    }
    // Removing the object from the queue without calling run is what discards its completion.
    completed.erase(found);
    complete(object);
    return true;
}

void CActiveScheduler::complete(CActive& object) {
    // Callers take the object out of the completed queue first, so each activation is counted down
    // once.
    object.m_active = false;
    --m_state->active_counter;
}

} // namespace pelicardia
