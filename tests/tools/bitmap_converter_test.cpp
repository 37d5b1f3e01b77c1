/*
 * Tests the conversion of PNG art into 16-bit BMP files from the single pixel up to the whole
 * command line. The first tests pin down the pixel values and blend them with the drawing code's
 * own KeyedBlendOp, so converter and renderer are held to the same format. The later ones write
 * real files into a temporary folder and read them back with load_565. Command-line tests get the
 * exit code from run and the messages from m_errors, which holds those of the latest run only.
 */
#include "bitmap_converter/bmp_file.h"
#include "bitmap_converter/command_line.h"
#include "bitmap_converter/pixel_conversion.h"

#include "graphics/picture.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "graphics/row_ops.h"
#include "runtime/fatal_error.h"
#include "support/file_bytes.h"
#include "support/pixels.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace pelicardia {

// Listed by its size, not its bytes; beside Point, where the printer looks for it.
void PrintTo(const Point& size, std::ostream* out) {
    *out << size.x << 'x' << size.y;
}

namespace {

using testing::case_name;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

constexpr Color white{255, 255, 255, 255};

constexpr Color with_alpha(Color color, std::uint8_t alpha) {
    color.alpha = alpha;
    return color;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct PixelCase {
    const char* name;
    std::uint32_t weight;
    Color color;
    Pixel expected;
};

// Listed by its name, not its bytes.
void PrintTo(const PixelCase& row, std::ostream* out) {
    *out << row.name;
}

class PixelConversion : public ::testing::TestWithParam<PixelCase> {};

// Position 0, 0 and false for dithering, so the result depends on colour and weight alone.
TEST_P(PixelConversion, FollowsTheRulesOfTheKeyedBlend) {
    const PixelCase& c = GetParam();
    EXPECT_EQ(convert_pixel(c.color, 0, 0, {c.weight, false}), c.expected);
}

// Alpha picks one of three levels: the key, translucent or opaque. At weight 64 the translucent
// level is 0.75, so alpha 128 (0.50) goes there and alpha 64 (0.25) falls to the key; at weight
// 255 the level is 0.25 and alpha 64 meets it. Opaque pixels carry 0x0020, the lowest green bit,
// so their green is odd: 130 * 63 / 255 is 32.1, and 33 is nearer than 31. For 2F 6F EB the
// channels are 5.7, 27.4 and 28.6, giving 6, 27 and 29, or 0x337D.
INSTANTIATE_TEST_SUITE_P(
    Rules, PixelConversion,
    ::testing::Values(
        PixelCase{"TransparentIsTheKey", 64, {10, 20, 30, 0}, 0xF81F},
        PixelCase{"OpaqueWhite", 64, white, 0xFFFF},
        PixelCase{"OpaqueBlackCarriesTheOpaqueBit", 64, {0, 0, 0, 255}, 0x0020},
        PixelCase{"OpaqueMagentaIsNotTheKey", 64, {255, 0, 255, 255}, 0xF83F},
        PixelCase{"EachChannelRoundsToTheNearest", 64, {0x2F, 0x6F, 0xEB, 255}, 0x337D},
        PixelCase{"RedRoundsUpWhereTruncatingWouldNot", 64, {13, 0, 0, 255}, 0x1020},
        PixelCase{"EvenGreenTakesTheNearerOddValue", 64, {0, 130, 0, 255}, 0x0420},
        PixelCase{"NearlyOpaqueIsOpaque", 64, with_alpha(white, 250), 0xFFFF},
        PixelCase{"HalfAlphaAtWeight64IsTranslucent", 64, with_alpha(white, 128), 0xC618},
        PixelCase{"TranslucentBlackAddsNothing", 64, {0, 0, 0, 128}, 0x0000},
        PixelCase{"FaintAtWeight64IsTransparent", 64, with_alpha(white, 64), 0xF81F},
        PixelCase{"HalfAlphaAtWeight128", 128, with_alpha(white, 128), 0x8410},
        PixelCase{"FaintAtWeight128IsTransparent", 128, with_alpha(white, 51), 0xF81F},
        PixelCase{"QuarterAlphaAtWeight255", 255, with_alpha(white, 64), 0x4208},
        PixelCase{"HalfAlphaAtWeight255StaysTranslucent", 255, with_alpha(white, 128), 0x4208},
        PixelCase{"MostlyOpaqueAtWeight255IsOpaque", 255, with_alpha(white, 200), 0xFFFF}),
    case_name);

// The keyed blend of one source pixel over one destination pixel.
Pixel blend(Pixel source, Pixel destination, std::uint32_t weight) {
    // A run of one pixel: the end pointer is one past the by-value parameter, which the blend
    // overwrites and the function returns.
    KeyedBlendOp(weight).row(&destination, &destination + 1, &source, 0);
    return destination;
}

TEST(TranslucentPixels, LookLikeTheArtOverWhiteAndBlackWithoutWrapping) {
    struct Channel {
        int shift;
        int max;
        // Half a step of rounding and the low bits that weighting drops from the destination
        // (at most 1.25, 0.625 on average, which the pixel makes up); translucent green steps
        // by two.
        double tolerance;
    };
    const Channel channels[] = {{11, 31, 1.25}, {5, 63, 2.0}, {0, 31, 1.25}};
    for (const std::uint32_t weight : {64u, 128u, 255u}) {
        // The share of the destination that each weight keeps; 255 stands for three quarters, not
        // for all. The alpha is set to the remaining share, 191 at weight 64, so the pixel sits on
        // the translucent level and the expected result is a plain alpha blend. Red 85 at weight
        // 64 should give 7.75 over black and 15.5 over white.
        const double kept = weight == 64 ? 0.25 : weight == 128 ? 0.5 : 0.75;
        const auto alpha = static_cast<std::uint8_t>(std::lround((1.0 - kept) * 255));
        for (const int level : {0, 85, 170, 255}) {
            const Color color{static_cast<std::uint8_t>(level),
                              static_cast<std::uint8_t>(255 - level),
                              static_cast<std::uint8_t>(level / 2), alpha};
            const Pixel pixel = convert_pixel(color, 0, 0, {weight, false});
            // With the opaque bit set the pixel would not be blended at all, and the comparisons
            // below would say nothing about weighting.
            ASSERT_EQ(pixel & OPAQUE_BIT, 0) << weight << " " << level;
            const std::uint8_t bytes[] = {color.red, color.green, color.blue};
            for (const Pixel destination : {Pixel{0xFFFF}, Pixel{0x0000}}) {
                const Pixel result = blend(pixel, destination, weight);
                for (int i = 0; i < 3; ++i) {
                    const Channel& channel = channels[i];
                    // The destination is all ones or all zeros, so each channel's background is
                    // its maximum or 0. A sum that overflowed its channel would land far from the
                    // expected value.
                    const double background = destination ? channel.max : 0;
                    const double expected =
                        (1.0 - kept) * bytes[i] * channel.max / 255.0 + kept * background;
                    EXPECT_NEAR((result >> channel.shift) & channel.max, expected,
                                channel.tolerance)
                        << "weight " << weight << ", level " << level << ", channel " << i
                        << ", destination " << destination;
                }
            }
        }
    }
}

TEST(Dithering, SpreadsTheRoundingOfColourAndAlphaOverAFourByFourBlock) {
    // Red 10 is 1.22 in five bits; alpha 32 is a quarter of the way to the translucent level
    // at weight 128.
    const Color dark_red{10, 0, 0, 255};
    const Color faint_black{0, 0, 0, 32};
    for (const bool dither : {false, true}) {
        int red_sum = 0;
        int translucent = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // The shift leaves red alone. Undithered, 1.22 rounds to 1 in all 16 places and
                // the sum is 16; dithered, the sum must be 19 or 20, since 16 * 1.216 is 19.5. The
                // faint black is translucent in a quarter of the places, 4 of 16.
                red_sum += convert_pixel(dark_red, x, y, {64, dither}) >> 11;
                translucent += convert_pixel(faint_black, x, y, {128, dither}) != TRANSPARENT_KEY;
            }
        }
        if (dither) {
            EXPECT_NEAR(red_sum / 16.0, 10 * 31 / 255.0, 1.0 / 16);
            EXPECT_EQ(translucent, 4);
        } else {
            EXPECT_EQ(red_sum, 16);
            EXPECT_EQ(translucent, 0);
        }
    }
}

