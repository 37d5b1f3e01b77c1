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

    // False, and nothing to show, when the bytes do not fit a QR code.
    bool show_code(std::string_view bytes);

private:
    std::optional<QrCode> m_code;
};

} // namespace pelicardia
