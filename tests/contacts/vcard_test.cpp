/*
 * Feeds literal card texts to the parser and compares the results with values written by hand,
 * down to the bytes. A property's text is read in two steps, decoding and then unescaping, and
 * text_of joins them for the tests. The escaping and editing tests go the other way: they build a
 * value or a line for a given version, then read it back or compare it with the bytes expected.
 * Bytes that nobody edited must survive, so text() and bytes() are compared with whole files.
 * Property indexes start after BEGIN, so a VERSION line that comes first has index 0.
 */
#include "contacts/services/vcard.h"

#include "platform/text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace pelicardia {
namespace {

// The name is compared exactly, so pass it in capitals as the parser stores it. nth falls only on
// a matching name, because && skips the decrement otherwise. The reference points into the card,
// or to a static empty property after a miss, which lets a failing test run on without dangling.
const VcardProperty& property_named(const Vcard& card, std::string_view name, int nth = 0) {
    for (const VcardProperty& property : card.properties()) {
        if (property.name == name && nth-- == 0) {
            return property;
        }
    }
    static const VcardProperty none;
    ADD_FAILURE() << "no property " << name;
    return none;
}

// Uses EXPECT and not ASSERT because ASSERT can leave only a function that returns void. After a
// failure the caller gets an empty card. The argument of value_or is evaluated on every call, so
// the fallback text must itself parse.
Vcard parsed(std::string_view text) {
    std::optional<Vcard> card = Vcard::parse(text);
    EXPECT_TRUE(card.has_value()) << text;
    return card.value_or(*Vcard::parse("BEGIN:VCARD\r\nEND:VCARD\r\n"));
}

// Decoding comes first because it undoes the transfer encoding and the charset, for which it needs
// the card's version; the backslash escapes belong to the text underneath.
std::string text_of(const Vcard& card, std::string_view name) {
    return unescape_value(decode_value(property_named(card, name), card.version()));
}

std::vector<std::string> physical_lines(std::string_view text) {
    std::vector<std::string> lines;
    // The braces make this a variable; with parentheses in their place the line would declare a
    // function.
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) {
        // getline stops at the line feed and leaves the carriage return, which must not count
        // towards the length of a line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// A byte of the form 11xxxxxx starts a multi-byte character, so as the last byte of a line it has
// lost its continuation. For the two-octet character used here, C3 at the end gives true and BC,
// which masks to 80, gives false.
bool splits_utf8_sequence(const std::string& line) {
    return !line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0;
}

TEST(VcardParse, ReadsGroupsParametersAndValues) {
    const Vcard card = parsed("BEGIN:VCARD\r\n"
                              "VERSION:3.0\r\n"
                              "item1.TEL;type=CELL;type=pref:+49 171 1234567\r\n"
                              "TEL;TYPE=\"work,voice\":030 123\r\n"
                              "tel;TYPE=HOME,FAX:030 999\r\n"
                              "X-CUSTOM;X-PARAM=\"a;b:c\":value:with:colons\r\n"
                              "END:VCARD\r\n");
    // VERSION, three telephone lines and X-CUSTOM make five. The check has to stop the test on
    // failure, since the lines below index into the list.
    ASSERT_EQ(card.properties().size(), 5u);
    EXPECT_EQ(card.version(), VcardVersion::v3_0);
    const VcardProperty& mobile = card.properties()[1];
    EXPECT_EQ(mobile.group, "item1");
    EXPECT_EQ(mobile.name, "TEL");
    EXPECT_TRUE(has_type(mobile, "cell"));
    EXPECT_TRUE(has_type(mobile, "PREF"));
    EXPECT_FALSE(has_type(mobile, "work"));
    EXPECT_EQ(mobile.value, "+49 171 1234567");
    // The quoted list "work,voice" counts as two types, just like the unquoted HOME,FAX of the
    // next property.
    EXPECT_TRUE(has_type(card.properties()[2], "VOICE"));
    EXPECT_TRUE(has_type(card.properties()[3], "fax"));
    // The line was written as "tel"; names are stored in capitals.
    EXPECT_EQ(card.properties()[3].name, "TEL");
    const VcardProperty& custom = card.properties()[4];
    ASSERT_NE(find_parameter(custom, "X-PARAM"), nullptr);
    // Inside quotes a semicolon does not end the parameter and a colon does not start the value.
    // The quotes themselves are dropped.
    EXPECT_EQ(find_parameter(custom, "X-PARAM")->value, "a;b:c");
    EXPECT_EQ(custom.value, "value:with:colons");
}

TEST(VcardParse, ReadsBareParametersOf21) {
    const Vcard card = parsed("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                              "TEL;CELL;WORK:0171\r\n"
                              "NOTE;QUOTED-PRINTABLE:a=3Db\r\n"
                              "END:VCARD\r\n");
    const VcardProperty& tel = property_named(card, "TEL");
    EXPECT_TRUE(has_type(tel, "CELL"));
    EXPECT_TRUE(has_type(tel, "WORK"));
    // The encoding is given without "ENCODING=", and =3D still has to become an equals sign.
    EXPECT_EQ(text_of(card, "NOTE"), "a=b");
    EXPECT_EQ(card.version(), VcardVersion::v2_1);
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The file is a C string and therefore cannot contain a zero byte.
struct DecodeCase {
    const char* name;
    const char* file;
    const char* property;
    std::string expected;
};

// Listed by its name, not its bytes.
void PrintTo(const DecodeCase& row, std::ostream* out) {
    *out << row.name;
}

class VcardDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(VcardDecode, GivesTheText) {
    const Vcard card = parsed(GetParam().file);
    EXPECT_EQ(text_of(card, GetParam().property), GetParam().expected);
    // Decoding must not touch the stored text: folds, odd line ends and the byte order mark all
    // come back as they were read.
    EXPECT_EQ(card.text(), GetParam().file);
}

// The version decides what a fold leaves behind. In 3.0 the break and one blank go, so two blanks
// before "three" leave one and the tab before "four" leaves none; in 2.1 only the break goes and
// the blank stays. Without a charset, 2.1 bytes that are not valid UTF-8 are read as Windows-1252,
// so 80 becomes the euro sign. Some literals are split after a hex escape because the following
// letter, such as the e after 9F, would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, VcardDecode,
    testing::Values(
        DecodeCase{
            "folded_30_drops_one_blank",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:one two\r\n  three\r\n\tfour\r\nEND:VCARD\r\n",
            "NOTE",
            "one two three"
            "four"},
        DecodeCase{"folded_21_keeps_the_blank",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:one two\r\n three\r\nEND:VCARD\r\n", "NOTE",
                   "one two three"},
        DecodeCase{"folded_inside_utf8",
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:J\xC3\r\n \xBCrgen\r\nEND:VCARD\r\n", "FN",
                   "J\xC3\xBCrgen"},
        DecodeCase{"quoted_printable_soft_breaks",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                   "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Stra=C3=9Fe=0D=0Aund =\r\n"
                   "Weg=\r\n"
                   "=3D\r\nEND:VCARD\r\n",
                   "NOTE",
                   "Stra\xC3\x9F"
                   "e\r\nund Weg="},
        DecodeCase{"latin1_charset",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                   "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller\r\nEND:VCARD\r\n",
                   "N", "M\xC3\xBCller"},
        DecodeCase{"latin1_bytes_without_encoding",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller\r\nEND:VCARD\r\n",
                   "N", "M\xC3\xBCller"},
        DecodeCase{"escapes",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:a\\, b\\; c\\\\d\\ne\\Nf\r\nEND:VCARD\r\n",
                   "NOTE", "a, b; c\\d\ne\nf"},
        DecodeCase{"line_feeds_only", "BEGIN:VCARD\nVERSION:3.0\nFN:Anna\n Berg\nEND:VCARD\n", "FN",
                   "AnnaBerg"},
        DecodeCase{"cr_cr_lf_line_ends_fold",
                   "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Anna\r\r\n  Berg\r\r\nEND:VCARD\r\r\n",
                   "FN", "Anna Berg"},
        DecodeCase{"cr_line_ends", "BEGIN:VCARD\rVERSION:3.0\rFN:Anna\r Berg\rEND:VCARD\r", "FN",
                   "AnnaBerg"},
        DecodeCase{"stray_cr_ends_the_line",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\rNOTE:x\r\nEND:VCARD\r\n", "FN", "Anna"},
        DecodeCase{"windows_1252_without_charset_21",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xFCller \x80\r\nEND:VCARD\r\n", "N",
                   "M\xC3\xBCller \xE2\x82\xAC"},
        DecodeCase{"utf8_without_charset_21",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller\r\nEND:VCARD\r\n", "N",
                   "M\xC3\xBCller"},
        DecodeCase{"escaped_colon",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nURL:http\\://a.example\r\nEND:VCARD\r\n", "URL",
                   "http://a.example"},
        DecodeCase{"byte_order_mark",
                   "\xEF\xBB\xBF"
                   "BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n",
                   "FN", "Anna"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(VcardParse, RejectsTextWithoutACompleteCard) {
    EXPECT_FALSE(Vcard::parse("").has_value());
    EXPECT_FALSE(Vcard::parse("FN:Anna\r\n").has_value());
    // A card that begins but never ends is refused as a whole, not returned in part.
    EXPECT_FALSE(Vcard::parse("BEGIN:VCARD\r\nFN:Anna\r\n").has_value());
}

TEST(VcardParse, TakesTheFirstCardAndKeepsTheRest) {
    const std::string file = "junk before\r\nBEGIN:VCARD\r\nFN:First\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nFN:Second\r\nEND:VCARD\r\n";
    const Vcard card = parsed(file);
    ASSERT_EQ(card.properties().size(), 1u);
    EXPECT_EQ(text_of(card, "FN"), "First");
    // Text before the first card and the whole second card stay in text(), though neither adds a
    // property.
    EXPECT_EQ(card.text(), file);
}

TEST(VcardParse, Base64Of21EndsWithAnEmptyLine) {
    // In 2.1 the continuation lines of base64 need no leading blank, so the empty line is what
    // ends the value. The four pieces decode to "Hel", "lo ", "wor" and "ld". Were the end missed,
    // TEL would be swallowed and the count of three would fail.
    const Vcard card = parsed("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                              "PHOTO;ENCODING=BASE64;TYPE=JPEG:SGVs\r\n"
                              "bG8g\r\n"
                              "  d29y\r\n"
                              "bGQ=\r\n"
                              "\r\n"
                              "TEL:1\r\nEND:VCARD\r\n");
    ASSERT_EQ(card.properties().size(), 3u);
    EXPECT_EQ(decode_binary(property_named(card, "PHOTO")), "Hello world");
    EXPECT_EQ(property_named(card, "TEL").value, "1");
}

TEST(VcardParse, DecodesInlinePhotos) {
    const Vcard card = parsed("BEGIN:VCARD\r\nVERSION:4.0\r\n"
                              "PHOTO:data:image/png;base64,SGVs\r\n bG8=\r\n"
                              "LOGO;ENCODING=b;TYPE=JPEG:SGVs\r\n bG8=\r\n"
                              "SOUND:https://example.org/a.png\r\n"
                              "KEY:data:text/plain,abc\r\n"
                              "X-ESCAPED:data:image/png\\;base64\\,SGVs\r\n bG8=\r\n"
                              "END:VCARD\r\n");
    EXPECT_EQ(decode_binary(property_named(card, "PHOTO")), "Hello");
    EXPECT_EQ(decode_binary(property_named(card, "LOGO")), "Hello");
    // A link to a picture holds no bytes of its own, so there is nothing to decode. The same goes
    // for the next one, a data URI that is not marked as base64.
    EXPECT_EQ(decode_binary(property_named(card, "SOUND")), std::nullopt);
    EXPECT_EQ(decode_binary(property_named(card, "KEY")), std::nullopt);
    // Here the semicolon and the comma of the data URI are escaped, and it must still be
    // recognised.
    EXPECT_EQ(decode_binary(property_named(card, "X-ESCAPED")), "Hello");
}

TEST(VcardParse, SplitsComponentsAtUnescapedSemicolons) {
    // The parts keep their backslashes, so unescaping has to follow the split; done first, it
    // would turn "Anna\;Maria" into two parts. Empty parts count, including the one after the last
    // semicolon.
    EXPECT_EQ(split_components("Berg;Anna\\;Maria;;Dr.;"),
              (std::vector<std::string>{"Berg", "Anna\\;Maria", "", "Dr.", ""}));
    // An empty value is one empty component, not an empty list.
    EXPECT_EQ(split_components(""), (std::vector<std::string>{""}));
}

struct EscapeCase {
    const char* name;
    VcardVersion version;
    VcardValueKind kind;
    std::string text;
    std::string escaped;
};

// Listed by its name, not its bytes.
void PrintTo(const EscapeCase& row, std::ostream* out) {
    *out << row.name;
}

class VcardEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(VcardEscape, EscapesAndComesBack) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escape_value(c.text, c.version, c.kind), c.escaped);
    std::string expected = c.text;
    // A line break returns as a single line feed whatever it was before, so the expected text
    // loses the carriage return of each pair: "d\r\ne" becomes "d\ne".
    for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) {
        expected.erase(at, 1);
    }
    const std::vector<std::string> parts = split_components(c.escaped);
    // An escaped component must survive the split in one piece. Other kinds may hold a bare
    // semicolon, as text does in 2.1, and would fall apart here.
    if (c.kind == VcardValueKind::component) {
        ASSERT_EQ(parts.size(), 1u);
    }
    EXPECT_EQ(unescape_value(c.escaped), expected);
}

// Version and kind together decide what gets a backslash. In 2.1 a semicolon is escaped in a
// component but not in plain text, and a comma in neither. A URI is left as it is, because a
// backslash would change the address.
INSTANTIATE_TEST_SUITE_P(
    Cases, VcardEscape,
    testing::Values(EscapeCase{"text_30", VcardVersion::v3_0, VcardValueKind::text, "a,b;c\\d\r\ne",
                               "a\\,b\\;c\\\\d\\ne"},
                    EscapeCase{"component_40", VcardVersion::v4_0, VcardValueKind::component,
                               "Anna;Maria, B", "Anna\\;Maria\\, B"},
                    EscapeCase{"uri_30", VcardVersion::v3_0, VcardValueKind::uri,
                               "https://a.example/x,y;z", "https://a.example/x,y;z"},
                    EscapeCase{"text_21", VcardVersion::v2_1, VcardValueKind::text, "a,b;c\nd",
                               "a,b;c\nd"},
                    EscapeCase{"component_21", VcardVersion::v2_1, VcardValueKind::component,
                               "a,b;c", "a,b\\;c"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(VcardEdit, LeavesUntouchedBytesAsTheyWere) {
    // The file ends its lines with a bare line feed, and make_line has to follow it.
    const std::string file = "BEGIN:VCARD\nVERSION:3.0\nFN:Anna\nNOTE:long\n  folded\n"
                             "TEL:1\nEND:VCARD\n";
    Vcard card = parsed(file);
    EXPECT_EQ(card.text(), file);
    card.replace(1, card.make_line("", "FN", {}, "Berta"));
    // An empty replacement removes the property, here TEL. The ones before it keep their indexes,
    // so 2 is still NOTE in the next call.
    card.replace(3, "");
    // The new line goes after the folded continuation of NOTE, not between its two physical lines.
    card.insert_after(2, card.make_line("item2", "EMAIL", {"TYPE=INTERNET"}, "b@example.org"));
    // Appending puts the line before END:VCARD, so the card stays complete.
    card.append(card.make_line("", "TITLE", {}, "Boss"));
    EXPECT_EQ(card.text(), "BEGIN:VCARD\nVERSION:3.0\nFN:Berta\nNOTE:long\n  folded\n"
                           "item2.EMAIL;TYPE=INTERNET:b@example.org\nTITLE:Boss\nEND:VCARD\n");
}

TEST(VcardEdit, RemakeKeepsParametersButNotTheOldEncoding) {
    Vcard card = parsed("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                        "item1.TEL;CELL;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1;X-A=1:0=31\r\n"
                        "END:VCARD\r\n");
    // The new value is written plainly, so the old ENCODING and CHARSET must go, or a reader would
    // decode it by rules it was not written in. The group and the other parameters stay.
    EXPECT_EQ(card.remake_line(card.properties()[1], "0172"), "item1.TEL;CELL;X-A=1:0172\r\n");
}

TEST(VcardEdit, FoldsModernLinesAt75OctetsWithoutSplittingCharacters) {
    const std::string name = "\xC3\xBC"; // two octets
    std::string value;
    // The pattern repeats every three octets, so a limit counted in octets alone could fall inside
    // the two-octet character.
    for (int i = 0; i < 60; ++i) {
        value += "a" + name;
    }
    Vcard card = parsed("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n");
    const std::string line = card.make_line("", "NOTE", {}, value);
    const std::vector<std::string> lines = physical_lines(line);
    // "NOTE:" and 180 octets make 185, which cannot fit into two lines of 75.
    ASSERT_GT(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 75u) << i;
        EXPECT_FALSE(splits_utf8_sequence(lines[i])) << i;
        // The value contains no blank, so a blank at the start of a line can only come from
        // folding. The first line must have none.
        EXPECT_EQ(i > 0, lines[i].starts_with(' ')) << i;
    }
    card.append(line);
    EXPECT_EQ(text_of(parsed(card.text()), "NOTE"), value);
}

TEST(VcardEdit, Writes21LinesAsQuotedPrintableWhenNeeded) {
    Vcard card = parsed("BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n");
    // Short ASCII text needs no encoding and stays readable.
    EXPECT_EQ(card.make_line("", "TEL", {"CELL"}, "0171"), "TEL;CELL:0171\r\n");
    const std::string value =
        "J\xC3\xBCrgen = the long one, with trailing blanks and a line\nbreak "
        "that takes the line over seventy-five octets ";
    const std::string line = card.make_line("", "NOTE", {}, value);
    // The charset is named because the text goes beyond ASCII. The equals sign is encoded too,
    // since it introduces an escape in quoted-printable.
    EXPECT_TRUE(line.starts_with("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen =3D"));
    for (const std::string& physical : physical_lines(line)) {
        EXPECT_LE(physical.size(), 75u);
        // Blanks at the end of a quoted-printable line may get lost on the way, so the writer must
        // not leave one there, not even the blank that ends the value.
        EXPECT_FALSE(physical.ends_with(' '));
    }
    card.append(line);
    std::string expected = value;
    // Line breaks in quoted-printable come back as a carriage return and a line feed. One
    // replacement is enough, as the value has a single break.
    expected.replace(expected.find('\n'), 1, "\r\n");
    EXPECT_EQ(text_of(parsed(card.text()), "NOTE"), expected);
}

TEST(VcardEdit, Long21AsciiLinesAreFoldedWithoutACharset) {
    Vcard card = parsed("BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n");
    // 100 letters exceed one line. A plain 2.1 fold would leave its blank in the value, whereas
    // the soft breaks of quoted-printable vanish on reading.
    const std::string value(100, 'x');
    const std::string line = card.make_line("", "NOTE", {}, value);
    EXPECT_TRUE(line.starts_with("NOTE;ENCODING=QUOTED-PRINTABLE:"));
    card.append(line);
    EXPECT_EQ(text_of(parsed(card.text()), "NOTE"), value);
}

// Puts the byte order mark first and then both bytes of each unit. The unit 00FC of the letter ü
// becomes FC 00 in little endian and 00 FC in big endian.
std::string utf16(std::string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : platform::utf8_to_utf16(text)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // The braces build a string of exactly two bytes, so the zero byte of an ASCII letter is
        // kept.
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

TEST(VcardFileParse, ReadsEveryCardAndGivesTheFileBackByteForByte) {
    // The third card has no END, so two cards are counted, yet its bytes still belong to the file.
    const std::string file = "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\njunk\r\n"
                             "BEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:C\r\n";
    std::optional<VcardFile> cards = VcardFile::parse(file);
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 2u);
    EXPECT_EQ(text_of(cards->card(1), "FN"), "B");
    EXPECT_EQ(cards->bytes(), file);
    cards->remove(0);
    // Removing a card takes out its own bytes alone; the junk that followed it now opens the file.
    EXPECT_EQ(cards->bytes(),
              "junk\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:C\r\n");
    EXPECT_FALSE(VcardFile::parse("BEGIN:VCARD\r\nFN:C\r\n"));
}

TEST(VcardFileParse, ReadsUtf16AndWritesItBackInItsByteOrder) {
    for (const bool little : {true, false}) {
        const std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xC3\xBCrgen\r\nEND:VCARD\r\n";
        std::optional<VcardFile> cards = VcardFile::parse(utf16(text, little));
        ASSERT_TRUE(cards) << little;
        EXPECT_EQ(text_of(cards->card(0), "FN"), "J\xC3\xBCrgen");
        EXPECT_EQ(cards->bytes(), utf16(text, little));
        // The card is edited in place through the reference, and bytes() has to show the change,
        // still with the byte order mark and order of the input.
        Vcard& card = cards->card(0);
        card.replace(1, card.make_line("", "FN", {}, "Anna"));
        EXPECT_EQ(cards->bytes(),
                  utf16("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nEND:VCARD\r\n", little));
    }
}

} // namespace
} // namespace pelicardia
