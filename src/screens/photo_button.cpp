/*
 * Draws a contact's photo in place of the button, reading the contact through a held pointer at
 * each paint, so it must outlive its display.
 */
#include "screens/photo_button.h"

#include "contacts/contact.h"
#include "graphics/picture.h"
#include "graphics/picture_ref.h"

#include <utility>

namespace pelicardia {

PhotoButton::PhotoButton(Container& owner, std::u16string name)
    : Button(owner, std::move(name), SkinMode::Form) {}

void PhotoButton::paint(RenderSurface& into, Point at) {
    const Picture* photo = m_contact ? m_contact->photo.get() : nullptr;
    // A missing or 0 by 0 photo leaves the plain button.
    if (!photo || photo->size() == Point{0, 0}) {
        Button::paint(into, at);
        return;
    }
    const Point size = photo->size();
    PictureRef(m_contact->photo, {0, 0}, {0, 0}, size, size, 0).draw(into, at, size);
}

} // namespace pelicardia
