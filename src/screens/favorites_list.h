/*
 * A contact list that differs from its base mainly in the view it supplies: the rows come from the
 * shared ContactSearch, so it shows every favorite or, during a search, the matching ones.
 */
#pragma once

#include "contacts/document.h"
#include "graphics/geometry.h"
#include "screens/alphabet_list.h"
#include "screens/thumbnail_cache.h"

#include <cstdint>
#include <string>

namespace pelicardia {

class Container;
class RenderSurface;

// The favorite contacts, in the order of the all view; no letter bar.
class FavoritesList final : public ContactRowList {
public:
    FavoritesList(Container& form, std::u16string name, Document& document,
                  ThumbnailCache& thumbnails, const ContactSearch& search);

    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool selected, bool highlighted) override;

    void on_document_refresh(const DocumentEvent& event) override;

protected:
    // Starting or ending a search changes which view this refers to, so ask again rather than keep
    // the reference.
    const Document::View& view() const override { return search().favorites(); }
};

} // namespace pelicardia
