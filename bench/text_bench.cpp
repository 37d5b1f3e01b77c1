#include "graphics/fill.h"
#include "graphics/font_rep.h"
#include "graphics/render_surface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

namespace pelicardia {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Point frame{480, 800};
constexpr Color text_color{0x1C, 0x1E, 0x21, 255};
constexpr std::u16string_view row_text = u"\u00C5ngstr\u00F6m M\u00FCller, +49 30 1234567";
constexpr std::u16string_view long_text =
    u"A contact name much too long for its row, cut with an ellipsis at the end";

// The cost of copying one frame's bytes, the yardstick a frame's text is held against.
double seconds_per_frame_copy() {
    const std::size_t bytes = static_cast<std::size_t>(padded_pitch(frame.x)) * frame.y;
    const std::vector<std::byte> from(bytes, std::byte{0x5A});
    std::vector<std::byte> to(bytes);
    constexpr int copies = 500;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < copies; ++i) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / copies;
}

template <typename Draw>
void run(benchmark::State& state, Draw draw) {
    FontDesc desc;
    desc.bold = true;
    desc.face = u"DejaVu Sans";
    const FontRep font(desc);
    RenderSurface surface(frame);
    fill_rect(surface, {0, 0}, frame, Color{255, 255, 255, 255});
    const double frame_copy = seconds_per_frame_copy();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        draw(font, surface);
        benchmark::ClobberMemory();
    }
    const double each =
        std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
    state.counters["ratio_to_frame_memcpy"] = each / frame_copy;
}

void draw_text_line(benchmark::State& state) {
    run(state, [](const FontRep& font, RenderSurface& surface) {
        font.draw_text(surface, text_color, row_text, {16, 400}, {448, 48}, HAlignment::LEFT,
                       VAlignment::VCENTER);
    });
}
BENCHMARK(draw_text_line);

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
