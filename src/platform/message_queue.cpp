/*
 * Queues posted messages, sends from other threads, timers and a pending quit for one main thread,
 * all in a single Queue guarded by its lock. The main thread's get, peek and wait calls run the
 * input pump without the lock, then take it, deliver waiting sends and look for a message. Posts,
 * sends and timer changes are recorded under the same lock and then wake the main thread through
 * the condition variable or the pump. A sending thread sleeps until its entry is marked answered.
 * WM_TIMER and WM_QUIT are not stored as messages but built when they are taken.
 */
#include "platform/message_queue.h"

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pelicardia::platform {

namespace {

// How long a wait may last before the input pump is asked again.
constexpr std::uint32_t pump_interval_ms = 10;

// Lives on the stack of the sending thread while the queue holds a pointer to it. That works
// because the sender does not return before answered is set; result and answered are touched under
// the queue's lock.
struct PendingSend {
    Message message;
    std::intptr_t result = 0;
    bool answered = false;
};

struct SystemTimer {
    WindowHandle window = 0;
    std::uintptr_t id = 0;
    std::uint32_t interval = 0;
    std::uint32_t due = 0;
};

// Both ends of the range are inclusive. Only 0..0 means every message, and window 0 means every
// window.
struct Filter {
    WindowHandle window = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    bool matches(WindowHandle target, std::uint32_t message) const {
        const bool any_message = first == 0 && last == 0;
        return (window == 0 || target == window) &&
               (any_message || (message >= first && message <= last));
    }
};

struct Queue {
    std::mutex lock;
    std::condition_variable arrived;  // a post, a send or a timer change
    // Shared by all senders, so it is notified with notify_all and each sender checks its own
    // answered flag.
    std::condition_variable answered; // a send was answered
    std::deque<Message> posted;
    std::deque<PendingSend*> sends;
    std::vector<SystemTimer> timers;
    // Holds one quit at most: a second post_quit_message before the first is taken replaces its
    // code.
    std::optional<int> quit_code;
    bool pump_waiting = false; // the main thread blocks in the input pump's wait
};

Queue& queue() {
    static Queue instance;
    return instance;
}

// Atomic because pump_input reads it without the queue's lock.
std::atomic<InputPump*> input_pump{nullptr};
std::atomic<std::thread::id> main_thread_id;

// Ticks until due; zero or less when due already. Ticks wrap, so only differences count.
std::int32_t remaining(std::uint32_t due, std::uint32_t now) {
    // Example: a timer set at tick 4294967290 for 10 ms is due at tick 4 after the wrap; at tick
    // 4294967295 the difference is 5, not a huge negative number.
    return static_cast<std::int32_t>(due - now);
}

// Must be called without the queue's lock: a pump posts what arrived, and post_message takes that
// lock, which is not recursive.
void pump_input() {
    if (InputPump* pump = input_pump.load()) {
        pump->pump();
    }
}

// The caller holds the lock. Once it is released the sender may return and its PendingSend is
// gone, so send must not be used after that.
void answer(PendingSend& send, std::intptr_t result) {
    send.result = result;
    send.answered = true;
    queue().answered.notify_all();
}

// Runs the procedures of messages sent from other threads; the lock is released around each.
// True when there was any.
bool deliver_sends(std::unique_lock<std::mutex>& lock) {
    Queue& q = queue();
    const bool any = !q.sends.empty();
    while (!q.sends.empty()) {
        PendingSend* send = q.sends.front();
        // Taken off the queue before the lock is released, so that a procedure which itself gets
        // or peeks messages does not deliver the same send again.
        q.sends.pop_front();
        lock.unlock();
        const Message& m = send->message;
        const std::intptr_t result = call_window_procedure(window_procedure(m.window), m.window,
                                                           m.message, m.wparam, m.lparam);
        lock.lock();
        answer(*send, result);
    }
    return any;
}

std::optional<Message> take_posted(const Filter& filter, bool remove) {
    Queue& q = queue();
    const auto found = std::find_if(q.posted.begin(), q.posted.end(), [&](const Message& m) {
        return filter.matches(m.window, m.message);
    });
    if (found == q.posted.end()) {
        return std::nullopt;
    }
    // Copied first, because erasing invalidates the iterator.
    const Message message = *found;
    if (remove) {
        q.posted.erase(found);
    }
    return message;
}

// The quit message passes every filter, but only once no posted message matches.
std::optional<Message> take_quit(bool remove) {
    Queue& q = queue();
    if (!q.quit_code) {
        return std::nullopt;
    }
    Message message;
    message.message = WM_QUIT;
    message.wparam = static_cast<std::uintptr_t>(*q.quit_code);
    message.time = tick_count();
    if (remove) {
        q.quit_code.reset();
    }
    return message;
}

// The matching timer that became due first.
SystemTimer* first_matching_timer(const Filter& filter) {
    // The pointer returned points into q.timers, so it holds only while the lock is kept and no
    // timer is added or removed. Of timers due at the same tick, the one earlier in the list wins.
    Queue& q = queue();
    const std::uint32_t now = tick_count();
    SystemTimer* first = nullptr;
    for (SystemTimer& timer : q.timers) {
        if (filter.matches(timer.window, WM_TIMER) &&
            (first == nullptr || remaining(timer.due, now) < remaining(first->due, now))) {
            first = &timer;
        }
    }
    return first;
}

std::optional<Message> take_timer(const Filter& filter, bool remove) {
    SystemTimer* timer = first_matching_timer(filter);
    const std::uint32_t now = tick_count();
    if (timer == nullptr || remaining(timer->due, now) > 0) {
        return std::nullopt;
    }
    Message message;
    message.window = timer->window;
    message.message = WM_TIMER;
    message.wparam = timer->id;
    message.time = now;
    if (remove) {
        // Counted from now, not from the old due time, so missed periods do not pile up: a 100 ms
        // timer due at 1000 but taken at 1250 fires once and is next due at 1350.
        timer->due = now + timer->interval;
    }
    return message;
}

// Sets the precedence: a matching posted message, then the quit, then a due timer. The caller
// holds the lock.
std::optional<Message> take(const Filter& filter, bool remove) {
    if (auto posted = take_posted(filter, remove)) {
        return posted;
    }
    if (auto quit = take_quit(remove)) {
        return quit;
    }
    return take_timer(filter, remove);
}

// Waits until something arrives or limit_ms passed: in the input pump's own wait when it has
// one, otherwise on the queue, asking a pump again at least once a pump interval.
void wait_on_queue(std::unique_lock<std::mutex>& lock, std::optional<std::uint32_t> limit_ms) {
    Queue& q = queue();
    if (InputPump* pump = input_pump.load()) {
        // Set before the lock is released, so a thread that posts from here on sees it and calls
        // wake. That wake may come just before wait begins, and a pump that blocks has to take it
        // into account.
        q.pump_waiting = true;
        lock.unlock();
        const bool waited = pump->wait(limit_ms);
        lock.lock();
        q.pump_waiting = false;
        if (waited) {
            return;
        }
        // A notification sent while the lock was released is missed, so the sleep is kept short:
        // no limit or 250 ms becomes 10 ms, while 4 ms stays 4 ms. The callers loop and look
        // again.
        limit_ms = std::min(limit_ms.value_or(pump_interval_ms), pump_interval_ms);
    }
    if (limit_ms) {
        q.arrived.wait_for(lock, std::chrono::milliseconds(*limit_ms));
    } else {
        q.arrived.wait(lock);
    }
}

// Under the lock: something arrived for the main thread.
void wake_main_thread(Queue& q) {
    q.arrived.notify_all();
    if (InputPump* pump = input_pump.load(); pump != nullptr && q.pump_waiting) {
        pump->wake();
    }
}

// Waits until something may have arrived. A manual clock jumps to the next due timer instead,
// so that runs on it are deterministic.
void wait_for_message(std::unique_lock<std::mutex>& lock, const Filter& filter) {
    std::optional<std::uint32_t> limit;
    if (const SystemTimer* timer = first_matching_timer(filter)) {
        // A timer may have become due since the queue was searched; without the lower bound of 0
        // its negative remainder would turn into a huge unsigned wait.
        limit = static_cast<std::uint32_t>(std::max(remaining(timer->due, tick_count()), 0));
        if (clock().is_manual()) {
            lock.unlock();
            sleep_milliseconds(*limit);
            lock.lock();
            return;
        }
    }
    wait_on_queue(lock, limit);
}

// Whether a get_message with that filter would return at once.
bool has_message(const Filter& filter) {
    // Changes nothing, unlike take. Looking at the earliest timer is enough, since the others are
    // due no sooner.
    Queue& q = queue();
    const SystemTimer* timer = first_matching_timer(filter);
    return q.quit_code ||
           std::any_of(q.posted.begin(), q.posted.end(),
                       [&](const Message& m) { return filter.matches(m.window, m.message); }) ||
           (timer != nullptr && remaining(timer->due, tick_count()) <= 0);
}

Message make_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                     std::intptr_t lparam) {
    return Message{window, message, wparam, lparam, tick_count()};
}

// The lambda copies window and id because it outlives this call.
auto is_timer(WindowHandle window, std::uintptr_t id) {
    return [window, id](const SystemTimer& t) { return t.window == window && t.id == id; };
}

// Window 0 answers every send. The caller's lock must be held throughout: erase_if still reads the
// entries after they are answered, and their senders cannot return until the lock is free.
void answer_all(std::deque<PendingSend*>& sends, WindowHandle window) {
    const auto to_window = [window](const PendingSend* send) {
        return window == 0 || send->message.window == window;
    };
    for (PendingSend* send : sends) {
        if (to_window(send)) {
            answer(*send, 0);
        }
    }
    std::erase_if(sends, to_window);
}

} // namespace

