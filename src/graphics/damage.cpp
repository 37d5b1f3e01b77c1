#include "graphics/damage.h"

#include <algorithm>

namespace pelicardia {

namespace {

bool meet(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Rect holding_both(const Rect& a, const Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace

void Damage::add(Rect rect) {
    if (rect.empty()) {
        return;
    }
    // A merged rectangle may reach others that the added one did not: merge until none does.
    for (auto met = m_rects.begin(); met != m_rects.end();) {
        if (meet(*met, rect)) {
            rect = holding_both(*met, rect);
            m_rects.erase(met);
            met = m_rects.begin();
        } else {
            ++met;
        }
    }
    m_rects.push_back(rect);
}

} // namespace pelicardia
