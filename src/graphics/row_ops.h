#pragma once

#include "graphics/geometry.h"

#include <cstdint>

namespace pelicardia {

class PixelSurface;

// What a blit does with each row: one virtual call per row, never per pixel. Built on the
// caller's stack for one draw call.
class RowOp {
public:
    // Processes [dst_begin, dst_end) against one source pixel per destination pixel from src;
    // row_index counts the drawn rows from 0.
    virtual void row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src,
                     std::uint16_t row_index) const = 0;
    // For each destination pixel takes src_row[fx >> 10], then adds step to fx (22.10 fixed
    // point).
    virtual void scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row, std::int32_t fx,
                            std::int32_t step, std::uint16_t src_row_index) const = 0;

protected:
    ~RowOp() = default;
};

class CopyOp final : public RowOp {
public:
    void row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src,
             std::uint16_t row_index) const override;
    void scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row, std::int32_t fx,
                    std::int32_t step, std::uint16_t src_row_index) const override;
};

// The transparent key keeps the destination, an opaque pixel replaces it, and any other pixel
// is added to the destination weighted by the bits 0x100 (whole), 0x80 (half) and 0x40
// (quarter) of background_weight, as a wrapping 16-bit sum.
class KeyedBlendOp final : public RowOp {
public:
    explicit KeyedBlendOp(std::uint32_t background_weight);

    void row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src,
             std::uint16_t row_index) const override;
    void scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row, std::int32_t fx,
                    std::int32_t step, std::uint16_t src_row_index) const override;

private:
    std::uint32_t m_background_weight;
};

// Draws w x h source pixels from (sx, sy) at (x, y) through op, within clip. A source rectangle
// that does not lie inside src draws nothing; it is rejected, not cut. The clip is first cut to
// dst, so nothing is ever written outside it.
void blit_rows(PixelSurface& dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               const PixelSurface& src, std::int32_t sx, std::int32_t sy, const Rect& clip,
               const RowOp& op);

// The same with the sw x sh source rectangle stretched or shrunk to dw x dh, choosing source
// pixels by truncated 22.10 fixed-point positions. An empty source rectangle draws nothing.
void blit_rows_scaled(PixelSurface& dst, std::int32_t x, std::int32_t y, std::int32_t dw,
                      std::int32_t dh, const PixelSurface& src, std::int32_t sx, std::int32_t sy,
                      std::int32_t sw, std::int32_t sh, const Rect& clip, const RowOp& op);

} // namespace pelicardia
