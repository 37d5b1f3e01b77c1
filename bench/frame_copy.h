#pragma once

// The cost of copying one frame's bytes, the yardstick the benchmarks hold their work against.

#include "graphics/geometry.h"
#include "graphics/render_surface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

namespace pelicardia::bench {

inline double seconds_per_frame_copy(Point frame) {
    const std::size_t bytes = static_cast<std::size_t>(padded_pitch(frame.x)) * frame.y;
    const std::vector<std::byte> from(bytes, std::byte{0x5A});
    std::vector<std::byte> to(bytes);
    constexpr int copies = 500;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; ++i) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / copies;
}

} // namespace pelicardia::bench