void note_main_thread() {
    std::thread::id none;
    // The exchange succeeds only while no thread is recorded, so the first caller stays the main
    // thread and later calls change nothing.
    main_thread_id.compare_exchange_strong(none, std::this_thread::get_id());
}

bool is_main_thread() {
    return main_thread_id.load() == std::this_thread::get_id();
}

void forget_window_messages(WindowHandle window) {
    Queue& q = queue();
    std::lock_guard guard(q.lock);
    std::erase_if(q.posted, [window](const Message& m) { return m.window == window; });
    std::erase_if(q.timers, [window](const SystemTimer& t) { return t.window == window; });
    // Senders still waiting for this window get 0 instead of blocking forever. A send already
    // being delivered has left the queue and gets its procedure's result.
    answer_all(q.sends, window);
}

bool post_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                  std::intptr_t lparam) {
    // Window 0 is accepted and queues a message that belongs to no window.
    if (window != 0 && !is_window(window)) {
        return false;
    }
    Queue& q = queue();
    std::lock_guard guard(q.lock);
    q.posted.push_back(make_message(window, message, wparam, lparam));
    wake_main_thread(q);
    return true;
}

void post_quit_message(int exit_code) {
    Queue& q = queue();
    std::lock_guard guard(q.lock);
    q.quit_code = exit_code;
    wake_main_thread(q);
}

