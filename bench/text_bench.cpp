/*
 * Measures how long one line of text takes to draw, in units of a memcpy of a 480 x 800 frame.
 * Each benchmark passes run() a lambda with a single draw call; run() makes the font and a white
 * surface once, times the frame copy, and only then starts the clock around the loop. The four
 * cases differ in their text and in whether the line is cut with an ellipsis, while font, colour,
 * box and alignment stay the same, so their ratios can be compared.
 */
#include "graphics/fill.h"
#include "graphics/font_rep.h"
#include "graphics/render_surface.h"

#include "frame_copy.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string_view>

namespace pelicardia {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Point frame{480, 800};
constexpr Color text_color{0x1C, 0x1E, 0x21, 255};
constexpr std::u16string_view row_text = u"\u00C5ngstr\u00F6m M\u00FCller, +49 30 1234567";
// Joined right-to-left letters in a Latin line, and characters from fall-back faces.
constexpr std::u16string_view mixed_text =
    u"\u0645\u062D\u0645\u062F \u0639\u0628\u062F \u0627\u0644\u0644\u0647 (Dubai), +971 4 555";
constexpr std::u16string_view fallback_text =
    u"\u738B\u5C0F\u660E \u0936\u0930\u094D\u092E\u093E 123";
constexpr std::u16string_view long_text =
    u"A contact name much too long for its row, cut with an ellipsis at the end";

template <typename Draw>
void run(benchmark::State& state, Draw draw) {
    FontDesc desc;
    desc.bold = true;
    desc.face = u"DejaVu Sans";
    const FontRep font(desc);
    RenderSurface surface(frame);
    // Filled once, not per iteration: the clearing stays out of the time, and later passes draw
    // over the text of the earlier ones.
    fill_rect(surface, {0, 0}, frame, Color{255, 255, 255, 255});
    const double frame_copy = bench::seconds_per_frame_copy(frame);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        draw(font, surface);
        // Makes the compiler treat the pixels as read here, so that it can't drop the drawing as
        // unused writes.
        benchmark::ClobberMemory();
    }
    const double each =
        std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
    state.counters["ratio_to_frame_memcpy"] = each / frame_copy;
}

void draw_text_line(benchmark::State& state) {
    run(state, [](const FontRep& font, RenderSurface& surface) {
        // The box spans x 16 to 464 and y 400 to 448, wholly inside the frame.
        font.draw_text(surface, text_color, row_text, {16, 400}, {448, 48}, HAlignment::LEFT,
                       VAlignment::VCENTER);
    });
}
BENCHMARK(draw_text_line);

void draw_right_to_left_line(benchmark::State& state) {
    run(state, [](const FontRep& font, RenderSurface& surface) {
        font.draw_text(surface, text_color, mixed_text, {16, 400}, {448, 48}, HAlignment::LEFT,
                       VAlignment::VCENTER);
    });
}
BENCHMARK(draw_right_to_left_line);

void draw_fallback_line(benchmark::State& state) {
    run(state, [](const FontRep& font, RenderSurface& surface) {
        font.draw_text(surface, text_color, fallback_text, {16, 400}, {448, 48}, HAlignment::LEFT,
                       VAlignment::VCENTER);
    });
}
BENCHMARK(draw_fallback_line);

void draw_text_end_ellipsis(benchmark::State& state) {
    run(state, [](const FontRep& font, RenderSurface& surface) {
        font.draw_text_end_ellipsis(surface, text_color, long_text, {16, 400}, {448, 48},
                                    HAlignment::LEFT, VAlignment::VCENTER);
    });
}
BENCHMARK(draw_text_end_ellipsis);

} // namespace
} // namespace pelicardia

BENCHMARK_MAIN();
