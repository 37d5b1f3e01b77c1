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
    // It paints more than the button's surface.
    void add_damage(Damage& damage, Rect now) override { Control::add_damage(damage, now); }

    // The button draws contact's photo until the next call; null draws none.
    void show_contact(const Contact* contact) { m_contact = contact; }

private:
    const Contact* m_contact = nullptr;
};

} // namespace pelicardia
