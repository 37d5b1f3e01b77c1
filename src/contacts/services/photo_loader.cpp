#include "contacts/services/photo_loader.h"

#include "runtime/active_scheduler.h"

#include <utility>

namespace pelicardia {

class PhotoLoader::Active final : public CActive {
public:
    explicit Active(PhotoLoader& loader) : m_loader(loader) {}

    void run() override { m_loader.deliver(); }
    // The decode ends within a row or a scan and the worker notifies.
    void do_cancel() override { m_loader.m_stop.request_stop(); }

private:
    PhotoLoader& m_loader;
};

PhotoLoader::PhotoLoader(PhotoListener& listener)
    : m_listener(listener), m_active(std::make_unique<Active>(*this)) {}

PhotoLoader::~PhotoLoader() {
    cancel();
    // A quit message that cut the cancel short leaves the load on its way. Once the worker has
    // ended its completion is in, and the cancel takes it without waiting for a message.
    if (is_loading()) {
        m_worker.request_stop();
        m_worker.join();
        CActiveScheduler::instance().cancel(*m_active);
    }
}

void PhotoLoader::load(Make make) {
    cancel();
    CActiveScheduler::instance().set_active(*m_active);
    m_stop = std::stop_source();
    {
        const std::lock_guard lock(m_mutex);
        m_next = std::move(make);
        m_next_stop = m_stop.get_token();
    }
    if (!m_worker.joinable()) {
        m_worker = std::jthread([this](std::stop_token ending) { work(std::move(ending)); });
    }
    m_wake.notify_one();
}

void PhotoLoader::cancel() {
    if (is_loading()) {
        CActiveScheduler::instance().cancel(*m_active);
    }
    m_photo = {};
}

bool PhotoLoader::is_loading() const {
    return m_active->is_active();
}

void PhotoLoader::deliver() {
    m_listener.on_photo_loaded(std::exchange(m_photo, {}));
}

void PhotoLoader::work(std::stop_token ending) {
    for (;;) {
        Make make;
        std::stop_token stop;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, ending, [this] { return m_next != nullptr; })) {
                return;
            }
            make = std::exchange(m_next, nullptr);
            stop = std::exchange(m_next_stop, {});
        }
        m_photo = make(std::move(stop));
        // Nothing of the load is held once it is told: what it reads may go with the cancel.
        make = nullptr;
        CActiveScheduler::instance().notify(*m_active);
    }
}

} // namespace pelicardia
