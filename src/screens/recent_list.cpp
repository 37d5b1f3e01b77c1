/*
 * Draws the call history as rows of avatar, texts, call icon and times. The rows come from the
 * search's call list, while the document tells whether the history could be read and the thumbnail
 * cache supplies photos. Document changes and finished thumbnails only invalidate rows; the texts,
 * face and times are worked out anew in render_item. The icons are the exception: they are
 * rendered ahead into surfaces, at construction and at each skin reload.
 */
#include "screens/recent_list.h"

#include "contacts/date_time.h"
#include "contacts/initials.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/picture_ref.h"
#include "graphics/row_ops.h"
#include "skin/container.h"
#include "skin/skin.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace pelicardia {

namespace {

// The first three names are indexed by the numeric value of CallDirection, so their order must
// follow that enumeration; the fourth is reached only through unanswered_icon.
constexpr std::array<std::u16string_view, 4> icon_names = {u"Incoming", u"Missed", u"Outgoing",
                                                           u"Unanswered"};
constexpr std::size_t unanswered_icon = 3;
constexpr std::uint32_t icon_weight = 64;
constexpr Color transparent_key_color{255, 0, 255, 255};

// The name a linked contact goes by in the call list.
std::u16string caller_name(const Contact& contact) {
    if (!contact.first_name.empty()) {
        return contact.first_name + u" " + contact.last_name;
    }
    // A contact without a first name goes by the last name alone, and one with neither by its
    // company.
    return contact.last_name.empty() ? contact.company : contact.last_name;
}

struct CallTexts {
    std::u16string caption;
    std::u16string small;
};

// The icon of a call by its direction; an outgoing call nobody answered has one of its own.
std::size_t icon_of(const CallRecord& record) {
    return record.direction == CallDirection::Outgoing && !record.answered
               ? unanswered_icon
               : static_cast<std::size_t>(record.direction);
}

// The first source that has something wins: the linked contact, the name stored with the call, the
// bare number, then the translated text for a withheld one. A linked call from 555 whose label
// translates to Home gets "555 (Home)" as its small line.
CallTexts call_texts(const CallEntry& call, const Skin& skin) {
    const CallRecord& record = call.record;
    if (call.contact != nullptr) {
        std::u16string small = record.number;
        if (!record.number_label.empty()) {
            small += u" (" + skin.translate(record.number_label) + u")";
        }
        return {caller_name(call.contact->contact), std::move(small)};
    }
    if (!record.name.empty()) {
        return {record.name, record.number};
    }
    if (record.number.empty()) {
        return {skin.translate(u"CallWithheld"), {}};
    }
    return {record.number, {}};
}

} // namespace

// The document, cache and search are kept as pointers, so all three must outlive the list; the
// destructor still calls the cache to take the listener off.
RecentList::RecentList(Container& form, std::u16string name, Document& document,
                       ThumbnailCache& thumbnails, const ContactSearch& search)
    : RowList(form, std::move(name)), m_document(&document), m_thumbnails(&thumbnails),
      m_search(&search) {
    render_icons();
    m_thumbnails->add_listener(*this);
}

RecentList::~RecentList() {
    m_thumbnails->remove_listener(*this);
}

void RecentList::render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                             bool selected, bool highlighted) {
    const auto& calls = m_search->recent_calls();
    // The one index past the calls is the extra row that item_count adds: with 10 calls and an
    // unreadable history, index 10 gets the message.
    if (static_cast<std::size_t>(index) >= calls.size()) {
        draw_row(index, surface, at, size, selected, highlighted,
                 {.caption = container().skin().translate(u"CallHistoryUnreadable")});
        return;
    }
    const CallEntry& call = *calls[static_cast<std::size_t>(index)];
    // The row's texts end where the times begin; each pixel of its background is drawn once.
    const Times times = times_of(call.record);
    // In a row 320 wide with a right border of 10 and times 50 wide, draw_row gets 260, and
    // draw_background_beyond is given the same 260 as its boundary.
    const std::int32_t width = size.x - border_max().x - times.width;
    draw_background_beyond(index, surface, at, size, highlighted, width);
    draw_times(times, surface, at, size);
    const CallTexts texts = call_texts(call, container().skin());
    const AvatarFace face = face_of(call);
    draw_row(index, surface, at, {width, size.y}, selected, highlighted,
             {.caption = texts.caption,
              .small = texts.small,
              .caption_marks = m_search->marks(texts.caption)},
             &face);
    const std::size_t kind = icon_of(call.record);
    // A direction beyond the known icons draws none instead of reading past the array.
    if (kind < m_icons.size()) {
        const RenderSurface& icon = m_icons[kind];
        // Centres the icon in its column: with the column at 8, 24 wide, and an icon of 16, it
        // starts at 8 + 12 - 8 = 12 from the row's left edge.
        const Point icon_at = {at.x + icon_column() + icon_width() / 2 - icon.size().x / 2,
                               at.y + size.y / 2 - icon.size().y / 2};
        draw(icon, surface, icon_at, KeyedBlendOp(icon_weight));
    }
}

