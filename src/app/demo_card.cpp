/*
 * Draws a full card every frame and shows the latest input on it. The constructor builds the
 * pattern, the sprite, the nine-part picture and the fonts once, and the drawing methods only read
 * them. The input handlers draw nothing: they store the last key, the typed tail and the pointer,
 * and the next frame picks these up. A step clears the back buffer, paints the rows from top to
 * bottom with the marker last, presents, sleeps and then hands over to GameLoop.
 */
#include "app/demo_card.h"

#include "app/log.h"
#include "graphics/debug_text.h"
#include "graphics/display/display.h"
#include "graphics/fill.h"
#include "graphics/font_rep.h"
#include "graphics/picture.h"
#include "graphics/row_ops.h"
#include "platform/clock.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {

namespace {

constexpr std::int32_t device_orientation = 4;
constexpr std::uint32_t frame_sleep_ms = 10;
constexpr std::size_t typed_kept = 32;

// Splits 0xRRGGBB into its bytes with full alpha: 0x2F6FEB gives 0x2F, 0x6F, 0xEB and 255. The
// casts drop the higher bits that each shift leaves.
constexpr Color rgb(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value), 255};
}

constexpr Color white = rgb(0xFFFFFF);
constexpr Color black = rgb(0x000000);
constexpr Color text_color = rgb(0x1C1E21);
constexpr Color surface_color = rgb(0xF3F4F6);
constexpr Color accent = rgb(0x2F6FEB);
constexpr Color danger = rgb(0xD93025);
constexpr Color amber = rgb(0xF4B400);
constexpr std::array<Color, 8> palette = {
    text_color, rgb(0x5F6368), surface_color, rgb(0xE1E3E6), accent, rgb(0x1E8E3E), danger, amber,
};

// The rows of the card, top to bottom.
constexpr std::int32_t margin = 8;
constexpr std::int32_t title_y = 8;
constexpr std::int32_t bars_y = 32;
constexpr std::int32_t shades_y = 56;
// The tallest blit is 64 high, so this row ends at 142, six pixels above the blends. Changing a
// height in draw_kernels or draw_texts means checking the next row's start here.
constexpr std::int32_t blits_y = 78;
constexpr std::int32_t blends_y = 148;
constexpr std::int32_t frame_y = 194;
constexpr std::int32_t texts_y = 240;
constexpr std::int32_t diagnostics_y = 292;
constexpr std::int32_t ticker_y = 310;

constexpr std::int32_t pattern_side = 32;
constexpr std::int32_t frame_side = 24;
// Must stay at least as wide as the 6-pixel corner arc in CodePicture::paint, or the stretched
// parts would take in some of the curve.
constexpr std::int32_t frame_border = 8;

// A nine-part frame with rounded corners, drawn in code rather than loaded from a file.
class CodePicture final : public Picture {
public:
    // Without a surface the picture stays unpainted, and draw_region then draws nothing.
    CodePicture() : m_pixels(create_memory_surface({frame_side, frame_side})) {
        if (m_pixels) {
            paint();
        }
    }

