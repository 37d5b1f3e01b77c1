/*
 * Turns a vCard into a contact's names and labelled fields, and turns edits of that contact back
 * into changes of single lines. A fixed table ties each detail to a property; locate() finds the
 * property for each row, and what the table leaves over is read as further fields that remember
 * the index of their line. Saving is a three-way comparison of the contact as first read, the card
 * as it is now and the edited contact, so that a change made elsewhere becomes a conflict instead
 * of being overwritten. Edits refer to property indexes as read and do not show in properties(),
 * so a card has to be parsed again before a line just written can be found.
 */
#include "contacts/services/vcard_mapping.h"

#include "contacts/services/vcard.h"
#include "graphics/picture.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia {

namespace {

// Which numbers a TEL property holds.
enum class TelKind { any, cell, work, home, other, none };

// A number's kind is that of the first of its types found here, else other. Fax and pager
// numbers stay in the card but give no field.
constexpr std::array<std::pair<std::string_view, TelKind>, 5> tel_kinds = {{
    {"FAX", TelKind::none},
    {"PAGER", TelKind::none},
    {"CELL", TelKind::cell},
    {"WORK", TelKind::work},
    {"HOME", TelKind::home},
}};

// A row is found by the numeric value of its Detail, so a row added or moved here needs the same
// change in the enum. The loops that start at department also rely on the three names coming
// first.
struct DetailRow {
    std::u16string_view kind; // of the field; empty for the three names
    // Compared exactly with the label of an edited field unless any_label is set.
    std::u16string_view label;
    bool any_label;            // an edited field names this detail by its kind alone
    std::string_view property; // where the detail lives
    int component;             // its part of a structured value; -1 for the whole value
    TelKind numbers;           // which TEL properties count; any for other properties
    // Only properties that counts_for() accepts are counted: with WORK, HOME and WORK numbers in a
    // card, the third line has ordinal 1 among the work numbers.
    int ordinal;               // the detail is the nth counted property (from 0)
    std::string_view type;     // TYPE of a line written for a detail the card lacks
};

namespace kind = field_kind;
namespace label = field_label;

// The mapping, one row per Detail in its order: first name, last name, company, then the fields.
// The first name is N's given name, or FN when N names no one (unless FN is just the company).
// clang-format off
constexpr std::array<DetailRow, detail_count> detail_rows = {{
    // kind              label              any     property  part numbers          nth type
    {{},                 {},                false,  "N",      1,   TelKind::any,    0,  {}},
    {{},                 {},                false,  "N",      0,   TelKind::any,    0,  {}},
    {{},                 {},                false,  "ORG",    0,   TelKind::any,    0,  {}},
    {kind::department,   u"",               true,   "ORG",    1,   TelKind::any,    0,  {}},
    {kind::job_title,    u"",               true,   "TITLE",  -1,  TelKind::any,    0,  {}},
    {kind::middle_name,  u"",               true,   "N",      2,   TelKind::any,    0,  {}},
    {kind::mobile,       label::primary,    true,   "TEL",    -1,  TelKind::cell,   0,  "CELL"},
    {kind::phone,        label::business,   false,  "TEL",    -1,  TelKind::work,   0,  "WORK"},
    {kind::phone,        label::business2,  false,  "TEL",    -1,  TelKind::work,   1,  "WORK"},
    {kind::phone,        label::home,       false,  "TEL",    -1,  TelKind::home,   0,  "HOME"},
    {kind::phone,        label::home2,      false,  "TEL",    -1,  TelKind::home,   1,  "HOME"},
    {kind::phone,        label::radio,      false,  "TEL",    -1,  TelKind::other,  0,  "VOICE"},
    {kind::e_mail,       label::e_mail_1,   false,  "EMAIL",  -1,  TelKind::any,    0,  {}},
    {kind::e_mail,       label::e_mail_2,   false,  "EMAIL",  -1,  TelKind::any,    1,  {}},
    {kind::e_mail,       label::e_mail_3,   false,  "EMAIL",  -1,  TelKind::any,    2,  {}},
    {kind::url,          label::primary,    true,   "URL",    -1,  TelKind::any,    0,  {}},
}};
// clang-format on

constexpr std::size_t n_components = 5; // family, given, additional, prefixes, suffixes
// The two parts of N that have no row in the table. They are read only to build FN, and an edit of
// the name leaves them in N as written.
constexpr int prefix_component = 3;
constexpr int suffix_component = 4;

using Origins = std::array<std::optional<std::size_t>, detail_count>;

// Empty or white space only: such a value is no field.
bool is_blank(std::u16string_view text) {
    // An empty text has no unit that fails the test, so it is blank too. Half of a surrogate pair
    // is not white space, so a lone emoji counts as content.
    return std::all_of(text.begin(), text.end(),
                       [](char16_t unit) { return u_isUWhiteSpace(unit); });
}

// The one place where a Detail becomes an index; CardDetails, EditedDetails, Origins and
// detail_rows all share this numbering.
std::size_t index_of(Detail detail) {
    return static_cast<std::size_t>(detail);
}

// The order of tel_kinds decides, not the order of the types in the card: TYPE=WORK,FAX is none
// because FAX is tried first, and TYPE=HOME,CELL is cell because CELL comes before HOME.
TelKind tel_kind(const VcardProperty& property) {
    for (const auto& [type, kind] : tel_kinds) {
        if (has_type(property, type)) {
            return kind;
        }
    }
    // A number without types, or with VOICE alone, ends here and so fills the radio row.
    return TelKind::other;
}

// Rows whose numbers is any take each property of their name; the other rows also need the
// number's kind to match. As no row asks for TelKind::none, fax and pager numbers match no row.
bool counts_for(const DetailRow& row, const VcardProperty& property) {
    return property.name == row.property &&
           (row.numbers == TelKind::any || tel_kind(property) == row.numbers);
}

// Gives for each row the index of its property, or nothing when the card has too few of them.
// Several rows can share one index, as company and department do with ORG. With TEL lines WORK,
// HOME, WORK at indexes 4, 5 and 6, business is 4, home is 5 and business2 is 6.
Origins locate(const Vcard& card) {
    Origins origins;
    const std::vector<VcardProperty>& properties = card.properties();
    for (std::size_t r = 0; r < detail_count; ++r) {
        int seen = 0;
        for (std::size_t i = 0; i < properties.size(); ++i) {
            // The order of the two tests matters: seen goes up only for a property that counts,
            // and its value before the increment is compared with the ordinal.
            if (counts_for(detail_rows[r], properties[i]) && seen++ == detail_rows[r].ordinal) {
                origins[r] = i;
                break;
            }
        }
    }
    return origins;
}

// Compares exactly, which works because parsed property names are in upper case; pass name in
// upper case as well.
std::optional<std::size_t> first_of(const Vcard& card, std::string_view name) {
    const std::vector<VcardProperty>& properties = card.properties();
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

// Setting bit 0x20 turns an ASCII capital into its small letter, so "TEL:" and "tel:" both match.
// The length is tested first because four bytes are read.
bool starts_with_tel_scheme(std::string_view value) {
    return value.size() >= 4 && (value[0] | 0x20) == 't' && (value[1] | 0x20) == 'e' &&
           (value[2] | 0x20) == 'l' && value[3] == ':';
}

// Undoes only the transfer encoding and the charset. Escapes are still there, so that a caller can
// split the value at its separators before unescaping it.
std::string decoded(const Vcard& card, std::size_t index) {
    return decode_value(card.properties()[index], card.version());
}

// Splits first and unescapes after, so an escaped semicolon stays inside its part. A part the
// value does not have reads as empty: component 3 of "Doe;John" is "". The component must not be
// negative, as the cast would make it a huge index.
std::string component_text(const Vcard& card, std::size_t index, int component) {
    const std::vector<std::string> parts = split_components(decoded(card, index));
    const auto part = static_cast<std::size_t>(component);
    return part < parts.size() ? unescape_value(parts[part]) : std::string();
}

// Of the row only the component matters here; index must already name the right property. A row
// with component -1 takes the whole value.
std::u16string value_of(const Vcard& card, std::size_t index, const DetailRow& row) {
    if (row.component >= 0) {
        return platform::utf8_to_utf16(component_text(card, index, row.component));
    }
    std::string text = unescape_value(decoded(card, index));
    // The scheme is dropped for display, and write_single() and rewrite_line() look at the old
    // value again to put it back.
    if (card.properties()[index].name == "TEL" && starts_with_tel_scheme(text)) {
        text.erase(0, 4); // a 4.0 number written as a tel: URI
    }
    return platform::utf8_to_utf16(text);
}

// Empty both when the card has no FN and when its FN is empty; callers treat the two alike.
std::u16string formatted_name(const Vcard& card) {
    const std::optional<std::size_t> fn = first_of(card, "FN");
    return fn ? platform::utf8_to_utf16(unescape_value(decoded(card, *fn))) : std::u16string();
}

// The first item of a comma-separated list, up to a comma that is not escaped.
std::string first_of_list(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash takes the next byte with it, so "Smith\, Bob,Bobby" is cut at the second
        // comma. The result still holds its escape, and the caller removes it afterwards. A
        // backslash at the very end just ends the loop.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == ',') {
            return text.substr(0, i);
        }
    }
    return text;
}

