#pragma once

#include "graphics/picture.h"
#include "graphics/shared_ref.h"

#include <functional>
#include <memory>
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

// Makes one photo at a time on a worker thread and hands it to its listener on the main thread
// through the active scheduler, so that no frame waits for a decode.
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

    PhotoListener& m_listener;
    std::unique_ptr<Active> m_active;
    SharedRef<Picture> m_photo; // the worker's, until it notifies
    std::jthread m_worker;
};

} // namespace pelicardia
