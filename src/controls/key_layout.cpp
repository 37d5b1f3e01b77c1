/*
 * Holds the character tables of the on-screen keyboard and the arithmetic that goes with them.
 * key_char picks a set, finds the key's character in it and steps through that character's
 * variants; swipe_of turns pointer travel into the shift and accent it takes. key_grid works out
 * one geometry for the whole free rectangle, from which key_place reads the box of a single key.
 */
#include "controls/key_layout.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace pelicardia {
namespace {

// The symbols page is the same in every layout: digits, then what addresses, numbers and
// sentences need; the swipe gives the rarer ones.
constexpr std::u16string_view symbols = u"1234567890@#-+_()/:;*.,!?'\"&%";
constexpr std::u16string_view shifted_symbols = u"!@#$%^&*()€£¥¢©®§№«»=~|\\{}[]¿";

// The position here is the layout index, and entry 0 is what keyboard_layout_of falls back to, so
// a new layout belongs at the end.
constexpr std::array<KeyboardLayout, keyboard_layout_count> layouts{{
    {u"en", u"qwertyuiopasdfghjkl?zxcvbnm,.", u"QWERTYUIOPASDFGHJKL!ZXCVBNM<>", symbols,
     shifted_symbols},
    // х, ъ, э and ё are the variants of з, ь, ж and е.
    {u"ru", u"йцукенгшщзфывапролджячсмитьбю", u"ЙЦУКЕНГШЩЗФЫВАПРОЛДЖЯЧСМИТЬБЮ", symbols,
     shifted_symbols},
    // ß is the variant of s.
    {u"de", u"qwertzuiopasdfghjklöyxcvbnmäü", u"QWERTZUIOPASDFGHJKLÖYXCVBNMÄÜ", symbols,
     shifted_symbols},
}};

constexpr KeyboardLayout email{u"@", u"qwertyuiopasdfghjkl@zxcvbnm-.",
                               u"QWERTYUIOPASDFGHJKL_ZXCVBNM+.", symbols, shifted_symbols};
// Digits and what numbers are dialled with; the third row has no keys.
constexpr char16_t number_keys[] = u"1234567890+*#()-/.,;\0\0\0\0\0\0\0\0\0";
// The length is given because a view made from the pointer alone would stop at the first zero,
// after 20 characters, and keys 20 to 28 would index past its end.
constexpr std::u16string_view number_set{number_keys, 29};
constexpr KeyboardLayout number{u"123", number_set, number_set, number_set, number_set};

// The variants of a letter, the plain letter first, in lower case.
constexpr std::array<std::u16string_view, 15> lower_variants{u"aàáâãäǎăāåą",
                                                             u"eèéêëěĕēėę",
                                                             u"oòóôõöǒŏōőơø",
                                                             u"uùúûũüǔŭūůűųǖǘǚǜ",
                                                             u"sßśš",
                                                             u"cçćč",
                                                             u"nñń",
                                                             u"zžźż",
                                                             u"yýÿ",
                                                             u"iìíîïīį",
                                                             u"lł",
                                                             u"её",
                                                             u"ьъ",
                                                             u"зх",
                                                             u"жэ"};

struct VariantTables {
    std::array<std::u16string, lower_variants.size()> upper;

    // Letter by letter, so that each variant keeps its place (ß stays ß).
    VariantTables() {
        for (std::size_t i = 0; i < lower_variants.size(); ++i) {
            for (const char16_t letter : lower_variants[i]) {
                upper[i] += platform::to_upper(letter);
            }
        }
    }
};

constexpr std::int32_t swipe_threshold = 20;
constexpr std::int32_t accent_step = 10;
constexpr std::int64_t target_radius_squared = 484;

} // namespace

const KeyboardLayout& keyboard_layout(std::int32_t index) {
    // The index must not be negative, since the remainder would keep its sign; 4 gives 1, Russian.
    return layouts[static_cast<std::size_t>(index % keyboard_layout_count)];
}

std::int32_t keyboard_layout_of(std::u16string_view code) {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].code == code) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

const KeyboardLayout& email_layout() {
    return email;
}

const KeyboardLayout& number_layout() {
    return number;
}

