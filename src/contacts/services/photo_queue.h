#pragma once

#include "contacts/forward.h"
#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/shared_ref.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace pelicardia {

// A contact's photo at one size.
struct PhotoRequest {
    ContactId id = 0;
    Point size;
    bool operator==(const PhotoRequest&) const = default;
};

struct PhotoRequestHash {
    std::size_t operator()(const PhotoRequest& request) const;
};

// Told on the main thread of each photo that a PhotoQueue made.
class PhotoQueueListener {
public:
    // Null when the contact has no photo that could be decoded.
    virtual void on_photo_loaded(const PhotoRequest& request, SharedRef<Picture> photo) = 0;

protected:
    ~PhotoQueueListener() = default;
};

// Decodes the photos asked for on a worker of its own, the most recently asked first, and hands
// them to its listener on the main thread through the active scheduler. The worker goes on to
// the next request itself while it has one, so the main thread wakes it only when it waits:
// each wake of a sleeping thread costs the waker a system call and the other core a switch,
// which a flicked list asking for a photo every few rows would pay in its frames.
class PhotoQueue {
public:
    // The photo cut to size, null when there is none; called on the worker, and should return
    // soon, with anything, once stop is requested.
    using Read = std::function<SharedRef<Picture>(ContactId, Point size, std::stop_token stop)>;

    // Only the newest kept_requests requests wait; older ones are forgotten.
    PhotoQueue(Read read, PhotoQueueListener& listener, std::size_t kept_requests);
    ~PhotoQueue();
    PhotoQueue(const PhotoQueue&) = delete;
    PhotoQueue& operator=(const PhotoQueue&) = delete;

    // Asks for it ahead of all others, unless it is on its way already.
    void want(const PhotoRequest& request);
    // What is on its way may have read the photos before they changed: it is dropped, and the
    // requests it answered are asked for again, ahead of the others.
    void restart();
    // Whether anything is asked for or on its way.
    bool is_loading() const;

private:
    class Active;
    struct Result {
        PhotoRequest request;
        SharedRef<Picture> photo;
        std::uint64_t generation;
    };

    void deliver();
    // Under m_mutex. Hands the newest request over when none is being decoded; true if it did.
    bool take_next();
    void put_first(const PhotoRequest& request);
    // Under m_mutex, on the main thread: the active stays pending while a decode is on its way.
    void arm();
    // Under m_mutex, on the main thread: starts a decode when none is on its way; true when the
    // worker waits and has to be woken once the lock is let go.
    bool start();
    void work(std::stop_token ending);

    Read m_read;
    PhotoQueueListener& m_listener;
    std::size_t m_kept_requests;
    std::unique_ptr<Active> m_active; // pending while the queue has work
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    // Under m_mutex from here on.
    std::deque<PhotoRequest> m_wanted; // the most recently asked first
    std::optional<PhotoRequest> m_decoding;
    std::uint64_t m_decoding_generation = 0;
    std::vector<Result> m_results;  // made and not yet handed over
    std::uint64_t m_generation = 0; // counts the restarts
    bool m_told = true;             // the worker has notified since the active was armed
    // Started with the first request; last, so that it ends first.
    std::jthread m_worker;
};

} // namespace pelicardia
