/*
 * Provides the pixel buffers and the clipped targets that drawing goes through. A render surface
 * draws into m_target, which is either its own buffer or a borrowed one, and its clip stays within
 * that target. Clip scopes change the clip for a while, and the draw functions hand target and
 * clip to the row blitters.
 */
#include "graphics/render_surface.h"

#include "graphics/row_ops.h"
#include "runtime/fatal_error.h"

#include <limits>
#include <new>

namespace pelicardia {

PixelSurface::PixelSurface(std::int32_t width, std::int32_t height, std::int32_t pitch,
                           Pixel* pixels)
    : m_width(width), m_height(height), m_pitch(pitch), m_pixels(pixels) {}

// m_pixels is declared before m_owned_pixels, so the address is taken before the pointer is moved
// from; swapping the fields would leave it null.
PixelSurface::PixelSurface(std::int32_t width, std::int32_t height, std::int32_t pitch,
                           std::unique_ptr<Pixel[]> pixels)
    : m_width(width), m_height(height), m_pitch(pitch), m_pixels(pixels.get()),
      m_owned_pixels(std::move(pixels)) {}

PixelSurface::~PixelSurface() = default;

std::unique_ptr<PixelSurface> create_memory_surface(Point size) {
    if (size.x < 0 || size.y < 0) {
        return nullptr;
    }
    // Computed in 64 bits so that a huge width cannot overflow before the check. A width of 3
    // gives 8 bytes, thus four pixels a row.
    const std::int64_t pitch = padded_pitch(size.x);
    if (pitch > std::numeric_limits<std::int32_t>::max()) {
        return nullptr;
    }
    const auto count = static_cast<std::size_t>(pitch / 2) * static_cast<std::size_t>(size.y);
    std::unique_ptr<Pixel[]> pixels;
    // A side of zero gives a valid surface with no pixel memory, not a failure.
    if (count > 0) {
        pixels.reset(new (std::nothrow) Pixel[count]());
        if (!pixels) {
            return nullptr;
        }
    }
    return std::make_unique<PixelSurface>(size.x, size.y, static_cast<std::int32_t>(pitch),
                                          std::move(pixels));
}

RenderSurface::RenderSurface() = default;

RenderSurface::RenderSurface(Point size) {
    recreate(size);
}

RenderSurface::RenderSurface(PixelSurface& surface)
    : m_clip{0, 0, surface.width(), surface.height()}, m_target(&surface) {}

RenderSurface::~RenderSurface() = default;

Point RenderSurface::size() const {
    if (!m_target) {
        return {0, 0};
    }
    return {m_target->width(), m_target->height()};
}

// Returns true once the old pixels are gone, even if the new ones could not be allocated; the size
// is then (0, 0), and asking again retries.
bool RenderSurface::recreate(Point size) {
    if (m_owned ? Point{m_owned->width(), m_owned->height()} == size : size == Point{0, 0}) {
        return false;
    }
    // An open ClipScope would later restore a clip that belongs to the old size.
    if (m_clip_depth != 0) {
        fatal_error(u"RenderSurface::recreate", u"Clip is in effect, cannot resize");
    }
    // The old buffer goes first, so both are never held at once, and target and clip are cleared
    // so that neither refers to it if allocation fails.
    m_owned.reset();
    m_target = nullptr;
    m_clip = {};
    m_owned = create_memory_surface(size);
    if (m_owned) {
        m_target = m_owned.get();
        m_clip = {0, 0, size.x, size.y};
    }
    return true;
}

void RenderSurface::set_clip(Point top_left, Point bottom_right) {
    const Point first = max(top_left, {0, 0});
    const Point last = min(bottom_right, size());
    if (first.x >= last.x || first.y >= last.y) {
        // An empty or inverted area becomes a rectangle of no size, so right and bottom never fall
        // below left and top. Without a target each clip ends up here.
        m_clip = {first.x, first.y, first.x, first.y};
    } else {
        m_clip = {first.x, first.y, last.x, last.y};
    }
}

ClipScope::ClipScope(RenderSurface& surface, Point at, Point size)
    : m_saved(surface.m_clip), m_surface(&surface) {
    ++surface.m_clip_depth;
    surface.set_clip(at, at + size);
}

// Scopes on one surface must end in reverse order of creation, and before the surface does, as
// each puts back the clip it found.
ClipScope::~ClipScope() {
    m_surface->set_clip(m_saved.top_left(), m_saved.bottom_right());
    --m_surface->m_clip_depth;
}

void draw(const RenderSurface& source, RenderSurface& into, Point at, const RowOp& op) {
    if (!source.target() || !into.target()) {
        return;
    }
    const Point size = source.size();
    blit_rows(*into.target(), at.x, at.y, size.x, size.y, *source.target(), 0, 0, into.clip(), op);
}

// The blitter steps through the source in 1/1024 pixels: 100 pixels shrunk to 40 advance by 2560,
// or 2.5 pixels, each time. An empty source or size draws nothing.
void draw_scaled(const RenderSurface& source, RenderSurface& into, Point at, Point size,
                 const RowOp& op) {
    if (!source.target() || !into.target()) {
        return;
    }
    const Point source_size = source.size();
    blit_rows_scaled(*into.target(), at.x, at.y, size.x, size.y, *source.target(), 0, 0,
                     source_size.x, source_size.y, into.clip(), op);
}

} // namespace pelicardia
