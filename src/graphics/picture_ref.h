#pragma once

#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/shared_ref.h"

#include <cstdint>

namespace pelicardia {

class PixelSurface;
class RenderSurface;

// A region of a picture drawn at any size as a nine-part frame: per axis a start border
// [p0, p1), a repeating middle [p1, p2) and an end border [p2, p3). The corners are copied
// once, the edges and the centre repeat. Points are in skin units: pixels times the picture's
// scale.
class PictureRef {
public:
    // The shared NullPicture with all points (0, 0): draws nothing.
    PictureRef();
    PictureRef(SharedRef<Picture> picture, Point p0, Point p1, Point p2, Point p3,
               std::uint8_t flag);

    void draw(RenderSurface& into, Point at, Point size) const;
    Point natural_size() const { return m_p3 - m_p0; }

    const SharedRef<Picture>& picture() const { return m_picture; }

private:
    SharedRef<Picture> m_picture;
    Point m_p0;
    Point m_p1;
    Point m_p2;
    Point m_p3;
    std::uint8_t m_flag = 0;
};

// One axis of one nine-part draw: where it lands and which source pixels fill it.
struct AxisPlan {
    std::int32_t dest_start = 0;
    std::int32_t dest_length = 0;
    std::int32_t start_src = 0;
    std::int32_t start_count = 0;
    std::int32_t end_src = 0;
    std::int32_t end_count = 0;
    std::int32_t phase = 0;
    std::int32_t middle_count = 0;
};

// Plans length pixels at position from the source points p0..p3 of one axis, keeping only
// [clip_min, clip_max). When the length is no larger than both borders, the borders shrink and
// one middle pixel remains. A clipped start carries on the tiling phase, so what stays visible
// is what an unclipped draw shows there.
AxisPlan plan_axis(std::int32_t position, std::int32_t length, std::int32_t p0, std::int32_t p1,
                   std::int32_t p2, std::int32_t p3, std::int32_t clip_min, std::int32_t clip_max);

// Draws the region p0..p3 of bitmap (whose pixels are scale x scale skin units each) scaled to
// size at at, within into's clip, copying pixels unchanged. A region that does not lie inside
// the bitmap draws nothing.
void draw_nine_part(const PixelSurface& bitmap, int scale, RenderSurface& into, Point at,
                    Point size, Point p0, Point p1, Point p2, Point p3);

} // namespace pelicardia
