#pragma once

#include "graphics/picture.h"
#include "graphics/shared_ref.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace pelicardia {

// Told on the main thread of a photo that a PhotoLoader made.
class PhotoListener {
public:
    // Null when there was no photo that could be decoded.
    virtual void on_photo_loaded(SharedRef<Picture> photo) = 0;

protected:
    ~PhotoListener() = default;
};

// Makes one photo at a time on a worker thread of its own and hands it to its listener on the main
// thread through the active scheduler, so that no frame waits for a decode.
class PhotoLoader {
public:
    // Should return soon, with anything, once its stop token is asked to stop.
    using Make = std::function<SharedRef<Picture>(std::stop_token)>;

    explicit PhotoLoader(PhotoListener& listener);
    ~PhotoLoader();
    PhotoLoader(const PhotoLoader&) = delete;
    PhotoLoader& operator=(const PhotoLoader&) = delete;

    // Drops the load on its way, then runs make on the worker.
    void load(Make make);
    // The listener hears nothing of the load on its way; returns once the worker has let go.
    void cancel();
    bool is_loading() const;

private:
    class Active;

    void deliver();
    // The worker's loop: each load it is given, until the loader ends.
    void work(std::stop_token ending);

    PhotoListener& m_listener;
    std::unique_ptr<Active> m_active;
    std::stop_source m_stop; // of the load on its way
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    Make m_next;                 // the load the worker is to start, under m_mutex
    std::stop_token m_next_stop; // under m_mutex
    SharedRef<Picture> m_photo;  // the worker's, until it notifies
    // Started with the first load and kept, as starting a thread per photo costs a flicked list
    // more than most of its frames; last, so that it ends first.
    std::jthread m_worker;
};

} // namespace pelicardia
