/*
 * Checks display creation from environment settings, the surfaces that get drawn on, PNG files and
 * the translation of key codes. The DisplayTest cases set the environment and create a window
 * first, since Display::Create takes its handle, and then look at the parameters, the log text and
 * the back buffer. The surface, PNG and key cases need no window and stand outside that fixture.
 * Pixels are 16 bits wide and rows are padded to four bytes, so pixels are reached by row and
 * column, not as one unbroken run.
 */
#include "graphics/display/display.h"

#include "graphics/display/headless/headless_display.h"
#include "graphics/display/sdl/sdl_keys.h"
#include "graphics/fill.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "support/environment.h"
#include "support/log_capture.h"
#include "support/pixels.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using testing::case_name;
using ::testing::HasSubstr;
using testing::paint;
using testing::pixel_at;

// Answers 0 to each message; the tests need the window for its handle, not for its behaviour.
std::intptr_t plain_procedure(platform::WindowHandle, std::uint32_t, std::uintptr_t,
                              std::intptr_t) {
    return 0;
}

// A headless display of the given screen over a plain window.
class DisplayTest : public ::testing::Test {
protected:
    // The three variables must be in place before a test calls create(), because the expected size
    // and DPI below come from them.
    void SetUp() override {
        m_environment.set("PELICARDIA_DISPLAY", "headless");
        m_environment.set("PELICARDIA_SCREEN", "175x12");
        m_environment.set("PELICARDIA_DPI", "120");
        platform::register_class({u"DisplayTest", plain_procedure});
        // The window asks for no size of its own, so the 175 by 12 the tests expect can only come
        // from the screen setting.
        m_window = platform::create_window(u"DisplayTest", u"", platform::WS_VISIBLE, 0, 0, 0, 0);
    }
    // A test's display is a local of its body and is gone by now, so the windows are reset only
    // after the display that was made over one of them.
    void TearDown() override {
        platform::reset_message_queue();
        platform::reset_windows();
    }

    // A default request has width 0 and height 0; each zero is replaced by the screen's measure,
    // while a size that is given stays.
    std::unique_ptr<Display> create(const DisplayParams& requested = {}) {
        return Display::Create(m_window, requested);
    }

    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    platform::WindowHandle m_window = 0;
};

TEST_F(DisplayTest, TheDevicesOwnOrientationIsTheScreenAsItIs) {
    const testing::LogCapture capture;
    const std::unique_ptr<Display> display = create();
    ASSERT_NE(display, nullptr);
    EXPECT_NE(dynamic_cast<HeadlessDisplay*>(display.get()), nullptr);
    EXPECT_EQ(display->parameters(), (DisplayParams{175, 12, 4, 1}));
    const ScreenInfo info = display->screen_info();
    EXPECT_EQ(info.size, (Point{175, 12}));
    EXPECT_EQ(info.dpi, 120);
    EXPECT_EQ(display->back_buffer().width(), 175);
    EXPECT_EQ(display->back_buffer().height(), 12);
    char handle[32];
    // The log writes the handle as at least eight upper-case hex digits, padded with zeros, so the
    // expected text is built the same way.
    std::snprintf(handle, sizeof handle, "%08llX", static_cast<unsigned long long>(m_window));
    const std::string text = capture.text();
    // The line shows the request as it came in, with W:0 and H:0, although parameters() already
    // reports 175 and 12.
    EXPECT_THAT(text, HasSubstr(std::string("Display::Create( hwnd = ") + handle +
                                ", W:0, H:0, O:4, S:1 )\n"));
    EXPECT_THAT(text, HasSubstr("LOGPIXELSY=120\nresult.size=175 12\n"));
}

TEST_F(DisplayTest, ASizeAskedForIsTheBackBuffersSize) {
    // Only the height is left at zero, so the width stays 64 and the height becomes the screen's
    // 12.
    const std::unique_ptr<Display> display = create({64, 0, 1, 1});
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->parameters(), (DisplayParams{64, 12, 1, 1}));
    EXPECT_EQ(display->back_buffer().width(), 64);
}

TEST_F(DisplayTest, SwapEffectZeroBecomesDiscard) {
    const testing::LogCapture capture;
    const std::unique_ptr<Display> display = create({0, 0, 4, 0});
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->parameters().swap_effect, 1);
    // The request is logged with S:0 before the value is replaced, so both lines must appear, in
    // this order.
    EXPECT_THAT(capture.text(), HasSubstr("O:4, S:0 )\nSwap effect forced to SWAP_DISCARD\n"));
}

