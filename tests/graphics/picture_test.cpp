/*
 * Checks how 16-bit BMP files become pixels, from building their bytes to loading and drawing
 * them. A test sets header fields and rows, turns them into bytes, writes those to a temporary
 * folder and passes the path without its extension to the loader or to a picture. Headers and rows
 * are set independently, so the same builder yields good files and ones whose headers lie. A
 * picture takes its size at construction and its pixels at the first draw, which is why some tests
 * rewrite the file in between.
 */
#include "graphics/picture.h"

#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "graphics/row_ops.h"
#include "runtime/fatal_error.h"
#include "support/file_bytes.h"
#include "support/pixels.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using testing::paint;
using testing::pixel_at;
using testing::row_of;

// The bytes of a BMP file; the fields are what its headers say, whether or not they fit.
struct Bmp {
    std::int32_t width = 3;
    std::int32_t height = 2; // negative: rows stored top-down
    std::uint16_t bits = 16;
    std::uint32_t pixel_offset = 54;
    // Rows from the top, width pixels each.
    std::vector<std::vector<Pixel>> rows = {{0xF81F, 0x0020, 0x1214}, {0xFFFF, 0x0000, 0xABCD}};

    // Lays out 14 bytes of file header, 40 of information header, then the rows. The sign of
    // height alone picks the row order, so a test may give any height without touching rows.
    std::string bytes() const {
        std::string out;
        // Writes the low byte first, as BMP files store numbers: 54 in four bytes is 36 00 00 00.
        // A height of -2 passes through the unsigned cast as FE FF FF FF.
        auto put = [&out](std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i) {
                out.push_back(static_cast<char>(value >> (8 * i)));
            }
        };
        out += "BM";
        put(0, 4); // file size: readers do not trust it
        put(0, 4);
        put(pixel_offset, 4);
        put(40, 4);
        put(static_cast<std::uint32_t>(width), 4);
        put(static_cast<std::uint32_t>(height), 4);
        put(1, 2);
        put(bits, 2);
        for (int field = 0; field < 6; ++field) {
            put(0, 4);
        }
        // Zeros fill the gap up to the pixels, as for offset 66. The limit of 1024 keeps an offset
        // such as 0xFFFFFF00 from growing the string to gigabytes.
        while (out.size() < pixel_offset && out.size() < 1024) {
            out.push_back('\0');
        }
        const std::size_t count = rows.size();
        for (std::size_t i = 0; i < count; ++i) {
            for (const Pixel pixel : rows[height < 0 ? i : count - 1 - i]) {
                put(pixel, 2);
            }
            // Rows are padded to four bytes counted from the pixel offset, not from the start of
            // the file. With offset 54, the first three-pixel row ends at 60 and two zeros bring
            // it to 62, a stride of 8.
            while (out.size() % 4 != pixel_offset % 4) {
                out.push_back('\0');
            }
        }
        return out;
    }
};

class Pictures : public ::testing::Test {
protected:
    // The path without ".bmp", as pictures are named.
    std::u16string write(const std::string& name, const std::string& bytes) {
        testing::write_bytes(m_folder / (name + ".bmp"), bytes);
        return m_folder.file(name);
    }

    testing::TemporaryFolder m_folder;
};

// Checks the height before touching a row, so that a short surface is not read past its end. Rows
// are compared by width, which leaves out padding. A failed ASSERT returns from this helper only;
// the calling test goes on.
void expect_rows(const PixelSurface& surface, const std::vector<std::vector<Pixel>>& rows) {
    ASSERT_EQ(surface.height(), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        ASSERT_EQ(surface.width(), static_cast<int>(rows[y].size()));
        const Pixel* row = surface.row(static_cast<int>(y));
        EXPECT_EQ(std::vector<Pixel>(row, row + surface.width()), rows[y]) << "row " << y;
    }
}

TEST_F(Pictures, BottomUpAndTopDownFilesLoadAlikeAndUnchanged) {
    Bmp bottom_up;
    Bmp top_down;
    top_down.height = -2;
    const auto first = load_565(write("bottom_up", bottom_up.bytes()));
    const auto second = load_565(write("top_down", top_down.bytes()));
    ASSERT_TRUE(first && second);
    expect_rows(*first, bottom_up.rows);
    expect_rows(*second, bottom_up.rows);
}

TEST_F(Pictures, RowsOfEvenAndOddWidthsLineUp) {
    // Two-byte pixels make rows of 2, 4, 6, 8 and 10 bytes, stored as 4, 4, 8, 8 and 12. The
    // values within a picture all differ, so a wrong stride shows up as shifted pixels.
    for (const int width : {1, 2, 3, 4, 5}) {
        Bmp bmp;
        bmp.width = width;
        bmp.height = 3;
        bmp.rows.assign(3, {});
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                bmp.rows[y].push_back(static_cast<Pixel>(1 + x + 16 * y));
            }
        }
        const auto surface = load_565(write("width", bmp.bytes()));
        ASSERT_TRUE(surface) << width;
        expect_rows(*surface, bmp.rows);
    }
}

