/*
 * Reads vCards into properties and writes them back with only the edited lines changed. Parsing
 * joins physical lines into logical ones, splits those into group, name, parameters and value, and
 * keeps the raw source of each beside them. Edits go into a separate output list that starts as
 * those raw lines, and the text is put together from head, output, appended lines and tail. For
 * reading, decode_value undoes the transfer encoding and charset first, then split_components and
 * unescape_value work on the result. For writing, escape_value comes before make_line or
 * remake_line, which encode and fold for the card's version.
 */
#include "contacts/services/vcard.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace pelicardia {

namespace {

constexpr std::size_t fold_width = 75; // octets per physical line, without the line end

struct PhysicalLine {
    std::string_view content; // without the line end
    std::string_view ending;  // "\r\n", "\n" or empty at the end of the file
    std::size_t end = 0;      // offset after the line end
};

// A line ends at LF, at CR LF, and at a CR alone, as other readers take them; a run of CRs before
// an LF (CR CR LF of some exports) is one line end.
PhysicalLine physical_line(std::string_view text, std::size_t position) {
    const std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) {
        return {text.substr(position), {}, text.size()};
    }
    // In "A CR CR LF B" the end is 1 and after runs on to 4, one line end. In "A CR CR B" after
    // reaches 3 and falls back to 2, so the next call returns an empty line.
    std::size_t after = end;
    while (after < text.size() && text[after] == '\r') {
        ++after;
    }
    if (after < text.size() && text[after] == '\n') {
        ++after;
    } else if (after > end + 1) {
        after = end + 1; // CRs without an LF are line ends of their own
    }
    return {text.substr(position, end - position), text.substr(end, after - end), after};
}

// Changes a to z only, whatever the locale, so the bytes of UTF-8 sequences pass through
// unchanged.
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ascii_upper);
    return result;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view without_bom(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// Used to find BEGIN:VCARD and END:VCARD in any case, with blanks around them or a byte order mark
// before them. The mark itself stays in the raw text that is kept.
bool is_line(std::string_view content, std::string_view expected) {
    return equals_ignoring_case(trim(without_bom(content)), expected);
}

// Splits at a separator that is not inside double quotes.
std::vector<std::string_view> split_outside_quotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when it is empty, so there is at least one part and parse_property
    // can take the front without a check.
    parts.push_back(text.substr(start));
    return parts;
}

// The colon that ends the header, or npos. In ADR;LABEL="a:b":x the colon at 12 is quoted and
// passed over, and 15 is returned.
std::size_t header_end(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// 2.1 lets the parameter name go for the values of TYPE, ENCODING and VALUE.
std::string bare_parameter_name(std::string_view value) {
    static constexpr std::array<std::string_view, 5> encodings = {
        "7BIT", "8BIT", "QUOTED-PRINTABLE", "BASE64", "B"};
    static constexpr std::array<std::string_view, 4> locations = {"INLINE", "URL", "CONTENT-ID",
                                                                  "CID"};
    const std::string name = upper(value);
    if (std::find(encodings.begin(), encodings.end(), name) != encodings.end()) {
        return "ENCODING";
    }
    if (std::find(locations.begin(), locations.end(), name) != locations.end()) {
        return "VALUE";
    }
    // Whatever is in neither list counts as a type, so TEL;HOME reads like TEL;TYPE=HOME.
    return "TYPE";
}

VcardParameter parse_parameter(std::string_view raw) {
    VcardParameter parameter;
    // Kept as written, since remake_line puts this text back and not the upper-cased name and
    // unquoted value.
    parameter.raw = raw;
    const std::size_t equals = raw.find('=');
    if (equals == std::string_view::npos) {
        parameter.value = trim(raw);
        parameter.name = bare_parameter_name(parameter.value);
        return parameter;
    }
    parameter.name = upper(trim(raw.substr(0, equals)));
    std::string_view value = trim(raw.substr(equals + 1));
    // The size test keeps a single quote character from being taken as both the opening and the
    // closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    parameter.value = value;
    return parameter;
}

VcardProperty parse_property(std::string_view line) {
    VcardProperty property;
    const std::size_t colon = header_end(line);
    if (colon == std::string_view::npos) {
        // A line without a header keeps an empty name and stands wholly in the value. Blank lines
        // inside a card end up here too, and so survive in the output.
        property.value = line;
        return property;
    }
    const std::vector<std::string_view> parts = split_outside_quotes(line.substr(0, colon), ';');
    const std::string_view qualified = trim(parts.front());
    // Only the part before the first semicolon is searched, so dots in parameters do not matter.
    // item1.TEL;TYPE=CELL:123 gives group item1, name TEL and value 123.
    const std::size_t dot = qualified.rfind('.');
    if (dot != std::string_view::npos) {
        property.group = qualified.substr(0, dot);
    }
    property.name = upper(qualified.substr(dot == std::string_view::npos ? 0 : dot + 1));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        property.parameters.push_back(parse_parameter(parts[i]));
    }
    property.value = line.substr(colon + 1);
    return property;
}

