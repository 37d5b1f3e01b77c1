#include "contacts/services/photo_decoder.h"

#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "graphics/row_ops.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace pelicardia {

namespace {

// Larger images are not taken for photos; this also bounds the memory a damaged file can ask for.
constexpr std::int64_t max_image_pixels = 64 * 1024 * 1024;
constexpr std::int32_t max_thumbnail_side = 16384;

// Toward zero, and no further than a thumbnail may reach.
std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(std::min(value, static_cast<double>(max_thumbnail_side + 1)));
}

bool acceptable(Point size) {
    return size.x > 0 && size.y > 0 &&
           static_cast<std::int64_t>(size.x) * size.y <= max_image_pixels;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jump_on_jpeg_error(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void no_jpeg_message(j_common_ptr) {}

// The largest reduction libjpeg can decode at that still covers the thumbnail.
unsigned jpeg_scale_denominator(Point full, Point thumbnail) {
    for (unsigned denominator : {8u, 4u, 2u}) {
        const auto scaled = [&](std::int32_t side) {
            return (static_cast<std::int64_t>(side) + denominator - 1) / denominator;
        };
        if (scaled(full.x) >= thumbnail.x && scaled(full.y) >= thumbnail.y) {
            return denominator;
        }
    }
    return 1;
}

// Every libjpeg error jumps back into this frame, so nothing here may need a destructor; the
// image lives in the caller's frame.
bool run_jpeg(jpeg_decompress_struct* info, JpegError* error, const unsigned char* data,
              unsigned long size, Point box, RgbImage* image) {
    if (setjmp(error->jump) != 0) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, size);
    jpeg_read_header(info, TRUE);
    image->full_size = {static_cast<std::int32_t>(info->image_width),
                        static_cast<std::int32_t>(info->image_height)};
    if (!acceptable(image->full_size)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    info->out_color_space = JCS_RGB;
    info->scale_num = 1;
    info->scale_denom =
        jpeg_scale_denominator(image->full_size, photo_crop(image->full_size, box).thumbnail);
    jpeg_start_decompress(info);
    image->size = {static_cast<std::int32_t>(info->output_width),
                   static_cast<std::int32_t>(info->output_height)};
    const std::size_t stride = static_cast<std::size_t>(image->size.x) * 3;
    image->rgb.resize(stride * static_cast<std::size_t>(image->size.y));
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->rgb.data() + stride * info->output_scanline;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

std::optional<RgbImage> decode_jpeg(std::string_view bytes, Point box) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jump_on_jpeg_error;
    error.manager.output_message = no_jpeg_message;
    RgbImage image;
    if (!run_jpeg(&info, &error, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                  box, &image)) {
        return std::nullopt;
    }
    return image;
}

std::optional<RgbImage> decode_png(std::string_view bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    RgbImage image;
    image.full_size =
        image.size = {static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height)};
    if (!acceptable(image.size)) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    const png_color white{255, 255, 255};
    if (!png_image_finish_read(&png, &white, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

Pixel to_565(const std::uint32_t* sum, std::uint32_t count) {
    const std::uint32_t red = sum[0] / count;
    const std::uint32_t green = sum[1] / count;
    const std::uint32_t blue = sum[2] / count;
    // A photo is opaque: no pixel of it may be keyed out or blended.
    return static_cast<Pixel>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3) | OPAQUE_BIT);
}

// Source pixels [begin, end) that make up destination pixel i of length pixels.
std::pair<std::int64_t, std::int64_t> span(std::int64_t i, std::int64_t length,
                                           std::int64_t source) {
    const std::int64_t begin = i * source / length;
    return {begin, std::max(begin + 1, (i + 1) * source / length)};
}

// Each thumbnail pixel is the mean of the image pixels it covers.
void scale_into(const RgbImage& image, RenderSurface& thumbnail) {
    const Point size = thumbnail.size();
    const std::size_t stride = static_cast<std::size_t>(image.size.x) * 3;
    for (std::int32_t y = 0; y < size.y; ++y) {
        const auto [top, bottom] = span(y, size.y, image.size.y);
        Pixel* row = thumbnail.target()->row(y);
        for (std::int32_t x = 0; x < size.x; ++x) {
            const auto [left, right] = span(x, size.x, image.size.x);
            std::uint32_t sum[3] = {0, 0, 0};
            for (std::int64_t sy = top; sy < bottom; ++sy) {
                const std::uint8_t* source = image.rgb.data() + stride * sy + 3 * left;
                for (std::int64_t sx = left; sx < right; ++sx, source += 3) {
                    sum[0] += source[0];
                    sum[1] += source[1];
                    sum[2] += source[2];
                }
            }
            row[x] = to_565(sum, static_cast<std::uint32_t>((bottom - top) * (right - left)));
        }
    }
}

} // namespace

PhotoCrop photo_crop(Point image, Point box) {
    if (image.y < image.x) {
        const std::int32_t width = truncated(static_cast<double>(box.y) * image.x / image.y);
        return {{width, box.y}, std::abs(box.x - width) / 2};
    }
    return {{box.x, truncated(static_cast<double>(box.x) * image.y / image.x)}, 0};
}

std::optional<RgbImage> decode_photo(std::string_view bytes, Point box) {
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return decode_jpeg(bytes, box);
    }
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) {
        return decode_png(bytes);
    }
    return std::nullopt;
}

SharedRef<Picture> make_photo_picture(std::string_view bytes, Point box) {
    if (box.x <= 0 || box.y <= 0) {
        return {};
    }
    const std::optional<RgbImage> image = decode_photo(bytes, box);
    if (!image) {
        return {};
    }
    const PhotoCrop crop = photo_crop(image->full_size, box);
    if (crop.thumbnail.x <= 0 || crop.thumbnail.y <= 0 || crop.thumbnail.x > max_thumbnail_side ||
        crop.thumbnail.y > max_thumbnail_side) {
        return {};
    }
    RenderSurface thumbnail(crop.thumbnail);
    std::unique_ptr<PixelSurface> pixels = create_memory_surface(box);
    if (!thumbnail.target() || !pixels) {
        return {};
    }
    scale_into(*image, thumbnail);
    RenderSurface photo(*pixels);
    draw(thumbnail, photo, {-crop.shift, 0}, CopyOp());
    return SharedRef<Picture>(std::make_unique<PhotoPicture>(std::move(pixels)));
}

PhotoPicture::PhotoPicture(std::unique_ptr<PixelSurface> pixels) : m_pixels(std::move(pixels)) {}

PhotoPicture::~PhotoPicture() = default;

Point PhotoPicture::size() const {
    return {m_pixels->width(), m_pixels->height()};
}

void PhotoPicture::draw_region(RenderSurface& into, Point at, Point size, Point p0, Point p1,
                               Point p2, Point p3, std::uint8_t) const {
    draw_nine_part(*m_pixels, 1, into, at, size, p0, p1, p2, p3);
}

} // namespace pelicardia
