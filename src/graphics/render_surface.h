#pragma once

#include "graphics/geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelicardia {

class RowOp;

// A source pixel with exactly this value is never drawn by the keyed blend.
inline constexpr Pixel TRANSPARENT_KEY = 0xF81F;
// The lowest green bit: set, a pixel replaces the destination; clear, it is added to a weighted
// copy of it.
inline constexpr Pixel OPAQUE_BIT = 0x0020;

// Halve or quarter every channel of a pixel, or of each pixel of a vector; the masks clear the
// bits that would otherwise carry from one channel into the next.
template <typename Pixels>
constexpr Pixels half(Pixels pixels) {
    return static_cast<Pixels>((pixels >> 1) & 0x7BEF);
}
template <typename Pixels>
constexpr Pixels quarter(Pixels pixels) {
    return static_cast<Pixels>((pixels >> 2) & 0x39E7);
}

// Rows padded to a 4-byte boundary, so that pixel pairs are whole 32-bit words.
constexpr std::int64_t padded_pitch(std::int64_t width) {
    return (2 * width + 3) / 4 * 4;
}

// A pixel buffer: rows of RGB565 pixels, top to bottom, pitch bytes apart.
class PixelSurface {
public:
    // A surface over memory that someone else keeps.
    PixelSurface(std::int32_t width, std::int32_t height, std::int32_t pitch, Pixel* pixels);
    // A surface that frees its pixel memory with itself.
    PixelSurface(std::int32_t width, std::int32_t height, std::int32_t pitch,
                 std::unique_ptr<Pixel[]> pixels);
    virtual ~PixelSurface();

    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    std::int32_t pitch() const { return m_pitch; }
    Pixel* pixels() const { return m_pixels; }
    bool owns_pixels() const { return m_owned_pixels != nullptr; }

    Pixel* row(std::int32_t y) const {
        return reinterpret_cast<Pixel*>(reinterpret_cast<std::byte*>(m_pixels) +
                                        static_cast<std::ptrdiff_t>(y) * m_pitch);
    }

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_pitch;
    Pixel* m_pixels;
    std::unique_ptr<Pixel[]> m_owned_pixels;
};

// A zeroed surface with padded rows that owns its pixels; none when the size is negative or the
// memory cannot be had. Safe to call from any thread.
std::unique_ptr<PixelSurface> create_memory_surface(Point size);

// The target of all drawing: a pixel surface and the clip rectangle that limits drawing into it.
class RenderSurface {
public:
    RenderSurface();
    explicit RenderSurface(Point size);
    // A view over a surface that someone else keeps, for one frame.
    explicit RenderSurface(PixelSurface& surface);
    ~RenderSurface();

    RenderSurface(const RenderSurface&) = delete;
    RenderSurface& operator=(const RenderSurface&) = delete;

    Point size() const;
    // False when nothing had to change; a size of (0, 0) frees the pixels.
    bool recreate(Point size);
    // Clamped to the target's bounds; used by ClipScope.
    void set_clip(Point top_left, Point bottom_right);

    const Rect& clip() const { return m_clip; }
    std::int32_t clip_depth() const { return m_clip_depth; }
    PixelSurface* target() const { return m_target; }

private:
    friend class ClipScope;

    Rect m_clip;
    std::int32_t m_clip_depth = 0;
    PixelSurface* m_target = nullptr;
    std::unique_ptr<PixelSurface> m_owned;
};

// Limits drawing to [at, at + size) while it lives; the clip replaces the previous one rather
// than intersecting with it, and the previous one comes back on destruction.
class ClipScope {
public:
    ClipScope(RenderSurface& surface, Point at, Point size);
    ~ClipScope();

    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Rect m_saved;
    RenderSurface* m_surface;
};

// Copies all of source's pixels (not just its clip) to at in into, through op, within into's
// clip.
void draw(const RenderSurface& source, RenderSurface& into, Point at, const RowOp& op);
// The same with the source stretched or shrunk to size, nearest neighbour.
void draw_scaled(const RenderSurface& source, RenderSurface& into, Point at, Point size,
                 const RowOp& op);

} // namespace pelicardia
