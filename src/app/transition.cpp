#include "app/transition.h"

#include "graphics/fill.h"
#include "graphics/row_ops.h"
#include "skin/container.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelicardia {

namespace {

// A transition takes half a second.
constexpr double transition_speed = 2.0;
// The flip's texture columns are 22.10 fixed point.
constexpr int fraction_bits = 10;
// Edge centres of a flip, as seen from the eye: the screen plane lies at depth 2.
constexpr double flip_depth = 2.0;

std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(value);
}

// One edge of the flipped quadrilateral on the screen: its row, its two ends, and the inverse
// depth q with w = q x the image row fraction. Both run linearly down the screen, so w / q gives
// the image row corrected for depth.
struct FlipEdge {
    double y = 0.0;
    double left_x = 0.0;
    double right_x = 0.0;
    double q = 0.0;
    double w = 0.0;
};

// One row of the flip: image row v (0 top, 1 bottom) stretched from left_x to right_x, without
// blending or filtering.
void draw_flip_row(PixelSurface& frame, const PixelSurface& image, std::int32_t row, double left_x,
                   double right_x, double v) {
    if (row < 0 || row >= frame.height() || !(right_x > left_x)) {
        return;
    }
    const double du = 1.0 / (right_x - left_x);
    double u0 = 0.0;
    std::int32_t xl = truncated(left_x);
    if (xl < 0) {
        u0 = -xl * du;
        xl = 0;
    }
    std::int32_t xe = std::min(truncated(right_x), frame.width());
    const std::int32_t tw = image.width();
    const std::int32_t th = image.height();
    if (xl >= xe || tw < 1 || th < 1) {
        return;
    }
    const Pixel* source = image.row(std::clamp(truncated(th * v), 0, th - 1));
    std::int32_t position = truncated(tw * u0 * (1 << fraction_bits));
    const std::int32_t step = truncated(tw * du * (1 << fraction_bits));
    // Rounding never carries a row past the image's last column.
    if (step > 0) {
        xe = std::min(xe, xl + ((tw << fraction_bits) - 1 - position) / step + 1);
    }
    Pixel* out = frame.row(row);
    for (std::int32_t x = xl; x < xe; ++x) {
        out[x] = source[position >> fraction_bits];
        position += step;
    }
}

// The rows from the upper edge down to the lower one, with the ends and the depth terms
// interpolated linearly; flipped shows the image upside down, as the back of the page.
void draw_flip_rows(PixelSurface& frame, const PixelSurface& image, const FlipEdge& start,
                    const FlipEdge& end, bool flipped) {
    const double rows = end.y - start.y;
    if (!(rows > 0.0)) {
        return;
    }
    const double left_step = (end.left_x - start.left_x) / rows;
    const double right_step = (end.right_x - start.right_x) / rows;
    const double w_step = (end.w - start.w) / rows;
    const double q_step = (end.q - start.q) / rows;
    FlipEdge at = start;
    for (double y = start.y; y < end.y; y += 1.0) {
        const double v = at.w / at.q;
        draw_flip_row(frame, image, truncated(y), at.left_x, at.right_x, flipped ? 1.0 - v : v);
        at.left_x += left_step;
        at.right_x += right_step;
        at.w += w_step;
        at.q += q_step;
    }
}

// Gives the image that size, fills it with the clear colour and paints the form, if any, into
// it at (0, 0).
void render_form(RenderSurface& image, Point size, Container* form, Color clear) {
    image.recreate(size);
    fill_rect(image, {0, 0}, image.size(), clear);
    if (form) {
        form->paint(image, {0, 0});
    }
}

} // namespace

void Transition::start_push(Container& incoming, Container* outgoing, Point screen, Color clear) {
    m_kind = incoming.animation_kind();
    m_direction = +1;
    // Only the transitions that draw an image of the form make one: a pushed form slides in
    // live, so a program that starts with a slide never holds a frame for it.
    prepare(incoming, outgoing, screen, clear);
    if (outgoing) {
        render_form(m_outgoing_snapshot, outgoing->size(), outgoing, clear);
    } else {
        m_outgoing_snapshot.recreate({0, 0});
    }
}

void Transition::start_removal(Container& removed, Point screen, Color clear) {
    m_kind = removed.animation_kind();
    m_direction = -1;
    prepare(removed, &removed, screen, clear);
}

void Transition::prepare(Container& moving, Container* flip_front, Point screen, Color clear) {
    m_progress = 0.0;
    switch (m_kind) {
    case AnimationKind::LEFT:
    case AnimationKind::TOP:
        // A push slides the outgoing snapshot; a removal slides the removed form.
        if (m_direction < 0) {
            render_form(m_image, screen, &moving, clear);
        }
        break;
    case AnimationKind::SCALE:
        render_form(m_image, screen, &moving, clear);
        break;
    case AnimationKind::FLIP:
        render_form(m_image, screen, flip_front, clear);
        start_flip();
        break;
    default:
        break;
    }
}

