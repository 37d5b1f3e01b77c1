/*
 * Shows contacts as rows beside a bar of their initial letters. ContactRowList draws the contact
 * rows and repaints those whose thumbnail arrives; AlphabetList adds the bar and a notice row for
 * an unreachable address book. m_letters holds the bar's cells in list order and m_cards the
 * number of contacts behind each letter, so a change to one contact adjusts a count instead of
 * scanning the whole list. Both depend on the sorting mode, so after a change of mode they must be
 * rebuilt.
 */
#include "screens/alphabet_list.h"

#include "contacts/contact.h"
#include "contacts/initials.h"
#include "skin/container.h"
#include "skin/skin.h"

#include <algorithm>
#include <utility>

namespace pelicardia {

// Document, cache and search are kept by address and must outlive the list, whose destructor still
// calls the cache.
ContactRowList::ContactRowList(Container& form, std::u16string name, Document& document,
                               ThumbnailCache& thumbnails, const ContactSearch& search)
    : RowList(form, std::move(name)), m_document(&document), m_thumbnails(&thumbnails),
      m_search(&search) {
    m_thumbnails->add_listener(*this);
}

ContactRowList::~ContactRowList() {
    m_thumbnails->remove_listener(*this);
}

std::int32_t ContactRowList::item_count() const {
    return static_cast<std::int32_t>(view().size());
}

void ContactRowList::on_thumbnail_ready(ContactId id) {
    invalidate_rows_showing([this, id](std::int32_t index) {
        const auto row = static_cast<std::size_t>(index);
        // The bounds check comes first because a row need not have a contact: the notice row of
        // AlphabetList lies just past the view.
        return row < view().size() && view()[row]->contact.id == id;
    });
}

void ContactRowList::render_contact(std::int32_t index, RenderSurface& surface, Point at,
                                    Point size, bool selected, bool highlighted,
                                    std::int32_t width) const {
    // The row is drawn only up to width, so the strip beyond it gets its background separately.
    draw_background_beyond(index, surface, at, size, highlighted, width);
    const Contact& contact = view()[static_cast<std::size_t>(index)]->contact;
    const ContactLine line = contact_line(contact, m_document->sorting());
    const std::int32_t avatar = avatars().size();
    // With an avatar size of 0 the cache is not asked for a photo.
    const AvatarFace face{.photo = avatar > 0 ? m_thumbnails->find(contact.id, {avatar, avatar})
                                              : nullptr,
                          .initials = avatar_initials(contact),
                          .key_hash = contact.key_hash};
    // The marks are computed from the same texts that are drawn, so the two belong together.
    draw_row(index, surface, at, {width, size.y}, selected, highlighted,
             {.bold = line.bold,
              .normal = line.normal,
              .small = line.small,
              .bold_marks = m_search->marks(line.bold),
              .normal_marks = m_search->marks(line.normal),
              .small_marks = m_search->marks(line.small)},
             &face);
}

AlphabetList::AlphabetList(Container& form, std::u16string name, Document& document,
                           ThumbnailCache& thumbnails, const ContactSearch& search)
    : ContactRowList(form, std::move(name), document, thumbnails, search) {
    // The letters come first, because cell_count and cell_text answer from them.
    rebuild_letters();
    render_decor();
}

std::int32_t AlphabetList::item_count() const {
    // The extra row has the index view().size(); with no contacts at all it is row 0.
    return ContactRowList::item_count() + (document().store().is_reachable() ? 0 : 1);
}

std::u16string AlphabetList::cell_text(std::int32_t cell) const {
    // The cell must lie between 0 and cell_count() - 1; it is not checked here.
    return m_letters[static_cast<std::size_t>(cell)];
}

// Gives the position of the first contact with that initial. With the initials A, A, B the text
// "B" gives 2; a letter that no contact has gives 0, the top of the list.
std::int32_t AlphabetList::find_cell(std::u16string_view text) const {
    const SortingMode mode = document().sorting();
    const Document::View& all = document().all();
    const auto found = std::ranges::find_if(
        all, [&](const ContactEntry* entry) { return initial_letter(entry->keys, mode) == text; });
    return found == all.end() ? 0 : static_cast<std::int32_t>(found - all.begin());
}

void AlphabetList::render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                               bool selected, bool highlighted) {
    // The row past the last contact must be caught before render_contact, which indexes the view
    // unchecked.
    if (static_cast<std::size_t>(index) >= view().size()) {
        draw_background_beyond(index, surface, at, size, highlighted, size.x - bar_width());
        draw_row(index, surface, at, {size.x - bar_width(), size.y}, selected, highlighted,
                 {.caption = container().skin().translate(u"AddressBookUnreachable")});
        return;
    }
    render_contact(index, surface, at, size, selected, highlighted, size.x - bar_width());
}

