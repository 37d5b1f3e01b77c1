/*
 * Requests and results cross between the main thread and one worker under m_mutex. A wanted
 * request goes to the front of a bounded queue, moves into m_decoding, is decoded with the lock
 * released, and comes back as a result that deliver passes to the listener on the main thread. The
 * active is armed while a decode is on its way, and m_told limits the worker to one notification
 * per arming, however many results gather meanwhile. Each decode carries the generation it started
 * in, so a restart can outdate work that is already running.
 */
#include "contacts/services/photo_queue.h"

#include "runtime/active_scheduler.h"

#include <algorithm>
#include <utility>

namespace pelicardia {

class PhotoQueue::Active final : public CActive {
public:
    explicit Active(PhotoQueue& queue) : m_queue(queue) {}

    void run() override { m_queue.deliver(); }
    // The queue ends its worker before it cancels, so the completion is in by then.
    void do_cancel() override {}

private:
    PhotoQueue& m_queue;
};

std::size_t PhotoRequestHash::operator()(const PhotoRequest& request) const {
    // Id, width and height go into one 64-bit value: id 1 at 96 by 96 gives 0x100600060 before
    // hashing.
    const auto id = static_cast<std::uint32_t>(request.id);
    const auto side = static_cast<std::uint32_t>(request.size.x) << 16 ^
                      static_cast<std::uint32_t>(request.size.y);
    return std::hash<std::uint64_t>{}(std::uint64_t{id} << 32 | side);
}

PhotoQueue::PhotoQueue(Read read, PhotoQueueListener& listener, std::size_t kept_requests)
    : m_read(std::move(read)), m_listener(listener), m_kept_requests(kept_requests),
      m_active(std::make_unique<Active>(*this)) {}

PhotoQueue::~PhotoQueue() {
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    if (!m_active->is_active()) {
        return;
    }
    // Without a worker nothing else completes it; a completion already told waits in the
    // scheduler, and the cancel takes it either way without waiting for a message.
    if (!std::exchange(m_told, true)) {
        CActiveScheduler::instance().notify(*m_active);
    }
    CActiveScheduler::instance().cancel(*m_active);
}

void PhotoQueue::want(const PhotoRequest& request) {
    std::unique_lock lock(m_mutex);
    // A decode or result of an earlier generation does not count, as deliver will drop it; the
    // request is then queued again.
    const bool on_its_way =
        (m_decoding == request && m_decoding_generation == m_generation) ||
        std::ranges::any_of(m_results, [&](const Result& result) {
            return result.request == request && result.generation == m_generation;
        });
    if (on_its_way) {
        return;
    }
    put_first(request);
    const bool wake = start();
    lock.unlock();
    if (wake) {
        m_wake.notify_one();
    }
}

void PhotoQueue::restart() {
    std::unique_lock lock(m_mutex);
    ++m_generation;
    for (const Result& result : m_results) {
        put_first(result.request);
    }
    m_results.clear();
    if (m_decoding) {
        // Put in after the results, so the interrupted request ends up ahead of them. The old
        // decode still runs to its end, and until then start hands nothing over.
        put_first(*m_decoding);
    }
    const bool wake = start();
    lock.unlock();
    if (wake) {
        m_wake.notify_one();
    }
}

bool PhotoQueue::is_loading() const {
    return m_active->is_active();
}

void PhotoQueue::deliver() {
    std::vector<Result> results;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        results = std::exchange(m_results, {});
        generation = m_generation;
        // Armed again before the lock is let go if the worker has already taken another request,
        // so that its next notification finds a pending active. The listener is called without the
        // lock and may call want.
        arm();
    }
    for (Result& result : results) {
        if (result.generation == generation) {
            m_listener.on_photo_loaded(result.request, std::move(result.photo));
        }
    }
}

bool PhotoQueue::take_next() {
    if (m_decoding || m_wanted.empty()) {
        return false;
    }
    m_decoding = m_wanted.front();
    m_decoding_generation = m_generation;
    m_wanted.pop_front();
    return true;
}

void PhotoQueue::put_first(const PhotoRequest& request) {
    // Asking again moves a request to the front instead of doubling it. With two kept, C put
    // before B, A leaves C, B.
    std::erase(m_wanted, request);
    m_wanted.push_front(request);
    if (m_wanted.size() > m_kept_requests) {
        m_wanted.pop_back();
    }
}

void PhotoQueue::arm() {
    if (m_decoding && !m_active->is_active()) {
        CActiveScheduler::instance().set_active(*m_active);
        m_told = false;
    }
}

bool PhotoQueue::start() {
    const bool handed_over = take_next();
    arm();
    if (!handed_over) {
        return false;
    }
    if (!m_worker.joinable()) {
        m_worker = std::jthread([this](std::stop_token ending) { work(std::move(ending)); });
        // A new worker finds m_decoding set when it first tests its condition, so it needs no
        // wake.
        return false;
    }
    return true;
}

void PhotoQueue::work(std::stop_token ending) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The wait returns true for a set m_decoding even after a stop request, so the stop is
        // tested first.
        if (ending.stop_requested() ||
            !m_wake.wait(lock, ending, [this] { return m_decoding.has_value(); })) {
            return;
        }
        const PhotoRequest request = *m_decoding;
        const std::uint64_t generation = m_decoding_generation;
        lock.unlock();
        SharedRef<Picture> photo = m_read(request.id, request.size, ending);
        lock.lock();
        m_results.push_back({request, std::move(photo), generation});
        m_decoding.reset();
        take_next();
        // Told outside the lock, which the main thread may be waiting for meanwhile; the
        // active stays pending until the completion has run.
        if (!std::exchange(m_told, true)) {
            lock.unlock();
            CActiveScheduler::instance().notify(*m_active);
            lock.lock();
        }
    }
}

} // namespace pelicardia