// In upper case for comparing, and empty when the property names no encoding.
std::string encoding_of(const VcardProperty& property) {
    const VcardParameter* encoding = find_parameter(property, "ENCODING");
    return encoding ? upper(encoding->value) : std::string();
}

// Looks ahead for the version before any property is read, because logical_line joins lines
// differently for 2.1. The search ends at this card's END:VCARD, so a later card's version is not
// picked up; a missing or unknown version counts as 3.0.
VcardVersion version_of(std::string_view text, std::size_t position) {
    while (position < text.size()) {
        const PhysicalLine line = physical_line(text, position);
        if (is_line(line.content, "END:VCARD")) {
            break;
        }
        if (starts_with_ignoring_case(line.content, "VERSION:")) {
            const std::string_view value = trim(line.content.substr(8));
            if (value == "2.1") {
                return VcardVersion::v2_1;
            }
            return value == "4.0" ? VcardVersion::v4_0 : VcardVersion::v3_0;
        }
        position = line.end;
    }
    return VcardVersion::v3_0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char u = ascii_upper(c);
    return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
}

std::string decode_quoted_printable(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An equals sign without two hex digits after it is kept as it stands. =C3=A9 becomes the
        // two bytes C3 A9, while "a=b" stays the same. Soft line breaks are already gone, as
        // logical_line joined them.
        if (text[i] == '=' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
            hex_digit(text[i + 2]) >= 0) {
            result += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string convert(std::string_view bytes, const char* to, const char* from) {
    if (bytes.empty()) {
        return {};
    }
    // Four bytes of output for each byte of input leave room for the conversions named here: a
    // UTF-16 unit of two bytes needs at most three in UTF-8, and a windows-1252 byte also at most
    // three.
    std::string result(bytes.size() * 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_convert(to, from, result.data(), static_cast<int32_t>(result.size()), bytes.data(),
                     static_cast<int32_t>(bytes.size()), &status);
    // An unknown charset name or a failed conversion gives the bytes back unchanged, so callers
    // get no sign of the failure.
    if (U_FAILURE(status)) {
        return std::string(bytes);
    }
    result.resize(static_cast<std::size_t>(length));
    return result;
}

// The value of each base64 digit; -1 for any other byte (folding white space is skipped).
constexpr std::array<std::int8_t, 256> base64_digits = [] {
    std::array<std::int8_t, 256> digits{};
    digits.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        digits[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return digits;
}();

std::string decode_base64(std::string_view text) {
    std::string result;
    result.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const std::int8_t sextet = base64_digits[static_cast<unsigned char>(c)];
        if (sextet < 0) {
            continue;
        }
        // Old bits run out at the top of the 32, which does no harm as fewer than 8 unread bits
        // are carried between digits. For "TQ==" the digits 19 and 16 make 1232 with count 12;
        // shifted right by 4 that is 77, the letter M, and the four bits left over are dropped at
        // the equals sign.
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            result += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return result;
}

bool is_utf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        // U8_NEXT moves i past the sequence it reads and sets c negative when that is ill-formed.
        // Empty text counts as UTF-8.
        if (c < 0) {
            return false;
        }
    }
    return true;
}

bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// True for control characters, tabs and line breaks among them, and for bytes outside ASCII. An
// equals sign alone is no reason, because a line without an ENCODING is not decoded.
bool needs_quoted_printable(std::string_view value) {
    return std::any_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || byte < 0x20;
    });
}

