/*
 * Parses a skin's font description and derives from it the height and face name in the window
 * system's terms. Parsing runs a cursor forward over the text, so fields must be read in their
 * written order, and what the cursor has not passed at the end becomes the face.
 */
#include "graphics/font_desc.h"

namespace pelicardia {
namespace {

bool is_space(char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

bool is_digit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// Reads the text one field at a time from the front.
class FieldReader {
public:
    explicit FieldReader(std::u16string_view text) : m_text(text) {}

    void skip_space() {
        while (m_next < m_text.size() && is_space(m_text[m_next])) {
            ++m_next;
        }
    }

    // An optionally signed decimal number after white space; false at the end of the text or
    // without a digit.
    bool read_number(std::int32_t& value) {
        skip_space();
        if (m_next == m_text.size()) {
            return false;
        }
        const bool negative = m_text[m_next] == u'-';
        if (negative || m_text[m_next] == u'+') {
            ++m_next;
        }
        // A sign must be followed directly by a digit. On failure value is untouched, though the
        // cursor may already be past the sign.
        if (m_next == m_text.size() || !is_digit(m_text[m_next])) {
            return false;
        }
        // Unsigned arithmetic wraps where an overlong number would overflow.
        std::uint32_t magnitude = 0;
        for (; m_next < m_text.size() && is_digit(m_text[m_next]); ++m_next) {
            magnitude = magnitude * 10 + (m_text[m_next] - u'0');
        }
        value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
        return true;
    }

    bool read_flag(bool& flag) {
        std::int32_t value = 0;
        if (!read_number(value)) {
            return false;
        }
        flag = value != 0;
        return true;
    }

    // The cursor never passes the end of the text, so substr cannot throw; at the end the result
    // is empty.
    std::u16string_view rest() const { return m_text.substr(m_next); }

private:
    std::u16string_view m_text;
    std::size_t m_next = 0;
};

} // namespace

bool parse_font_desc(std::u16string_view text, FontDesc& desc) {
    FieldReader reader(text);
    if (!reader.read_number(desc.size) || !reader.read_flag(desc.bold) ||
        !reader.read_flag(desc.italic) || !reader.read_flag(desc.underline)) {
        return false;
    }
    reader.skip_space();
    // A text that stops after underline still succeeds and replaces the default face with an empty
    // one.
    desc.face = reader.rest();
    return true;
}

std::int32_t log_font_height(const FontDesc& desc) {
    // Multiplying before dividing keeps the fraction until the end, where it is cut towards zero:
    // 10 points at scale 1 give 960 / 72, so -13.
    const std::int64_t dots = std::int64_t{desc.size} * desc.scale * 96;
    return static_cast<std::int32_t>(-dots / 72);
}

// The view points into desc.face, so desc must outlive it unchanged.
std::u16string_view log_font_face(const FontDesc& desc) {
    return std::u16string_view(desc.face).substr(0, max_face_length);
}

} // namespace pelicardia