std::int32_t AlphabetList::cell_count() const {
    return static_cast<std::int32_t>(m_letters.size());
}

void AlphabetList::on_document_refresh(const DocumentEvent& event) {
    if (!event.list) {
        return;
    }
    invalidate_rows();
    // Without keys the event does not say which contact changed, so the letters are counted anew.
    // With them a single contact is meant: keys before are taken out, keys after are put in.
    if (event.keys_before == nullptr && event.keys_after == nullptr) {
        rebuild_letters();
        render_decor();
    } else {
        update_letters(event.keys_before, event.keys_after);
    }
}

// The letters in the order of the list, each once: the runs of each script follow the
// collation that ordered the list.
void AlphabetList::rebuild_letters() {
    m_letters.clear();
    m_cards.clear();
    const SortingMode mode = document().sorting();
    for (const ContactEntry* entry : document().all()) {
        std::u16string letter = initial_letter(entry->keys, mode);
        // A letter not met yet starts at 0, so just its first contact adds a cell: the initials A,
        // A, B give the cells A, B and the counts 2 and 1.
        if (m_cards[letter]++ == 0) {
            m_letters.push_back(std::move(letter));
        }
    }
}

// The bar is drawn again only when a letter came or went.
void AlphabetList::update_letters(const SortKeys* before, const SortKeys* after) {
    const SortingMode mode = document().sorting();
    // A contact that keeps its initial changes no count, even if it moves within the list.
    if (before != nullptr && after != nullptr &&
        initial_letter(*before, mode) == initial_letter(*after, mode)) {
        return;
    }
    const std::size_t letters = m_letters.size();
    if (before != nullptr) {
        remove_letter(*before);
    }
    if (after != nullptr) {
        add_letter(*after);
    }
    if (m_letters.size() != letters) {
        render_decor();
    }
}

// A letter's cards follow each other in the list, so a new letter comes right after the letter
// of the card before its first one.
void AlphabetList::add_letter(const SortKeys& keys) {
    const SortingMode mode = document().sorting();
    std::u16string letter = initial_letter(keys, mode);
    // Other contacts already have this letter, so its cell exists and the higher count is enough.
    if (m_cards[letter]++ != 0) {
        return;
    }
    const Document::View& all = document().all();
    // The binary search needs the list sorted by precedes in the current mode. It finds the first
    // contact that does not precede the keys.
    const auto first = std::ranges::lower_bound(
        all, keys, [mode](const SortKeys& a, const SortKeys& b) { return precedes(a, b, mode); },
        [](const ContactEntry* entry) -> const SortKeys& { return entry->keys; });
    auto place = m_letters.begin();
    if (first != all.begin()) {
        // With the cells A, C and a new contact under B, the contact before it has A, so B goes in
        // after A. That neighbour's letter must already have a cell, or the position after it
        // would lie past the end. With no contact before it, the new letter goes to the front.
        place = std::ranges::find(m_letters, initial_letter((*(first - 1))->keys, mode)) + 1;
    }
    m_letters.insert(place, std::move(letter));
}

void AlphabetList::remove_letter(const SortKeys& keys) {
    const std::u16string letter = initial_letter(keys, document().sorting());
    const auto cards = m_cards.find(letter);
    // An unknown letter is ignored. A count going from 2 to 1 keeps the cell; from 1 to 0 removes
    // it.
    if (cards == m_cards.end() || --cards->second != 0) {
        return;
    }
    // Count and cell go together, so m_cards and m_letters keep naming the same letters.
    m_cards.erase(cards);
    std::erase(m_letters, letter);
}

} // namespace pelicardia