// A history that cannot be read adds a last row that says so.
std::int32_t RecentList::item_count() const {
    const bool unreadable = !m_document->call_log().is_readable();
    return static_cast<std::int32_t>(m_search->recent_calls().size()) + (unreadable ? 1 : 0);
}

void RecentList::reload_skin() {
    RowList::reload_skin();
    // The icon surfaces hold pixels copied from the skin, so they would keep the old look if they
    // were not drawn again.
    render_icons();
}

void RecentList::on_document_refresh(const DocumentEvent& event) {
    // A changed or deleted contact loses its calls, which then show their own number.
    if (event.calls || event.contact) {
        invalidate_rows();
    }
}

void RecentList::on_thumbnail_ready(ContactId id) {
    const auto& calls = m_document->recent_calls();
    invalidate_rows_showing([&calls, id](std::int32_t index) {
        const auto call = static_cast<std::size_t>(index);
        return call < calls.size() && calls[call].contact != nullptr &&
               calls[call].contact->contact.id == id;
    });
}

AvatarFace RecentList::face_of(const CallEntry& call) {
    if (call.contact == nullptr) {
        return {.contact = false};
    }
    const Contact& contact = call.contact->contact;
    const std::int32_t avatar = avatars().size();
    // With no avatar size yet, the cache is not asked and the photo stays null; the initials and
    // key hash are filled in either way.
    return {.photo = avatar > 0 ? m_thumbnails->find(contact.id, {avatar, avatar}) : nullptr,
            .initials = avatar_initials(contact),
            .key_hash = contact.key_hash};
}

void RecentList::render_icons() {
    for (std::size_t kind = 0; kind < m_icons.size(); ++kind) {
        const PictureRef picture = get_picture(icon_names[kind], PictureRef());
        const Point size = picture.natural_size();
        RenderSurface& icon = m_icons[kind];
        icon.recreate(size);
        // The picture is drawn over the key colour, so pixels it leaves untouched hold that colour
        // for the keyed blend in render_item.
        fill_rect(icon, {0, 0}, size, transparent_key_color);
        picture.draw(icon, {0, 0}, size);
    }
}

RecentList::Times RecentList::times_of(const CallRecord& call) const {
    Times times;
    times.time = call_time_text(call.start, container().skin().language().locale());
    if (call.answered) {
        times.duration = duration_text(call.duration);
    }
    // The wider of the two texts sets the width, as they share one right edge: a time of 60 over a
    // duration of 35 reserves 60. An unanswered call has no duration and counts as 0 there.
    times.width = std::max(times.duration.empty() ? 0 : small_font().measure_text(times.duration).x,
                           small_font().measure_text(times.time).x);
    return times;
}

void RecentList::draw_times(const Times& times, RenderSurface& surface, Point at,
                            Point size) const {
    const Point box = at + border_min();
    // The box ends at the right border that render_item also subtracts, so the right-aligned times
    // stay within the strip kept free for them.
    const Point box_size = size - border_min() - border_max();
    if (!times.duration.empty()) {
        small_font().draw_text(surface, small_color(), times.duration, box, box_size,
                               HAlignment::RIGHT, VAlignment::BOTTOM);
    }
    small_font().draw_text(surface, small_color(), times.time, box, box_size, HAlignment::RIGHT,
                           VAlignment::TOP);
}

} // namespace pelicardia
