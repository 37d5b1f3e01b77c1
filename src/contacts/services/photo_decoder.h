#pragma once

#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/shared_ref.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Contact photos: JPEG or PNG bytes made into a picture that fills a box.
namespace pelicardia {

// How a photo of some size fills a box: it is scaled to the thumbnail size, which covers the
// box, and drawn shift pixels to the left. A landscape photo is centred horizontally, a portrait
// or square one keeps its top part.
struct PhotoCrop {
    Point thumbnail;
    std::int32_t shift = 0;

    bool operator==(const PhotoCrop&) const = default;
};

PhotoCrop photo_crop(Point image, Point box);

// 8-bit RGB pixels, rows top to bottom: the photo scaled to its thumbnail (photo_crop) for a
// box; full_size is the image's own size.
struct RgbImage {
    Point full_size;
    Point size;
    std::vector<std::uint8_t> rgb;
};

// Decodes a JPEG or PNG (told apart by their signatures) into its thumbnail for the box, a row
// at a time: besides the thumbnail it holds one row of the image (a JPEG decoded at a reduced
// scale that still covers the thumbnail), or the whole of an interlaced PNG. Transparency is
// laid on white. None for anything else, a damaged image, one too large to be a photo, one that
// needs too much memory whole (a large progressive JPEG or interlaced PNG), a JPEG of more than
// 100 scans, or once stop is requested, which ends the decode within a row or a scan.
std::optional<RgbImage> decode_photo(std::string_view bytes, Point box, std::stop_token stop = {});

// The photo as a picture of exactly the box size; none when it cannot be decoded.
SharedRef<Picture> make_photo_picture(std::string_view bytes, Point box, std::stop_token stop = {});

// A picture held in memory, drawn like any other.
class PhotoPicture final : public Picture {
public:
    explicit PhotoPicture(std::unique_ptr<PixelSurface> pixels);
    ~PhotoPicture() override;

    Point size() const override;
    void draw_region(RenderSurface& into, Point at, Point size, Point p0, Point p1, Point p2,
                     Point p3, std::uint8_t flag) const override;
    const std::u16string& name() const override { return m_name; }

    const PixelSurface& pixels() const { return *m_pixels; }

private:
    std::u16string m_name;
    std::unique_ptr<PixelSurface> m_pixels;
};

} // namespace pelicardia