bool is_ascii(std::string_view value) {
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Quoted-printable pieces of a 2.1 value, each one octet or one =XX triple; a line break
// becomes =0D=0A.
std::vector<std::string> quoted_printable_tokens(std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::vector<std::string> tokens;
    const auto encoded = [&](unsigned char byte) {
        // A triple stays one token, so fold_quoted_printable cannot break a line inside it. Byte
        // 0xE9 becomes =E9.
        tokens.push_back({'=', digits[byte >> 4], digits[byte & 0x0F]});
    };
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // One LF stands for a line break here, which is what escape_value leaves of CR LF, CR or
        // LF in a 2.1 text.
        if (c == '\n') {
            encoded('\r');
            encoded('\n');
        } else if (byte >= 0x80 || (byte < 0x20 && c != '\t') || c == '=') {
            encoded(byte);
        } else {
            tokens.emplace_back(1, c);
        }
    }
    return tokens;
}

// White space at the end of an encoded line would be lost; it is written as =20 or =09.
void encode_trailing_blank(std::string& line) {
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        const std::string code = line.back() == ' ' ? "=20" : "=09";
        line.pop_back();
        line += code;
    }
}

// The transfer encoding of a logical line as it grows; only the header decides, and it is
// complete once the colon outside quotes has been read. Each byte is looked at once.
class HeaderScan {
public:
    // Each call must pass the same line, grown only at its end, because the position and the quote
    // state carry over from the last call. Once the header is complete nothing more is scanned,
    // even when it names no encoding and the stored string is empty.
    void add(std::string_view logical) {
        for (; !m_encoding && m_scanned < logical.size(); ++m_scanned) {
            if (logical[m_scanned] == '"') {
                m_quoted = !m_quoted;
            } else if (logical[m_scanned] == ':' && !m_quoted) {
                // Cut right after the colon, so the value, which may be a long photo, is not
                // copied just to read the header.
                m_encoding = encoding_of(parse_property(logical.substr(0, m_scanned + 1)));
            }
        }
    }
    std::string_view encoding() const { return m_encoding ? *m_encoding : std::string_view(); }

private:
    std::size_t m_scanned = 0;
    bool m_quoted = false;
    std::optional<std::string> m_encoding;
};

// One property's physical lines joined: folded lines, quoted-printable soft line breaks and
// the base64 lines of 2.1; with the offset after its last physical line.
std::pair<std::string, std::size_t> logical_line(std::string_view file, std::size_t position,
                                                 VcardVersion version) {
    const bool old_folding = version == VcardVersion::v2_1; // keeps the folding blank
    const PhysicalLine first = physical_line(file, position);
    std::string logical(first.content);
    HeaderScan header;
    position = first.end;
    while (position < file.size()) {
        const PhysicalLine next = physical_line(file, position);
        header.add(logical);
        const std::string_view encoding = header.encoding();
        // Tested before folding, because a blank at the start of the next line belongs to the
        // value after a soft break: "ab=" followed by " c" gives "ab c". The equals sign can be
        // removed without upsetting the header scan, which has ended by the time an encoding is
        // known.
        if (encoding == "QUOTED-PRINTABLE" && logical.ends_with('=')) {
            logical.pop_back(); // a soft line break
            logical += next.content;
        } else if (!next.content.empty() && (next.content[0] == ' ' || next.content[0] == '\t')) {
            // "NOTE:ab" followed by " cd" gives "ab cd" in 2.1 and "abcd" in later versions.
            logical += next.content.substr(old_folding ? 0 : 1);
        } else if (old_folding && encoding == "BASE64" &&
                   next.content.find(':') == std::string_view::npos) {
            // 2.1 ends a base64 value with an empty line, which belongs to the property.
            logical += next.content;
            // A colon is no base64 digit, so a line that has one starts the next property and ends
            // the value even when the empty line was left out.
            if (next.content.empty()) {
                return {logical, next.end};
            }
        } else {
            break;
        }
        position = next.end;
    }
    return {logical, position};
}

} // namespace