// What names a card without a person's name or company: its first nickname, else its first
// e-mail address, else its first number.
std::u16string stand_in_name(const Vcard& card) {
    // The outer loop runs over the names, so a nickname wins over an e-mail address that stands
    // earlier in the file. A blank value does not end the search; the next property of that name
    // is tried, then the next name.
    for (std::string_view name : {"NICKNAME", "EMAIL", "TEL"}) {
        const std::vector<VcardProperty>& properties = card.properties();
        for (std::size_t i = 0; i < properties.size(); ++i) {
            if (properties[i].name != name) {
                continue;
            }
            std::string text = decoded(card, i);
            if (name == "NICKNAME") {
                // Cut before unescaping, as an unescaped comma could no longer be told from a
                // separator.
                text = first_of_list(text);
            } else if (name == "TEL" && starts_with_tel_scheme(text)) {
                text.erase(0, 4);
            }
            std::u16string value = platform::utf8_to_utf16(unescape_value(text));
            if (!is_blank(value)) {
                return value;
            }
        }
    }
    return {};
}

// Treats two blank texts as equal, so that a missing detail and one holding only spaces do not
// count as a change or a conflict.
bool same(const std::u16string& a, const std::u16string& b) {
    return a == b || (is_blank(a) && is_blank(b));
}

// Changes A to Z only, whatever the locale, so the bytes of longer UTF-8 characters pass through
// untouched.
std::string ascii_lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return result;
}

// Spells one type in the syntax of the version: CELL becomes the bare "CELL" in 2.1, "TYPE=CELL"
// in 3.0 and "TYPE=cell" in 4.0. An empty type gives no parameter at all.
std::vector<std::string> type_parameters(VcardVersion version, std::string_view type) {
    if (type.empty()) {
        return {};
    }
    switch (version) {
    case VcardVersion::v2_1:
        return {std::string(type)};
    case VcardVersion::v3_0:
        return {"TYPE=" + std::string(type)};
    case VcardVersion::v4_0:
        break;
    }
    return {"TYPE=" + ascii_lower(type)};
}

// A new property goes after the last one of its name, so that it counts after them.
void add_line(Vcard& card, std::string_view name, const std::vector<std::string>& parameters,
              std::string_view value) {
    std::string line = card.make_line({}, name, parameters, value);
    const std::vector<VcardProperty>& properties = card.properties();
    // Counts down with an unsigned index: the test uses i before the decrement, so the body sees
    // size - 1 down to 0 and an empty card skips the loop.
    for (std::size_t i = properties.size(); i-- > 0;) {
        if (properties[i].name == name) {
            card.insert_after(i, std::move(line));
            return;
        }
    }
    card.append(std::move(line));
}

// The value has to be escaped already. A line that exists keeps its group and parameters through
// remake_line(); a new one is written without parameters.
void write_line(Vcard& card, std::optional<std::size_t> origin, std::string_view name,
                std::string_view value) {
    if (origin) {
        card.replace(*origin, card.remake_line(card.properties()[*origin], value));
    } else {
        add_line(card, name, {}, value);
    }
}

