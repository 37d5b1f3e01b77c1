/*
 * Builds PNG and JPEG images in memory from small painter functions, passes them to decode_photo
 * and make_photo_picture, and checks the pixels that come back. A painter returns a colour for a
 * coordinate, so a correct crop comes out in one strong colour and a misplaced one shows another.
 * Further tests vary the layout, scan count, declared size or stop token to pin down what is
 * accepted and what is refused. Two heavier photos are read from disk rather than encoded here.
 */
#include "contacts/services/photo_decoder.h"

#include "graphics/render_surface.h"

#include <jpeglib.h>
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stop_token>

namespace pelicardia {
namespace {

struct Rgba {
    std::uint8_t red, green, blue, alpha;
};

using Painter = std::function<Rgba(int x, int y)>;

// Rows run from top to bottom without padding, so the stride is size.x times channels; the
// encoders below rely on that. Alpha is dropped unless channels is 4.
std::vector<std::uint8_t> paint(Point size, const Painter& painter, int channels) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const Rgba c = painter(x, y);
            pixels.insert(pixels.end(), {c.red, c.green, c.blue});
            if (channels == 4) {
                pixels.push_back(c.alpha);
            }
        }
    }
    return pixels;
}

std::string png_of(Point size, const Painter& painter) {
    // The simplified libpng interface needs a zeroed struct with its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size.x);
    image.height = static_cast<png_uint_32>(size.y);
    image.format = PNG_FORMAT_RGBA;
    const std::vector<std::uint8_t> pixels = paint(size, painter, 4);
    png_alloc_size_t length = 0;
    // With no memory given, this call just reports the needed size in length, and the second one
    // writes. The row stride of 0 tells libpng that the rows are tightly packed, as paint() leaves
    // them.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr));
    std::string bytes(length, '\0');
    EXPECT_TRUE(
        png_image_write_to_memory(&image, bytes.data(), &length, 0, pixels.data(), 0, nullptr));
    // The second call sets length to the bytes it really wrote, so the string is cut to that.
    bytes.resize(length);
    return bytes;
}

// libpng hands over its output in pieces. The pointer it returns here is the string registered
// with png_set_write_fn, which therefore has to outlive the writing.
void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// A PNG in a layout other programs write: RGB interlaced, or 16-bit grey (the painter's green).
std::string png_laid_out(Point size, const Painter& painter, bool interlaced) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, append_png_bytes, nullptr);
    // The fastest real compression level keeps the images of several thousand pixels a side cheap
    // to build.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size.x), static_cast<png_uint_32>(size.y),
                 interlaced ? 8 : 16, interlaced ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const Rgba c = painter(x, y);
            if (interlaced) {
                pixels.insert(pixels.end(), {c.red, c.green, c.blue});
            } else {
                // A 16-bit sample takes two bytes. Repeating the 8-bit value widens it exactly,
                // 0xFF to 0xFFFF, and makes the byte order irrelevant.
                pixels.insert(pixels.end(), {c.green, c.green});
            }
        }
    }
    // These pointers lead into pixels, so they are taken once it is complete; growing it later
    // could move the buffer. The stride comes to 3 bytes a pixel for RGB and 2 for grey.
    std::vector<png_bytep> rows;
    const std::size_t stride = pixels.size() / static_cast<std::size_t>(size.y);
    for (int y = 0; y < size.y; ++y) {
        rows.push_back(pixels.data() + stride * static_cast<std::size_t>(y));
    }
    // Takes the whole image at once because Adam7 goes over the rows in several passes; libpng
    // does those passes itself here.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// scans: a grey progressive JPEG of that many scans, at least 64 (0: a baseline one in colour):