std::optional<Vcard> Vcard::parse(std::string_view file) {
    std::size_t end = 0;
    std::optional<Vcard> card = parse_one(file, end);
    // Everything after the first card, further cards included, joins its tail, so text() still
    // gives back the whole file.
    if (card) {
        card->m_tail += file.substr(end);
    }
    return card;
}

// Reads the first card in file and sets end to the offset just after its END line. Without a BEGIN
// or a matching END it returns nothing and leaves end alone. Whatever stands before BEGIN becomes
// part of the card's head.
std::optional<Vcard> Vcard::parse_one(std::string_view file, std::size_t& end) {
    Vcard card;
    std::size_t position = 0;
    for (bool begun = false; !begun;) {
        if (position >= file.size()) {
            return std::nullopt;
        }
        const PhysicalLine line = physical_line(file, position);
        position = line.end;
        begun = is_line(line.content, "BEGIN:VCARD");
        // Lines made later end the way the BEGIN line does, so edited lines match the rest of a
        // file with uniform line ends.
        card.m_line_end = line.ending;
    }
    card.m_head = file.substr(0, position);
    card.m_version = version_of(file, position);
    while (position < file.size()) {
        const PhysicalLine line = physical_line(file, position);
        if (is_line(line.content, "END:VCARD")) {
            // The tail starts with the END line itself, which is why appended lines come out
            // inside the card.
            card.m_tail = file.substr(position, line.end - position);
            end = line.end;
            // One output entry per property in the same order, so an index into the properties is
            // also the index for replace and insert_after.
            for (const VcardProperty& property : card.m_properties) {
                card.m_output.push_back({property.raw, {}});
            }
            return card;
        }
        const auto [logical, next] = logical_line(file, position, card.m_version);
        VcardProperty property = parse_property(logical);
        // The joined line is only for reading; the raw text keeps the original folding and line
        // ends for writing.
        property.raw = file.substr(position, next - position);
        card.m_properties.push_back(std::move(property));
        position = next;
    }
    return std::nullopt;
}

std::optional<VcardFile> VcardFile::parse(std::string_view bytes) {
    VcardFile file;
    std::string converted;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        file.m_utf16 = bytes.starts_with("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE";
        // From here on the cards hold UTF-8, and m_utf16 remembers the byte order for writing.
        converted = convert(bytes.substr(2), "UTF-8", file.m_utf16);
        bytes = converted;
    }
    std::size_t position = 0;
    std::size_t end = 0;
    for (std::optional<Vcard> card; (card = Vcard::parse_one(bytes.substr(position), end));) {
        file.m_cards.push_back(std::move(*card));
        // end counts from the start of the piece passed in, so it is added to the position. Text
        // between two cards becomes the head of the second.
        position += end;
    }
    if (file.m_cards.empty()) {
        return std::nullopt;
    }
    file.m_cards.back().m_tail += bytes.substr(position); // text after the last card stays
    return file;
}