// True for an empty list as well. Parts are unescaped before the test, so one that holds only an
// escaped line break counts as blank.
bool all_blank(const std::vector<std::string>& parts) {
    return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        return is_blank(platform::utf8_to_utf16(unescape_value(part)));
    });
}

// A part as written, with a backslash left dangling at its end escaped: joined to the next part
// it would escape the semicolon between them.
std::string closed(std::string part) {
    // An even run of backslashes is made of complete escapes and stays as it is; an odd run leaves
    // the last one open. So "a\" becomes "a\\", while "a\\" is unchanged. When the part is nothing
    // but backslashes, last is npos and the whole length is counted.
    const std::size_t last = part.find_last_not_of('\\');
    const std::size_t backslashes = part.size() - (last == std::string::npos ? 0 : last + 1);
    if (backslashes % 2 == 1) {
        part += '\\';
    }
    return part;
}

// A part as written, ready to be written again: a line break that the transfer encoding held
// becomes the version's own (an escape, or a bare one that 2.1 writes quoted-printable).
std::string kept(const std::string& part, VcardVersion version) {
    const bool modern = version != VcardVersion::v2_1;
    std::string result;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '\r' && part[i] != '\n') {
            result += part[i];
            continue;
        }
        // Takes CR LF as one break, so that it does not come out as two.
        if (part[i] == '\r' && i + 1 < part.size() && part[i + 1] == '\n') {
            ++i;
        }
        result += modern ? "\\n" : "\n";
    }
    return closed(std::move(result));
}

// Replaces some parts of a structured value; the other parts keep their text as written.
void write_components(Vcard& card, std::string_view name,
                      const std::vector<std::pair<int, std::u16string>>& changes) {
    // The lookup by first_of() agrees with locate(), since the rows for N and ORG have ordinal 0
    // and take any property of that name.
    const std::optional<std::size_t> origin = first_of(card, name);
    std::vector<std::string> parts;
    if (origin) {
        // The parts are still escaped here and are not unescaped: doing so and escaping again
        // could alter text that the edit does not concern.
        for (std::string& part : split_components(decoded(card, *origin))) {
            parts.push_back(kept(part, card.version()));
        }
    }
    for (const auto& [component, value] : changes) {
        const auto index = static_cast<std::size_t>(component);
        // Makes room for a part the value does not reach yet. Setting only the department of a
        // card without ORG gives the two parts "" and "Sales", written as ";Sales", which keeps
        // the department in its place.
        parts.resize(std::max(parts.size(), index + 1));
        parts[index] =
            escape_value(platform::utf16_to_utf8(value), card.version(), VcardValueKind::component);
    }
    // N is filled up to its five parts, so "Doe;John" is written back as "Doe;John;;;". It is kept
    // even when its parts are blank, unlike ORG, which is removed.
    if (name == "N") {
        parts.resize(std::max(parts.size(), n_components));
    } else {
        // Drops blank parts from the end only, because one in the middle holds the place of those
        // after it. The first part stays, so that parts does not become empty here.
        while (parts.size() > 1 && is_blank(platform::utf8_to_utf16(parts.back()))) {
            parts.pop_back();
        }
        // With nothing left to say, an ORG in the card is removed by an empty line, and one that
        // is absent is not created.
        if (all_blank(parts)) {
            if (origin) {
                card.replace(*origin, {});
            }
            return;
        }
    }
    std::string value;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        value += (i > 0 ? ";" : "") + parts[i];
    }
    write_line(card, origin, name, value);
}

// Replaces the first FN that the card had when it was read, or adds one. Calling this twice
// without parsing in between does not find the FN that the first call added.
void write_formatted_name(Vcard& card, const std::u16string& name) {
    write_line(card, first_of(card, "FN"), "FN",
               escape_value(platform::utf16_to_utf8(name), card.version(), VcardValueKind::text));
}

// Builds the display name in the order prefix, first, middle, last, suffix, skipping blank parts
// so that no double space appears: "Dr.", "Ada", "", "Lovelace" gives "Dr. Ada Lovelace". The
// prefix and suffix come from N as read, which is still right while an edit is pending because
// edits of the name leave them alone.
std::u16string person_name(const Vcard& card, const std::u16string& first,
                           const std::u16string& middle, const std::u16string& last) {
    const std::optional<std::size_t> n = first_of(card, "N");
    const auto affix = [&](int component) {
        return n ? platform::utf8_to_utf16(component_text(card, *n, component)) : std::u16string();
    };
    const std::u16string prefix = affix(prefix_component);
    const std::u16string suffix = affix(suffix_component);
    std::u16string name;
    for (const std::u16string* part : {&prefix, &first, &middle, &last, &suffix}) {
        if (!is_blank(*part)) {
            name += (name.empty() ? u"" : u" ") + *part;
        }
    }
    return name;
}

