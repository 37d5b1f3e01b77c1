#include "screens/thumbnail_cache.h"

#include <algorithm>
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
    : m_budget(budget_bytes), m_queue(std::move(read), *this, kept_requests) {
    // Room for as many entries as the budget holds, so that no frame waits for the index to
    // grow: a rehash of thousands of entries costs a flicked list several frames.
    m_index.reserve(budget_bytes / entry_overhead);
}

const Picture* ThumbnailCache::find(ContactId id, Point size) {
    const Key key{id, size};
    const auto found = m_index.find(key);
    if (found == m_index.end()) {
        m_queue.want(key);
        return nullptr;
    }
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->photo.get();
}

void ThumbnailCache::add_listener(ThumbnailListener& listener) {
    m_listeners.push_back(&listener);
}

void ThumbnailCache::remove_listener(ThumbnailListener& listener) {
    std::erase(m_listeners, &listener);
}

void ThumbnailCache::on_photo_loaded(const PhotoRequest& request, SharedRef<Picture> photo) {
    // A row without its photo shows the initials, so a contact without one changes no row.
    const bool shown = photo.get() != nullptr;
    keep(request, std::move(photo));
    if (!shown) {
        return;
    }
    for (ThumbnailListener* listener : std::vector(m_listeners)) {
        listener->on_thumbnail_ready(request.id);
    }
}

void ThumbnailCache::on_document_refresh(const DocumentEvent& event) {
    if (event.contact) {
        clear();
    }
}

// What is on its way may have read a card before it changed. It is not stopped, as that would
// wait for the worker.
void ThumbnailCache::clear() {
    m_queue.restart();
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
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