// the DC, one per AC coefficient, and a refinement for each of the first ones as far as needed.
std::string jpeg_of(Point size, const Painter& painter, int scans = 0) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // Starting from a null buffer makes libjpeg allocate the output and grow it as needed. It
    // keeps the addresses of buffer and length, and both are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = static_cast<JDIMENSION>(size.x);
    info.image_height = static_cast<JDIMENSION>(size.y);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first, and the quality and
    // scan script are set afterwards because this call would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    std::vector<jpeg_scan_info> script;
    if (scans > 0) {
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
        // 64 scans are one for the DC and 63 for the AC coefficients, and whatever exceeds that is
        // spent on refinements. For 100 scans refined is 36, giving 1 + 63 + 36. As there are 63
        // AC coefficients to refine, 127 is the most this script can reach.
        const int refined = scans - 64;
        script.push_back({1, {0}, 0, 0, 0, 0});
        for (int k = 1; k < 64; ++k) {
            // The last two numbers are the previous and the current bit position. A coefficient to
            // be refined is first sent without its lowest bit, at position 1, and the refinement
            // scan below then goes from 1 to 0.
            script.push_back({1, {0}, k, k, 0, k <= refined ? 1 : 0});
        }
        for (int k = 1; k <= refined; ++k) {
            script.push_back({1, {0}, k, k, 1, 0});
        }
        // libjpeg keeps this pointer rather than a copy, so script is declared outside the block
        // and lives until compression has finished.
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> pixels = paint(size, painter, 3);
    while (info.next_scanline < info.image_height) {
        // next_scanline is advanced by jpeg_write_scanlines, which is what moves the loop on.
        JSAMPROW row = pixels.data() + static_cast<std::size_t>(info.next_scanline) * size.x * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor leaves the output buffer alone. It is copied here and then
    // released with free, since libjpeg allocated it with malloc.
    std::string bytes(reinterpret_cast<char*>(buffer), length);
    std::free(buffer);
    return bytes;
}

constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};

// Landscape: what a centred crop shows is green, the columns it cuts off are blue and red.
Rgba landscape(int x, int) {
    // Fitting 640 by 480 to a height of 48 divides by 10 and gives 64 by 48. The 8 columns cut off
    // on either side are 80 columns of the source, 0 to 79 and 560 to 639.
    return x < 80 ? blue : x >= 560 ? red : green;
}

// Portrait: the top 480 rows are green, the rows below them red.
Rgba portrait(int, int y) {
    // 480 by 640 becomes 48 by 64, and the crop keeps the first 48 rows, which are the first 480
    // of the source. A vertically centred crop would show red.
    return y < 480 ? green : red;
}

enum class Channel { red, green, blue };

// Names the dominant channel of a 5-6-5 pixel, which tolerates the small colour shifts of JPEG and
// of scaling. Green wins ties, then red, so black and white both count as green.
Channel strongest(Pixel pixel) {
    const int r = (pixel >> 11) * 2; // scaled to six bits like green
    const int g = (pixel >> 5) & 0x3F;
    const int b = (pixel & 0x1F) * 2;
    if (g >= r && g >= b) {
        return Channel::green;
    }
    return r >= b ? Channel::red : Channel::blue;
}

// The cast is unchecked: the picture must be non-null and really a PhotoPicture, so callers assert
// the result of make_photo_picture first. The reference is valid as long as the picture is.
const PixelSurface& pixels_of(const SharedRef<Picture>& picture) {
    return static_cast<const PhotoPicture&>(*picture).pixels();
}

// expected holds the scaled size of the whole image, then the horizontal offset of the crop. For
// 640 by 480 in a 48 by 48 box these are 64 by 48 and (64 - 48) / 2 = 8.
struct CropCase {
    const char* name;
    Point image;
    Point box;
    PhotoCrop expected;
};

// Listed by its name, not its bytes.
void PrintTo(const CropCase& row, std::ostream* out) {
    *out << row.name;
}

class PhotoCropRule : public testing::TestWithParam<CropCase> {};