    Point size() const override { return {frame_side, frame_side}; }
    void draw_region(RenderSurface& into, Point at, Point size, Point p0, Point p1, Point p2,
                     Point p3, std::uint8_t) const override {
        if (m_pixels) {
            draw_nine_part(*m_pixels, 1, into, at, size, p0, p1, p2, p3);
        }
    }
    const std::u16string& name() const override { return m_name; }

private:
    // Distances are in half pixels from the centre of the nearest corner's arc.
    void paint() {
        // Both are in half pixels: an arc of 6 pixels and a border of 2. Doubling keeps pixel
        // centres, which lie at odd half pixels, in whole numbers.
        constexpr int radius = 2 * 6;
        constexpr int border = 2 * 2;
        for (std::int32_t y = 0; y < frame_side; ++y) {
            for (std::int32_t x = 0; x < frame_side; ++x) {
                // Zero between the arc centres, so the sides stay straight. For x = 0 the centre
                // lies 23 half pixels from the middle and the arc centre 12, which gives 11; for x
                // = 6 it gives 0.
                const int dx =
                    std::max(0, std::abs(2 * x + 1 - frame_side) - (frame_side - radius));
                const int dy =
                    std::max(0, std::abs(2 * y + 1 - frame_side) - (frame_side - radius));
                const int edge =
                    std::max(std::abs(2 * x + 1 - frame_side), std::abs(2 * y + 1 - frame_side));
                const int corner = dx * dx + dy * dy;
                Color color = surface_color;
                // Compares squares, so no root is needed. Pixel (0, 0) has 121 + 121 = 242, above
                // 144, and stays white outside the arc; (2, 2) has 98, between 64 and 144, and is
                // border; (3, 3) has 50 and is filled.
                if (corner > radius * radius) {
                    color = white;
                } else if (corner > (radius - border) * (radius - border) ||
                           edge > frame_side - border) {
                    color = accent;
                }
                m_pixels->row(y)[x] = to_rgb565(color);
            }
        }
    }

    std::unique_ptr<PixelSurface> m_pixels;
    std::u16string m_name = u"test card frame";
};

// A gradient with every channel moving, so that copies and scaling show their source pixels.
void build_pattern(RenderSurface& pattern) {
    pattern.recreate({pattern_side, pattern_side});
    for (std::int32_t y = 0; y < pattern_side; ++y) {
        Pixel* row = pattern.target()->row(y);
        for (std::int32_t x = 0; x < pattern_side; ++x) {
            // Packs RGB565 by hand: red rises with x, green with y, blue falls with x. It relies
            // on a side of 32: x fills the 5 red bits up to 31, 2 * y reaches 62 of the 6 green
            // bits, and 31 - x would turn negative on a wider pattern.
            row[x] = static_cast<Pixel>(x << 11 | (2 * y) << 5 | (31 - x));
        }
    }
}

// An opaque disc in a translucent ring, keyed out around it.
void build_sprite(RenderSurface& sprite) {
    sprite.recreate({pattern_side, pattern_side});
    const Pixel opaque = to_rgb565(accent) | OPAQUE_BIT;
    // The bit is cleared after the quartering, so that the ring can't be taken for opaque pixels.
    const Pixel translucent = quarter(to_rgb565(accent)) & ~OPAQUE_BIT;
    for (std::int32_t y = 0; y < pattern_side; ++y) {
        Pixel* row = sprite.target()->row(y);
        for (std::int32_t x = 0; x < pattern_side; ++x) {
            const int dx = 2 * x + 1 - pattern_side;
            const int dy = 2 * y + 1 - pattern_side;
            const int distance = dx * dx + dy * dy;
            // Distances are squared half pixels, so the disc has a radius of 8 pixels and the ring
            // reaches 14. The smaller radius has to be tested first. At (0, 16) dx is -31 and dy
            // is 1, so 962 exceeds 784 and the pixel is keyed out.
            row[x] = distance < 16 * 16   ? opaque
                     : distance < 28 * 28 ? translucent
                                          : TRANSPARENT_KEY;
        }
    }
}

FontHandle open_font(std::int32_t size, bool bold) {
    FontDesc desc;
    desc.size = size;
    desc.bold = bold;
    // A face that fonts-dejavu-core installs everywhere, so the card looks the same on every
    // machine.
    desc.face = u"DejaVu Sans";
    return FontHandle(std::make_unique<FontRep>(desc));
}

void log_pointer(const char16_t* kind, int x, int y) {
    log() << u"DemoCard::on_pointer_" << kind << u" " << std::pair(x, y) << u"\n";
}

} // namespace

// The four cut points lie at 0, 8, 16 and 24 on both axes, which leaves a middle part of 8 by 8
// pixels between the corners.
DemoCard::DemoCard(const std::u16string& title)
    : GameLoop(title, device_orientation),
      m_frame_picture(
          SharedRef<Picture>(std::make_unique<CodePicture>()), {0, 0}, {frame_border, frame_border},
          {frame_side - frame_border, frame_side - frame_border}, {frame_side, frame_side}, 0),
      m_title_font(open_font(12, true)), m_text_font(open_font(10, false)) {
    build_pattern(m_pattern);
    build_sprite(m_sprite);
}