std::u16string_view key_variants(char16_t ch) {
    static const VariantTables tables;
    for (std::size_t i = 0; i < lower_variants.size(); ++i) {
        // Only the plain letter finds its row: á gives an empty view, not the row of a.
        if (lower_variants[i].front() == ch) {
            return lower_variants[i];
        }
        if (tables.upper[i].front() == ch) {
            return tables.upper[i];
        }
    }
    return {};
}

char16_t key_char(const KeyboardLayout& layout, std::int32_t key, bool symbols, std::int32_t shift,
                  std::int32_t accent) {
    const std::u16string_view set = symbols
                                        ? (shift != 0 ? layout.shifted_symbols : layout.symbols)
                                        : (shift != 0 ? layout.shifted_letters : layout.letters);
    const char16_t ch = set[static_cast<std::size_t>(key)];
    const std::u16string_view table = key_variants(ch);
    if (table.empty()) {
        return ch;
    }
    // Accent 0 or below gives the letter itself; for s with its 4 entries, accent 9 is capped at
    // 3, š.
    const auto entry =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(accent, 0)), table.size() - 1);
    return table[entry];
}

Swipe swipe_of(Point down, Point now) {
    Swipe swipe;
    if (now.y > down.y + swipe_threshold) {
        swipe.shift = -1;
    } else if (now.y < down.y - swipe_threshold) {
        swipe.shift = 1;
    }
    // Left and right count alike, and the first variant comes at 30 pixels: 45 give (45 - 20) / 10
    // = 2, which is á on the a key.
    swipe.accent = std::max((std::abs(now.x - down.x) - swipe_threshold) / accent_step, 0);
    return swipe;
}

KeyGrid key_grid(Point free_position, Point free_size, std::int32_t key_width) {
    // A key without a width would never grow to overlap its neighbours.
    const std::int32_t width = std::max(key_width, 1);
    KeyGrid grid;
    grid.origin = free_position;
    double r_squared = 0.0;
    double u_squared = 0.0;
    // The scale grows until half a key's diagonal, r, reaches the column distance. Width 40 in 400
    // by 300: scale 1 has r 28 against a step of 40, scale 2 has r 56 against about 35.6 and ends
    // the loop.
    for (;; ++grid.scale) {
        grid.half = grid.scale * width / 2;
        // Ten columns have nine steps between them, so the last key ends at the right edge.
        grid.step = static_cast<double>(free_size.x - 2 * grid.half) / 9.0;
        const auto r = static_cast<std::int32_t>(grid.half * std::sqrt(2.0));
        r_squared = static_cast<double>(r) * r;
        u_squared = grid.step * grid.step;
        if (r_squared - u_squared >= 0.0) {
            break;
        }
    }
    // With the step as one side and r as the slant, this is the drop that puts neighbouring
    // centres r apart: in the example the root of 3136 - 1264 gives 43.
    grid.stagger = static_cast<std::int32_t>(std::sqrt(r_squared - u_squared));
    // Height left over, shared by the rows; the example has 300 - 3 * 123, below zero, so 0.
    grid.gap = std::max((free_size.y - 3 * (2 * grid.half + grid.stagger)) / 3, 0);
    grid.row_height = free_size.y / 3;
    return grid;
}

KeyPlace key_place(const KeyGrid& grid, std::int32_t key) {
    const std::int32_t row = key / 10;
    const std::int32_t column = key % 10;
    const bool odd = column % 2 != 0;
    KeyPlace place;
    // Odd columns come after the even ones of their row, and each row after the one above: key 13
    // is row 1, column 3, order 3.
    place.z_order = 2 * row + (odd ? 1 : 0);
    place.position = {grid.origin.x + static_cast<std::int32_t>(column * grid.step),
                      grid.origin.y + row * grid.row_height + (odd ? grid.stagger : 0) + grid.gap};
    place.size = {2 * grid.half, 2 * grid.half};
    return place;
}

std::optional<std::size_t> nearest_centre(std::span<const TargetBox> boxes, Point point) {
    std::optional<std::size_t> nearest;
    std::int64_t best = target_radius_squared;
    // Runs from the last box down, so that with the strict comparison an equal distance leaves the
    // later box chosen.
    for (std::size_t i = boxes.size(); i-- > 0;) {
        const TargetBox& box = boxes[i];
        const std::int64_t dx = box.position.x + box.size.x / 2 - point.x;
        const std::int64_t dy = box.position.y + box.size.y / 2 - point.y;
        const std::int64_t distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

} // namespace pelicardia