// Writes N, ORG and FN together, because FN is derived from the other two. In changes an unset
// entry means untouched, while an empty text means cleared; current supplies the untouched values.
void write_names(Vcard& card, const EditedDetails& changes, const CardDetails& current) {
    const auto merged = [&](Detail detail) {
        const std::size_t i = index_of(detail);
        return changes[i] ? *changes[i] : current[i];
    };
    // Whether an entry is set counts here, not its text, so clearing a name also rewrites N and
    // FN.
    const bool person = changes[index_of(Detail::first_name)] ||
                        changes[index_of(Detail::last_name)] ||
                        changes[index_of(Detail::middle_name)];
    if (person) {
        // Only the parts that differ; a first name taken from FN goes into N as well.
        const std::optional<std::size_t> n = first_of(card, "N");
        std::vector<std::pair<int, std::u16string>> names;
        for (Detail detail : {Detail::last_name, Detail::first_name, Detail::middle_name}) {
            const int component = detail_rows[index_of(detail)].component;
            // Compared with N itself rather than with current, since current may hold a first name
            // that N lacks. With FN "Ada" and no N, adding the last name "Lovelace" finds both
            // parts different and writes "Lovelace;Ada;;;".
            const std::u16string written =
                n ? platform::utf8_to_utf16(component_text(card, *n, component)) : std::u16string();
            if (merged(detail) != written) {
                names.emplace_back(component, merged(detail));
            }
        }
        write_components(card, "N", names);
    }
    // Company and department go into one call. Each call starts from ORG as read, so a second call
    // would build its line without the first change.
    std::vector<std::pair<int, std::u16string>> organization;
    for (Detail detail : {Detail::company, Detail::department}) {
        if (changes[index_of(detail)]) {
            organization.emplace_back(detail_rows[index_of(detail)].component, merged(detail));
        }
    }
    if (!organization.empty()) {
        write_components(card, "ORG", organization);
    }
    const std::u16string name = person_name(card, merged(Detail::first_name),
                                            merged(Detail::middle_name), merged(Detail::last_name));
    // Other programs show FN; a card without a person's name is shown by its company.
    if (person || (changes[index_of(Detail::company)] && is_blank(name))) {
        // A changed company reaches FN only when there is no person's name to show. When a
        // person's name has just been cleared, FN falls back to the company.
        write_formatted_name(card, is_blank(name) ? merged(Detail::company) : name);
    }
}

// Writes a detail that fills a whole property. A blank value removes the line, or does nothing
// when the card has none.
void write_single(Vcard& card, const DetailRow& row, std::optional<std::size_t> origin,
                  const std::u16string& value) {
    if (is_blank(value)) {
        if (origin) {
            card.replace(*origin, {});
        }
        return;
    }
    // Numbers and web addresses are written as uri values, so their commas and semicolons stay
    // unescaped.
    const bool address = row.property == "TEL" || row.property == "URL";
    std::string text = platform::utf16_to_utf8(value);
    // Gives back the scheme that value_of() took off, so a number read from a tel: URI is written
    // as one again. A new number gets no scheme.
    if (origin && row.property == "TEL" && starts_with_tel_scheme(decoded(card, *origin))) {
        text = "tel:" + text;
    }
    text = escape_value(text, card.version(), address ? VcardValueKind::uri : VcardValueKind::text);
    if (origin) {
        card.replace(*origin, card.remake_line(card.properties()[*origin], text));
    } else {
        // The row's TYPE is used for a new line only; a line that exists keeps the types it has.
        add_line(card, row.property, type_parameters(card.version(), row.type), text);
    }
}

// The label of an Apple-style "_$!<Mobile>!$_" without its marks.
std::string_view without_marks(std::string_view label) {
    // Both marks are four characters long, so the 14 characters of "_$!<Mobile>!$_" give the 6
    // from offset 4. The result is a view into the argument, whose text must outlive it.
    constexpr std::string_view open = "_$!<";
    constexpr std::string_view close = ">!$_";
    if (label.starts_with(open) && label.ends_with(close) &&
        label.size() >= open.size() + close.size()) {
        return label.substr(open.size(), label.size() - open.size() - close.size());
    }
    return label;
}

// The words of TYPE and X-ABLabel that name a label people use; TYPE values that say how
// a number or address is used rather than whose it is give none.
std::optional<std::u16string_view> known_label(std::string_view word) {
    // There are three outcomes, and callers depend on the difference: a label for a word that
    // names one, an empty text for a standard word that names none, and nothing for an unknown
    // word. "CELL" gives the mobile label, "pref" gives an empty text and "Boat" gives nothing.
    constexpr std::array<std::pair<std::string_view, std::u16string_view>, 12> labels = {{
        {"fax", label::fax},
        {"homefax", label::fax},
        {"workfax", label::fax},
        {"pager", label::pager},
        {"cell", label::mobile},
        {"mobile", label::mobile},
        {"iphone", label::mobile},
        {"work", label::work},
        {"home", label::home},
        {"other", label::other},
        {"main", label::other},
        {"voice", u""},
    }};
    const std::string lower = ascii_lower(word);
    for (const auto& [name, shown] : labels) {
        if (lower == name) {
            return shown;
        }
    }
    constexpr std::array<std::string_view, 16> uses = {
        "pref", "internet", "x400", "text", "msg",  "video",  "bbs",    "modem",
        "car",  "isdn",     "pcs",  "dom",  "intl", "postal", "parcel", "textphone"};
    if (std::find(uses.begin(), uses.end(), lower) != uses.end()) {
        return u"";
    }
    return std::nullopt;
}

// The X-ABLabel of the property's group, as the known word where it is one.
std::optional<std::u16string> group_label(const Vcard& card, const VcardProperty& property) {
    // Without this test a property outside a group would match an X-ABLabel that has no group
    // either.
    if (property.group.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < card.properties().size(); ++i) {
        const VcardProperty& other = card.properties()[i];
        // Groups are compared without regard to case, so "Item1" and "item1" belong together. The
        // first match decides, even if its text is empty; the TYPE parameters are then not
        // consulted.
        if (other.name == "X-ABLABEL" && ascii_lower(other.group) == ascii_lower(property.group)) {
            const std::string text = unescape_value(decoded(card, i));
            const std::string_view word = without_marks(text);
            const std::optional<std::u16string_view> known = known_label(word);
            // A standard word without a label, such as "voice", is shown as written here, because
            // a person chose it as the label.
            return known && !known->empty() ? std::u16string(*known)
                                            : platform::utf8_to_utf16(std::string(word));
        }
    }
    return std::nullopt;
}