void Transition::start_flip() {
    const Point size = m_image.size();
    const double hx = truncated(size.x * 0.5);
    const double hy = truncated(size.y * 0.5);
    m_flip_start = {Vector3{-hx / hy, 0.0, flip_depth},
                    Vector3{(size.x - hx) / hy, 0.0, flip_depth}};
    m_flip_start_half_height = (size.y * 0.5) / hy;
    m_flipped = false;
}

void Transition::advance(double seconds) {
    m_progress += transition_speed * seconds;
    if (m_progress >= 1.0) {
        m_progress = 1.0;
        m_kind = AnimationKind::NONE;
    }
}

void Transition::draw(RenderSurface& frame, Container& top, Color clear) {
    const Point size = frame.size();
    const double p = m_progress;
    switch (m_kind) {
    case AnimationKind::NONE:
        top.paint(frame, {0, 0});
        break;
    case AnimationKind::LEFT:
        draw_slide(frame, top, {truncated(size.x * p), 0}, {truncated((p - 1.0) * size.x), 0});
        break;
    case AnimationKind::TOP:
        draw_slide(frame, top, {0, truncated(size.y * p)}, {0, truncated((p - 1.0) * size.y)});
        break;
    case AnimationKind::SCALE:
        draw_zoom(frame, top);
        break;
    case AnimationKind::FLIP:
        draw_flip(frame, top, clear);
        break;
    default:
        // Only the clear colour until the transition ends.
        break;
    }
}

void Transition::draw_slide(RenderSurface& frame, Container& top, Point outgoing_at,
                            Point incoming_at) {
    const Point size = frame.size();
    {
        const ClipScope clip(frame, outgoing_at, size);
        pelicardia::draw(m_direction > 0 ? m_outgoing_snapshot : m_image, frame, outgoing_at,
                         CopyOp());
    }
    const ClipScope clip(frame, incoming_at, size);
    top.paint(frame, incoming_at);
}

void Transition::draw_zoom(RenderSurface& frame, Container& top) {
    const Point size = frame.size();
    double scale = 1.0 - m_progress;
    if (m_direction > 0) {
        scale = m_progress;
        if (m_outgoing_snapshot.size() != Point{}) {
            pelicardia::draw(m_outgoing_snapshot, frame, {0, 0}, CopyOp());
        }
    } else {
        top.paint(frame, {0, 0});
    }
    const Point scaled = {truncated(size.x * scale), truncated(size.y * scale)};
    const Point at = {truncated((size.x - scaled.x) * 0.5), truncated((size.y - scaled.y) * 0.5)};
    draw_scaled(m_image, frame, at, scaled, CopyOp());
}

void Transition::draw_flip(RenderSurface& frame, Container& top, Color clear) {
    const Point size = frame.size();
    const double cx = size.x * 0.5;
    const double cy = size.y * 0.5;
    const double ratio = static_cast<double>(size.x) / size.y;
    const double p = m_progress;
    const auto toward = [p](const Vector3& start, const Vector3& target) {
        return Vector3{start.x + (target.x - start.x) * p, start.y + (target.y - start.y) * p,
                       start.z + (target.z - start.z) * p};
    };
    const Vector3 left = toward(m_flip_start[0], {-ratio, 0.0, flip_depth});
    const Vector3 right = toward(m_flip_start[1], {ratio, 0.0, flip_depth});
    const double k = m_flip_start_half_height + (1.0 - m_flip_start_half_height) * p;
    const double angle = m_direction * p * std::numbers::pi;
    const Vector3 up = {0.0, k * std::cos(angle), k * std::sin(angle)};
    // Edge A is the image's bottom edge (v = 1), edge B its top edge (v = 0).
    const auto edge = [&](double side, double v) {
        const Vector3 l = {left.x, left.y + side * up.y, left.z + side * up.z};
        const Vector3 r = {right.x, right.y + side * up.y, right.z + side * up.z};
        const double q = 1.0 / l.z;
        return FlipEdge{cy + 2.0 * cy * l.y / l.z, cx + 2.0 * cy * l.x / l.z,
                        cx + 2.0 * cy * r.x / r.z, q, q * v};
    };
    const FlipEdge a = edge(+1.0, 1.0);
    const FlipEdge b = edge(-1.0, 0.0);
    const bool past_edge_on = a.y < b.y;
    if (past_edge_on && !m_flipped) {
        // From here on the back of the page shows the incoming form.
        m_flipped = true;
        render_form(m_image, size, &top, clear);
    }
    if (frame.target() && m_image.target()) {
        draw_flip_rows(*frame.target(), *m_image.target(), past_edge_on ? a : b,
                       past_edge_on ? b : a, m_flipped);
    }
}

} // namespace pelicardia
