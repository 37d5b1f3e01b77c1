/*
 * Finds where text may be cut, shortens it with an ellipsis, and carries drawn text through a
 * shared scratch surface. The ellipsis functions take their cuts from cluster_starts and choose
 * one by halving, measuring each trial with the font. For drawing, begin_text_box copies the
 * target's background into the scratch, the caller draws there, and merge_text_box brings back
 * what changed. The two must be called in that order with the same target, place and drawn
 * rectangle, and no other box begun in between.
 */
#include "graphics/text.h"

#include "graphics/font.h"
#include "graphics/pixel_vector.h"
#include "graphics/render_surface.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pelicardia {
namespace {

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr char32_t replacement_character = 0xFFFD;

// The box cut to the surface, in the surface's coordinates.
Rect visible_part(const PixelSurface& surface, Point at, Point size) {
    // The sums are made in 64 bits, so a far box cannot overflow before it is cut. On a surface 10
    // wide, x = -5 with width 20 gives 0 to 10; a box wholly off one side gets equal edges.
    const auto clamp = [](std::int64_t value, std::int32_t limit) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, limit));
    };
    return {clamp(at.x, surface.width()), clamp(at.y, surface.height()),
            clamp(std::int64_t{at.x} + size.x, surface.width()),
            clamp(std::int64_t{at.y} + size.y, surface.height())};
}

Point drawn_size(Rect drawn) {
    return drawn.bottom_right() - drawn.top_left();
}

struct BreakDeleter {
    void operator()(UBreakIterator* breaks) const { ubrk_close(breaks); }
};

struct Bounds {
    std::size_t lo = 0;
    std::size_t hi = 0;
};

// Halves [0, count] by character counts: too_wide(mid) moves hi down to mid, anything else
// moves lo up to mid, and the search ends when the side to move is already there.
template <typename TooWide>
Bounds search(std::size_t count, TooWide too_wide) {
    // Widths must not shrink as the count grows. With count 8 and 4 or more too wide, the trials
    // 4, 2, 3, 3 end at lo 3, hi 4. The full count is never tried, and if even 0 is too wide both
    // ends are 0.
    Bounds bounds{0, count};
    for (;;) {
        const std::size_t mid = (bounds.lo + bounds.hi) / 2;
        std::size_t& side = too_wide(mid) ? bounds.hi : bounds.lo;
        if (side == mid) {
            return bounds;
        }
        side = mid;
    }
}

std::int32_t width_of(const Font& font, std::u16string_view text) {
    return font.measure_text(text).x;
}

std::int32_t width_of_part(const Font& font, std::u16string_view part) {
    return font.measure_text_once(part).x;
}

} // namespace

std::vector<std::size_t> cluster_starts(std::u16string_view text) {
    // No rule joins two characters of the break class Other (the letters, digits and signs of
    // most scripts): a text of those alone has a cluster at each character, which is far
    // cheaper to find than through the break iterator.
    std::vector<std::size_t> starts{0};
    for (std::size_t index = 0; index < text.size();) {
        UChar32 character = 0;
        U16_NEXT(text.data(), index, text.size(), character);
        if (u_getIntPropertyValue(character, UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_OTHER) {
            return cluster_starts_by_rules(text);
        }
        // U16_NEXT has moved index past the character, so the last value added is the end of the
        // text.
        starts.push_back(index);
    }
    return starts;
}

std::vector<std::size_t> cluster_starts_by_rules(std::u16string_view text) {
    std::vector<std::size_t> starts{0};
    // Opening an iterator loads ICU's rules, which costs more than most texts take to walk: each
    // thread opens one and hands it the texts.
    thread_local const std::unique_ptr<UBreakIterator, BreakDeleter> breaks = [] {
        UErrorCode opened = U_ZERO_ERROR;
        UBreakIterator* made = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &opened);
        return std::unique_ptr<UBreakIterator, BreakDeleter>(U_SUCCESS(opened) ? made : nullptr);
    }();
    UErrorCode error = U_ZERO_ERROR;
    if (breaks) {
        // The iterator reads the caller's characters in place, so each call must set its own text
        // before moving it.
        ubrk_setText(breaks.get(), text.data(), static_cast<std::int32_t>(text.size()), &error);
    }
    if (!breaks || U_FAILURE(error)) {
        // Without the rules the whole text counts as one cluster, so it is kept or dropped whole.
        starts.push_back(text.size());
        return starts;
    }
    ubrk_first(breaks.get());
    for (std::int32_t at = ubrk_next(breaks.get()); at != UBRK_DONE; at = ubrk_next(breaks.get())) {
        starts.push_back(static_cast<std::size_t>(at));
    }
    return starts;
}

char32_t next_code_point(std::u16string_view text, std::size_t& index) {
    const char16_t unit = text[index++];
    if (is_high_surrogate(unit) && index < text.size() && is_low_surrogate(text[index])) {
        const char16_t low = text[index++];
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
        return replacement_character;
    }
    return unit;
}