bool get_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last) {
    note_main_thread();
    const Filter filter{window, first, last};
    Queue& q = queue();
    for (;;) {
        pump_input();
        std::unique_lock lock(q.lock);
        // The lock is held again when this returns and is kept through take until the wait, so a
        // post is either found by take or comes after the wait has begun.
        deliver_sends(lock);
        if (const auto message = take(filter, true)) {
            out = *message;
            return out.message != WM_QUIT;
        }
        wait_for_message(lock, filter);
    }
}

void wait_message(std::optional<std::uint32_t> timeout_ms) {
    note_main_thread();
    const Filter any_message;
    Queue& q = queue();
    const std::uint32_t end = tick_count() + timeout_ms.value_or(0);
    for (;;) {
        pump_input();
        std::unique_lock lock(q.lock);
        // A delivered send ends the wait too, even though it leaves no message to take.
        if (deliver_sends(lock) || has_message(any_message)) {
            return;
        }
        std::optional<std::uint32_t> limit;
        if (timeout_ms) {
            const std::int32_t left = remaining(end, tick_count());
            if (left <= 0) {
                return;
            }
            limit = static_cast<std::uint32_t>(left);
        }
        // The nearer limit wins: with 50 ms of time-out left and a timer due in 30 ms, the limit
        // is 30.
        if (const SystemTimer* timer = first_matching_timer(any_message)) {
            const auto due = static_cast<std::uint32_t>(remaining(timer->due, tick_count()));
            limit = std::min(limit.value_or(due), due);
        }
        if (clock().is_manual()) {
            lock.unlock();
            if (limit) {
                sleep_milliseconds(*limit);
            }
            return;
        }
        wait_on_queue(lock, limit);
    }
}

