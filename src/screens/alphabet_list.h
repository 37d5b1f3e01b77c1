#pragma once

#include "contacts/document.h"
#include "graphics/geometry.h"
#include "screens/contact_search.h"
#include "screens/row_list.h"
#include "screens/thumbnail_cache.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class Container;
class RenderSurface;

// Rows of the contacts of one of the Document's views, or of what the search found in it,
// written as the sorting mode says, each with the contact's photo or initials.
class ContactRowList : public RowList, public DocumentObserver, public ThumbnailListener {
public:
    ContactRowList(Container& form, std::u16string name, Document& document,
                   ThumbnailCache& thumbnails, const ContactSearch& search);
    ~ContactRowList() override;

    std::int32_t item_count() const override;

    void on_thumbnail_ready(ContactId id) override;

protected:
    virtual const Document::View& view() const = 0;
    // The row's texts end at width, the row background fills the whole row.
    void render_contact(std::int32_t index, RenderSurface& surface, Point at, Point size,
                        bool selected, bool highlighted, std::int32_t width) const;

    Document& document() const { return *m_document; }
    const ContactSearch& search() const { return *m_search; }

private:
    Document* m_document;
    ThumbnailCache* m_thumbnails;
    const ContactSearch* m_search;
};

// All contacts, with a letter bar of the initials of the whole view.
class AlphabetList final : public ContactRowList {
public:
    AlphabetList(Container& form, std::u16string name, Document& document,
                 ThumbnailCache& thumbnails, const ContactSearch& search);

    std::int32_t item_count() const override;
    std::u16string cell_text(std::int32_t cell) const override;
    // The first contact of that initial; 0 when there is none.
    std::int32_t find_cell(std::u16string_view text) const override;
    // Rows end where the letter bar begins; a store that does not answer adds a last row that
    // says so.
    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool selected, bool highlighted) override;
    std::int32_t cell_count() const override;

    void on_document_refresh(const DocumentEvent& event) override;

    const std::vector<std::u16string>& letters() const { return m_letters; }

protected:
    const Document::View& view() const override { return search().all(); }

private:
    void rebuild_letters();
    // One entry's letter left the bar's count or joined it.
    void update_letters(const SortKeys* before, const SortKeys* after);
    void add_letter(const SortKeys& keys);
    void remove_letter(const SortKeys& keys);

    std::vector<std::u16string> m_letters;
    std::map<std::u16string, std::size_t> m_cards; // of each letter
};

} // namespace pelicardia