bool DemoCard::frame_step() {
    Display* screen = display();
    // With no display or no frame to draw into, only the drawing is skipped; the sleep below still
    // keeps the loop from spinning.
    if (screen != nullptr && screen->begin_frame()) {
        RenderSurface frame(screen->back_buffer());
        fill_rect(frame, {0, 0}, frame.size(), white);
        draw_card(frame);
        screen->present(0);
    }
    platform::sleep_milliseconds(frame_sleep_ms);
    return GameLoop::frame_step();
}

void DemoCard::draw_card(RenderSurface& frame) const {
    draw_kernels(frame);
    draw_texts(frame);
    // Comes last so that the cross lies over everything else.
    draw_marker(frame);
}

void DemoCard::draw_kernels(RenderSurface& frame) const {
    const std::int32_t width = frame.size().x - 2 * margin;
    // Whole pixels only: a 240-pixel frame leaves a width of 224 and bars of 28, while a width
    // that isn't a multiple of 8 leaves a few white columns at the right.
    const std::int32_t bar = width / static_cast<std::int32_t>(palette.size());
    for (std::size_t index = 0; index < palette.size(); ++index) {
        fill_rect(frame, {margin + static_cast<std::int32_t>(index) * bar, bars_y}, {bar, 20},
                  palette[index]);
    }
    const std::int32_t shade = width / 4;
    fill_rect(frame, {margin, shades_y}, {width, 16}, accent);
    // Each quarter of the accent strip gets black at the next level, starting with level 1 at the
    // left margin.
    for (int level = 1; level <= 4; ++level) {
        shade_rect(frame, {margin + (level - 1) * shade, shades_y}, {shade, 16}, black, level);
    }

    // The same pattern at its own size, doubled, halved, and stretched over what is left of the
    // width. On a 240-pixel frame the last one is 224 - 136 = 88 wide; the frame has to be wider
    // than 152 for it to have any width.
    draw(m_pattern, frame, {margin, blits_y}, CopyOp());
    draw_scaled(m_pattern, frame, {margin + 40, blits_y}, {64, 64}, CopyOp());
    draw_scaled(m_pattern, frame, {margin + 112, blits_y}, {16, 16}, CopyOp());
    draw_scaled(m_pattern, frame, {margin + 136, blits_y}, {width - 136, 24}, CopyOp());

    fill_rect(frame, {margin, blends_y}, {width, 40}, amber);
    // The lower half gets a second colour. The sprites start 4 pixels down and are 32 high, so the
    // boundary runs through their middle and the blend shows over both.
    fill_rect(frame, {margin, blends_y + 20}, {width, 20}, surface_color);
    constexpr std::array<std::uint32_t, 3> weights = {64, 128, 255};
    for (std::size_t index = 0; index < weights.size(); ++index) {
        const std::int32_t x = margin + 4 + static_cast<std::int32_t>(index) * 64;
        draw(m_sprite, frame, {x, blends_y + 4}, KeyedBlendOp(weights[index]));
        draw_debug_text(*frame.target(), x + 34, blends_y + 12, std::to_string(weights[index]),
                        to_rgb565(text_color));
    }

    m_frame_picture.draw(frame, {margin, frame_y}, {width, 40});
    m_text_font->draw_text(frame, text_color, u"Nine-part frame", {margin, frame_y}, {width, 40},
                           HAlignment::CENTER, VAlignment::VCENTER);
}

