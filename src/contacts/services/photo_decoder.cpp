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
#include <utility>

namespace pelicardia {

namespace {

// Larger images are not taken for photos; this also bounds the memory a damaged file can ask for.
constexpr std::int64_t max_image_pixels = 64 * 1024 * 1024;
constexpr std::int32_t max_thumbnail_side = 16384;
// What a decode may hold of the whole image at once: libjpeg's buffers (a progressive JPEG keeps
// every coefficient until its last scan) or an interlaced PNG.
constexpr long max_whole_image_bytes = 48L * 1024 * 1024;
// Every scan of a progressive JPEG runs over the whole image; a photo needs a dozen, so a file
// of hundreds costs much and shows nothing more. libjpeg-turbo's own tools offer the same limit.
constexpr int max_jpeg_scans = 100;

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

struct JpegProgress {
    jpeg_progress_mgr manager;
    const std::stop_token* stop;
};

// libjpeg calls it between the rows of every scan and of the output.
void watch_jpeg(j_common_ptr info) {
    const auto* progress = reinterpret_cast<const JpegProgress*>(info->progress);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > max_jpeg_scans ||
        progress->stop->stop_requested()) {
        jump_on_jpeg_error(info);
    }
}

// Source pixels [begin, end) that make up destination pixel i of length pixels.
std::pair<std::int64_t, std::int64_t> span(std::int64_t i, std::int64_t length,
                                           std::int64_t source) {
    const std::int64_t begin = i * source / length;
    return {begin, std::max(begin + 1, (i + 1) * source / length)};
}

// Scales an image to the thumbnail while its rows arrive one at a time, top to bottom: each
// thumbnail pixel is the mean of the image pixels it covers. It holds the thumbnail's sums and
// never more than one row of the image.
class RowScaler {
public:
    RowScaler(Point source, Point thumbnail)
        : m_source(source), m_thumbnail(thumbnail),
          m_columns(static_cast<std::size_t>(thumbnail.x) * 3),
          m_sums(static_cast<std::size_t>(thumbnail.x) * thumbnail.y * 3) {
        for (std::int32_t x = 0; x < thumbnail.x; ++x) {
            m_spans.push_back(span(x, thumbnail.x, source.x));
        }
    }

    // One row of 8-bit RGB pixels, the image's width long.
    void add_row(const std::uint8_t* rgb) {
        std::fill(m_columns.begin(), m_columns.end(), 0);
        for (std::size_t x = 0; x < m_spans.size(); ++x) {
            const auto [left, right] = m_spans[x];
            for (std::int64_t sx = left; sx < right; ++sx) {
                for (std::size_t c = 0; c < 3; ++c) {
                    m_columns[3 * x + c] += rgb[3 * sx + c];
                }
            }
        }
        // The thumbnail rows this image row is part of; they follow each other.
        while (m_first_open < m_thumbnail.y &&
               span(m_first_open, m_thumbnail.y, m_source.y).second <= m_row) {
            ++m_first_open;
        }
        for (std::int32_t y = m_first_open; y < m_thumbnail.y; ++y) {
            const auto [top, bottom] = span(y, m_thumbnail.y, m_source.y);
            if (top > m_row) {
                break;
            }
            if (m_row < bottom) {
                std::uint32_t* sums =
                    m_sums.data() + static_cast<std::size_t>(y) * m_columns.size();
                for (std::size_t i = 0; i < m_columns.size(); ++i) {
                    sums[i] += m_columns[i];
                }
            }
        }
        ++m_row;
    }

    RgbImage image(Point full_size) const {
        RgbImage result{full_size, m_thumbnail, std::vector<std::uint8_t>(m_sums.size())};
        for (std::int32_t y = 0; y < m_thumbnail.y; ++y) {
            const auto [top, bottom] = span(y, m_thumbnail.y, m_source.y);
            for (std::size_t x = 0; x < m_spans.size(); ++x) {
                const auto [left, right] = m_spans[x];
                const auto count = static_cast<std::uint32_t>((bottom - top) * (right - left));
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::size_t i =
                        static_cast<std::size_t>(y) * m_columns.size() + 3 * x + c;
                    result.rgb[i] = static_cast<std::uint8_t>(m_sums[i] / count);
                }
            }
        }
        return result;
    }

private:
    Point m_source;
    Point m_thumbnail;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_spans;
    std::vector<std::uint32_t> m_columns;
    std::vector<std::uint32_t> m_sums;
    std::int32_t m_row = 0;
    std::int32_t m_first_open = 0;
};

