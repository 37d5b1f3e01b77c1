#pragma once

#include "contacts/document.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "screens/contact_search.h"
#include "screens/row_list.h"
#include "screens/thumbnail_cache.h"

#include <array>
#include <cstdint>
#include <string>

namespace pelicardia {

class Container;

// The recent calls, newest first: the caller's avatar (the person icon for a caller without a
// contact), the direction's icon in the icon column, the caller in the top line and the number
// below (a withheld number says so), the time and the duration of an answered call at the
// right; a last row tells when the call history cannot be read. While a search is active, only
// the calls it found.
class RecentList final : public RowList, public DocumentObserver, public ThumbnailListener {
public:
    RecentList(Container& form, std::u16string name, Document& document, ThumbnailCache& thumbnails,
               const ContactSearch& search);
    ~RecentList() override;

    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool selected, bool highlighted) override;
    std::int32_t item_count() const override;
    void reload_skin() override;

    void on_document_refresh(const DocumentEvent& event) override;
    void on_thumbnail_ready(ContactId id) override;

private:
    AvatarFace face_of(const CallEntry& call);
    void render_icons();
    // The time of a call and the duration of an answered one, at the row's right, and the width
    // they take.
    struct Times {
        std::u16string time;
        std::u16string duration; // empty for a call not answered
        std::int32_t width = 0;
    };
    Times times_of(const CallRecord& call) const;
    void draw_times(const Times& times, RenderSurface& surface, Point at, Point size) const;

    Document* m_document;
    ThumbnailCache* m_thumbnails;
    const ContactSearch* m_search;
    // Incoming, missed, outgoing, outgoing unanswered.
    std::array<RenderSurface, 4> m_icons;
};

} // namespace pelicardia
