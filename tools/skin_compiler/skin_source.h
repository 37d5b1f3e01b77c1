#pragma once

#include "skin/format/skin_description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

// The readable source of a skin: UTF-8 text, one statement a line, "#" starting a comment
// outside quotes. A statement is a keyword followed by words; a word is a run of characters
// other than white space, '"' and "#", or a text in double quotes with the escapes \\ \" \n
// \r \t and \uXXXX. Indentation means nothing.
//
// clang-format off
//   text_a TEXT, text_b TEXT        the two header texts (at most 31 UTF-16 units each)
//   bitmap NAME                     the next picture of the picture list: bin/NAME.bmp
//   typeface NAME DESCRIPTION       the next font of the font list,
//                                   "size bold italic underline face"
//   form NAME                       a form; the lines below it belong to it
//   control NAME                    a control of the form above; the lines below belong to it
//   kind NAME                       a kind; the lines below belong to it
//   auto NAME CLASS                 an automatic control of the form above, in order
//   int NAME VALUE                  properties of the form, control or kind above
//   point NAME X Y
//   string NAME TEXT
//   picture NAME BITMAP X0 Y0 X1 Y1 X2 Y2 X3 Y3 [flag N]
//   color NAME RED GREEN BLUE ALPHA
//   font NAME TYPEFACE
// clang-format on
//
// A form's own properties therefore come before its first control. Bitmaps and typefaces are
// declared before the properties that name them. Variants of a form are forms whose names begin
// with its name (Main, Main_QVGA); the skin picks one by their "Size" and "DPI".
struct SourceError {
    int line = 0;
    std::string message;
};

struct ParsedSkin {
    SkinDescription skin;
    std::optional<SourceError> error; // the first line that does not parse
};

ParsedSkin parse_skin_source(std::string_view text);

struct CompiledSkin {
    std::vector<std::uint8_t> bytes;
    std::optional<SourceError> error; // of the source, or of what the file cannot hold
};

// The binary skin file of a source (write_skin of what parses).
CompiledSkin compile_skin_source(std::string_view text);

struct PrintedSkin {
    std::string text;
    std::optional<std::string> error;
};

// Source that parses back to the same description (every line 0 aside), lists first, then
// forms and kinds. Fails only when two pictures share a name, which a source cannot tell apart.
PrintedSkin print_skin_source(const SkinDescription& skin);

} // namespace pelicardia