bool fits(Point thumbnail) {
    return thumbnail.x > 0 && thumbnail.y > 0 && thumbnail.x <= max_thumbnail_side &&
           thumbnail.y <= max_thumbnail_side;
}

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

// The parts of a decode that live outside the frames that libjpeg and libpng jump back into.
struct Decode {
    Point box;
    std::stop_token stop;
    Point full_size;
    std::vector<std::uint8_t> row;
    std::unique_ptr<RowScaler> scaler;
    std::vector<std::uint8_t> image; // the whole of an interlaced PNG
    std::vector<png_bytep> image_rows;
};

// Sizes the row and the scaler once the image's size and its decoded size are known.
bool prepare(Decode* decode, Point decoded, std::size_t row_bytes) {
    const Point thumbnail = photo_crop(decode->full_size, decode->box).thumbnail;
    if (!acceptable(decode->full_size) || !fits(thumbnail)) {
        return false;
    }
    decode->row.resize(row_bytes);
    decode->scaler = std::make_unique<RowScaler>(decoded, thumbnail);
    return true;
}

// Every libjpeg error jumps back into this frame, so nothing here may need a destructor; what
// the decode keeps lives in the caller's frame.
bool run_jpeg(jpeg_decompress_struct* info, JpegError* error, JpegProgress* progress,
              const unsigned char* data, unsigned long size, Decode* decode) {
    if (setjmp(error->jump) != 0) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    info->progress = &progress->manager;
    info->mem->max_memory_to_use = max_whole_image_bytes;
    jpeg_mem_src(info, data, size);
    jpeg_read_header(info, TRUE);
    decode->full_size = {static_cast<std::int32_t>(info->image_width),
                         static_cast<std::int32_t>(info->image_height)};
    info->out_color_space = JCS_RGB;
    info->scale_num = 1;
    info->scale_denom =
        acceptable(decode->full_size)
            ? jpeg_scale_denominator(decode->full_size,
                                     photo_crop(decode->full_size, decode->box).thumbnail)
            : 1;
    jpeg_start_decompress(info);
    const Point decoded = {static_cast<std::int32_t>(info->output_width),
                           static_cast<std::int32_t>(info->output_height)};
    if (!prepare(decode, decoded, static_cast<std::size_t>(decoded.x) * 3)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = decode->row.data();
        jpeg_read_scanlines(info, &row, 1);
        decode->scaler->add_row(decode->row.data());
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

std::optional<RgbImage> decode_jpeg(std::string_view bytes, Point box, std::stop_token stop) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jump_on_jpeg_error;
    error.manager.output_message = no_jpeg_message;
    Decode decode{box, std::move(stop), {}, {}, {}, {}, {}};
    JpegProgress progress{{}, &decode.stop};
    progress.manager.progress_monitor = watch_jpeg;
    if (!run_jpeg(&info, &error, &progress, reinterpret_cast<const unsigned char*>(bytes.data()),
                  bytes.size(), &decode)) {
        return std::nullopt;
    }
    return decode.scaler->image(decode.full_size);
}

struct PngSource {
    std::string_view bytes;
    std::size_t offset = 0;
};

void read_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->offset < length) {
        png_error(png, "truncated");
    }
    std::copy_n(source->bytes.data() + source->offset, length, reinterpret_cast<char*>(data));
    source->offset += length;
}

void no_png_warning(png_structp, png_const_charp) {}

[[noreturn]] void jump_on_png_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// RGBA rows laid on white, into the scaler.
void add_png_row(Decode* decode) {
    std::uint8_t* pixel = decode->row.data();
    std::uint8_t* rgb = decode->row.data();
    for (std::int32_t x = 0; x < decode->full_size.x; ++x, pixel += 4, rgb += 3) {
        const unsigned alpha = pixel[3];
        for (int c = 0; c < 3; ++c) {
            rgb[c] = static_cast<std::uint8_t>((pixel[c] * alpha + 255 * (255 - alpha)) / 255);
        }
    }
    decode->scaler->add_row(decode->row.data());
}

