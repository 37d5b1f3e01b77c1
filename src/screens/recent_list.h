#pragma once

#include "contacts/document.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "screens/row_list.h"

#include <array>
#include <cstdint>
#include <string>

namespace pelicardia {

class Container;

// The recent calls, newest first: the direction's icon in the icon column, the caller in the
// top line and the number below, the time and the duration at the right.
class RecentList final : public RowList, public DocumentObserver {
public:
    RecentList(Container& form, std::u16string name, Document& document);

    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool selected, bool highlighted) override;
    std::int32_t item_count() const override;
    void reload_skin() override;

    void on_document_refresh(const DocumentEvent& event) override;

private:
    void render_icons();
    // Draws the time, and the duration unless the call was missed; the width they take.
    std::int32_t draw_times(const CallRecord& call, RenderSurface& surface, Point at,
                            Point size) const;

    Document* m_document;
    // Incoming, missed, outgoing.
    std::array<RenderSurface, 3> m_icons;
};

} // namespace pelicardia
