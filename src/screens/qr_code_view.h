#pragma once

#include "controls/button.h"
#include "graphics/qr_code.h"

#include <optional>
#include <string>
#include <string_view>

namespace pelicardia {

// A button that shows a QR code over its whole box; a tap on it raises its click.
class QrCodeView : public Button {
public:
    QrCodeView(Container& owner, std::u16string name);

    void paint(RenderSurface& into, Point at) override;
    // It paints more than the button's surface.
    void add_damage(Damage& damage, Rect now) override { Control::add_damage(damage, now); }

    // False, and nothing to show, when the bytes do not fit a QR code.
    bool show_code(std::string_view bytes);

private:
    std::optional<QrCode> m_code;
};

} // namespace pelicardia
