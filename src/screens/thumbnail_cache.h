#pragma once

#include "contacts/document.h"
#include "contacts/forward.h"
#include "contacts/services/photo_queue.h"
#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/shared_ref.h"

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace pelicardia {

// Told on the main thread that a contact's thumbnail is ready to be drawn; never of a contact
// without a photo, whose row shows the same before and after.
class ThumbnailListener {
public:
    virtual void on_thumbnail_ready(ContactId id) = 0;

protected:
    ~ThumbnailListener() = default;
};

// The contacts' photos at the size the lists show them, decoded one at a time on a worker and
// kept while they fit in a memory budget, the least recently drawn going first. What is asked
// for last is decoded first, so a list that flicks past rows decodes the rows it stops at. A
// change of any contact forgets them all, as the Document does not say which one changed.
class ThumbnailCache final : public PhotoQueueListener, public DocumentObserver {
public:
    using Read = PhotoQueue::Read;

    ThumbnailCache(Read read, std::size_t budget_bytes);
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The contact's thumbnail, or null while it is on its way (this asks for it) or when the
    // contact has no photo.
    const Picture* find(ContactId id, Point size);
    void add_listener(ThumbnailListener& listener);
    void remove_listener(ThumbnailListener& listener);

    bool is_loading() const { return m_queue.is_loading(); }
    // What the kept thumbnails take, counted as their pixels and their bookkeeping.
    std::size_t bytes() const { return m_bytes; }
    std::size_t budget() const { return m_budget; }

    void on_photo_loaded(const PhotoRequest& request, SharedRef<Picture> photo) override;
    void on_document_refresh(const DocumentEvent& event) override;

private:
    using Key = PhotoRequest;
    struct Entry {
        Key key;
        SharedRef<Picture> photo;
        std::size_t bytes;
    };

    void clear();
    void keep(const Key& key, SharedRef<Picture> photo);

    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::list<Entry> m_entries; // the most recently drawn first
    std::unordered_map<Key, std::list<Entry>::iterator, PhotoRequestHash> m_index;
    std::vector<ThumbnailListener*> m_listeners;
    PhotoQueue m_queue; // last, so that its worker ends first
};

} // namespace pelicardia
