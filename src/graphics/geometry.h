#pragma once

#include <algorithm>
#include <cstdint>

namespace pelicardia {

// One RGB565 pixel: red in bits 15-11, green in bits 10-5, blue in bits 4-0.
using Pixel = std::uint16_t;

// A position or a size (x = width, y = height).
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(Point, Point) = default;
    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

constexpr Point max(Point a, Point b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}
constexpr Point min(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

// Right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr Point top_left() const { return {left, top}; }
    constexpr Point bottom_right() const { return {right, bottom}; }
    constexpr bool empty() const { return right <= left || bottom <= top; }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A colour as the skin stores it: byte 0 red, byte 1 green, byte 2 blue, byte 3 alpha.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    static constexpr Color from_value(std::uint32_t value) {
        return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Truncates each channel; the alpha byte plays no part.
constexpr Pixel to_rgb565(Color color) {
    return static_cast<Pixel>(((color.red >> 3) << 11) | ((color.green >> 2) << 5) |
                              (color.blue >> 3));
}

} // namespace pelicardia
