#pragma once

#include "graphics/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pelicardia {

// 29 character keys and the backspace key, in three rows of ten.
constexpr std::int32_t key_count = 30;
constexpr std::int32_t character_key_count = 29;
constexpr std::int32_t backspace_key = 29;

// One keyboard layout: four sets of 29 characters, indexed by key. Keys 0-9 are the first
// row, 10-19 the second, 20-28 the third; a key whose character is 0 is not shown.
struct KeyboardLayout {
    std::u16string_view code; // shown on the layout key
    std::u16string_view letters;
    std::u16string_view shifted_letters;
    std::u16string_view symbols;
    std::u16string_view shifted_symbols;
};

constexpr std::int32_t keyboard_layout_count = 3;
// 0 is English, 1 Russian, 2 German; any index is taken modulo the count.
const KeyboardLayout& keyboard_layout(std::int32_t index);
// The layout with that code ("en", "ru", "de"); English for any other.
std::int32_t keyboard_layout_of(std::u16string_view code);
// Letters with "@" and "." for e-mail addresses.
const KeyboardLayout& email_layout();
// Digits and the characters numbers are dialled with.
const KeyboardLayout& number_layout();

// The variants of a letter that a sideways swipe or a long press offers, the letter itself
// first (a, e, o and u get their accents, s its ß, е its ё, ...); empty for a letter without.
std::u16string_view key_variants(char16_t ch);

// What a key under the finger would enter: shift is the vertical swipe (any non-zero value
// picks the shifted set), accent the sideways step that walks through the letter's variants,
// capped at the last.
char16_t key_char(const KeyboardLayout& layout, std::int32_t key, bool symbols, std::int32_t shift,
                  std::int32_t accent);

// The swipe state of a pressed key from where it went down and where the pointer is now.
struct Swipe {
    std::int32_t shift = 0; // -1 down, 1 up, 0 none
    std::int32_t accent = 0;
};
Swipe swipe_of(Point down, Point now);

// The keys enlarged until neighbours overlap, spread over the free rectangle with odd columns
// staggered down.
struct KeyGrid {
    Point origin;
    std::int32_t scale = 1;
    std::int32_t half = 0;    // half the key's side
    double step = 0.0;        // horizontal distance of columns
    std::int32_t stagger = 0; // how much lower odd columns sit
    std::int32_t gap = 0;
    std::int32_t row_height = 0;
};
KeyGrid key_grid(Point free_position, Point free_size, std::int32_t key_width);

struct KeyPlace {
    Point position;
    Point size;
    std::int32_t z_order = 0;
};
KeyPlace key_place(const KeyGrid& grid, std::int32_t key);

// A target for a pointer press: a control's placement.
struct TargetBox {
    Point position;
    Point size;
};
// The box whose centre is closest to the point, when closer than 22 pixels; of equal ones the
// last (the one painted on top).
std::optional<std::size_t> nearest_centre(std::span<const TargetBox> boxes, Point point);

} // namespace pelicardia
