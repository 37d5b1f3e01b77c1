#include "graphics/damage.h"

#include <algorithm>
#include <utility>

namespace pelicardia {

namespace {

bool meet(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Rect holding_both(const Rect& a, const Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Adds the parts of piece outside cut to pieces: the bands above and below it, and the parts
// left and right of it between them.
void add_outside(std::vector<Rect>& pieces, const Rect& piece, const Rect& cut) {
    const Rect inside = {std::max(piece.left, cut.left), std::max(piece.top, cut.top),
                         std::min(piece.right, cut.right), std::min(piece.bottom, cut.bottom)};
    if (inside.empty()) {
        pieces.push_back(piece);
        return;
    }
    const Rect parts[] = {{piece.left, piece.top, piece.right, inside.top},
                          {piece.left, inside.bottom, piece.right, piece.bottom},
                          {piece.left, inside.top, inside.left, inside.bottom},
                          {inside.right, inside.top, piece.right, inside.bottom}};
    for (const Rect& part : parts) {
        if (!part.empty()) {
            pieces.push_back(part);
        }
    }
}

} // namespace

void Damage::add_covered(Rect rect) {
    if (!rect.empty()) {
        m_covered.push_back(rect);
    }
}

std::vector<Rect> Damage::uncovered(Rect rect) const {
    std::vector<Rect> pieces;
    if (!rect.empty()) {
        pieces.push_back(rect);
    }
    for (const Rect& cut : m_covered) {
        std::vector<Rect> outside;
        for (const Rect& piece : pieces) {
            add_outside(outside, piece, cut);
        }
        pieces = std::move(outside);
    }
    return pieces;
}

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
