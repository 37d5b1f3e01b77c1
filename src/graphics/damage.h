#pragma once

#include "graphics/geometry.h"

#include <vector>

namespace pelicardia {

// The parts of a frame that must be painted again: a few rectangles, any two that overlap or
// touch merged into the one that holds both, or the whole frame.
class Damage {
public:
    // An empty rectangle adds nothing.
    void add(Rect rect);
    void add_everything() { m_everything = true; }

    bool everything() const { return m_everything; }
    bool empty() const { return !m_everything && m_rects.empty(); }
    // No two of them overlap or touch; meaningless once everything is damaged.
    const std::vector<Rect>& rects() const { return m_rects; }

    // A part of the frame that a painting covers with pixels of its own, whatever lies under it.
    void add_covered(Rect rect);
    // The parts of rect that nothing covers.
    std::vector<Rect> uncovered(Rect rect) const;

private:
    bool m_everything = false;
    std::vector<Rect> m_rects;
    std::vector<Rect> m_covered;
};

} // namespace pelicardia
