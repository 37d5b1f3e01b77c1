#include "screens/thumbnail_cache.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace pelicardia {

namespace {

// What an entry costs besides its pixels: its list and map nodes, so that contacts without a
// photo count too.
constexpr std::size_t entry_overhead = 128;
// Rows asked for longer ago than this many newer ones have scrolled out of sight.
constexpr std::size_t kept_requests = 64;

std::size_t pixel_bytes(const Picture* photo) {
    if (photo == nullptr) {
        return 0;
    }
    const Point size = photo->size();
    return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * sizeof(Pixel);
}

} // namespace

ThumbnailCache::ThumbnailCache(Read read, std::size_t budget_bytes)
    : m_read(std::move(read)), m_budget(budget_bytes) {}

ThumbnailCache::~ThumbnailCache() {
    m_loader.cancel();
}

const Picture* ThumbnailCache::find(ContactId id, Point size) {
    const Key key{id, size};
    const auto found = m_index.find(key);
    if (found == m_index.end()) {
        want(key);
        return nullptr;
    }
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->photo.get();
}

std::size_t ThumbnailCache::KeyHash::operator()(const Key& key) const {
    const auto id = static_cast<std::uint32_t>(key.id);
    const auto side =
        static_cast<std::uint32_t>(key.size.x) << 16 ^ static_cast<std::uint32_t>(key.size.y);
    return std::hash<std::uint64_t>{}(std::uint64_t{id} << 32 | side);
}

void ThumbnailCache::add_listener(ThumbnailListener& listener) {
    m_listeners.push_back(&listener);
}

void ThumbnailCache::remove_listener(ThumbnailListener& listener) {
    std::erase(m_listeners, &listener);
}

void ThumbnailCache::on_photo_loaded(SharedRef<Picture> photo) {
    const Key key = *std::exchange(m_loading, std::nullopt);
    if (std::exchange(m_stale, false)) {
        start_next();
        return;
    }
    // A row without its photo shows the initials, so a contact without one changes no row.
    const bool shown = photo.get() != nullptr;
    keep(key, std::move(photo));
    // A listener may draw at once and ask for more; the next decode is under way by then.
    start_next();
    if (!shown) {
        return;
    }
    for (ThumbnailListener* listener : std::vector(m_listeners)) {
        listener->on_thumbnail_ready(key.id);
    }
}

void ThumbnailCache::on_document_refresh(const DocumentEvent& event) {
    if (event.contact) {
        clear();
    }
}

// The decode on its way may have read the card before it changed: its result is dropped and
// it is asked for again. It is not stopped, as that would wait for its worker.
void ThumbnailCache::clear() {
    if (m_loading) {
        m_stale = true;
        std::erase(m_wanted, *m_loading);
        m_wanted.push_front(*m_loading);
    }
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

void ThumbnailCache::want(const Key& key) {
    if (m_loading == key && !m_stale) {
        return;
    }
    std::erase(m_wanted, key);
    m_wanted.push_front(key);
    if (m_wanted.size() > kept_requests) {
        m_wanted.pop_back();
    }
    if (!m_loading) {
        start_next();
    }
}

void ThumbnailCache::start_next() {
    if (m_wanted.empty()) {
        return;
    }
    const Key key = m_wanted.front();
    m_wanted.pop_front();
    m_loading = key;
    m_loader.load([read = m_read, key](std::stop_token stop) {
        return read(key.id, key.size, std::move(stop));
    });
}

void ThumbnailCache::keep(const Key& key, SharedRef<Picture> photo) {
    const std::size_t bytes = pixel_bytes(photo.get()) + entry_overhead;
    m_entries.push_front({key, std::move(photo), bytes});
    m_index[key] = m_entries.begin();
    m_bytes += bytes;
    while (m_bytes > m_budget && !m_entries.empty()) {
        const Entry& oldest = m_entries.back();
        m_bytes -= oldest.bytes;
        m_index.erase(oldest.key);
        m_entries.pop_back();
    }
}

} // namespace pelicardia