// Collects the types from both spellings, TYPE=a,b and repeated TYPE parameters, in the order of
// the line and with their case as written.
std::vector<std::string> type_words(const VcardProperty& property) {
    std::vector<std::string> types;
    for (const VcardParameter& parameter : property.parameters) {
        if (parameter.name != "TYPE") {
            continue;
        }
        std::string_view rest = parameter.value;
        while (!rest.empty()) {
            // Without a comma find() gives npos, which min() turns into the remaining length.
            // "WORK,VOICE" first yields "WORK" and drops five characters, then yields "VOICE" and
            // leaves nothing.
            const std::size_t comma = std::min(rest.find(','), rest.size());
            types.emplace_back(rest.substr(0, comma));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
    }
    return types;
}

// The first TYPE that is not a standard one; empty where there is none.
std::u16string unknown_type(const std::vector<std::string>& types) {
    // Tests for a word that known_label() does not know at all; a standard word with an empty
    // label is passed over.
    for (const std::string& type : types) {
        if (!known_label(type)) {
            return platform::utf8_to_utf16(type);
        }
    }
    return {};
}

// X-ABLabel of the property's group, else the first TYPE that names a label (fax and pager
// before the others), else the first TYPE that is not a standard one.
std::u16string own_label(const Vcard& card, const VcardProperty& property) {
    if (std::optional<std::u16string> label = group_label(card, property)) {
        return *label;
    }
    const std::vector<std::string> types = type_words(property);
    // Fax and pager get passes of their own over the types, so that TYPE=HOME,FAX is labelled as a
    // fax and not as a home number.
    for (std::u16string_view first : {label::fax, label::pager}) {
        for (const std::string& type : types) {
            if (known_label(type) == first) {
                return std::u16string(first);
            }
        }
    }
    for (const std::string& type : types) {
        if (const std::optional<std::u16string_view> known = known_label(type);
            known && !known->empty()) {
            return std::u16string(*known);
        }
    }
    return unknown_type(types);
}

// The label a person gave the property: its group's X-ABLabel, else a TYPE that is not a
// standard one; empty where it has only standard types.
std::u16string custom_label(const Vcard& card, const VcardProperty& property) {
    // Differs from own_label() in leaving out the standard types: a plain TYPE=WORK gives an empty
    // text here, where own_label() gives the work label.
    std::optional<std::u16string> label = group_label(card, property);
    return label ? *label : unknown_type(type_words(property));
}

// A structured value's parts, unescaped, the blank ones left out and line breaks made
// separators, joined by ", ".
std::u16string joined_parts(const Vcard& card, std::size_t index, std::string_view separator) {
    std::u16string text;
    for (const std::string& part : split_components(decoded(card, index))) {
        std::string line = unescape_value(part);
        // Turning CR into LF makes CR LF two breaks with an empty piece between them, and the
        // blank test below drops that piece. The address ";;1 Main St;Town;;;" comes out as "1
        // Main St, Town".
        std::replace(line.begin(), line.end(), '\r', '\n');
        std::string_view rest = line;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            const std::u16string piece = platform::utf8_to_utf16(std::string(rest.substr(0, end)));
            if (!is_blank(piece)) {
                text +=
                    (text.empty() ? u"" : platform::utf8_to_utf16(std::string(separator))) + piece;
            }
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    return text;
}

// A note as written, its line breaks kept as "\n".
std::u16string note_text(const Vcard& card, std::size_t index) {
    std::string text = unescape_value(decoded(card, index));
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the CR of a CR LF pair, and the LF is copied in the next round. A CR on its own
        // becomes an LF below.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        result += text[i] == '\r' ? '\n' : text[i];
    }
    return platform::utf8_to_utf16(result);
}

bool starts_with_sip_scheme(std::string_view value) {
    return value.size() >= 4 && ascii_lower(value.substr(0, 4)) == "sip:";
}

// The field a property outside the table shows as; none for a property that shows nothing.
std::optional<ContactField> other_field(const Vcard& card, std::size_t index) {
    // Index must name a property that no table row has claimed, or the caller must accept that:
    // line_of() asks for each property and relies on the comparison with its base field instead.
    const VcardProperty& property = card.properties()[index];
    const std::string& name = property.name;
    ContactField field{{}, own_label(card, property), {}, false};
    if (name == "TEL") {
        // As the table reads them, a number of no kind of its own is an "other" one.
        if (field.label.empty()) {
            field.label = label::other;
        }
        // The kind follows from the label: a number labelled mobile is a mobile field, and others,
        // fax and pager included, are phone fields.
        field.kind = field.label == label::mobile ? kind::mobile : kind::phone;
        // The home row serves only as a row that takes the whole value, so that value_of() also
        // drops a tel: scheme; the number need not be a home number.
        field.value = value_of(card, index, detail_rows[index_of(Detail::home)]);
    } else if (name == "EMAIL" || name == "URL") {
        field.kind = name == "EMAIL" ? kind::e_mail : kind::url;
        field.value = platform::utf8_to_utf16(unescape_value(decoded(card, index)));
    } else if (name == "ADR") {
        field.kind = kind::postal;
        field.value = joined_parts(card, index, ", ");
    } else if (name == "BDAY" || name == "ANNIVERSARY" || name == "X-ANNIVERSARY") {
        field.kind = name == "BDAY" ? kind::birthday : kind::anniversary;
        field.value = platform::utf8_to_utf16(unescape_value(decoded(card, index)));
    } else if (name == "NOTE") {
        field.kind = kind::note;
        field.value = note_text(card, index);
    } else if (name == "NICKNAME") {
        field.kind = kind::nickname;
        field.value = joined_parts(card, index, ", ");
    } else if (name == "IMPP" || name == "X-SIP") {
        const std::string text = unescape_value(decoded(card, index));
        // X-SIP is a SIP address with or without the scheme, while IMPP is one only when its value
        // starts with "sip:". Other schemes stay visible in the value.
        const bool sip = name == "X-SIP" || starts_with_sip_scheme(text);
        field.kind = sip ? kind::sip : kind::instant_messaging;
        field.value = platform::utf8_to_utf16(starts_with_sip_scheme(text) ? text.substr(4) : text);
    } else {
        return std::nullopt;
    }
    if (is_blank(field.value)) {
        return std::nullopt;
    }
    // Ties the field to its property, so that write_own_lines() can find the line again when the
    // field is edited.
    field.line = static_cast<int>(index);
    return field;
}

} // namespace