TEST_F(DisplayTest, PaddedRowsAreDrawnThroughThePitch) {
    const std::unique_ptr<Display> display = create();
    ASSERT_NE(display, nullptr);
    PixelSurface& buffer = display->back_buffer();
    ASSERT_EQ(buffer.pitch(), 352); // 175 pixels and one pixel of padding
    RenderSurface view(buffer);
    fill_rect(view, {0, 0}, view.size(), Color{255, 255, 255, 255});
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            ASSERT_EQ(buffer.row(y)[x], 0xFFFF) << x << " " << y;
        }
        // The pitch of 352 bytes holds 176 pixels, so index 175 is inside the row's memory but
        // outside the picture. A fill that ran over the whole pitch would turn it white.
        EXPECT_EQ(buffer.row(y)[175], 0) << "padding of row " << y;
    }
}

TEST_F(DisplayTest, ACaptureSeesTheNextPresentedFrameOnly) {
    const std::unique_ptr<Display> display = create();
    ASSERT_NE(display, nullptr);
    std::vector<Pixel> seen;
    // The callback holds a reference to the vector, which therefore has to outlive the next
    // present. It reads column 174 of row 11, the last pixel of a 175 by 12 frame, so a frame cut
    // short would show.
    display->capture_next_frame(
        [&seen](const PixelSurface& frame) { seen.push_back(frame.row(11)[174]); });
    RenderSurface view(display->back_buffer());
    paint(view, 0x1234);
    display->present(0);
    paint(view, 0x4321);
    display->present(0);
    // A single entry proves two things: the callback ran once although two frames were presented,
    // and it saw the first frame's colour, not the second's.
    EXPECT_EQ(seen, std::vector<Pixel>{0x1234});
    EXPECT_EQ(dynamic_cast<HeadlessDisplay&>(*display).frames_presented(), 2);
}

struct SurfaceCase {
    const char* name;
    std::int32_t width;
    // In bytes, whereas the width is in pixels.
    std::int32_t pitch;
};

// Listed by its name, not its bytes.
void PrintTo(const SurfaceCase& row, std::ostream* out) {
    *out << row.name;
}

class MemorySurface : public ::testing::TestWithParam<SurfaceCase> {};

// Both factories have to follow the same padding rule, so each case goes through the two of them.
TEST_P(MemorySurface, RowsArePaddedToFourBytes) {
    const SurfaceCase& row = GetParam();
    for (const auto& surface : {Display::create_memory_surface(row.width, 3),
                                Display::create_dib_surface(row.width, 3)}) {
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->width(), row.width);
        EXPECT_EQ(surface->height(), 3);
        EXPECT_EQ(surface->pitch(), row.pitch);
    }
}

// The pitch is twice the width rounded up to a multiple of four: 3 pixels take 6 bytes and become
// 8, 175 take 350 and become 352. Width 0 still yields a surface, with pitch 0, unlike a negative
// size.
INSTANTIATE_TEST_SUITE_P(Display, MemorySurface,
                         ::testing::Values(SurfaceCase{"empty", 0, 0}, SurfaceCase{"one", 1, 4},
                                           SurfaceCase{"two", 2, 4}, SurfaceCase{"three", 3, 8},
                                           SurfaceCase{"odd", 175, 352}),
                         case_name);

TEST(Display, NegativeSizesGetNoSurface) {
    EXPECT_EQ(Display::create_memory_surface(-1, 3), nullptr);
    EXPECT_EQ(Display::create_dib_surface(3, -1), nullptr);
}

// The file as libpng reads it, 8 bits a channel.
std::vector<std::uint8_t> read_rgb(const std::string& path, png_uint_32& width,
                                   png_uint_32& height) {
    // libpng refuses a png_image whose version is not set, and the other fields have to start at
    // zero. On failure the result is empty and the caller's width and height stay untouched.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    // The format is chosen after the header is read and before the size is computed, as
    // PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so a 3 by 2 picture gives exactly 18 bytes.
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return {};
    }
    width = image.width;
    height = image.height;
    return rgb;
}

// Each channel widened with its own high bits below it.
constexpr std::array<Pixel, 6> png_pixels = {0xFFFF, 0xF800, 0x0841, 0x07E0, 0x001F, 0x8410};
// Three bytes for each pixel above, in the same order. For 0x8410 red is 16 of 31, giving 16 << 3
// | 16 >> 2 = 132, and green is 32 of 63, giving 32 << 2 | 32 >> 4 = 130.
constexpr std::array<std::uint8_t, 18> png_bytes = {
    255, 255, 255, 255, 0, 0, 8, 8, 8, 0, 255, 0, 0, 0, 255, 132, 130, 132,
};