bool peek_message(Message& out, WindowHandle window, std::uint32_t first, std::uint32_t last,
                  bool remove) {
    note_main_thread();
    pump_input();
    std::unique_lock lock(queue().lock);
    deliver_sends(lock);
    // Unlike get_message, a quit counts as found here and the caller must check for WM_QUIT
    // itself. Sends are delivered even when remove is false.
    const auto message = take(Filter{window, first, last}, remove);
    if (message) {
        out = *message;
    }
    return message.has_value();
}

std::intptr_t dispatch_message(const Message& message) {
    return call_window_procedure(window_procedure(message.window), message.window, message.message,
                                 message.wparam, message.lparam);
}

bool set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t interval_ms) {
    if (!is_window(window)) {
        return false;
    }
    Queue& q = queue();
    std::lock_guard guard(q.lock);
    // Setting an existing timer again replaces its interval and restarts its period from now.
    const SystemTimer timer{window, id, interval_ms, tick_count() + interval_ms};
    const auto same = std::find_if(q.timers.begin(), q.timers.end(), is_timer(window, id));
    if (same != q.timers.end()) {
        *same = timer;
    } else {
        q.timers.push_back(timer);
    }
    // A main thread already waiting has to work out its limit again, as the new timer may be due
    // sooner.
    wake_main_thread(q);
    return true;
}

bool kill_timer(WindowHandle window, std::uintptr_t id) {
    Queue& q = queue();
    std::lock_guard guard(q.lock);
    // No wake is needed: a wait that was timed for the removed timer ends early, finds nothing and
    // goes on.
    return std::erase_if(q.timers, is_timer(window, id)) > 0;
}

std::uint32_t timer_interval(WindowHandle window, std::uintptr_t id) {
    Queue& q = queue();
    std::lock_guard guard(q.lock);
    const auto found = std::find_if(q.timers.begin(), q.timers.end(), is_timer(window, id));
    return found != q.timers.end() ? found->interval : 0;
}

std::intptr_t send_message_from_other_thread(WindowHandle window, std::uint32_t message,
                                             std::uintptr_t wparam, std::intptr_t lparam) {
    if (!is_window(window)) {
        return 0;
    }
    // Queueing here would block forever, since the main thread would wait for an answer that only
    // it can give.
    if (is_main_thread()) {
        return call_window_procedure(window_procedure(window), window, message, wparam, lparam);
    }
    PendingSend send{make_message(window, message, wparam, lparam)};
    Queue& q = queue();
    std::unique_lock lock(q.lock);
    q.sends.push_back(&send);
    wake_main_thread(q);
    // Waiting releases the lock so that the main thread can reach the send. The condition guards
    // against spurious wake-ups and answers meant for other senders.
    q.answered.wait(lock, [&send] { return send.answered; });
    return send.result;
}

void install_input_pump(InputPump* pump) {
    // The pump is not owned; it has to outlive its use here, until another pump or nullptr is
    // installed.
    input_pump.store(pump);
}

void reset_message_queue() {
    Queue& q = queue();
    std::lock_guard guard(q.lock);
    q.posted.clear();
    q.timers.clear();
    q.quit_code.reset();
    // Threads blocked in a queued send are let go with result 0. The recorded main thread stays
    // the same after a reset.
    answer_all(q.sends, 0);
    input_pump.store(nullptr);
}

} // namespace pelicardia::platform
