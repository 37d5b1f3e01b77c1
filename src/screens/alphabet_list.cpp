#include "screens/alphabet_list.h"

#include "contacts/contact.h"

#include <algorithm>
#include <utility>

namespace pelicardia {

ContactRowList::ContactRowList(Container& form, std::u16string name, Document& document)
    : RowList(form, std::move(name)), m_document(&document) {}

std::int32_t ContactRowList::item_count() const {
    return static_cast<std::int32_t>(view().size());
}

void ContactRowList::render_contact(std::int32_t index, RenderSurface& surface, Point at,
                                    Point size, bool selected, bool highlighted,
                                    std::int32_t width) const {
    row_appearance(index, highlighted).picture.draw(surface, at, size);
    const ContactLine line =
        contact_line(view()[static_cast<std::size_t>(index)]->contact, m_document->sorting());
    draw_row(index, surface, at, {width, size.y}, selected, highlighted,
             {.bold = line.bold, .normal = line.normal, .small = line.small});
}

AlphabetList::AlphabetList(Container& form, std::u16string name, Document& document)
    : ContactRowList(form, std::move(name), document) {
    rebuild_letters();
    render_decor();
}

std::u16string AlphabetList::cell_text(std::int32_t cell) const {
    return m_letters[static_cast<std::size_t>(cell)];
}

std::int32_t AlphabetList::find_cell(std::u16string_view text) const {
    const SortingMode mode = document().sorting();
    const auto found = std::ranges::find_if(view(), [&](const ContactEntry* entry) {
        return initial_letter(entry->keys, mode) == text;
    });
    return found == view().end() ? 0 : static_cast<std::int32_t>(found - view().begin());
}

void AlphabetList::render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                               bool selected, bool highlighted) {
    render_contact(index, surface, at, size, selected, highlighted, size.x - bar_width());
}

std::int32_t AlphabetList::cell_count() const {
    return static_cast<std::int32_t>(m_letters.size());
}

void AlphabetList::on_document_refresh(const DocumentEvent& event) {
    if (event.list) {
        invalidate_rows();
    }
    rebuild_letters();
    render_decor();
}

// The letters in the order of the list, each once: the runs of each script follow the
// collation that ordered the list.
void AlphabetList::rebuild_letters() {
    m_letters.clear();
    const SortingMode mode = document().sorting();
    for (const ContactEntry* entry : view()) {
        std::u16string letter = initial_letter(entry->keys, mode);
        if (std::ranges::find(m_letters, letter) == m_letters.end()) {
            m_letters.push_back(std::move(letter));
        }
    }
}

} // namespace pelicardia