void DemoCard::draw_texts(RenderSurface& frame) const {
    const std::int32_t width = frame.size().x - 2 * margin;
    m_title_font->draw_text(frame, text_color, u"Pelicardia test card", {margin, title_y},
                            {width, 20}, HAlignment::LEFT, VAlignment::VCENTER);
    m_text_font->draw_text(frame, text_color, u"Key: " + platform::utf8_to_utf16(m_last_key),
                           {margin, texts_y}, {width, 16}, HAlignment::LEFT, VAlignment::VCENTER);
    m_text_font->draw_text_end_ellipsis(frame, text_color, u"Typed: " + m_typed,
                                        {margin, texts_y + 16}, {width, 16}, HAlignment::LEFT,
                                        VAlignment::VCENTER);
    // A negative x stands for no pointer yet, as the initial -1 does; draw_marker goes by the same
    // test.
    const std::u16string pointer =
        m_pointer.x < 0 ? std::u16string(u"Pointer: none")
                        : u"Pointer: " + platform::to_decimal(m_pointer.x) + u" " +
                              platform::to_decimal(m_pointer.y) + (m_pointer_down ? u" down" : u"");
    m_text_font->draw_text(frame, text_color, pointer, {margin, texts_y + 32}, {width, 16},
                           HAlignment::LEFT, VAlignment::VCENTER);

    const std::string diagnostics = "fps " + std::string(frame_rate_text());
    draw_debug_text(*frame.target(), margin, diagnostics_y, diagnostics, to_rgb565(text_color));
    // Moves with the clock, so that a still picture shows a stalled loop.
    const std::int32_t track = std::max(1, width - 16);
    // One pixel every 10 ms, starting over after the track. With a width of 224 the track is 208,
    // so a pass takes 2.08 seconds and the 16-pixel block never leaves its strip. The lower limit
    // of 1 on the track prevents a modulo by zero.
    const auto position = static_cast<std::int32_t>(platform::tick_count() / 10 % track);
    fill_rect(frame, {margin, ticker_y}, {width, 6}, surface_color);
    fill_rect(frame, {margin + position, ticker_y}, {16, 6}, accent);
}

void DemoCard::draw_marker(RenderSurface& frame) const {
    if (m_pointer.x < 0) {
        return;
    }
    const Color color = m_pointer_down ? danger : accent;
    fill_rect(frame, {0, m_pointer.y}, {frame.size().x, 1}, color);
    fill_rect(frame, {m_pointer.x, 0}, {1, frame.size().y}, color);
    // Four pixels to each side of the pointer's own pixel make 9.
    fill_rect(frame, {m_pointer.x - 4, m_pointer.y - 4}, {9, 9}, color);
}

void DemoCard::on_key_down(KeyCode key) {
    m_last_key = std::string(key_code_name(key));
    log() << u"DemoCard::on_key_down " << key << u"\n";
}

void DemoCard::on_char(char16_t character) {
    if (character == u'\b') {
        if (!m_typed.empty()) {
            m_typed.pop_back();
        }
        return;
    }
    // Drops the other control characters, such as a carriage return.
    if (character >= u' ') {
        m_typed += character;
        if (m_typed.size() > typed_kept) {
            // Cuts from the front, so the latest characters survive: at 33 the oldest one goes.
            m_typed.erase(0, m_typed.size() - typed_kept);
        }
    }
}

// Quits on release, so the press has already passed through on_key_down.
void DemoCard::on_key_up(KeyCode key) {
    if (key == KeyCode::CallEnd) {
        request_quit();
    }
}

void DemoCard::on_pointer_down(int x, int y, std::uint32_t) {
    m_pointer = {x, y};
    m_pointer_down = true;
    log_pointer(u"down", x, y);
}

// Leaves m_pointer_down alone, so a drag keeps the pressed colour. Moves aren't logged, unlike
// presses and releases.
void DemoCard::on_pointer_move(int x, int y, std::uint32_t) {
    m_pointer = {x, y};
}

void DemoCard::on_pointer_up(int x, int y, std::uint32_t) {
    // The position is kept, so the marker stays where the pointer was lifted.
    m_pointer = {x, y};
    m_pointer_down = false;
    log_pointer(u"up", x, y);
}

} // namespace pelicardia