// Shows what the table did not claim, in file order. A third work number, for example, has no row
// and so appears here. Rows without a property hold an empty optional, which equals no index.
std::vector<ContactField> read_other_fields(const Vcard& card) {
    const Origins origins = locate(card);
    std::vector<ContactField> fields;
    for (std::size_t i = 0; i < card.properties().size(); ++i) {
        if (std::find(origins.begin(), origins.end(), std::optional<std::size_t>(i)) !=
            origins.end()) {
            continue;
        }
        if (std::optional<ContactField> field = other_field(card, i)) {
            fields.push_back(std::move(*field));
        }
    }
    return fields;
}

// Reads the table's properties first and then finds a first name where the card has none in N. The
// fallbacks run in order, because the second depends on whether the first filled the name.
CardDetails read_details(const Vcard& card) {
    CardDetails details;
    const Origins origins = locate(card);
    for (std::size_t r = 0; r < detail_count; ++r) {
        if (origins[r]) {
            details[r] = value_of(card, *origins[r], detail_rows[r]);
        }
    }
    std::u16string& first = details[index_of(Detail::first_name)];
    if (is_blank(first) && is_blank(details[index_of(Detail::last_name)])) {
        std::u16string fn = formatted_name(card);
        if (fn != details[index_of(Detail::company)]) {
            first = std::move(fn);
        }
    }
    if (is_blank(first) && is_blank(details[index_of(Detail::last_name)]) &&
        is_blank(details[index_of(Detail::company)])) {
        first = stand_in_name(card);
    }
    return details;
}

// The rows from department on become fields in the order of the table, and blank ones give none.
// The names are copied even when they are empty.
Contact make_contact(const CardDetails& details) {
    Contact contact;
    contact.first_name = details[index_of(Detail::first_name)];
    contact.last_name = details[index_of(Detail::last_name)];
    contact.company = details[index_of(Detail::company)];
    for (std::size_t r = index_of(Detail::department); r < detail_count; ++r) {
        if (!is_blank(details[r])) {
            contact.fields.push_back({std::u16string(detail_rows[r].kind),
                                      std::u16string(detail_rows[r].label), details[r]});
        }
    }
    return contact;
}

Contact read_contact(const Vcard& card) {
    const CardDetails details = read_details(card);
    const Origins origins = locate(card);
    Contact contact = make_contact(details);
    for (ContactField& field : contact.fields) {
        // Finds the row that a field came from by its kind and label. The search starts at mobile
        // because the rows before it, department, job title and middle name, get no label of their
        // own.
        for (std::size_t r = index_of(Detail::mobile); r < detail_count; ++r) {
            const DetailRow& row = detail_rows[r];
            if (origins[r] && field.kind == row.kind && field.label == row.label) {
                std::u16string own = custom_label(card, card.properties()[*origins[r]]);
                // Keeps the card's own label only where it differs from what the field shows
                // anyway.
                if (own != shown_label(field)) {
                    field.own_label = std::move(own);
                }
                break;
            }
        }
    }
    // The other fields follow the table's own, so their order in the contact is not that of the
    // file.
    std::ranges::move(read_other_fields(card), std::back_inserter(contact.fields));
    return contact;
}

// Replaces what comes from the card and leaves the contact's other members alone. The photo is
// only reset here, so a caller that wants one has to load it again.
void reread_contact(Contact& contact, const Vcard& card, std::uint32_t key_hash) {
    Contact fresh = read_contact(card);
    contact.first_name = std::move(fresh.first_name);
    contact.last_name = std::move(fresh.last_name);
    contact.company = std::move(fresh.company);
    contact.fields = std::move(fresh.fields);
    contact.key_hash = key_hash;
    contact.photo = {};
}

// The three names are set even when they are empty, so clearing one counts as an edit. A detail
// without a field stays unset, which changes_to_write() takes as untouched; to clear a department,
// its field must be present with an empty value.
EditedDetails edited_details(const Contact& contact) {
    EditedDetails details;
    details[index_of(Detail::first_name)] = contact.first_name;
    details[index_of(Detail::last_name)] = contact.last_name;
    details[index_of(Detail::company)] = contact.company;
    for (const ContactField& field : contact.fields) {
        if (!field.writable) {
            continue; // shown from the card, never written back
        }
        for (std::size_t r = index_of(Detail::department); r < detail_count; ++r) {
            const DetailRow& row = detail_rows[r];
            // The first matching row takes the field. If two fields match the same row, the later
            // one replaces the value of the earlier.
            if (field.kind == row.kind && (row.any_label || field.label == row.label)) {
                details[r] = field.value;
                break;
            }
        }
    }
    return details;
}