TEST(PixelConversionDeathTest, AWeightThatKeepsNoneOrAllOfTheDestinationIsFatal) {
    // The statement runs in a child process, so the fatal exit does not end the test program. The
    // text is matched against what the child wrote to stderr.
    EXPECT_EXIT(convert_pixel(white, 0, 0, {256, false}),
                ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: weight 256 keeps none or all of the destination @ convert_pixel");
}

// Reads a little-endian number of size bytes, starting from its highest byte: 00 F8 00 00 gives
// 0xF800. The cast to unsigned keeps bytes from 0x80 up from being sign-extended. The field must
// lie within bytes.
std::uint32_t field(const std::string& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

class BmpRoundTrip : public ::testing::TestWithParam<Point> {
protected:
    testing::TemporaryFolder m_folder;
};

TEST_P(BmpRoundTrip, LoadsBackPixelForPixelTopDownWithPaddedRows) {
    const Point size = GetParam();
    const RenderSurface surface(size);
    // Each pixel of these small pictures gets a different value, so swapped rows or columns show.
    // The first one is the key itself, which must survive like any other value.
    testing::paint(surface,
                   [](int x, int y) { return static_cast<Pixel>(0xF81F + 977 * x + 31 * y); });
    const std::string bytes = encode_bmp(*surface.target());
    // Rows are padded to a multiple of four bytes: width 3 takes 6 bytes and is padded to 8, so
    // the 3 x 2 picture has 66 + 16 = 82 bytes. The 66 are 14 for the file header, 40 for the info
    // header and 12 for three colour masks.
    const std::uint32_t stride = (2 * static_cast<std::uint32_t>(size.x) + 3) / 4 * 4;
    EXPECT_EQ(bytes.size(), 66 + stride * static_cast<std::uint32_t>(size.y));
    EXPECT_EQ(field(bytes, 2, 4), bytes.size());
    EXPECT_EQ(field(bytes, 10, 4), 66u);
    // A negative height marks rows stored top to bottom.
    EXPECT_EQ(static_cast<std::int32_t>(field(bytes, 22, 4)), -size.y);
    EXPECT_EQ(field(bytes, 28, 2), 16u);
    EXPECT_EQ(field(bytes, 30, 4), 3u);
    EXPECT_EQ(field(bytes, 54, 4), 0xF800u);
    EXPECT_EQ(field(bytes, 58, 4), 0x07E0u);
    EXPECT_EQ(field(bytes, 62, 4), 0x001Fu);

    ASSERT_TRUE(write_bmp(*surface.target(), m_folder.file("picture.bmp")));
    // load_565 takes the path without the extension.
    const std::unique_ptr<PixelSurface> loaded = load_565(m_folder.file("picture"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->width(), size.x);
    ASSERT_EQ(loaded->height(), size.y);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            EXPECT_EQ(loaded->row(y)[x], testing::pixel_at(surface, x, y)) << x << " " << y;
        }
    }
}

// Odd widths need two bytes of padding per row, width 2 needs none.
INSTANTIATE_TEST_SUITE_P(Sizes, BmpRoundTrip,
                         ::testing::Values(Point{1, 1}, Point{2, 3}, Point{3, 2}, Point{5, 4}));

// Runs the converter's command line in a fresh folder.
class ConverterCommand : public ::testing::Test {
protected:
    // Returns the exit code: 0 for success, 1 for a file that cannot be read or written, 2 for a
    // wrong command line.
    int run(const std::vector<std::string>& arguments) {
        m_errors.str("");
        return run_bitmap_converter(arguments, m_errors);
    }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    // Hands the colours to libpng as raw bytes, which relies on Color being exactly red, green,
    // blue and alpha in that order. pixels must hold width * height entries; the row stride of 0
    // means rows without gaps.
    void write_rgba_png(const std::string& name, int width, int height,
                        const std::vector<Color>& pixels) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGBA;
        ASSERT_NE(png_image_write_to_file(&image, path(name).c_str(), 0, pixels.data(), 0, nullptr),
                  0);
    }

    // The pixels row after row, without the padding; empty when the file cannot be loaded.
    std::vector<Pixel> load(const std::string& name_without_extension) const {
        const std::unique_ptr<PixelSurface> surface =
            load_565(m_folder.file(name_without_extension));
        std::vector<Pixel> pixels;
        for (int y = 0; surface && y < surface->height(); ++y) {
            pixels.insert(pixels.end(), surface->row(y), surface->row(y) + surface->width());
        }
        return pixels;
    }

    // Top level only and in no fixed order, so compare it without regard to order.
    std::vector<std::string> folder_contents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    testing::TemporaryFolder m_folder;
    std::ostringstream m_errors;
};

