/*
 * Measures the drawing kernels on a 480 x 800 surface: a solid fill, a plain and a keyed blend
 * copy, a scaled copy and a nine-part stretch. Each benchmark prepares its source picture untimed
 * and hands a drawing callback to run, which times it and then a plain copy of one frame's bytes.
 * The callback's time is reported as the iteration time, so each registration needs UseManualTime.
 * The ratio of the two totals makes results comparable between machines.
 */
#include "graphics/fill.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "graphics/row_ops.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace pelicardia {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Point frame{480, 800};

double seconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// Copying one frame's bytes: the yardstick every kernel is held against. It runs after each
// drawing, so both see the same machine load.
class FrameCopy {
public:
    void run() {
        std::memcpy(m_to.data(), m_from.data(), m_to.size());
        // Together with the clobber below, this makes the compiler treat the copied bytes as used,
        // so it cannot drop the memcpy.
        benchmark::DoNotOptimize(m_to.data());
        benchmark::ClobberMemory();
    }

private:
    // Must stay declared before the two buffers, whose initializers read it.
    std::size_t m_bytes = static_cast<std::size_t>(padded_pitch(frame.x)) * frame.y;
    std::vector<std::byte> m_from = std::vector<std::byte>(m_bytes, std::byte{0x5A});
    std::vector<std::byte> m_to = std::vector<std::byte>(m_bytes);
};

void run(benchmark::State& state, const std::function<void(RenderSurface&)>& draw) {
    // One surface serves all iterations and is not cleared between them, so a blending callback
    // draws over its own earlier result.
    RenderSurface screen(frame);
    fill_rect(screen, {0, 0}, frame, Color{255, 255, 255, 255});
    FrameCopy copy;
    double drawing = 0;
    double copying = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        draw(screen);
        // Forces the drawing's writes to count as done before the clock is read.
        benchmark::ClobberMemory();
        const Clock::time_point drawn = Clock::now();
        copy.run();
        const Clock::time_point copied = Clock::now();
        state.SetIterationTime(seconds_between(start, drawn));
        drawing += seconds_between(start, drawn);
        copying += seconds_between(drawn, copied);
    }
    // Divides the totals instead of averaging ratios: 2 ms of drawing against 0.5 ms of copying
    // gives 4.
    state.counters["ratio_to_memcpy"] = drawing / copying;
}

// A control's snapshot: opaque, transparent and translucent pixels mixed.
void paint_snapshot(const RenderSurface& surface) {
    const Point size = surface.size();
    for (int y = 0; y < size.y; ++y) {
        Pixel* row = surface.target()->row(y);
        for (int x = 0; x < size.x; ++x) {
            // Both factors leave 1 when divided by 3, so the kind is (x + y) % 3: diagonal
            // stripes, with neighbours in a row always of different kinds.
            const unsigned kind = (x * 7 + y * 13) % 3;
            row[x] = kind == 0 ? TRANSPARENT_KEY
                               : static_cast<Pixel>(kind == 1 ? (x * y) | OPAQUE_BIT
                                                              : (x + y) & ~OPAQUE_BIT & 0x39C7);
        }
    }
}

void fill(benchmark::State& state) {
    run(state, [](RenderSurface& screen) {
        fill_rect(screen, {0, 0}, frame, Color{0xF3, 0xF4, 0xF6, 255});
    });
}
BENCHMARK(fill)->UseManualTime();

void copy_blit(benchmark::State& state) {
    RenderSurface source(frame);
    paint_snapshot(source);
    run(state, [&](RenderSurface& screen) { draw(source, screen, {0, 0}, CopyOp()); });
}
BENCHMARK(copy_blit)->UseManualTime();

void keyed_blend_blit(benchmark::State& state) {
    RenderSurface source(frame);
    paint_snapshot(source);
    // The blend strength comes from the Arg values below; each value runs as a benchmark of its
    // own.
    const KeyedBlendOp op(static_cast<std::uint32_t>(state.range(0)));
    run(state, [&](RenderSurface& screen) { draw(source, screen, {0, 0}, op); });
}
BENCHMARK(keyed_blend_blit)->Arg(64)->Arg(128)->Arg(255)->UseManualTime();

void scaled_blit(benchmark::State& state) {
    // Half the frame each way, 240 x 400, so the blit doubles both sides.
    RenderSurface source(Point{frame.x / 2, frame.y / 2});
    paint_snapshot(source);
    run(state, [&](RenderSurface& screen) {
        draw_scaled(source, screen, {0, 0}, frame, CopyOp());
    });
}
BENCHMARK(scaled_blit)->UseManualTime();

// A 48 x 48 frame with 16-pixel borders stretched over the whole screen, at scale 1 and 2.
void nine_part(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    RenderSurface bitmap(Point{48, 48});
    paint_snapshot(bitmap);
    // The cuts lie at one, two and three units: 16, 32 and 48 at scale 1, but 32, 64 and 96 at
    // scale 2, while the bitmap stays 48 x 48.
    const int unit = 16 * scale;
    run(state, [&](RenderSurface& screen) {
        draw_nine_part(*bitmap.target(), scale, screen, {0, 0}, frame, {0, 0}, {unit, unit},
                       {2 * unit, 2 * unit}, {3 * unit, 3 * unit});
    });
}
BENCHMARK(nine_part)->Arg(1)->Arg(2)->UseManualTime();

} // namespace
} // namespace pelicardia

BENCHMARK_MAIN();