TEST_F(Pictures, PixelsStartAtTheOffsetTheHeaderGives) {
    Bmp bmp;
    bmp.pixel_offset = 66; // room for the three colour masks of a bit-field file
    const auto surface = load_565(write("masks", bmp.bytes()));
    ASSERT_TRUE(surface);
    expect_rows(*surface, bmp.rows);
}

TEST_F(Pictures, TheLastRowNeedsNoPadding) {
    std::string bytes = Bmp().bytes();
    // The whole file is 54 + 2 * 8 = 70 bytes; at 68 the last row still has its six bytes of
    // pixels and lacks only the padding.
    bytes.resize(bytes.size() - 2);
    const auto surface = load_565(write("unpadded", bytes));
    ASSERT_TRUE(surface);
    expect_rows(*surface, Bmp().rows);
}

struct Malformed {
    std::string name;
    std::function<std::string()> bytes;
};

// Listed by its name, not its bytes.
void PrintTo(const Malformed& row, std::ostream* out) {
    *out << row.name;
}

Malformed header_says(std::string name, std::function<void(Bmp&)> change) {
    // change is copied into the lambda because the parameter is gone by the time the test calls
    // it.
    return {std::move(name), [change] {
                Bmp bmp;
                change(bmp);
                return bmp.bytes();
            }};
}

Malformed cut_to(std::string name, std::size_t size) {
    return {std::move(name), [size] { return Bmp().bytes().substr(0, size); }};
}

// Pictures already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class MalformedBmp : public Pictures, public ::testing::WithParamInterface<Malformed> {};

// Under the sanitizers, a read or write outside the file's data or the surface fails the test.
TEST_P(MalformedBmp, LoadsAsAnEmptyPicture) {
    const std::u16string path = write("broken", GetParam().bytes());
    EXPECT_EQ(load_565(path), nullptr);
    const BmpPicture picture(path, 1);
    EXPECT_EQ(picture.size(), (Point{0, 0}));
    RenderSurface target(Point{4, 4});
    picture.draw_region(target, {0, 0}, {4, 4}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, 0);
    EXPECT_THAT(row_of(target, 0), Each(0));
}

// The unaltered file has 70 bytes and needs 68, so cutting at 67 leaves five of the last row's six
// bytes. Width 5 asks for rows of 12 bytes, thus at least 22 where 16 are present, and height -3
// asks for a third row. INT32_MIN has no positive counterpart in 32 bits, so negating it there
// would overflow.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedBmp,
    ::testing::Values(cut_to("Empty", 0), cut_to("TruncatedFileHeader", 10),
                      cut_to("TruncatedInformationHeader", 40), cut_to("NoRows", 54),
                      cut_to("TruncatedFirstRow", 57), cut_to("TruncatedLastRow", 54 + 8 + 5),
                      header_says("ZeroWidth", [](Bmp& b) { b.width = 0; }),
                      header_says("ZeroHeight", [](Bmp& b) { b.height = 0; }),
                      header_says("NegativeWidth", [](Bmp& b) { b.width = -3; }),
                      header_says("WidthBeyondTheRows", [](Bmp& b) { b.width = 5; }),
                      header_says("HeightBeyondTheRows", [](Bmp& b) { b.height = -3; }),
                      header_says("HugeWidth", [](Bmp& b) { b.width = 0x7FFFFFFF; }),
                      header_says("HugeHeight", [](Bmp& b) { b.height = 0x7FFFFFFF; }),
                      header_says("LowestHeight", [](Bmp& b) { b.height = INT32_MIN; }),
                      header_says("PixelCountOverflows32Bits",
                                  [](Bmp& b) {
                                      // 0x10000 * 0x10000 is 2^32, which becomes 0 in 32 bits and
                                      // would make the picture seem to need no data.
                                      b.width = 0x10000;
                                      b.height = 0x10000;
                                  }),
                      header_says("OffsetPastTheEnd", [](Bmp& b) { b.pixel_offset = 0xFFFFFF00; }),
                      header_says("OffsetInsideTheHeaders", [](Bmp& b) { b.pixel_offset = 20; }),
                      Malformed{"OffsetPushesTheRowsPastTheEnd",
                                [] {
                                    // Patches the low byte of the offset field in the finished
                                    // file; setting pixel_offset would move the rows along with
                                    // it. From 58 the rows need 8 + 6 bytes and end at 72, past
                                    // the 70 there are.
                                    std::string bytes = Bmp().bytes();
                                    bytes[10] = 58;
                                    return bytes;
                                }}),
    testing::case_name);