TEST_F(ConverterCommand, APngWithAlphaBecomesABmpThatLoadsAsConverted) {
    // An odd width, so the BMP rows are padded; rows top to bottom.
    write_rgba_png("art.png", 3, 2,
                   {{10, 20, 30, 0},
                    {0x2F, 0x6F, 0xEB, 255},
                    with_alpha(white, 128),
                    {0, 0, 0, 255},
                    {13, 0, 0, 255},
                    with_alpha(white, 64)});
    ASSERT_EQ(run({path("art.png"), path("art.bmp")}), 0) << m_errors.str();
    EXPECT_EQ(m_errors.str(), "");
    // Without --weight the values are those of the weight 64 rows in the table above.
    EXPECT_EQ(load("art"), (std::vector<Pixel>{0xF81F, 0x337D, 0xC618, 0x0020, 0x1020, 0xF81F}));

    ASSERT_EQ(run({"--weight", "128", path("art.png"), path("half.bmp")}), 0) << m_errors.str();
    EXPECT_EQ(load("half")[2], 0x8410);
}

TEST_F(ConverterCommand, AnOpaquePngKeepsRedAndBlueAndTheNearestOddGreenOfEveryPixel) {
    const RenderSurface every_pixel({256, 256});
    // Holds all 65536 values, each at the index equal to itself, so i below is also the source
    // pixel. Red and blue must come back exactly; green may move by one to become odd. The key's
    // value 0xF81F is included and must come out with the opaque bit, as the PNG has no
    // transparency.
    testing::paint(every_pixel, [](int x, int y) { return static_cast<Pixel>(y << 8 | x); });
    ASSERT_TRUE(write_png(*every_pixel.target(), m_folder.file("opaque.png")));
    ASSERT_EQ(run({path("opaque.png"), path("opaque.bmp")}), 0) << m_errors.str();
    const std::vector<Pixel> pixels = load("opaque");
    ASSERT_EQ(pixels.size(), 65536u);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int green = (pixels[i] >> 5) & 63;
        ASSERT_EQ(pixels[i] & 0xF81F, i & 0xF81F) << i;
        ASSERT_EQ(pixels[i] & OPAQUE_BIT, OPAQUE_BIT) << i;
        ASSERT_LE(std::abs(green - static_cast<int>((i >> 5) & 63)), 1) << i;
    }
}