// The rows of an interlaced PNG come in several passes over the whole image, which is read
// first; any other comes a row at a time.
bool read_interlaced_png(png_structp png, int passes, Decode* decode) {
    const auto stride = decode->row.size();
    if (static_cast<double>(stride) * decode->full_size.y > max_whole_image_bytes) {
        return false;
    }
    decode->image.resize(stride * static_cast<std::size_t>(decode->full_size.y));
    for (std::int32_t y = 0; y < decode->full_size.y; ++y) {
        decode->image_rows.push_back(decode->image.data() + stride * static_cast<std::size_t>(y));
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (const png_bytep row : decode->image_rows) {
            if (decode->stop.stop_requested()) {
                return false;
            }
            png_read_row(png, row, nullptr);
        }
    }
    for (const png_bytep row : decode->image_rows) {
        std::copy_n(row, stride, decode->row.data());
        add_png_row(decode);
    }
    return true;
}

// As run_jpeg: libpng's errors jump back into this frame.
bool run_png(png_structp png, png_infop info, PngSource* source, Decode* decode) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, source, read_png_bytes);
    png_read_info(png, info);
    decode->full_size = {static_cast<std::int32_t>(png_get_image_width(png, info)),
                         static_cast<std::int32_t>(png_get_image_height(png, info))};
    const int passes = png_set_interlace_handling(png);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (!prepare(decode, decode->full_size, static_cast<std::size_t>(decode->full_size.x) * 4)) {
        return false;
    }
    if (passes > 1) {
        return read_interlaced_png(png, passes, decode);
    }
    for (std::int32_t y = 0; y < decode->full_size.y; ++y) {
        if (decode->stop.stop_requested()) {
            return false;
        }
        png_read_row(png, decode->row.data(), nullptr);
        add_png_row(decode);
    }
    return true;
}

std::optional<RgbImage> decode_png(std::string_view bytes, Point box, std::stop_token stop) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_png_error, no_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    PngSource source{bytes};
    Decode decode{box, std::move(stop), {}, {}, {}, {}, {}};
    const bool decoded = run_png(png, info, &source, &decode);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        return std::nullopt;
    }
    return decode.scaler->image(decode.full_size);
}

Pixel to_565(const std::uint8_t* rgb) {
    // A photo is opaque: no pixel of it may be keyed out or blended.
    return static_cast<Pixel>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3) |
                              OPAQUE_BIT);
}

void copy_into(const RgbImage& image, RenderSurface& thumbnail) {
    for (std::int32_t y = 0; y < image.size.y; ++y) {
        Pixel* row = thumbnail.target()->row(y);
        const std::uint8_t* source =
            image.rgb.data() + static_cast<std::size_t>(y) * image.size.x * 3;
        for (std::int32_t x = 0; x < image.size.x; ++x, source += 3) {
            row[x] = to_565(source);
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

std::optional<RgbImage> decode_photo(std::string_view bytes, Point box, std::stop_token stop) {
    if (box.x <= 0 || box.y <= 0) {
        return std::nullopt;
    }
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return decode_jpeg(bytes, box, std::move(stop));
    }
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) {
        return decode_png(bytes, box, std::move(stop));
    }
    return std::nullopt;
}

SharedRef<Picture> make_photo_picture(std::string_view bytes, Point box, std::stop_token stop) {
    const std::optional<RgbImage> image = decode_photo(bytes, box, std::move(stop));
    if (!image) {
        return {};
    }
    RenderSurface thumbnail(image->size);
    std::unique_ptr<PixelSurface> pixels = create_memory_surface(box);
    if (!thumbnail.target() || !pixels) {
        return {};
    }
    copy_into(*image, thumbnail);
    RenderSurface photo(*pixels);
    draw(thumbnail, photo, {-photo_crop(image->full_size, box).shift, 0}, CopyOp());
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
