/*
 * Breaks a text into lines that fit a width. ICU lists the places where a line may or must end,
 * and wrap_text takes the furthest one that fits, or cuts inside a word when none does. Each turn
 * moves start forward and then next to the first break after it, which is what ends the loop. If
 * text other than white space is left at the line limit, the last line gets an ellipsis.
 */
#include "graphics/text_wrap.h"

#include "graphics/font.h"
#include "graphics/text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace pelicardia {
namespace {

struct BreakDeleter {
    void operator()(UBreakIterator* breaks) const { ubrk_close(breaks); }
};

// A place where a line may end, after the characters before at; hard where it must.
struct LineBreak {
    std::size_t at;
    bool hard;
};

std::vector<LineBreak> line_breaks(std::u16string_view text) {
    // Opening an iterator loads ICU's rules: each thread opens one and hands it the texts.
    thread_local const std::unique_ptr<UBreakIterator, BreakDeleter> iterator = [] {
        UErrorCode opened = U_ZERO_ERROR;
        UBreakIterator* made = ubrk_open(UBRK_LINE, "", nullptr, 0, &opened);
        return std::unique_ptr<UBreakIterator, BreakDeleter>(U_SUCCESS(opened) ? made : nullptr);
    }();
    std::vector<LineBreak> breaks;
    UErrorCode error = U_ZERO_ERROR;
    if (iterator) {
        ubrk_setText(iterator.get(), text.data(), static_cast<std::int32_t>(text.size()), &error);
    }
    if (!iterator || U_FAILURE(error)) {
        // Without the rules the text is one long word, which wrap_text cuts by width alone.
        return {{text.size(), true}};
    }
    for (std::int32_t at = ubrk_next(iterator.get()); at != UBRK_DONE;
         at = ubrk_next(iterator.get())) {
        const std::int32_t status = ubrk_getRuleStatus(iterator.get());
        breaks.push_back({static_cast<std::size_t>(at),
                          UBRK_LINE_HARD <= status && status < UBRK_LINE_HARD_LIMIT});
    }
    return breaks;
}

// Without the spaces and line breaks at its end.
std::u16string_view trimmed(std::u16string_view line) {
    // Looking at single UTF-16 units is enough, as no white space character needs a surrogate
    // pair.
    while (!line.empty() && u_isUWhiteSpace(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

std::int32_t width_of(const Font& font, std::u16string_view text) {
    return font.measure_text(text).x;
}

// The longest start of a word that fits, and at least its first character.
std::size_t fitting_part(const Font& font, std::u16string_view word, std::int32_t width) {
    const std::vector<std::size_t> starts = cluster_starts(word);
    const auto first_too_wide =
        std::partition_point(starts.begin() + 1, starts.end(), [&](std::size_t end) {
            // The halving relies on a longer start never being narrower. With characters 10 wide
            // and width 35, the ends 1 to 3 pass and 3 is returned; if the first already fails it
            // is returned anyway, so that wrapping moves on.
            return width_of(font, word.substr(0, end)) <= width;
        });
    return first_too_wide == starts.begin() + 1 ? starts[1] : *(first_too_wide - 1);
}

} // namespace

std::vector<std::u16string> wrap_text(const Font& font, std::u16string_view text,
                                      std::int32_t width, std::size_t max_lines) {
    const std::vector<LineBreak> breaks = line_breaks(text);
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    auto next = breaks.begin();
    while (start < text.size() && lines.size() < std::max<std::size_t>(1, max_lines)) {
        // The furthest break that still fits, never past a hard one.
        auto end = breaks.end();
        for (auto candidate = next; candidate != breaks.end(); ++candidate) {
            const std::u16string_view line = text.substr(start, candidate->at - start);
            // Spaces at the end do not count: at 10 pixels a character and width 50, "ab cd " is
            // measured as "ab cd" and fits, "ab cd ef" does not, and the next line starts at "ef".
            if (width_of(font, trimmed(line)) > width) {
                break;
            }
            end = candidate;
            if (candidate->hard) {
                break;
            }
        }
        if (end == breaks.end()) {
            const std::u16string_view word = trimmed(text.substr(start, next->at - start));
            // A stretch of white space alone is passed over whole, since fitting_part needs at
            // least one character.
            const std::size_t part =
                word.empty() ? next->at - start : fitting_part(font, word, width);
            lines.emplace_back(word.substr(0, part));
            start += part;
        } else {
            lines.emplace_back(trimmed(text.substr(start, end->at - start)));
            start = end->at;
        }
        while (next != breaks.end() && next->at <= start) {
            ++next;
        }
    }
    if (!trimmed(text.substr(start)).empty()) {
        // The loop ran at least once if text is left, so a last line exists. The ellipsis is added
        // first, and end_ellipsis_text shortens the line only if the two together are too wide.
        lines.back() = end_ellipsis_text(font, lines.back() + horizontal_ellipsis, width);
    }
    return lines;
}

} // namespace pelicardia
