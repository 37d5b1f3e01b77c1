#pragma once

#include "graphics/geometry.h"
#include "graphics/shared_ref.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace pelicardia {

class PictureRef;
class PixelSurface;
class RenderSurface;

// A bitmap that picture references draw parts of. Always held through a SharedRef.
class Picture {
public:
    virtual ~Picture() = default;
    // Width and height in the bitmap's own pixels.
    virtual Point size() const = 0;
    // Draws the nine-part region p0..p3 scaled to size at at, within into's clip, copying pixels
    // unchanged. The flag travels with the reference; drawing does not read it.
    virtual void draw_region(RenderSurface& into, Point at, Point size, Point p0, Point p1,
                             Point p2, Point p3, std::uint8_t flag) const = 0;
    virtual const std::u16string& name() const = 0;
};

// A 16-bit BMP file loaded unchanged; at scale 2 each pixel covers 2 x 2 skin units.
class BmpPicture final : public Picture {
public:
    // path is without the ".bmp" extension.
    BmpPicture(std::u16string path, int scale);
    ~BmpPicture() override;

    Point size() const override;
    void draw_region(RenderSurface& into, Point at, Point size, Point p0, Point p1, Point p2,
                     Point p3, std::uint8_t flag) const override;
    const std::u16string& name() const override { return m_name; }

private:
    std::u16string m_name;
    int m_scale;
    Point m_size;
    mutable std::once_flag m_decoded;
    mutable std::unique_ptr<PixelSurface> m_pixels; // read at the first draw
};

// Stands in for a missing picture: size (0, 0), draws nothing.
class NullPicture final : public Picture {
public:
    Point size() const override { return {0, 0}; }
    void draw_region(RenderSurface&, Point, Point, Point, Point, Point, Point,
                     std::uint8_t) const override {}
    const std::u16string& name() const override { return m_name; }

private:
    std::u16string m_name;
};

// The one NullPicture of the program run.
SharedRef<Picture> null_picture();

// Reads path + ".bmp", a 16-bit BMP stored bottom-up or top-down, into a surface of RGB565
// pixels exactly as stored. A file that cannot be read, or whose sizes and offsets do not fit
// what it holds, gives none. A readable file with another bit count is a fatal error.
std::unique_ptr<PixelSurface> load_565(std::u16string_view path);
// The width and height that load_565 would give, from the file's headers alone.
Point size_of_565(std::u16string_view path);

// Gives surface the natural size of ref and draws ref into it, ready to be composited.
void render_to(const PictureRef& ref, RenderSurface& surface);

} // namespace pelicardia