TEST_F(ConverterCommand, AMissingOrBrokenPngFailsAndLeavesTheOldBmp) {
    EXPECT_EQ(run({path("missing.png"), path("missing.bmp")}), 1);
    EXPECT_EQ(m_errors.str(),
              "bitmap_converter: " + path("missing.png") + ": not a readable PNG file\n");

    write_rgba_png("art.png", 1, 1, {white});
    ASSERT_EQ(run({path("art.png"), path("art.bmp")}), 0);
    const std::string old_bmp = testing::read_bytes(m_folder / "art.bmp");
    const std::string png = testing::read_bytes(m_folder / "art.png");
    // Half of a valid file still starts like a PNG, so the failure comes from the missing rest.
    testing::write_bytes(m_folder / "art.png", png.substr(0, png.size() / 2));
    EXPECT_EQ(run({path("art.png"), path("art.bmp")}), 1);
    EXPECT_THAT(m_errors.str(), HasSubstr("art.png: not a readable PNG file"));
    EXPECT_EQ(testing::read_bytes(m_folder / "art.bmp"), old_bmp);
    // Shows that neither a missing.bmp nor a half-written file is left behind. The four XDG
    // folders come from TemporaryFolder.
    EXPECT_THAT(folder_contents(),
                UnorderedElementsAre("art.png", "art.bmp", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                     "XDG_DATA_HOME", "XDG_RUNTIME_DIR"));
}

TEST_F(ConverterCommand, ABmpThatCannotBeWrittenFails) {
    write_rgba_png("art.png", 1, 1, {white});
    EXPECT_EQ(run({path("art.png"), path("no/such/folder/art.bmp")}), 1);
    EXPECT_EQ(m_errors.str(),
              "bitmap_converter: " + path("no/such/folder/art.bmp") + ": cannot be written\n");
}

// The problem is the start of the message after the program's name; it need not be the whole of
// it.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* problem;
};

// Listed by its name, not its bytes.
void PrintTo(const UsageCase& row, std::ostream* out) {
    *out << row.name;
}

// Adds the parameter through WithParamInterface, because TestWithParam would bring in a second
// Test base.
class ConverterUsage : public ConverterCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ConverterUsage, AWrongCommandLineExitsWithTwoAndTheUsage) {
    EXPECT_EQ(run(GetParam().arguments), 2);
    EXPECT_THAT(m_errors.str(), HasSubstr(std::string("bitmap_converter: ") + GetParam().problem));
    EXPECT_THAT(m_errors.str(), HasSubstr("usage: bitmap_converter"));
}

// The files named here are not created, yet the exit code must be 2 and not 1: the arguments are
// judged before a file is read. Weight 256 would keep all of the destination and 32 none of it, so
// both are refused here rather than by the fatal error in convert_pixel.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ConverterUsage,
    ::testing::Values(
        UsageCase{"NoFiles", {}, "an input and an output file are needed"},
        UsageCase{"OneFile", {"a.png"}, "an input and an output file are needed"},
        UsageCase{"ThreeFiles", {"a.png", "b.bmp", "c.bmp"}, "an input and an output file"},
        UsageCase{"UnknownOption", {"--fast", "a.png", "b.bmp"}, "unknown option --fast"},
        UsageCase{"WeightMissing", {"a.png", "b.bmp", "--weight"}, "--weight needs"},
        UsageCase{"WeightNotANumber", {"--weight", "half", "a.png", "b.bmp"}, "--weight needs"},
        UsageCase{"WeightKeepingAll", {"--weight", "256", "a.png", "b.bmp"}, "--weight needs"},
        UsageCase{"WeightKeepingNothing", {"--weight", "32", "a.png", "b.bmp"}, "--weight needs"}),
    case_name);

} // namespace
} // namespace pelicardia