// The index must be below the number of cards. The text before the card goes with it as its head,
// and with the last card also the text that followed it.
void VcardFile::remove(std::size_t index) {
    m_cards.erase(m_cards.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string VcardFile::bytes() const {
    std::string text;
    for (const Vcard& card : m_cards) {
        text += card.text();
    }
    // The byte order mark was cut off before the conversion in parse, so it is written again here,
    // in the same byte order.
    if (m_utf16) {
        const bool little = std::string_view(m_utf16) == "UTF-16LE";
        return (little ? "\xFF\xFE" : "\xFE\xFF") + convert(text, m_utf16, "UTF-8");
    }
    return text;
}

// The new line must bring its own line end, as those of make_line do; an empty one removes the
// property from the text. Lines inserted after it stay, and the parsed properties keep their old
// values. An index out of range throws.
void Vcard::replace(std::size_t index, std::string line) {
    m_output.at(index).line = std::move(line);
}

void Vcard::insert_after(std::size_t index, std::string line) {
    // Several lines inserted after one property keep the order of the calls.
    m_output.at(index).after += line;
}

void Vcard::append(std::string line) {
    m_appended += line;
}

std::string Vcard::text() const {
    std::string result = m_head;
    for (const Output& output : m_output) {
        result += output.line;
        result += output.after;
    }
    result += m_appended;
    result += m_tail;
    return result;
}

// Parameters go in as given and the value must already be escaped; only transfer encoding, folding
// and the line end are added.
std::string Vcard::make_line(std::string_view group, std::string_view name,
                             const std::vector<std::string>& parameters,
                             std::string_view value) const {
    std::string head;
    if (!group.empty()) {
        head += group;
        head += '.';
    }
    head += name;
    for (const std::string& parameter : parameters) {
        head += ';';
        head += parameter;
    }
    return encode_line(std::move(head), value);
}

std::string Vcard::remake_line(const VcardProperty& property, std::string_view value) const {
    std::vector<std::string> parameters;
    for (const VcardParameter& parameter : property.parameters) {
        // encode_line decides on both afresh, and the new value is no longer in the old charset. A
        // bare QUOTED-PRINTABLE is left out too, since parse_parameter names it ENCODING.
        if (parameter.name != "ENCODING" && parameter.name != "CHARSET") {
            parameters.push_back(parameter.raw);
        }
    }
    return make_line(property.group, property.name, parameters, value);
}

std::string Vcard::encode_line(std::string head, std::string_view value) const {
    if (m_version != VcardVersion::v2_1) {
        return fold(head + ":" + std::string(value));
    }
    // 2.1 keeps the blank of a folded line, so a long value cannot simply be folded; it goes out
    // as quoted-printable, whose soft breaks add nothing. With the head NOTE, 70 ASCII characters
    // make 4 + 1 + 70 = 75 and stay plain, while 71 are encoded.
    if (!needs_quoted_printable(value) && head.size() + 1 + value.size() <= fold_width) {
        return head + ":" + std::string(value) + m_line_end;
    }
    if (!is_ascii(value)) {
        head += ";CHARSET=UTF-8";
    }
    head += ";ENCODING=QUOTED-PRINTABLE:";
    return fold_quoted_printable(head, value);
}

std::string Vcard::fold(std::string_view line) const {
    std::string result;
    std::size_t width = fold_width;
    while (line.size() > width) {
        std::size_t cut = width;
        // Steps back so that no UTF-8 character is split: if its two bytes stand at 74 and 75, the
        // cut moves from 75 to 74. The cut stays at 1 or more, so each round takes something off
        // even when the bytes are malformed.
        while (cut > 1 && is_utf8_continuation(line[cut])) {
            --cut;
        }
        result += line.substr(0, cut);
        result += m_line_end;
        result += ' ';
        line.remove_prefix(cut);
        // The blank that starts a continuation line counts towards its 75 octets. A line of 160
        // ASCII characters is cut into 75, 74 and 11.
        width = fold_width - 1;
    }
    result += line;
    result += m_line_end;
    return result;
}

std::string Vcard::fold_quoted_printable(std::string_view head, std::string_view value) const {
    std::string result;
    std::string line(head);
    bool line_has_value = false;
    for (const std::string& token : quoted_printable_tokens(value)) {
        const bool blank = token == " " || token == "\t";
        // A blank counts as three, since it becomes =20 or =09 if the line ends after it. One more
        // octet is kept for the equals sign of the soft break: a triple still fits after 71
        // octets, as 71 + 3 + 1 = 75, but not after 72.
        const std::size_t width = blank ? 3 : token.size();
        // No break comes before the first token, so the header stays on one line with the start of
        // the value, even when the header alone is too long.
        if (line_has_value && line.size() + width + 1 > fold_width) {
            encode_trailing_blank(line);
            result += line + "=" + m_line_end;
            line.clear();
        }
        line += token;
        line_has_value = true;
    }
    encode_trailing_blank(line);
    return result + line + m_line_end;
}

std::string decode_value(const VcardProperty& property, VcardVersion version) {
    // The transfer encoding is undone first, as the charset describes the bytes beneath it. In a
    // 2.1 value without a charset, caf=E9 yields a lone E9, which is not UTF-8 and is converted
    // from windows-1252 to C3 A9. Backslash escapes are left in the result.
    std::string bytes = encoding_of(property) == "QUOTED-PRINTABLE"
                            ? decode_quoted_printable(property.value)
                            : property.value;
    const VcardParameter* charset = find_parameter(property, "CHARSET");
    if (!charset) {
        // 2.1 names no default; writers without a charset used the Windows code page.
        return version == VcardVersion::v2_1 && !is_utf8(bytes)
                   ? convert(bytes, "UTF-8", "windows-1252")
                   : bytes;
    }
    const std::string name = upper(charset->value);
    if (name == "UTF-8" || name == "US-ASCII") {
        return bytes;
    }
    return convert(bytes, "UTF-8", name.c_str());
}

std::vector<std::string> split_components(std::string_view value) {
    std::vector<std::string> components(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            // The escape is kept whole for unescape_value to undo later; undone before the split,
            // an escaped semicolon would look like a separator. a\;b;c gives a\;b and c, and an
            // empty value gives one empty component.
            components.back() += value.substr(i, 2);
            ++i;
        } else if (value[i] == ';') {
            components.emplace_back();
        } else {
            components.back() += value[i];
        }
    }
    return components;
}

std::string unescape_value(std::string_view value) {
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        // A backslash before any other character, or at the very end, is kept as text. Both
        // characters of a known escape are consumed together, so an escaped backslash followed by
        // n gives a backslash and an n, not a line break.
        if (value[i] != '\\' || std::string_view("\\,;:nN").find(next) == std::string_view::npos) {
            result += value[i];
            continue;
        }
        result += next == 'n' || next == 'N' ? '\n' : next;
        ++i;
    }
    return result;
}

