#pragma once

#include "controls/button.h"
#include "graphics/geometry.h"

#include <string>

namespace pelicardia {

class Container;
class RenderSurface;
struct Contact;

// The contact's photo where there is one, copied as it is; otherwise an ordinary button.
class PhotoButton : public Button {
public:
    PhotoButton(Container& owner, std::u16string name);

    void paint(RenderSurface& into, Point at) override;

    // The button draws contact's photo until the next call; null draws none.
    void show_contact(const Contact* contact) { m_contact = contact; }

private:
    const Contact* m_contact = nullptr;
};

} // namespace pelicardia