TEST_P(PhotoCropRule, CoversTheBox) {
    EXPECT_EQ(photo_crop(GetParam().image, GetParam().box), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotoCropRule,
    testing::Values(CropCase{"landscape", {640, 480}, {48, 48}, {{64, 48}, 8}},
                    CropCase{"portrait", {480, 640}, {48, 48}, {{48, 64}, 0}},
                    CropCase{"square", {100, 100}, {48, 48}, {{48, 48}, 0}},
                    CropCase{"ratio_truncated", {100, 30}, {40, 10}, {{33, 10}, 3}},
                    CropCase{"small_photo_grows", {20, 10}, {48, 48}, {{96, 48}, 24}}),
    [](const testing::TestParamInfo<CropCase>& info) { return std::string(info.param.name); });

struct PictureCase {
    const char* name;
    std::string bytes;
};

// Listed by its name, not its bytes.
void PrintTo(const PictureCase& row, std::ostream* out) {
    *out << row.name;
}

class PhotoPictureFill : public testing::TestWithParam<PictureCase> {};

// Checks all 2,304 pixels, edges included, so a crop shifted far enough to let a neighbouring
// colour dominate an edge column or row fails. Each pixel must also carry the opaque bit.
TEST_P(PhotoPictureFill, ShowsTheCroppedPartOfTheBoxSize) {
    const SharedRef<Picture> picture = make_photo_picture(GetParam().bytes, {48, 48});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (Point{48, 48}));
    const PixelSurface& pixels = pixels_of(picture);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const Pixel pixel = pixels.row(y)[x];
            ASSERT_EQ(strongest(pixel), Channel::green) << x << "," << y;
            ASSERT_NE(pixel & OPAQUE_BIT, 0) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoPictureFill,
    testing::Values(PictureCase{"png_landscape", png_of({640, 480}, landscape)},
                    PictureCase{"png_portrait", png_of({480, 640}, portrait)},
                    PictureCase{"jpeg_landscape", jpeg_of({640, 480}, landscape)},
                    PictureCase{"jpeg_portrait", jpeg_of({480, 640}, portrait)}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

// The decoder may return a JPEG smaller than it is stored, but the crop has to follow the full
// size. Scaled to 64 by 48, one column stands for 31.25 source columns, so the 8 cut off on the
// left are the 250 blue ones.
TEST(PhotoDecode, ALargeJpegIsCroppedByItsFullSize) {
    const std::string bytes = jpeg_of({2000, 1500}, [](int x, int) {
        return x < 250 ? blue : x >= 1750 ? red : green;
    });
    const std::optional<RgbImage> image = decode_photo(bytes, {48, 48});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->full_size, (Point{2000, 1500}));
    // The bounds allow any reduction that still leaves enough pixels for the 64 by 48 scaled
    // image, and require that some reduction took place.
    EXPECT_GE(image->size.x, 64);
    EXPECT_GE(image->size.y, 48);
    EXPECT_LT(image->size.x, 2000);
    const SharedRef<Picture> picture = make_photo_picture(bytes, {48, 48});
    ASSERT_TRUE(picture);
    // Columns 0 and 47 are the outermost ones shown, where blue or red would appear first if the
    // crop were off.
    EXPECT_EQ(strongest(pixels_of(picture).row(24)[0]), Channel::green);
    EXPECT_EQ(strongest(pixels_of(picture).row(24)[47]), Channel::green);
}

// At 64 columns the landscape painter yields blue throughout, and the height already fits the box.
// PNG is lossless, so the pixels are compared exactly instead of by their strongest channel.
TEST(PhotoDecode, OtherPngLayoutsGiveTheSamePicture) {
    const SharedRef<Picture> plain = make_photo_picture(png_of({64, 48}, landscape), {48, 48});
    const SharedRef<Picture> interlaced =
        make_photo_picture(png_laid_out({64, 48}, landscape, true), {48, 48});
    ASSERT_TRUE(plain && interlaced);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            ASSERT_EQ(pixels_of(interlaced).row(y)[x], pixels_of(plain).row(y)[x]) << x << "," << y;
        }
    }
    const SharedRef<Picture> grey = make_photo_picture(png_laid_out(
                                                           {8, 8},
                                                           [](int, int) {
                                                               return Rgba{0, 255, 0, 255};
                                                           },
                                                           false),
                                                       {4, 4});
    ASSERT_TRUE(grey);
    EXPECT_EQ(pixels_of(grey).row(3)[3], 0xFFFF) << "full grey is white";
}

// A fully transparent black pixel contributes nothing, so the white behind it remains: 255 in each
// channel, or 0xFFFF in 5-6-5.
TEST(PhotoDecode, TransparencyLiesOnWhite) {
    const SharedRef<Picture> picture = make_photo_picture(png_of({4, 4},
                                                                 [](int, int) {
                                                                     return Rgba{0, 0, 0, 0};
                                                                 }),
                                                          {4, 4});
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixels_of(picture).row(0)[0], 0xFFFF);
}

// Covers empty input, a foreign signature, a PNG cut in half and a JPEG ending before its frame
// header. A valid PNG is refused too when the box has no width.
TEST(PhotoDecode, RejectsWhatIsNoPhoto) {
    const std::string png = png_of({8, 8}, landscape);
    const std::string jpeg = jpeg_of({8, 8}, landscape);
    for (const std::string& bytes : {std::string(), std::string("GIF89a"),
                                     png.substr(0, png.size() / 2), jpeg.substr(0, 20)}) {
        EXPECT_FALSE(make_photo_picture(bytes, {48, 48})) << bytes.size();
    }
    EXPECT_FALSE(make_photo_picture(png, {0, 48}));
}

