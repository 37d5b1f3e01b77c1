/*
 * Encodes bytes once and draws the code over the button at each paint; a failed encode drops the
 * earlier code too.
 */
#include "screens/qr_code_view.h"

#include <utility>

namespace pelicardia {

QrCodeView::QrCodeView(Container& owner, std::u16string name)
    : Button(owner, std::move(name), SkinMode::Form) {}

void QrCodeView::paint(RenderSurface& into, Point at) {
    Button::paint(into, at);
    if (m_code) {
        m_code->draw(into, at, size());
    }
}

bool QrCodeView::show_code(std::string_view bytes) {
    m_code = QrCode::encode(bytes);
    return m_code.has_value();
}

} // namespace pelicardia
