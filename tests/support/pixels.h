#pragma once

#include "graphics/render_surface.h"

#include <functional>
#include <vector>

namespace pelicardia::testing {

inline Pixel& pixel_at(const RenderSurface& surface, int x, int y) {
    return surface.target()->row(y)[x];
}

// Sets every pixel (x, y) to value(x, y).
inline void paint(const RenderSurface& surface, const std::function<Pixel(int, int)>& value) {
    const Point size = surface.size();
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            pixel_at(surface, x, y) = value(x, y);
        }
    }
}

inline void paint(const RenderSurface& surface, Pixel value) {
    paint(surface, [value](int, int) { return value; });
}

// Names each row of a table of cases by its name field.
inline constexpr auto case_name = [](const auto& info) { return info.param.name; };

inline std::vector<Pixel> row_of(const RenderSurface& surface, int y) {
    const Pixel* row = surface.target()->row(y);
    return {row, row + surface.size().x};
}

// Every pixel, row after row.
inline std::vector<Pixel> pixels_of(const RenderSurface& surface) {
    std::vector<Pixel> pixels;
    for (int y = 0; y < surface.size().y; ++y) {
        const std::vector<Pixel> row = row_of(surface, y);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

} // namespace pelicardia::testing
