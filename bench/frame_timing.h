#pragma once

// One frame step per benchmark iteration, each beside a copy of one frame's bytes measured in
// the same run, so that the figures of any machine read as times the memcpy.

#include "app/application.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace pelicardia {

inline double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The CPU time of the calling thread: what its own work took, without the time that other
// processes of a shared machine held its core.
inline double thread_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The longest time that the machine took from the calling thread while it did nothing but read
// its own CPU clock for the given seconds: the interrupts and the host of a virtual machine,
// charged to whatever thread runs, which no frame step can avoid.
inline double longest_machine_stall(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    double longest = 0.0;
    double last = thread_cpu_seconds();
    while (std::chrono::steady_clock::now() < end) {
        const double now = thread_cpu_seconds();
        longest = std::max(longest, now - last);
        last = now;
    }
    return longest;
}

// The iteration time is that of the step alone; prepare runs before it, untimed.
inline void time_frame_steps(benchmark::State& state, Application& application, Point screen,
                             const std::function<void()>& prepare) {
    const std::size_t bytes = static_cast<std::size_t>(padded_pitch(screen.x)) * screen.y;
    std::vector<std::byte> from(bytes, std::byte{0x5A});
    std::vector<std::byte> to(bytes);
    double stepping = 0.0;
    double copying = 0.0;
    for (auto _ : state) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        application.frame_step();
        const auto stepped = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto copied = std::chrono::steady_clock::now();
        state.SetIterationTime(seconds(stepped - start));
        stepping += seconds(stepped - start);
        copying += seconds(copied - stepped);
    }
    state.counters["memcpy_us"] = 1e6 * copying / static_cast<double>(state.iterations());
    state.counters["ratio_to_memcpy"] = stepping / copying;
}

} // namespace pelicardia
