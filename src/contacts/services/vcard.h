#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The vCard text format (2.1, 3.0, 4.0) as other programs write it. A card is read into
// properties that remember the bytes they came from, so that an edit can replace single
// properties and leave every other byte of the file as it was. All text here is UTF-8.
namespace pelicardia {

enum class VcardVersion { v2_1, v3_0, v4_0 };

struct VcardParameter {
    std::string name;  // upper case; a bare 2.1 parameter gets TYPE, ENCODING or VALUE
    std::string value; // without surrounding quotes
    std::string raw;   // as written between the semicolons
};

// One logical line of a card.
struct VcardProperty {
    std::string raw;   // the physical lines with their line endings, exactly as read
    std::string group; // "item1" of item1.TEL; empty when ungrouped
    std::string name;  // upper case; empty for a line that is not a property
    std::vector<VcardParameter> parameters;
    std::string value; // after the colon: unfolded, still encoded and escaped
};

// What a value means to the escaping rules.
enum class VcardValueKind {
    text,      // free text: commas and semicolons are escaped
    component, // one part of a structured value: semicolons are escaped
    uri,       // a number or an address: only backslashes and line breaks are escaped
};

class Vcard {
public:
    // The first card of a text, the rest kept after it; none when it holds no complete card.
    static std::optional<Vcard> parse(std::string_view file);

    VcardVersion version() const { return m_version; }
    // The properties between BEGIN:VCARD and END:VCARD, in file order, as read.
    const std::vector<VcardProperty>& properties() const { return m_properties; }

    // Edits refer to the properties as read; text() applies them.
    void replace(std::size_t index, std::string line); // an empty line removes the property
    void insert_after(std::size_t index, std::string line);
    void append(std::string line); // before END:VCARD
    std::string text() const;

    // A complete content line in this card's syntax: encoded, folded and ended like the card's
    // own lines. The value is escaped already (escape_value); parameters are raw texts.
    std::string make_line(std::string_view group, std::string_view name,
                          const std::vector<std::string>& parameters, std::string_view value) const;
    // The property with a new (escaped) value; group and parameters stay, except the transfer
    // encoding and charset, which follow the new value.
    std::string remake_line(const VcardProperty& property, std::string_view value) const;

private:
    friend class VcardFile;

    struct Output {
        std::string line;
        std::string after;
    };

    // The first card, its tail only the END:VCARD line; end is the offset after that line.
    static std::optional<Vcard> parse_one(std::string_view file, std::size_t& end);
    std::string encode_line(std::string head, std::string_view value) const;
    std::string fold(std::string_view line) const;
    std::string fold_quoted_printable(std::string_view head, std::string_view value) const;

    VcardVersion m_version = VcardVersion::v3_0;
    std::string m_line_end;
    std::string m_head; // everything up to and including the BEGIN:VCARD line
    std::string m_tail; // the END:VCARD line and everything after it
    std::vector<VcardProperty> m_properties;
    std::vector<Output> m_output;
    std::string m_appended;
};

// A .vcf file: its cards in file order, each with the text before it; the text after the last
// card belongs to that card. A file of UTF-16 text with a byte-order mark is read as well, and
// written back in its encoding.
class VcardFile {
public:
    // None when the file holds no complete card.
    static std::optional<VcardFile> parse(std::string_view bytes);

    std::size_t size() const { return m_cards.size(); }
    Vcard& card(std::size_t index) { return m_cards.at(index); }
    const Vcard& card(std::size_t index) const { return m_cards.at(index); }
    // The card's bytes go; every other byte of the file stays.
    void remove(std::size_t index);
    std::string bytes() const;

private:
    std::vector<Vcard> m_cards;
    const char* m_utf16 = nullptr; // the encoding of a UTF-16 file
};

// The value as UTF-8 text with the transfer encoding and the charset undone; escapes stay. 8-bit
// text of a 2.1 card without a charset that is not UTF-8 is read as Windows-1252.
std::string decode_value(const VcardProperty& property, VcardVersion version);
// Splits a structured value (N, ORG) at the semicolons that are not escaped.
std::vector<std::string> split_components(std::string_view value);
std::string unescape_value(std::string_view value);
std::string escape_value(std::string_view text, VcardVersion version, VcardValueKind kind);
// The bytes of an inline binary value (base64 or a data: URI); none for anything else.
std::optional<std::string> decode_binary(const VcardProperty& property);

// Whether any TYPE parameter lists the type (TYPE=a,b, TYPE=a;TYPE=b and bare 2.1 types).
bool has_type(const VcardProperty& property, std::string_view type);
const VcardParameter* find_parameter(const VcardProperty& property, std::string_view name);

} // namespace pelicardia