namespace {

// A detail that goes into a line of its own beside the table's, and how that line is written.
struct LineKind {
    std::u16string_view kind;
    std::u16string_view label;
    std::string_view property;
    std::string_view type; // TYPE of the line; none where empty
};

// clang-format off
constexpr std::array<LineKind, 15> line_kinds = {{
    {kind::mobile,            label::mobile, "TEL",      "CELL"},
    {kind::phone,             label::work,   "TEL",      "WORK"},
    {kind::phone,             label::home,   "TEL",      "HOME"},
    {kind::phone,             label::other,  "TEL",      "VOICE"},
    {kind::e_mail,            label::home,   "EMAIL",    "HOME"},
    {kind::e_mail,            label::work,   "EMAIL",    "WORK"},
    {kind::e_mail,            label::other,  "EMAIL",    "OTHER"},
    {kind::url,               u"",           "URL",      {}},
    {kind::postal,            label::home,   "ADR",      "HOME"},
    {kind::postal,            label::work,   "ADR",      "WORK"},
    {kind::birthday,          u"",           "BDAY",     {}},
    {kind::nickname,          u"",           "NICKNAME", {}},
    {kind::note,              u"",           "NOTE",     {}},
    {kind::instant_messaging, u"",           "IMPP",     {}},
    {kind::sip,               u"",           "X-SIP",    {}},
}};
// clang-format on

const LineKind* line_kind_of(const ContactField& field) {
    // Both kind and label must match exactly. The pointer leads into the constant table and stays
    // valid; it is null for a pair without a line.
    const auto found =
        std::find_if(line_kinds.begin(), line_kinds.end(), [&](const LineKind& line) {
            return field.kind == line.kind && field.label == line.label;
        });
    return found == line_kinds.end() ? nullptr : &*found;
}

// The parameters of a new line: e-mail addresses are Internet ones in 2.1 and 3.0, and 2.1
// knows no "other" address.
std::vector<std::string> line_parameters(VcardVersion version, const LineKind& line) {
    std::string type(line.type);
    if (line.property == "EMAIL" && version != VcardVersion::v4_0) {
        // In 2.1 each type is a bare parameter of its own, so a home address gets INTERNET and
        // HOME. In 3.0 the same address gets the single parameter TYPE=INTERNET,HOME, and in 4.0
        // just TYPE=home.
        if (version == VcardVersion::v2_1) {
            return type == "OTHER" ? std::vector<std::string>{"INTERNET"}
                                   : std::vector<std::string>{"INTERNET", type};
        }
        type = "INTERNET," + type;
    }
    return type_parameters(version, type);
}

// A value as a property of that name holds it: an address goes into the street part.
std::string encoded_value(VcardVersion version, std::string_view property,
                          const std::string& text) {
    // Two semicolons before the text and four after it make the seven parts of an ADR, with the
    // text in the third. Semicolons in the text are escaped, so they do not start a new part.
    if (property == "ADR") {
        return ";;" + escape_value(text, version, VcardValueKind::component) + ";;;;";
    }
    const bool address =
        property == "TEL" || property == "URL" || property == "IMPP" || property == "X-SIP";
    return escape_value(text, version, address ? VcardValueKind::uri : VcardValueKind::text);
}

// Expects a field whose kind and label stand in line_kinds, as those offered by free_details()
// from that table do; another pair ends in fatal_error().
void add_field_line(Vcard& card, const ContactField& field) {
    const LineKind* line = line_kind_of(field);
    if (!line) {
        fatal_error(u"add_field_line()", u"a field of a kind that has no line: " + field.kind);
    }
    const VcardVersion version = card.version();
    std::string text = platform::utf16_to_utf8(field.value);
    std::string_view property = line->property;
    if (property == "X-SIP" && version == VcardVersion::v4_0) {
        property = "IMPP"; // 4.0 has chat addresses of any scheme
        // The scheme is what makes other_field() read the IMPP line back as a SIP field instead of
        // a chat address.
        text = "sip:" + text;
    }
    add_line(card, property, line_parameters(version, *line),
             encoded_value(version, property, text));
}

// The property that holds what base read: the one at its index if it still reads the same,
// else the first that does; none when another program changed or removed it.
std::optional<std::size_t> line_of(const Vcard& card, const ContactField& base) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < card.properties().size(); ++i) {
        std::optional<ContactField> field = other_field(card, i);
        if (!field || *field != base) {
            continue;
        }
        if (field->line == base.line) {
            return i;
        }
        // Remembers the first match but goes on looking, since a later property at the old index
        // is the better one when several lines read alike.
        found = found ? found : std::optional<std::size_t>(i);
    }
    return found;
}

// The new value of the property at index, in the scheme it was written with.
void rewrite_line(Vcard& card, std::size_t index, const std::u16string& value) {
    // The index counts properties as read. A blank value removes the line.
    const VcardProperty& property = card.properties()[index];
    if (is_blank(value)) {
        card.replace(index, {});
        return;
    }
    std::string text = platform::utf16_to_utf8(value);
    const std::string old = unescape_value(decoded(card, index));
    if ((property.name == "IMPP" && starts_with_sip_scheme(old)) ||
        (property.name == "TEL" && starts_with_tel_scheme(old))) {
        // Takes the first four characters of the old value rather than a fixed text, so a scheme
        // written as "TEL:" keeps its case.
        text = old.substr(0, 4) + text;
    }
    // An address was shown as one joined text, so it goes back whole into the street part and the
    // other parts of the ADR become empty.
    card.replace(index,
                 card.remake_line(property, encoded_value(card.version(), property.name, text)));
}

// Compares what a person sees, the kind and the shown label, and ignores the values.
bool reads_like_one_of(const ContactField& field, const std::vector<ContactField>& fields) {
    return std::any_of(fields.begin(), fields.end(), [&](const ContactField& other) {
        return other.kind == field.kind && shown_label(other) == shown_label(field);
    });
}

} // namespace

// Picks the edited fields that belong neither to a table row nor to a line of the card and that
// hold a value. These need a new line.
std::vector<ContactField> added_fields(const Contact& base, const Contact& edited) {
    std::vector<ContactField> before;
    for (const ContactField& field : base.fields) {
        if (!field.writable && field.line < 0) {
            before.push_back(field);
        }
    }
    std::vector<ContactField> added;
    for (const ContactField& field : edited.fields) {
        if (field.writable || field.line >= 0 || is_blank(field.value)) {
            continue;
        }
        if (const auto known = std::find(before.begin(), before.end(), field);
            known != before.end()) {
            // Each known field cancels only one equal field. If base has a number once and edited
            // has it twice, the second one is still reported as added.
            before.erase(known);
        } else {
            added.push_back(field);
        }
    }
    return added;
}

// Carries edits of the fields outside the table into their lines. The result is true when at least
// one edit was not written because its line no longer reads as it did in base.
bool write_own_lines(Vcard& card, const Contact& base, const Contact& edited) {
    bool kept = false;
    for (const ContactField& before : base.fields) {
        if (before.writable || before.line < 0) {
            continue;
        }
        // The line index identifies the field here, as its value may have been edited.
        const auto after = std::find_if(edited.fields.begin(), edited.fields.end(),
                                        [&](const ContactField& field) {
                                            return !field.writable && field.line == before.line;
                                        });
        // A field that is gone from the edited contact counts as an empty value, which makes
        // rewrite_line() remove its line.
        const std::u16string value = after == edited.fields.end() ? u"" : after->value;
        if (value == before.value) {
            continue;
        }
        if (const std::optional<std::size_t> index = line_of(card, before)) {
            rewrite_line(card, *index, value);
        } else {
            kept = true;
        }
    }
    return kept;
}

void add_lines(Vcard& card, const std::vector<ContactField>& fields) {
    for (const ContactField& field : fields) {
        add_field_line(card, field);
    }
}

