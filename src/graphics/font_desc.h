#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia {

// What a font is made from, as a skin lists it.
struct FontDesc {
    std::int32_t size = 12; // points
    std::int32_t scale = 1; // 2 on screens of 192 dpi and more
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::u16string face = u"Tahoma";

    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// Reads the text form "size bold italic underline face" into desc, which holds the defaults
// beforehand. The face is the rest of the text after the white space that follows underline,
// inner and trailing spaces included. On failure the fields read so far stay set.
bool parse_font_desc(std::u16string_view text, FontDesc& desc);

// The window system's height of the font: negative for an em height in pixels. Points become
// pixels at a fixed 96 dpi whatever the screen's real density.
std::int32_t log_font_height(const FontDesc& desc);

// The window system keeps 31 characters of a face name and a terminating zero.
inline constexpr std::size_t max_face_length = 31;
std::u16string_view log_font_face(const FontDesc& desc);

} // namespace pelicardia