TEST(PngFile, ChannelsAreWidenedExactlyAndReadBackUnchanged) {
    const testing::TemporaryFolder folder;
    RenderSurface surface(Point{3, 2}); // rows padded to 8 bytes
    paint(surface, [](int x, int y) { return png_pixels[y * 3 + x]; });
    const std::string path = folder / "frame.png";
    ASSERT_TRUE(write_png(*surface.target(), folder.file("frame.png")));

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // Reading with libpng directly checks the bytes in the file independently of read_png; a
    // matching mistake in write_png and read_png would otherwise cancel out.
    const std::vector<std::uint8_t> rgb = read_rgb(path, width, height);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(rgb, std::vector<std::uint8_t>(png_bytes.begin(), png_bytes.end()));

    const std::unique_ptr<PixelSurface> back = read_png(folder.file("frame.png"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width(), 3);
    ASSERT_EQ(back->height(), 2);
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(back->row(index / 3)[index % 3], png_pixels[index]) << index;
    }
}

TEST(PngFile, EveryPixelValueSurvivesTheRoundTrip) {
    const testing::TemporaryFolder folder;
    RenderSurface surface(Point{256, 256});
    // The row is the high byte and the column the low byte, so the 65536 pixels take each 16-bit
    // value exactly once.
    paint(surface, [](int x, int y) { return static_cast<Pixel>(y << 8 | x); });
    ASSERT_TRUE(write_png(*surface.target(), folder.file("all.png")));
    const std::unique_ptr<PixelSurface> back = read_png(folder.file("all.png"));
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(back->row(y)[x], pixel_at(surface, x, y)) << x << " " << y;
        }
    }
}

TEST(PngFile, FailuresAreReportedAndLeaveNoFile) {
    const testing::TemporaryFolder folder;
    const RenderSurface empty(Point{0, 4});
    EXPECT_FALSE(write_png(*empty.target(), folder.file("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.png"));
    const RenderSurface one(Point{1, 1});
    // The folder "missing" was never created, and write_png is expected to fail instead of making
    // it.
    EXPECT_FALSE(write_png(*one.target(), folder.file("missing/one.png")));

    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // read_png opens the file.
    std::ofstream(folder / "text.png") << "not a picture";
    EXPECT_EQ(read_png(folder.file("text.png")), nullptr);
    EXPECT_EQ(read_png(folder.file("nothing.png")), nullptr);
}

struct KeyCase {
    const char* name;
    SDL_Keycode key;
    std::uintptr_t virtual_key;
};

// Listed by its name, not its bytes.
void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.name;
}

class SdlKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeys, GiveTheDevicesVirtualKeys) {
    EXPECT_EQ(virtual_key_from_sdl(GetParam().key), GetParam().virtual_key);
}

// Letters map to their upper-case codes, and the keypad's digits and Enter to the same codes as
// the main keys. A key without a counterpart, such as caps lock or the comma, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Display, SdlKeys,
    ::testing::Values(KeyCase{"soft_left", SDLK_F1, 112}, KeyCase{"soft_right", SDLK_F2, 113},
                      KeyCase{"call", SDLK_F3, 114}, KeyCase{"end", SDLK_F4, 115},
                      KeyCase{"f5", SDLK_F5, 116}, KeyCase{"volume_up", SDLK_F6, 117},
                      KeyCase{"volume_down", SDLK_F7, 118}, KeyCase{"star", SDLK_F8, 119},
                      KeyCase{"pound", SDLK_F9, 120}, KeyCase{"up", SDLK_UP, 38},
                      KeyCase{"left", SDLK_LEFT, 37}, KeyCase{"return", SDLK_RETURN, 13},
                      KeyCase{"keypad_enter", SDLK_KP_ENTER, 13},
                      KeyCase{"escape", SDLK_ESCAPE, 27}, KeyCase{"backspace", SDLK_BACKSPACE, 8},
                      KeyCase{"right_shift", SDLK_RSHIFT, 16}, KeyCase{"letter_a", SDLK_a, 'A'},
                      KeyCase{"letter_z", SDLK_z, 'Z'}, KeyCase{"digit_0", SDLK_0, '0'},
                      KeyCase{"digit_9", SDLK_9, '9'}, KeyCase{"keypad_0", SDLK_KP_0, '0'},
                      KeyCase{"keypad_9", SDLK_KP_9, '9'}, KeyCase{"menu", SDLK_APPLICATION, 93},
                      KeyCase{"caps_lock", SDLK_CAPSLOCK, 0}, KeyCase{"comma", SDLK_COMMA, 0}),
    case_name);

} // namespace
} // namespace pelicardia
