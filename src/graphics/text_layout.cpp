/*
 * Turns a line of text into glyphs in left-to-right screen order. ICU splits the line into runs of
 * one direction, and shape_run splits each run again into pieces that share a face. The pieces go
 * to FontFace::shape one after another with the same ShapedLine's width and glyph list, so the
 * order of the calls is the order on screen.
 */
#include "graphics/text_layout.h"

#include "graphics/text.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>

namespace pelicardia {
namespace {

struct BidiDeleter {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// A character that belongs to the one before it and so must come from the same face: marks,
// joiners, variation selectors, emoji modifiers and what a zero width joiner joins.
bool continues_cluster(char32_t code_point, char32_t previous) {
    const auto c = static_cast<UChar32>(code_point);
    constexpr std::uint32_t marks = U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK;
    return (U_GET_GC_MASK(c) & marks) != 0 || code_point == 0x200C || code_point == 0x200D ||
           previous == 0x200D || u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR) ||
           u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER);
}

// Shapes one run of a single direction, split where the face that has the characters changes.
void shape_run(const FontFace& face, std::u16string_view line, std::size_t start,
               std::size_t length, bool right_to_left, ShapedLine& shaped) {
    struct Piece {
        const FontFace* face;
        std::size_t start;
        std::size_t length;
    };
    std::vector<Piece> pieces;
    char32_t previous = 0;
    for (std::size_t index = start; index < start + length;) {
        const std::size_t at = index;
        const char32_t code_point = next_code_point(line, index);
        const FontFace* chosen = &face;
        // This comes before the face is asked, so an accent stays with its letter's face even
        // where the main face has the accent and not the letter. At the start of a run there is no
        // piece to continue, and the character chooses for itself.
        if (!pieces.empty() && continues_cluster(code_point, previous)) {
            chosen = pieces.back().face;
        } else if (!face.has_character(code_point)) {
            // When no fallback is found the main face keeps the character.
            if (const FontFace* other = face.fallback(code_point); other != nullptr) {
                chosen = other;
            }
        }
        // Neighbours with one face are shaped together: "abc" in the main face is one piece of
        // length 3, but a middle character from a fallback makes three pieces.
        if (!pieces.empty() && pieces.back().face == chosen) {
            pieces.back().length += index - at;
        } else {
            pieces.push_back({chosen, at, index - at});
        }
        previous = code_point;
    }
    // A right-to-left run's first characters stand at its right end.
    const auto place = [&](const Piece& piece) {
        piece.face->shape(line, piece.start, piece.length, right_to_left, shaped.width,
                          shaped.glyphs);
    };
    // Pieces were collected in reading order, so a right-to-left run places the last one first, at
    // the left.
    if (right_to_left) {
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            place(*piece);
        }
    } else {
        for (const Piece& piece : pieces) {
            place(piece);
        }
    }
}

} // namespace

ShapedLine shape_line(const FontFace& face, std::u16string_view line) {
    ShapedLine shaped;
    if (line.empty()) {
        return shaped;
    }
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_open());
    ubidi_setPara(bidi.get(), line.data(), static_cast<std::int32_t>(line.size()),
                  UBIDI_DEFAULT_LTR, nullptr, &error);
    const std::int32_t runs = ubidi_countRuns(bidi.get(), &error);
    // ICU calls given an error already set do nothing, so one check covers both. The line is then
    // shaped as a single left-to-right run.
    if (U_FAILURE(error)) {
        shape_run(face, line, 0, line.size(), false, shaped);
        return shaped;
    }
    // Odd embedding levels are right to left, even ones left to right.
    shaped.right_to_left = ubidi_getParaLevel(bidi.get()) % 2 != 0;
    for (std::int32_t run = 0; run < runs; ++run) {
        std::int32_t start = 0;
        std::int32_t length = 0;
        // Runs are numbered from the left of the screen, while start and length refer to the text
        // as stored.
        const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), run, &start, &length);
        shape_run(face, line, static_cast<std::size_t>(start), static_cast<std::size_t>(length),
                  direction == UBIDI_RTL, shaped);
    }
    return shaped;
}

bool is_right_to_left(std::u16string_view text) {
    // A text without strong characters yields UBIDI_NEUTRAL, which counts as left to right here.
    return ubidi_getBaseDirection(text.data(), static_cast<std::int32_t>(text.size())) == UBIDI_RTL;
}

} // namespace pelicardia