void TextMergeOp::row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src, std::uint16_t) const {
    const std::ptrdiff_t count = dst_end - dst_begin;
    std::ptrdiff_t i = 0;
    for (; i + pixels_per_vector <= count; i += pixels_per_vector) {
        const auto drawn = load<PixelVector>(src + i);
        // Equal lanes compare as all ones, so ~same leaves OPAQUE_BIT out there and lets it
        // through elsewhere. The loop below does the same for the pixels that do not fill a
        // vector.
        const auto same =
            __builtin_convertvector(drawn == load<PixelVector>(dst_begin + i), PixelVector);
        store(dst_begin + i, static_cast<PixelVector>(drawn | (OPAQUE_BIT & ~same)));
    }
    for (; i < count; ++i) {
        const Pixel drawn = src[i];
        dst_begin[i] = drawn == dst_begin[i] ? drawn : static_cast<Pixel>(drawn | OPAQUE_BIT);
    }
}

void TextMergeOp::scaled_row(Pixel* dst_begin, Pixel* dst_end, const Pixel* src_row,
                             std::int32_t fx, std::int32_t step, std::uint16_t) const {
    for (Pixel* dst = dst_begin; dst != dst_end; ++dst, fx += step) {
        const Pixel drawn = src_row[fx >> 10];
        *dst = drawn == *dst ? drawn : static_cast<Pixel>(drawn | OPAQUE_BIT);
    }
}

RenderSurface& text_scratch() {
    static RenderSurface scratch;
    return scratch;
}

PixelSurface* begin_text_box(RenderSurface& target, Point at, Point size, Rect drawn) {
    PixelSurface* pixels = target.target();
    if (pixels == nullptr || size.x < 1 || size.y < 1 || visible_part(*pixels, at, size).empty()) {
        return nullptr;
    }
    RenderSurface& scratch = text_scratch();
    if (scratch.size().x < size.x || scratch.size().y < size.y) {
        scratch.recreate(size);
    }
    PixelSurface* surface = scratch.target();
    const Rect visible = visible_part(*pixels, at + drawn.top_left(), drawn_size(drawn));
    if (surface == nullptr || visible.empty()) {
        return nullptr;
    }
    // Subtracting at turns target coordinates into box coordinates: with at.x = 100 and drawn from
    // 5 to 45 on a target 120 wide, 105 to 120 is copied to 5 to 20. Pixels the text leaves alone
    // then still equal the target's when merged.
    blit_rows(*surface, visible.left - at.x, visible.top - at.y, visible.right - visible.left,
              visible.bottom - visible.top, *pixels, visible.left, visible.top,
              Rect{0, 0, size.x, size.y}, CopyOp{});
    return surface;
}

void merge_text_box(RenderSurface& target, Point at, Rect drawn) {
    // Needs a begin_text_box that returned a surface, since neither surface is checked for null
    // here.
    const Rect visible = visible_part(*target.target(), at + drawn.top_left(), drawn_size(drawn));
    blit_rows(*target.target(), visible.left, visible.top, visible.right - visible.left,
              visible.bottom - visible.top, *text_scratch().target(), visible.left - at.x,
              visible.top - at.y, visible, TextMergeOp{});
}

std::u16string end_ellipsis_text(const Font& font, std::u16string_view text, std::int32_t width) {
    if (text.empty() || width_of(font, text) <= width) {
        return std::u16string(text);
    }
    const std::int32_t ellipsis = width_of(font, std::u16string_view(&horizontal_ellipsis, 1));
    const std::vector<std::size_t> starts = cluster_starts(text);
    // With characters and ellipsis 10 wide and width 50, three characters give 30 + 10 and a
    // fourth reaches 50, so three are kept. If none fits, the ellipsis stands alone.
    const Bounds found = search(starts.size() - 1, [&](std::size_t characters) {
        return width_of_part(font, text.substr(0, starts[characters])) + ellipsis >= width;
    });
    std::u16string shown(text.substr(0, starts[found.lo]));
    shown += horizontal_ellipsis;
    return shown;
}

std::u16string start_ellipsis_text(const Font& font, std::u16string_view text, std::int32_t width) {
    if (text.empty() || width_of(font, text) < width) {
        return std::u16string(text);
    }
    const std::int32_t ellipsis = width_of(font, std::u16string_view(&horizontal_ellipsis, 1));
    const std::vector<std::size_t> starts = cluster_starts(text);
    const std::size_t count = starts.size() - 1;
    const auto tail = [&](std::size_t characters) {
        return text.substr(starts[count - characters]);
    };
    const Bounds found = search(count, [&](std::size_t characters) {
        return width_of_part(font, tail(characters)) + 2 * ellipsis >= width;
    });
    std::u16string shown(1, horizontal_ellipsis);
    // hi is one past the last count that passed, unless even 0 failed and only the ellipsis is
    // left. At 10 pixels each and width 50, 2 characters reserve 40 and 3 reserve 50, so 3 are
    // shown, 40 wide with the one ellipsis.
    shown += tail(found.hi);
    return shown;
}

} // namespace pelicardia
