#include "graphics/row_ops.h"

#include "graphics/pixel_vector.h"
#include "graphics/render_surface.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pelicardia {
namespace {

// Positions are 22.10 fixed point, so source coordinates must stay below 2^21.
constexpr std::int64_t fixed_point_limit = std::int64_t{1} << 21;

// One axis of a blit: where it lands, how long it is, and where its source starts.
struct Span {
    std::int64_t start;
    std::int64_t length;
    std::int64_t source;
};

// Cuts the span to [low, high); false when nothing is left. Each destination pixel cut at the
// front moves the source start on by step, so the rest lines up with an uncut blit.
bool clip_span(Span& span, std::int32_t low, std::int32_t high, std::int64_t step) {
    if (span.start < low) {
        const std::int64_t cut = low - span.start;
        span.length -= cut;
        span.source += cut * step;
        span.start = low;
    }
    span.length = std::min(span.length, high - span.start);
    return span.length >= 1;
}

Rect clip_to_surface(const Rect& clip, const PixelSurface& surface) {
    return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, surface.width()),
            std::min(clip.bottom, surface.height())};
}

// The blend for one weight, chosen once per row: bit 4 of Shares keeps the whole destination,
// bit 2 a half and bit 1 a quarter (weight bits 0x100, 0x80 and 0x40). Pixels is one pixel or a
// vector of them. The key keeps the destination, an opaque pixel replaces it, and any other is
// added to the weighted destination.
template <unsigned Shares, typename Pixels>
Pixels blend(Pixels source, Pixels destination) {
    Pixels weighted{};
    if constexpr ((Shares & 4) != 0) {
        weighted = static_cast<Pixels>(weighted + destination);
    }
    if constexpr ((Shares & 2) != 0) {
        weighted = static_cast<Pixels>(weighted + half(destination));
    }
    if constexpr ((Shares & 1) != 0) {
        weighted = static_cast<Pixels>(weighted + quarter(destination));
    }
    const auto translucent = static_cast<Pixels>(((source & OPAQUE_BIT) >> 5) - 1);
    const Pixels keep = equal_mask(source, TRANSPARENT_KEY);
    return static_cast<Pixels>((static_cast<Pixels>(source + (weighted & translucent)) & ~keep) |
                               (destination & keep));
}

template <unsigned Shares>
void blend_row(Pixel* destination, std::ptrdiff_t count, const Pixel* source) {
    std::ptrdiff_t i = 0;
    for (; i + pixels_per_vector <= count; i += pixels_per_vector) {
        store(destination + i,
              blend<Shares>(load<PixelVector>(source + i), load<PixelVector>(destination + i)));
    }
    for (; i < count; ++i) {
        destination[i] = blend<Shares>(source[i], destination[i]);
    }
}

template <unsigned Shares>
void blend_scaled_row(Pixel* destination, std::ptrdiff_t count, const Pixel* source_row,
                      std::int32_t fx, std::int32_t step) {
    for (std::ptrdiff_t i = 0; i < count; ++i, fx += step) {
        destination[i] = blend<Shares>(source_row[fx >> 10], destination[i]);
    }
}

struct BlendKernels {
    void (*row)(Pixel*, std::ptrdiff_t, const Pixel*);
    void (*scaled_row)(Pixel*, std::ptrdiff_t, const Pixel*, std::int32_t, std::int32_t);
};

template <std::size_t... Shares>
constexpr std::array<BlendKernels, sizeof...(Shares)>
blend_kernels(std::index_sequence<Shares...>) {
    return {BlendKernels{&blend_row<Shares>, &blend_scaled_row<Shares>}...};
}

// Other bits of the weight play no part.
const BlendKernels& kernels_for(std::uint32_t weight) {
    static constexpr auto kernels = blend_kernels(std::make_index_sequence<8>());
    return kernels[(weight >> 6) & 7];
}

} // namespace

void CopyOp::row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src, std::uint16_t) const {
    copy_pixels(dst_begin, src, dst_end - dst_begin);
}

void CopyOp::scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row, std::int32_t fx,
                        std::int32_t step, std::uint16_t) const {
    for (Pixel* dst = dst_begin; dst != dst_end; ++dst, fx += step) {
        *dst = src_row[fx >> 10];
    }
}

KeyedBlendOp::KeyedBlendOp(std::uint32_t background_weight)
    : m_background_weight(background_weight) {}

void KeyedBlendOp::row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src, std::uint16_t) const {
    kernels_for(m_background_weight).row(dst_begin, dst_end - dst_begin, src);
}

void KeyedBlendOp::scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row,
                              std::int32_t fx, std::int32_t step, std::uint16_t) const {
    kernels_for(m_background_weight).scaled_row(dst_begin, dst_end - dst_begin, src_row, fx, step);
}

void blit_rows(PixelSurface& dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               const PixelSurface& src, std::int32_t sx, std::int32_t sy, const Rect& clip,
               const RowOp& op) {
    if (w < 1 || h < 1 || sx < 0 || sy < 0 || std::int64_t{sx} + w > src.width() ||
        std::int64_t{sy} + h > src.height()) {
        return;
    }
    const Rect bounds = clip_to_surface(clip, dst);
    Span columns{x, w, sx};
    Span rows{y, h, sy};
    if (!clip_span(columns, bounds.left, bounds.right, 1) ||
        !clip_span(rows, bounds.top, bounds.bottom, 1)) {
        return;
    }
    for (std::int64_t i = 0; i < rows.length; ++i) {
        Pixel* row = dst.row(static_cast<std::int32_t>(rows.start + i)) + columns.start;
        const Pixel* source = src.row(static_cast<std::int32_t>(rows.source + i)) + columns.source;
        op.row(row, row + columns.length, source, static_cast<std::uint16_t>(i));
    }
}

void blit_rows_scaled(PixelSurface& dst, std::int32_t x, std::int32_t y, std::int32_t dw,
                      std::int32_t dh, const PixelSurface& src, std::int32_t sx, std::int32_t sy,
                      std::int32_t sw, std::int32_t sh, const Rect& clip, const RowOp& op) {
    // An empty source rectangle has no pixel to choose from: reading one would leave it.
    if (dw < 1 || dh < 1 || sx < 0 || sy < 0 || sw < 1 || sh < 1 ||
        std::int64_t{sx} + sw > src.width() || std::int64_t{sy} + sh > src.height() ||
        std::int64_t{sx} + sw >= fixed_point_limit || std::int64_t{sy} + sh >= fixed_point_limit) {
        return;
    }
    const std::int32_t step_x = (sw << 10) / dw;
    const std::int32_t step_y = (sh << 10) / dh;
    const Rect bounds = clip_to_surface(clip, dst);
    Span columns{x, dw, std::int64_t{sx} << 10};
    Span rows{y, dh, std::int64_t{sy} << 10};
    if (!clip_span(columns, bounds.left, bounds.right, step_x) ||
        !clip_span(rows, bounds.top, bounds.bottom, step_y)) {
        return;
    }
    // What is left stays inside the source, so the positions fit 22.10 again.
    const auto fx = static_cast<std::int32_t>(columns.source);
    auto fy = static_cast<std::int32_t>(rows.source);
    for (std::int64_t i = 0; i < rows.length; ++i, fy += step_y) {
        Pixel* row = dst.row(static_cast<std::int32_t>(rows.start + i)) + columns.start;
        op.scaled_row(row, row + columns.length, src.row(fy >> 10), fx, step_x,
                      static_cast<std::uint16_t>(fy >> 10));
    }
}

} // namespace pelicardia