TEST_F(Pictures, AMissingFileLoadsAsAnEmptyPicture) {
    EXPECT_EQ(load_565(m_folder.file("missing")), nullptr);
    EXPECT_EQ(BmpPicture(m_folder.file("missing"), 2).size(), (Point{0, 0}));
}

TEST_F(Pictures, ABitmapOfAnotherDepthIsFatal) {
    Bmp bmp;
    bmp.bits = 24;
    const std::u16string path = write("deep", bmp.bytes());
    // EXPECT_EXIT runs the load in a child process, so the exit does not end the test program.
    EXPECT_EXIT(load_565(path), ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: " + (m_folder / "deep").string() + " is not 16bit bitmap @ load_565");
}

TEST_F(Pictures, ABmpPictureIsNamedByItsPathAndSizedInItsOwnPixels) {
    const std::u16string path = write("frame", Bmp().bytes());
    const BmpPicture picture(path, 2);
    EXPECT_EQ(picture.name(), path);
    EXPECT_EQ(picture.size(), (Point{3, 2}));
}

// Its size comes from the headers at once; its pixels from the file as it is at the first
// draw, and they are kept from then on.
TEST_F(Pictures, APictureReadsItsPixelsAtItsFirstDraw) {
    const std::u16string path = write("lazy", Bmp().bytes());
    const SharedRef<Picture> picture(std::make_unique<BmpPicture>(path, 1));
    EXPECT_EQ(picture->size(), (Point{3, 2}));
    Bmp first;
    first.rows = {{1, 2, 3}, {4, 5, 6}};
    // The contents differ at each step, so the rows drawn tell which reading they came from: the
    // first draw shows this rewrite, and the later one leaves no trace.
    write("lazy", first.bytes());
    const PictureRef ref(picture, {0, 0}, {1, 0}, {2, 2}, {3, 2}, 0);
    RenderSurface drawn;
    render_to(ref, drawn);
    expect_rows(*drawn.target(), first.rows);
    write("lazy", Bmp().bytes());
    render_to(ref, drawn);
    expect_rows(*drawn.target(), first.rows);
}

TEST_F(Pictures, AFileThatChangedItsSizeBeforeTheFirstDrawDrawsNothing) {
    const std::u16string path = write("resized", Bmp().bytes());
    const SharedRef<Picture> picture(std::make_unique<BmpPicture>(path, 1));
    Bmp wider;
    wider.width = 4;
    wider.rows = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    write("resized", wider.bytes());
    RenderSurface screen(Point{3, 2});
    // The background is not zero, so a draw that wrote cleared pixels would be noticed.
    paint(screen, 0x4208);
    PictureRef(picture, {0, 0}, {1, 0}, {2, 2}, {3, 2}, 0).draw(screen, {0, 0}, {3, 2});
    EXPECT_THAT(row_of(screen, 0), Each(Pixel{0x4208}));
}

TEST_F(Pictures, RenderToCopiesTheRegionUnchangedForCompositing) {
    const SharedRef<Picture> picture(
        std::make_unique<BmpPicture>(write("frame", Bmp().bytes()), 1));
    const PictureRef ref(picture, {0, 0}, {1, 0}, {2, 2}, {3, 2}, 7);
    RenderSurface rendered;
    render_to(ref, rendered);
    ASSERT_EQ(rendered.size(), (Point{3, 2}));
    expect_rows(*rendered.target(), Bmp().rows);

    RenderSurface screen(Point{3, 1});
    paint(screen, 0x4208);
    draw(rendered, screen, {0, 0}, KeyedBlendOp(64));
    // 0xF81F is the key and leaves the screen as it was; 0x0020 carries the opaque bit and
    // replaces it; 0x1214 lacks that bit, so weight 64 adds a quarter of the screen: 0x1214 +
    // 0x1082 = 0x2296.
    EXPECT_THAT(row_of(screen, 0), ElementsAre(0x4208, 0x0020, 0x1214 + quarter(Pixel{0x4208})));
}

TEST_F(Pictures, AReferenceAtScaleTwoDrawsEachPixelAsABlock) {
    const SharedRef<Picture> picture(
        std::make_unique<BmpPicture>(write("frame", Bmp().bytes()), 2));
    const PictureRef ref(picture, {0, 0}, {0, 0}, {6, 4}, {6, 4}, 0);
    RenderSurface target(Point{6, 4});
    ref.draw(target, {0, 0}, {6, 4});
    // Pixel (5, 3) comes from row 1, column 2, which is 0xABCD. The 0xF81F block is expected too,
    // so this draw does not treat the key as transparent.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(pixel_at(target, x, y), Bmp().rows[y / 2][x / 2]) << x << "," << y;
        }
    }
}

} // namespace
} // namespace pelicardia
