/*
 * Draws the favorites as the contact rows of ContactRowList, across the full width of the row, and
 * asks for new rows when the Document reports a change.
 */
#include "screens/favorites_list.h"

#include <utility>

namespace pelicardia {

FavoritesList::FavoritesList(Container& form, std::u16string name, Document& document,
                             ThumbnailCache& thumbnails, const ContactSearch& search)
    : ContactRowList(form, std::move(name), document, thumbnails, search) {}

void FavoritesList::render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                                bool selected, bool highlighted) {
    render_contact(index, surface, at, size, selected, highlighted, size.x);
}

void FavoritesList::on_document_refresh(const DocumentEvent& event) {
    // An event with neither flag, such as one for calls alone, leaves the rows as they are.
    if (event.list || event.favorites) {
        invalidate_rows();
    }
}

} // namespace pelicardia