// Lists the empty fields a person could still add: first the free rows of the table, then the
// kinds that get a line of their own. A choice that would read like an earlier one is left out.
std::vector<ContactField> free_details(const Contact& contact) {
    const EditedDetails present = edited_details(contact);
    std::vector<ContactField> free;
    for (std::size_t r = index_of(Detail::department); r < detail_count; ++r) {
        const DetailRow& row = detail_rows[r];
        ContactField field{std::u16string(row.kind), std::u16string(row.label), {}};
        const bool alike = reads_like_one_of(field, free);
        // A part of N or ORG would change a line rather than add one.
        if (!alike && row.component < 0 && (!present[r] || is_blank(*present[r]))) {
            free.push_back(std::move(field));
        }
    }
    // Beyond those, a line of its own: a second number, an address, a birthday, ...
    for (const LineKind& line : line_kinds) {
        ContactField field{std::u16string(line.kind), std::u16string(line.label), {}, false};
        if (!reads_like_one_of(field, free)) {
            free.push_back(std::move(field));
        }
    }
    return free;
}

// Compares what the edit started from, what the card holds now and what was entered. From "A" to
// "B" is written if the card still has "A", is a conflict if the card now has "C", and is dropped
// if the card already has "B".
CardChanges changes_to_write(const EditedDetails& base, const CardDetails& current,
                             const EditedDetails& edited) {
    CardChanges changes;
    for (std::size_t r = 0; r < detail_count; ++r) {
        // A detail that base did not have counts as empty, so filling it in is a change and
        // leaving it blank is not.
        const std::u16string started = base[r].value_or(std::u16string());
        if (!edited[r] || same(*edited[r], started) || same(*edited[r], current[r])) {
            continue;
        }
        // The card no longer holds what the edit started from. The detail is reported and left out
        // of write, so the card's value stays.
        if (!same(current[r], started)) {
            changes.conflicts.push_back(static_cast<Detail>(r));
            continue;
        }
        changes.write[r] = edited[r];
    }
    return changes;
}

// Rows with a component, middle name and department among them, are written by write_names(),
// because the parts of one property have to be changed together. The rest are written one property
// at a time.
void write_details(Vcard& card, const EditedDetails& changes) {
    const Origins origins = locate(card);
    write_names(card, changes, read_details(card));
    for (std::size_t r = 0; r < detail_count; ++r) {
        const DetailRow& row = detail_rows[r];
        if (changes[r] && row.component < 0) {
            write_single(card, row, origins[r], *changes[r]);
        }
    }
}

// Writes the details and further lines, then makes sure the card has a name to show. On return a
// replaced FN may still be a pending edit, so the finished card has to be taken from text().
void write_new_card(Vcard& card, const Contact& contact) {
    write_details(card, edited_details(contact));
    add_lines(card, added_fields(Contact(), contact));
    // Edits refer to the lines as read: the FN just written is found in the card read again.
    std::optional<Vcard> written = Vcard::parse(card.text());
    if (!written) {
        fatal_error(u"write_new_card()", u"the card no longer parses");
    }
    card = std::move(*written);
    // The names of a contact are set even when empty, so an FN has been written by now, perhaps a
    // blank one. Looking it up in the parsed card lets the code below replace that line; in the
    // old card it would not be found and a second FN would be added.
    if (!is_blank(formatted_name(card))) {
        return;
    }
    const auto named =
        std::find_if(contact.fields.begin(), contact.fields.end(),
                     [](const ContactField& field) { return !is_blank(field.value); });
    if (named != contact.fields.end()) {
        // The first field with a value gives the name, whatever its kind; without one FN stays
        // blank.
        write_formatted_name(card, named->value);
    }
}

// Version 3.0 gets the time with hyphens and colons, the others without. The time must be in UTC
// already, as the Z says so and nothing is converted. The longer form takes 20 characters with a
// four-digit year, which fits the buffer, and the text has nothing to escape.
void write_revision(Vcard& card, const CalendarFields& utc) {
    const bool extended = card.version() == VcardVersion::v3_0;
    char text[32];
    std::snprintf(text, sizeof text,
                  extended ? "%04u-%02u-%02uT%02u:%02u:%02uZ" : "%04u%02u%02uT%02u%02u%02uZ",
                  unsigned{utc.year}, unsigned{utc.month}, unsigned{utc.day}, unsigned{utc.hour},
                  unsigned{utc.minute}, unsigned{utc.second});
    write_line(card, first_of(card, "REV"), "REV", text);
}

// Empty when the card has no UID or only a blank one. Spaces and tabs around the value are cut
// off: in "  ab " first is 2 and last is 3, which gives the two characters "ab".
std::string card_uid(const Vcard& card) {
    const std::optional<std::size_t> uid = first_of(card, "UID");
    if (!uid) {
        return {};
    }
    std::string value = unescape_value(decoded(card, *uid));
    const std::size_t first = value.find_first_not_of(" \t");
    const std::size_t last = value.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

std::uint32_t hash_of_key(const std::string& key) {
    std::uint32_t hash = 2166136261U;
    for (const char byte : key) {
        // The cast matters where char is signed: a byte such as 0xC3 would otherwise be extended
        // to 32 bits and flip the upper bits of the hash too. The product wraps modulo 2^32, and
        // different keys can share a hash.
        hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619U;
    }
    return hash;
}

// Gives 32 random hex digits in groups of 8, 4, 4, 4 and 12, which makes 36 characters with the
// hyphens.
std::string new_card_uid() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string uid;
    for (int i = 0; i < 32; ++i) {
        int value = digit(device);
        if (i == 12) {
            value = 4; // a random (version 4) UUID
        } else if (i == 16) {
            // Sets the top bits of this digit to binary 10, as the UUID layout asks, and keeps two
            // random bits: 14 becomes 8 | 2 = 10, written "a". The result is one of 8, 9, a and b.
            value = 8 | (value & 3);
        }
        // Comes before the digit is added, so a hyphen stands in front of the digits with these
        // indexes.
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            uid += '-';
        }
        uid += digits[value];
    }
    return uid;
}

} // namespace pelicardia