std::string heavy_photo(const char* name) {
    std::ifstream file(std::filesystem::path(PELICARDIA_HEAVY_PHOTOS) / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    // A missing file would otherwise pass unnoticed in the test that expects its photo to be
    // refused, because empty bytes are refused as well.
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// The limit is pinned from both sides: 100 scans decode and 101 do not, with the same picture and
// size.
TEST(PhotoDecode, AProgressiveJpegMayHaveAHundredScans) {
    const auto grey = [](int, int) { return Rgba{128, 128, 128, 255}; };
    EXPECT_TRUE(make_photo_picture(jpeg_of({64, 64}, grey, 64), {48, 48}));
    EXPECT_TRUE(make_photo_picture(jpeg_of({64, 64}, grey, 100), {48, 48}));
    EXPECT_FALSE(make_photo_picture(jpeg_of({64, 64}, grey, 101), {48, 48}));
    EXPECT_FALSE(decode_photo(heavy_photo("scan_bomb.jpg"), {96, 96})) << "1,000 scans";
}

// Held whole as RGBA, 8192 by 8192 pixels would take 268,435,456 bytes, far more than the
// interlaced PNG that is refused below. This one must still decode, straight to the box size.
TEST(PhotoDecode, AHugePngIsScaledAsItIsRead) {
    const std::optional<RgbImage> image = decode_photo(heavy_photo("huge.png"), {96, 96});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->full_size, (Point{8192, 8192}));
    EXPECT_EQ(image->size, (Point{96, 96}));
    EXPECT_EQ(image->rgb[0], 0x20);
    EXPECT_EQ(image->rgb[1], 0xA0);
    EXPECT_EQ(image->rgb[2], 0x40);
}

// The JPEG with another size in its frame header; its scans then lack data, which libjpeg
// takes for zeros.
std::string resized_jpeg(std::string bytes, Point size) {
    // FF C2 marks a progressive frame header, so the input has to come from jpeg_of with a scan
    // count. Two length bytes and one precision byte follow the marker, which puts the height at
    // offset 5 and the width at 7.
    const std::size_t frame = bytes.find("\xFF\xC2");
    EXPECT_NE(frame, std::string::npos) << "progressive";
    for (const auto& [at, side] : {std::pair{frame + 5, size.y}, std::pair{frame + 7, size.x}}) {
        // Both sides are stored in two bytes with the high one first: 4000 becomes 0x0F and 0xA0.
        bytes[at] = static_cast<char>(side >> 8);
        bytes[at + 1] = static_cast<char>(side & 0xFF);
    }
    return bytes;
}

// Above what a decode may hold of the whole image at once: a progressive JPEG keeps its
// coefficients, 2 bytes a pixel in grey, and an interlaced PNG its RGBA pixels.
TEST(PhotoDecode, RefusesAWholeImageTooLargeToHold) {
    const auto flat = [](int, int) { return green; };
    const std::string progressive = jpeg_of({64, 64}, flat, 64);
    // At 2 bytes a pixel, 4000 by 4000 needs 32,000,000 bytes and passes, while 5200 by 5200 needs
    // 54,080,000 and is refused. For the PNGs at 4 bytes, 3000 squared needs 36,000,000 and 3600
    // squared 51,840,000.
    EXPECT_TRUE(make_photo_picture(resized_jpeg(progressive, {4000, 4000}), {48, 48}));
    EXPECT_FALSE(make_photo_picture(resized_jpeg(progressive, {5200, 5200}), {48, 48}));
    EXPECT_FALSE(make_photo_picture(png_laid_out({3600, 3600}, flat, true), {48, 48}));
    EXPECT_TRUE(make_photo_picture(png_laid_out({3000, 3000}, flat, true), {48, 48}));
}

// The stop is requested before decoding starts, so the outcome does not depend on timing. Decoding
// the same bytes without a token shows that the stop alone caused the refusal.
TEST(PhotoDecode, EndsWhenAskedToStop) {
    std::stop_source source;
    source.request_stop();
    for (const std::string& bytes : {jpeg_of({64, 48}, landscape), png_of({64, 48}, landscape),
                                     png_laid_out({64, 48}, landscape, true)}) {
        EXPECT_FALSE(decode_photo(bytes, {48, 48}, source.get_token()));
        EXPECT_TRUE(decode_photo(bytes, {48, 48}));
    }
}

} // namespace
} // namespace pelicardia