// Semicolons are escaped in components for every version but in plain text only after 2.1, and
// commas only after 2.1 and not in URIs. The component "a;b,c" becomes a\;b,c in 2.1 and a\;b\,c
// in 3.0.
std::string escape_value(std::string_view text, VcardVersion version, VcardValueKind kind) {
    const bool modern = version != VcardVersion::v2_1;
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                // The LF that follows writes the break, so CR LF counts once.
                continue;
            }
            result += modern ? "\\n" : "\n";
        } else if (c == '\n') {
            result += modern ? "\\n" : "\n";
        } else if (c == '\\') {
            result += "\\\\";
        } else if (c == ';' && (kind == VcardValueKind::component ||
                                (kind == VcardValueKind::text && modern))) {
            result += "\\;";
        } else if (c == ',' && kind != VcardValueKind::uri && modern) {
            result += "\\,";
        } else {
            result += c;
        }
    }
    return result;
}

std::optional<std::string> decode_binary(const VcardProperty& property) {
    const std::string encoding = encoding_of(property);
    if (encoding == "B" || encoding == "BASE64") {
        return decode_base64(property.value);
    }
    // Some writers escape the URI's separators as if it were text.
    const std::string unescaped = unescape_value(trim(property.value));
    const std::string_view value = unescaped;
    if (!starts_with_ignoring_case(value, "data:")) {
        return std::nullopt;
    }
    const std::size_t comma = value.find(',');
    // "data:" and ";base64" take 12 characters, so a comma before that leaves no room for both. In
    // "data:image/png;base64," the comma is at 21 and the seven characters from 14 are compared.
    if (comma == std::string_view::npos || comma < 12 ||
        !equals_ignoring_case(value.substr(comma - 7, 7), ";base64")) {
        return std::nullopt;
    }
    return decode_base64(value.substr(comma + 1));
}

bool has_type(const VcardProperty& property, std::string_view type) {
    for (const VcardParameter& parameter : property.parameters) {
        if (parameter.name != "TYPE") {
            continue;
        }
        // Covers TYPE=HOME,CELL as well as repeated TYPE parameters and the bare values of 2.1,
        // which parse_parameter also names TYPE.
        for (std::string_view listed : split_outside_quotes(parameter.value, ',')) {
            if (equals_ignoring_case(trim(listed), type)) {
                return true;
            }
        }
    }
    return false;
}

// Returns the first match or null. The name must be in upper case, as parse_parameter stores names
// that way, and the pointer holds only while the property's parameters are left unchanged.
const VcardParameter* find_parameter(const VcardProperty& property, std::string_view name) {
    for (const VcardParameter& parameter : property.parameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

} // namespace pelicardia
