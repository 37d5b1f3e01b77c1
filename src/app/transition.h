#pragma once

#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "skin/control.h"

#include <array>
#include <cstdint>

namespace pelicardia {

class Container;

// The half-second animation whenever a form is put on the form stack or taken off: a slide
// from the left or the top, a zoom or a page flip, as the moving form's "AnimationKind"
// chooses. It keeps its own images of the forms that are no longer drawn live; the form on top
// is painted live in every frame.
class Transition {
public:
    // NONE once the transition has ended, or when none was started.
    AnimationKind kind() const { return m_kind; }
    // 0 at the start, 1 at the end.
    double progress() const { return m_progress; }

    // incoming goes on top of outgoing (null for the first form), both still as they are
    // shown, over a screen of that size. outgoing is drawn once, not in every frame.
    void start_push(Container& incoming, Container* outgoing, Point screen, Color clear);
    // removed has been taken off the top of the stack; the form below it is painted live.
    void start_removal(Container& removed, Point screen, Color clear);
    void advance(double seconds);
    // The frame, already cleared, with top, the form now on top of the stack.
    void draw(RenderSurface& frame, Container& top, Color clear);

private:
    struct Vector3 {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

    // The image holds removed, or for a flip the form that shows first.
    void prepare(Container& moving, Container* flip_front, Point screen, Color clear);
    void start_flip();
    void draw_slide(RenderSurface& frame, Container& top, Point outgoing_at, Point incoming_at);
    void draw_zoom(RenderSurface& frame, Container& top);
    void draw_flip(RenderSurface& frame, Container& top, Color clear);

    AnimationKind m_kind = AnimationKind::NONE;
    std::int32_t m_direction = 0; // +1 a push, -1 a removal
    double m_progress = 0.0;
    RenderSurface m_outgoing_snapshot;
    RenderSurface m_image;
    std::array<Vector3, 2> m_flip_start{}; // the left and right edge centres
    double m_flip_start_half_height = 0.0;
    bool m_flipped = false;
};

} // namespace pelicardia
