/*
 * Draws a region of a bitmap at a wanted size by keeping its borders and repeating its middle.
 * draw_nine_part checks the region, cuts the destination to the clip, and has plan_axis work out
 * each axis on its own. It then writes the rows from top to bottom, and copy_row fills each from
 * left to right by the horizontal plan. Plans count in skin units; the shift turns these into
 * bitmap pixels only where the bitmap is read.
 */
#include "graphics/picture_ref.h"

#include "graphics/pixel_vector.h"
#include "graphics/render_surface.h"

#include <algorithm>
#include <utility>

namespace pelicardia {
namespace {

// The source pixels that the middle of one axis repeats. An empty repeating part repeats the
// pixel at its start, or the last one before it when the region ends there, so that drawing
// never reaches outside the region.
struct Middle {
    std::int32_t first;
    std::int32_t period;
};

// With p1 = p2 = 4 and p3 = 10 the middle repeats unit 4; with all three at 10 it repeats unit 9.
// region_inside ensures p0 < p3, so stepping back by one stays within the region.
Middle middle_of(std::int32_t p1, std::int32_t p2, std::int32_t p3) {
    if (p2 > p1) {
        return {p1, p2 - p1};
    }
    return {p1 < p3 ? p1 : p1 - 1, 1};
}

bool region_inside(std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3,
                   std::int64_t extent) {
    return 0 <= p0 && p0 <= p1 && p1 <= p2 && p2 <= p3 && p0 < p3 && p3 <= extent;
}

// Copies count source pixels from column first on; at scale 2 each pixel covers two columns.
Pixel* copy_run(Pixel* out, const Pixel* source, std::int32_t first, std::int32_t count,
                int shift) {
    if (shift == 0) {
        copy_pixels(out, source + first, count);
    } else {
        for (std::int32_t i = 0; i < count; ++i) {
            // Shifting the sum rather than first alone lets a run start halfway through a pixel:
            // at scale 2, three columns from 3 on read pixels 1, 2 and 2.
            out[i] = source[(first + i) >> shift];
        }
    }
    return out + count;
}

// The middle is periodic: one period comes from the source, the rest doubles what is written.
Pixel* copy_middle(Pixel* out, const Pixel* source, const AxisPlan& plan, Middle middle,
                   int shift) {
    // The first period may start partway in and wrap. With first 10, period 4, phase 3 and count
    // 10, it copies column 13, then 10 to 12, and the loop below adds 4 and then 2 more.
    const std::int32_t count = plan.middle_count;
    const std::int32_t head = std::min(count, middle.period);
    const std::int32_t column = middle.first + plan.phase;
    const std::int32_t before_wrap = std::min(head, middle.first + middle.period - column);
    copy_run(copy_run(out, source, column, before_wrap, shift), source, middle.first,
             head - before_wrap, shift);
    // The loop runs only when head is a whole period, so copying from out keeps the pattern in
    // step. more never exceeds written, so source and destination do not overlap.
    for (std::int32_t written = head; written < count;) {
        const std::int32_t more = std::min(written, count - written);
        copy_pixels(out + written, out, more);
        written += more;
    }
    return out + count;
}

void copy_row(Pixel* out, const Pixel* source, const AxisPlan& plan, Middle middle, int shift) {
    out = copy_run(out, source, plan.start_src, plan.start_count, shift);
    out = copy_middle(out, source, plan, middle, shift);
    copy_run(out, source, plan.end_src, plan.end_count, shift);
}

} // namespace

PictureRef::PictureRef() : m_picture(null_picture()) {}

PictureRef::PictureRef(SharedRef<Picture> picture, Point p0, Point p1, Point p2, Point p3,
                       std::uint8_t flag)
    : m_picture(std::move(picture)), m_p0(p0), m_p1(p1), m_p2(p2), m_p3(p3), m_flag(flag) {}

void PictureRef::draw(RenderSurface& into, Point at, Point size) const {
    m_picture->draw_region(into, at, size, m_p0, m_p1, m_p2, m_p3, m_flag);
}

// Splits length units from position on into start, middle and end counts, then trims them to
// [clip_min, clip_max). Expects that range to overlap the drawn one, which draw_nine_part checks
// first.
AxisPlan plan_axis(std::int32_t position, std::int32_t length, std::int32_t p0, std::int32_t p1,
                   std::int32_t p2, std::int32_t p3, std::int32_t clip_min, std::int32_t clip_max) {
    const std::int32_t start_border = p1 - p0;
    const std::int32_t end_border = p3 - p2;
    AxisPlan plan{position, length, p0, 0, 0, 0, 0, 0};
    if (length > start_border + end_border) {
        plan.start_count = start_border;
        plan.end_src = p2;
        plan.end_count = end_border;
    } else {
        // The borders do not leave room for a middle, so they share the length, and what one side
        // cannot use goes to the other. One unit is left for the middle: with borders of 2 and 10
        // and a length of 10, start gets 2, end gets 4 + 3 = 7 and the middle 1.
        const std::int32_t half = length / 2;
        const std::int32_t rest = (length - 1) / 2;
        plan.start_count = std::min(start_border, half);
        const std::int32_t end_want = rest + std::max(0, half - start_border);
        plan.end_count = std::min(end_border, end_want);
        plan.start_count += std::max(0, end_want - end_border);
        plan.end_src = p3 - plan.end_count;
    }
    plan.middle_count = length - plan.start_count - plan.end_count;

    if (position < clip_min) {
        // The skipped units come off the start, then the middle, then the end. With a start of 3,
        // a middle of 10, a period of 4 and a skip of 9, the start vanishes, the middle keeps 4
        // and the phase is 6 % 4 = 2.
        const std::int32_t skip = clip_min - position;
        if (skip < plan.start_count) {
            plan.start_src += skip;
            plan.start_count -= skip;
        } else {
            std::int32_t rest = skip - plan.start_count;
            plan.start_count = 0;
            if (rest < plan.middle_count) {
                plan.middle_count -= rest;
                // An empty repeating part has period 1 in middle_of; the max matches that and
                // avoids a division by zero.
                plan.phase = rest % std::max(p2 - p1, 1);
            } else {
                rest -= plan.middle_count;
                plan.middle_count = 0;
                if (rest < plan.end_count) {
                    plan.end_src += rest;
                    plan.end_count -= rest;
                } else {
                    plan.end_count = 0;
                }
            }
        }
        plan.dest_start = clip_min;
        plan.dest_length = length - skip;
    }

    // Summed in 64 bits, as a position near the int32 limit plus the length could overflow. The
    // excess comes off the end first, so the source starts set above stay valid.
    const std::int64_t beyond = std::int64_t{plan.dest_start} + plan.dest_length - clip_max;
    if (beyond > 0) {
        auto over = static_cast<std::int32_t>(beyond);
        for (std::int32_t* count : {&plan.end_count, &plan.middle_count, &plan.start_count}) {
            const std::int32_t taken = std::min(over, *count);
            *count -= taken;
            over -= taken;
        }
        plan.dest_length = clip_max - plan.dest_start;
    }
    return plan;
}

void draw_nine_part(const PixelSurface& bitmap, int scale, RenderSurface& into, Point at,
                    Point size, Point p0, Point p1, Point p2, Point p3) {
    const int shift = scale == 2 ? 1 : 0;
    PixelSurface* target = into.target();
    // The region is in skin units, so the bitmap's extent is scaled up to match: 20 pixels at
    // scale 2 allow coordinates up to 40.
    if (!target || !region_inside(p0.x, p1.x, p2.x, p3.x, std::int64_t{bitmap.width()} << shift) ||
        !region_inside(p0.y, p1.y, p2.y, p3.y, std::int64_t{bitmap.height()} << shift)) {
        return;
    }
    const Rect& clip = into.clip();
    const Point first = max(clip.top_left(), at);
    const auto last_x =
        static_cast<std::int32_t>(std::min(std::int64_t{clip.right}, std::int64_t{at.x} + size.x));
    const auto last_y =
        static_cast<std::int32_t>(std::min(std::int64_t{clip.bottom}, std::int64_t{at.y} + size.y));
    if (first.x >= last_x || first.y >= last_y) {
        return;
    }
    const AxisPlan x = plan_axis(at.x, size.x, p0.x, p1.x, p2.x, p3.x, first.x, last_x);
    const AxisPlan y = plan_axis(at.y, size.y, p0.y, p1.y, p2.y, p3.y, first.y, last_y);
    const Middle middle_x = middle_of(p1.x, p2.x, p3.x);
    const Middle middle_y = middle_of(p1.y, p2.y, p3.y);
    const std::int32_t width = x.start_count + x.middle_count + x.end_count;
    if (width < 1) {
        return;
    }

    // Rows that read the same bitmap row are equal: copy the one above instead.
    std::int32_t dest_y = y.dest_start;
    const Pixel* previous = nullptr;
    // No bitmap row is -1, so the first row is read from the bitmap and previous is set before
    // anything copies from it.
    std::int32_t previous_row = -1;
    auto draw_row = [&](std::int32_t source_row) {
        // Compared after the shift, so at scale 2 source rows 6 and 7 both read bitmap row 3 and
        // the second is copied from the target row just written.
        const std::int32_t bitmap_row = source_row >> shift;
        Pixel* out = target->row(dest_y++) + x.dest_start;
        if (bitmap_row == previous_row) {
            copy_pixels(out, previous, width);
        } else {
            copy_row(out, bitmap.row(bitmap_row), x, middle_x, shift);
        }
        previous = out;
        previous_row = bitmap_row;
    };
    for (std::int32_t i = 0; i < y.start_count; ++i) {
        draw_row(y.start_src + i);
    }
    // Starts at the phase left by clipping and wraps after one period, as copy_middle does for
    // columns.
    std::int32_t row = middle_y.first + y.phase;
    for (std::int32_t i = 0; i < y.middle_count; ++i) {
        draw_row(row);
        if (++row == middle_y.first + middle_y.period) {
            row = middle_y.first;
        }
    }
    for (std::int32_t i = 0; i < y.end_count; ++i) {
        draw_row(y.end_src + i);
    }
}

} // namespace pelicardia
