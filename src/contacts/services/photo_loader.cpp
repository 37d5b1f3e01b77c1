#include "contacts/services/photo_loader.h"

#include "runtime/active_scheduler.h"

#include <utility>

namespace pelicardia {

class PhotoLoader::Active final : public CActive {
public:
    explicit Active(PhotoLoader& loader) : m_loader(loader) {}

    void run() override { m_loader.deliver(); }
    // The decode ends within a row or a scan and the worker notifies.
    void do_cancel() override { m_loader.m_worker.request_stop(); }

private:
    PhotoLoader& m_loader;
};

PhotoLoader::PhotoLoader(PhotoListener& listener)
    : m_listener(listener), m_active(std::make_unique<Active>(*this)) {}

PhotoLoader::~PhotoLoader() {
    cancel();
}

void PhotoLoader::load(Make make) {
    cancel();
    CActiveScheduler::instance().set_active(*m_active);
    m_worker = std::jthread([this, make = std::move(make)](std::stop_token stop) {
        m_photo = make(std::move(stop));
        CActiveScheduler::instance().notify(*m_active);
    });
}

void PhotoLoader::cancel() {
    if (is_loading()) {
        CActiveScheduler::instance().cancel(*m_active);
    }
    m_worker = {};
    m_photo = {};
}

bool PhotoLoader::is_loading() const {
    return m_active->is_active();
}

void PhotoLoader::deliver() {
    m_worker = {};
    m_listener.on_photo_loaded(std::exchange(m_photo, {}));
}

} // namespace pelicardia
