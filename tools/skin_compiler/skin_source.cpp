/*
 * Turns skin source into a description and a description back into source. Reading goes down line
 * by line: a reader splits a line into words, a table picks the handler by keyword and word count,
 * and the handler appends to the description. Property lines go to whichever form, control or kind
 * was opened last, so the order of lines carries meaning. The first fault stops the reading and
 * keeps its line number. Printing runs the other way, in an order and with a quoting that the
 * reader takes back as the same description.
 */
#include "skin_source.h"

#include "graphics/font_desc.h"
#include "platform/text.h"
#include "skin/format/skin_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <vector>

namespace pelicardia {

namespace {

// Whether the text stood in quotes is kept because keywords and the word flag must be bare. An
// empty text can come only from quotes.
struct Word {
    std::u16string text;
    bool quoted = false;
};

// A carriage return counts as white space, so lines ending in CR LF read like those ending in LF.
// The line feed is absent because the parser has already cut the text there.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The size test comes first because index may equal line.size(), where there is no character to
// look at.
bool ends_word(std::string_view line, std::size_t index) {
    return index == line.size() || is_space(line[index]) || line[index] == '#';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Splits one line into words, or says why it cannot.
class LineReader {
public:
    // Keeps a view, so the text must outlive the reader. The position is not reset: one reader
    // reads one line.
    explicit LineReader(std::string_view line) : m_line(line) {}

    // Returns nothing on success. On a fault, words already holds those read so far, including the
    // broken one.
    std::optional<std::string> read(std::vector<Word>& words) {
        // Bytes that are not valid UTF-8 do not survive the trip to UTF-16 and back unchanged. The
        // whole line is compared, so a comment must be valid too.
        if (platform::utf16_to_utf8(platform::utf8_to_utf16(m_line)) != m_line) {
            return "the line is not valid UTF-8";
        }
        // Each pass skips white space and reads one word, until the line ends or a comment starts.
        while (true) {
            while (m_next < m_line.size() && is_space(m_line[m_next])) {
                ++m_next;
            }
            if (m_next == m_line.size() || m_line[m_next] == '#') {
                return std::nullopt;
            }
            words.emplace_back();
            std::optional<std::string> fault =
                m_line[m_next] == '"' ? read_quoted(words.back()) : read_bare(words.back());
            // Both readers stop just behind their word, so this catches a"b" and "a"b, where a
            // quote touches other characters. A "#" may touch: abc#x is the word abc and a
            // comment.
            if (!fault && !ends_word(m_line, m_next)) {
                fault = "words are separated by white space";
            }
            if (fault) {
                return fault;
            }
        }
    }

private:
    // A backslash has no special meaning here: a\nb stays four characters. The caller has seen a
    // first character that belongs to the word, so the word is not empty.
    std::optional<std::string> read_bare(Word& word) {
        const std::size_t start = m_next;
        while (!ends_word(m_line, m_next) && m_line[m_next] != '"') {
            ++m_next;
        }
        word.text = platform::utf8_to_utf16(m_line.substr(start, m_next - start));
        return std::nullopt;
    }

    // Plain text is copied in runs between escapes. For "ab\tc", ab is flushed at the backslash,
    // the escape adds a tab, and c is flushed at the closing quote.
    std::optional<std::string> read_quoted(Word& word) {
        word.quoted = true;
        ++m_next;
        // Everything before run is already in word.text; flush adds what lies from run to m_next.
        // A run ends at an ASCII character or the end of the line, so it does not cut a UTF-8
        // sequence in two.
        std::size_t run = m_next;
        const auto flush = [&] {
            word.text += platform::utf8_to_utf16(m_line.substr(run, m_next - run));
        };
        while (m_next < m_line.size() && m_line[m_next] != '"') {
            if (m_line[m_next] != '\\') {
                ++m_next;
                continue;
            }
            flush();
            std::optional<std::string> fault = read_escape(word.text);
            if (fault) {
                return fault;
            }
            // The escape has moved m_next past itself; without this step its source characters
            // would be copied as well.
            run = m_next;
        }
        // The loop also ends when the line runs out, so a quoted text cannot span lines; a line
        // break in it has to be written as an escape.
        if (m_next == m_line.size()) {
            return "a quoted text does not end on its line";
        }
        flush();
        // Steps over the closing quote, so that the caller can check what follows it.
        ++m_next;
        return std::nullopt;
    }

    // Starts with m_next on the backslash and, on success, leaves it on the first character after
    // the escape.
    std::optional<std::string> read_escape(std::u16string& text) {
        ++m_next;
        if (m_next == m_line.size()) {
            return "a quoted text does not end on its line";
        }
        const char kind = m_line[m_next++];
        // The two strings run in parallel: n is found at index 2 of plain, and index 2 of meaning
        // is the line feed. A new escape needs an entry at the same place in both.
        constexpr std::string_view plain = "\\\"nrt";
        constexpr std::u16string_view meaning = u"\\\"\n\r\t";
        if (const std::size_t found = plain.find(kind); found != std::string_view::npos) {
            text += meaning[found];
            return std::nullopt;
        }
        if (kind != 'u') {
            return std::string("unknown escape \\") + kind;
        }
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            // The end of the line counts as a bad digit, so a cut-off escape fails without reading
            // past the text.
            const int digit = m_next < m_line.size() ? hex_value(m_line[m_next]) : -1;
            if (digit < 0) {
                return "\\u takes four hexadecimal digits";
            }
            unit = static_cast<char16_t>(unit * 16 + digit);
            ++m_next;
        }
        // The unit is added as it is, so a character outside the basic plane takes two escapes,
        // one for each surrogate.
        text += unit;
        return std::nullopt;
    }

    std::string_view m_line;
    std::size_t m_next = 0;
};

std::string narrow(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

// For messages: nothing is escaped, so the result need not read back as source. Printed source
// goes through word instead.
std::string quoted(std::u16string_view text) {
    return "\"" + narrow(text) + "\"";
}

// Reads a whole decimal number, or gives nothing. Quotes make no difference here, and the wide
// result lets the caller compare it with its own limits before narrowing.
std::optional<std::int64_t> to_number(const Word& word) {
    std::string digits = narrow(word.text);
    // std::from_chars takes a minus sign but no plus sign.
    if (digits.starts_with('+')) {
        digits.erase(0, 1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Reading stops at the first character that is no digit, so 12px would give 12 with end two
    // characters in; requiring end to be the end of the text refuses it. Values beyond 64 bits set
    // error.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return value;
}

// What the latest opening line was, and thus where a property line goes.
enum class Scope { none, form, control, kind };

// Holds the description being built and the state that lasts from line to line. The result is
// moved out at the end, so one parser serves one text.
class Parser {
public:
    // A byte order mark is dropped only at the very start of the text. After a fault the
    // description returned still holds what the earlier lines added.
    ParsedSkin parse(std::string_view text) {
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        // The bound is inclusive so that the piece after the last line feed is visited too, even
        // when empty. There find gives npos, min turns it into the size, and start becomes size +
        // 1, which ends the loop.
        for (std::size_t start = 0; !m_error && start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            ++m_line;
            parse_line(text.substr(start, end - start));
            start = end + 1;
        }
        return {std::move(m_skin), std::move(m_error)};
    }

private:
    using Handler = void (Parser::*)(const std::vector<Word>&);

    // A statement with one allowed length gives the same count twice; picture takes 10 words, or
    // 12 with its flag.
    struct Statement {
        std::string_view keyword;
        std::string_view usage;
        std::array<std::size_t, 2> word_counts; // either, after the keyword
        Handler handler;
    };

    static const std::array<Statement, 14>& statements() {
        static constexpr std::array<Statement, 14> table{{
            {"text_a", "text_a TEXT", {1, 1}, &Parser::text_a},
            {"text_b", "text_b TEXT", {1, 1}, &Parser::text_b},
            {"bitmap", "bitmap NAME", {1, 1}, &Parser::bitmap},
            {"typeface", "typeface NAME DESCRIPTION", {2, 2}, &Parser::typeface},
            {"form", "form NAME", {1, 1}, &Parser::form},
            {"control", "control NAME", {1, 1}, &Parser::control},
            {"kind", "kind NAME", {1, 1}, &Parser::kind},
            {"auto", "auto NAME CLASS", {2, 2}, &Parser::auto_control},
            {"int", "int NAME VALUE", {2, 2}, &Parser::integer},
            {"point", "point NAME X Y", {3, 3}, &Parser::point},
            {"string", "string NAME TEXT", {2, 2}, &Parser::string},
            {"picture",
             "picture NAME BITMAP X0 Y0 X1 Y1 X2 Y2 X3 Y3 [flag N]",
             {10, 12},
             &Parser::picture},
            {"color", "color NAME RED GREEN BLUE ALPHA", {5, 5}, &Parser::color},
            {"font", "font NAME TYPEFACE", {2, 2}, &Parser::font},
        }};
        return table;
    }

    // Later faults are dropped, so a handler may go on after a failure without hiding the first
    // message.
    void fail(std::string message) {
        if (!m_error) {
            m_error = SourceError{m_line, std::move(message)};
        }
    }

    void parse_line(std::string_view line) {
        std::vector<Word> words;
        if (std::optional<std::string> fault = LineReader(line).read(words)) {
            return fail(*fault);
        }
        if (words.empty()) {
            return;
        }
        // A quoted first word becomes an empty keyword, which matches no statement and so ends in
        // the message below.
        const std::string keyword = words.front().quoted ? std::string() : narrow(words[0].text);
        for (const Statement& statement : statements()) {
            if (statement.keyword != keyword) {
                continue;
            }
            const std::size_t count = words.size() - 1;
            // Handlers index their words without checking, and rely on this test for it.
            if (count != statement.word_counts[0] && count != statement.word_counts[1]) {
                return fail("expected: " + std::string(statement.usage));
            }
            // The keyword is left out, so words[0] in a handler is the first word after it.
            return (this->*statement.handler)(std::vector<Word>(words.begin() + 1, words.end()));
        }
        fail("unknown statement " + quoted(words[0].text));
    }

    void header_text(TextItem& item, const Word& word, std::string_view keyword) {
        if (item.line != 0) {
            return fail(std::string(keyword) + " is already given at line " +
                        std::to_string(item.line));
        }
        item = {word.text, m_line};
    }
    void text_a(const std::vector<Word>& words) { header_text(m_skin.text_a, words[0], "text_a"); }
    void text_b(const std::vector<Word>& words) { header_text(m_skin.text_b, words[0], "text_b"); }

    // Bitmaps and typefaces are numbered in the order they are declared.
    void declare(std::map<std::u16string, std::int32_t>& names, std::vector<TextItem>& list,
                 const std::u16string& name, std::u16string text, std::string_view what) {
        // The size before the push is the number the new entry will have: 0 for the first, 1 for
        // the second. A duplicate changes neither map nor list, so numbers and positions stay in
        // step.
        const auto [place, added] = names.try_emplace(name, static_cast<std::int32_t>(list.size()));
        if (!added) {
            return fail(std::string(what) + " " + quoted(name) + " is already declared at line " +
                        std::to_string(list[static_cast<std::size_t>(place->second)].line));
        }
        list.push_back({std::move(text), m_line});
    }
    // The name serves both as the key that picture lines look up and as the text in the list.
    void bitmap(const std::vector<Word>& words) {
        declare(m_bitmaps, m_skin.pictures, words[0].text, words[0].text, "the bitmap");
    }
    // The description is parsed just to check it; the text itself is stored. The typeface's name
    // stays in the parser's map and does not reach the skin description.
    void typeface(const std::vector<Word>& words) {
        FontDesc desc;
        if (!parse_font_desc(words[1].text, desc)) {
            return fail("a font description reads: size bold italic underline face");
        }
        declare(m_typefaces, m_skin.fonts, words[0].text, words[1].text, "the typeface");
    }

    void form(const std::vector<Word>& words) {
        // The node starts with its name, its line and six empty property lists; the form's lists
        // of controls and automatic controls start empty as well.
        m_skin.forms.push_back({{words[0].text, m_line, {}, {}, {}, {}, {}, {}}, {}, {}});
        m_scope = Scope::form;
    }
    void control(const std::vector<Word>& words) {
        // The control scope is allowed so that controls can follow one another. After a kind line
        // a new form line is needed first, even if a form stands further up.
        if (m_scope != Scope::form && m_scope != Scope::control) {
            return fail("a control belongs to a form: write it below a form line");
        }
        m_skin.forms.back().controls.push_back({words[0].text, m_line, {}, {}, {}, {}, {}, {}});
        m_scope = Scope::control;
    }
    void kind(const std::vector<Word>& words) {
        m_skin.kinds.push_back({words[0].text, m_line, {}, {}, {}, {}, {}, {}});
        m_scope = Scope::kind;
    }
    // Leaves the scope alone: properties below an auto line still go to the form or control that
    // was open before it.
    void auto_control(const std::vector<Word>& words) {
        if (m_scope != Scope::form && m_scope != Scope::control) {
            return fail("an automatic control belongs to a form: write it below a form line");
        }
        m_skin.forms.back().auto_controls.push_back({words[0].text, words[1].text, m_line});
    }

    // The handlers set a scope after pushing its item, so back() has something to return. The
    // pointer goes into a vector and holds until the next push, so it must be used at once.
    NodeItem* node() {
        switch (m_scope) {
        case Scope::form:
            return &m_skin.forms.back().node;
        case Scope::control:
            return &m_skin.forms.back().controls.back();
        case Scope::kind:
            return &m_skin.kinds.back();
        case Scope::none:
            break;
        }
        fail("a property belongs to a form, a control or a kind: write it below one");
        return nullptr;
    }

    // Both limits must lie within 32 bits, or the cast at the end would change the value.
    std::optional<std::int32_t> number(const Word& word, std::int64_t low, std::int64_t high) {
        const std::optional<std::int64_t> value = to_number(word);
        if (!value || *value < low || *value > high) {
            fail(quoted(word.text) + " is not a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high));
            return std::nullopt;
        }
        return static_cast<std::int32_t>(*value);
    }
    std::optional<std::int32_t> number(const Word& word) {
        return number(word, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max());
    }

    template <typename Value>
    void add(std::vector<PropertyItem<Value>> NodeItem::*list, const Word& name, Value value) {
        // node() can itself fail, so the error is tested after it. That test also discards values
        // in which a bad number was replaced by 0, which lets picture and color build their value
        // before checking.
        if (NodeItem* target = node(); target != nullptr && !m_error) {
            (target->*list).push_back({name.text, std::move(value), m_line});
        }
    }

    void integer(const std::vector<Word>& words) {
        if (const std::optional<std::int32_t> value = number(words[1])) {
            add(&NodeItem::integers, words[0], *value);
        }
    }
    void point(const std::vector<Word>& words) {
        const std::optional<std::int32_t> x = number(words[1]);
        // Read even if x failed; the first message stands.
        const std::optional<std::int32_t> y = number(words[2]);
        if (x && y) {
            add(&NodeItem::points, words[0], Point{*x, *y});
        }
    }
    void string(const std::vector<Word>& words) {
        add(&NodeItem::strings, words[0], words[1].text);
    }
    // The words are the name, the bitmap, eight coordinates at 2 to 9 and, if present, flag and
    // its number at 10 and 11.
    void picture(const std::vector<Word>& words) {
        const auto bitmap = m_bitmaps.find(words[1].text);
        if (bitmap == m_bitmaps.end()) {
            return fail("unknown bitmap " + quoted(words[1].text) +
                        ": declare it with a bitmap line above");
        }
        PictureValue value{bitmap->second, {}, 0};
        // Point i takes words 2 + 2i and 3 + 2i, so the last one, i = 3, takes 8 and 9.
        for (std::size_t i = 0; i < value.points.size(); ++i) {
            const std::optional<std::int32_t> x = number(words[2 + 2 * i]);
            const std::optional<std::int32_t> y = number(words[3 + 2 * i]);
            value.points[i] = {x.value_or(0), y.value_or(0)};
        }
        if (words.size() == 12) {
            // The marker has to be bare: "flag" in quotes is refused.
            if (words[10].quoted || words[10].text != u"flag") {
                return fail("expected: flag N after the points");
            }
            value.flag = number(words[11]).value_or(0);
        }
        add(&NodeItem::pictures, words[0], value);
    }
    void color(const std::vector<Word>& words) {
        std::array<std::uint8_t, 4> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The limits 0 and 255 make the narrowing to a byte exact.
            bytes[i] = static_cast<std::uint8_t>(number(words[1 + i], 0, 255).value_or(0));
        }
        add(&NodeItem::colors, words[0], Color{bytes[0], bytes[1], bytes[2], bytes[3]});
    }
    // The property stores the typeface's number in the font list, not its name.
    void font(const std::vector<Word>& words) {
        const auto typeface = m_typefaces.find(words[1].text);
        if (typeface == m_typefaces.end()) {
            return fail("unknown typeface " + quoted(words[1].text) +
                        ": declare it with a typeface line above");
        }
        add(&NodeItem::fonts, words[0], typeface->second);
    }

    SkinDescription m_skin;
    std::optional<SourceError> m_error;
    // Raised before each line is parsed, so the first line is 1.
    int m_line = 0;
    Scope m_scope = Scope::none;
    // From a declared name to its position in the matching list of the description.
    std::map<std::u16string, std::int32_t> m_bitmaps;
    std::map<std::u16string, std::int32_t> m_typefaces;
};

// A word that reads back as the same text: bare when that is unambiguous, else quoted.
std::string word(std::u16string_view text) {
    // An empty text needs quotes, or there would be no word at all. Spaces, quotes and "#" would
    // end or break a bare word; control characters, backslashes and everything outside ASCII are
    // sent to the quoted form too.
    bool bare = !text.empty();
    for (const char16_t unit : text) {
        bare = bare && unit > u' ' && unit < 0x7F && unit != u'"' && unit != u'#' && unit != u'\\';
    }
    if (bare) {
        return narrow(text);
    }
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The halves of a surrogate pair make one character and must be converted together. A half
        // without its partner has no UTF-8 form and is written as an escape further down.
        const bool pair = i + 1 < text.size() && unit >= 0xD800 && unit < 0xDC00 &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (pair) {
            // i++ steps over the first half and the loop over the second.
            out += narrow(text.substr(i++, 2));
        } else if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit < u' ' || unit == 0x7F || (unit >= 0xD800 && unit < 0xE000)) {
            constexpr std::string_view digits = "0123456789ABCDEF";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += digits[(unit >> shift) & 0xF];
            }
        } else {
            out += narrow(text.substr(i, 1));
        }
    }
    return out + "\"";
}

// The description holds no typeface names, so they are made from the list position. Declarations
// and font properties both use this function, which keeps them in agreement.
std::string typeface_name(std::int32_t index) {
    return "font" + std::to_string(index);
}

// Keeps a reference to the description, which must outlive the printer. The text is moved out by
// print, so a printer is used once.
class Printer {
public:
    explicit Printer(const SkinDescription& skin) : m_skin(skin) {}

    // Bitmaps and typefaces come first because the parser looks names up as it meets them. A
    // form's properties precede its controls, since below a control line they would belong to that
    // control.
    PrintedSkin print() {
        print_header();
        for (const FormItem& form : m_skin.forms) {
            m_out += "\nform " + word(form.node.name) + "\n";
            print_properties(form.node, "    ");
            for (const AutoControlItem& control : form.auto_controls) {
                m_out += "    auto " + word(control.name) + " " + word(control.class_name) + "\n";
            }
            for (const NodeItem& control : form.controls) {
                m_out += "    control " + word(control.name) + "\n";
                print_properties(control, "        ");
            }
        }
        for (const NodeItem& kind : m_skin.kinds) {
            m_out += "\nkind " + word(kind.name) + "\n";
            print_properties(kind, "    ");
        }
        // The text is handed over even when there is an error, so the caller must look at the
        // error before using it.
        return {std::move(m_out), std::move(m_error)};
    }

private:
    void print_header() {
        for (const auto& [keyword, item] :
             {std::pair{"text_a ", &m_skin.text_a}, std::pair{"text_b ", &m_skin.text_b}}) {
            // An empty header text needs no line: leaving it out reads back as empty.
            if (!item->text.empty()) {
                m_out += keyword + word(item->text) + "\n";
            }
        }
        // From each picture name to the first position that has it, so that the message can name
        // both. The parser would refuse the second bitmap line.
        std::map<std::u16string, std::size_t> seen;
        for (std::size_t i = 0; i < m_skin.pictures.size(); ++i) {
            const auto [place, added] = seen.try_emplace(m_skin.pictures[i].text, i);
            if (!added && !m_error) {
                m_error = "pictures " + std::to_string(place->second) + " and " +
                          std::to_string(i) + " share the name " + quoted(m_skin.pictures[i].text);
            }
            m_out += "bitmap " + word(m_skin.pictures[i].text) + "\n";
        }
        // Written in list order, so that the parser gives each typeface the number it has here.
        for (std::size_t i = 0; i < m_skin.fonts.size(); ++i) {
            m_out += "typeface " + typeface_name(static_cast<std::int32_t>(i)) + " " +
                     word(m_skin.fonts[i].text) + "\n";
        }
    }

    std::string bitmap_name(std::int32_t index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_skin.pictures.size()) {
            if (!m_error) {
                m_error = "picture " + std::to_string(index) + " is not in the picture list";
            }
            // Fills the gap so that printing can go on; the error is set by now, either here or
            // earlier.
            return "?";
        }
        return word(m_skin.pictures[static_cast<std::size_t>(index)].text);
    }

    // Each type has its own list in the description, so properties come out grouped by type, and
    // within a type in list order.
    void print_properties(const NodeItem& node, const std::string& indent) {
        for (const auto& property : node.integers) {
            line(indent, "int", property.name, std::to_string(property.value));
        }
        for (const auto& property : node.points) {
            line(indent, "point", property.name,
                 std::to_string(property.value.x) + " " + std::to_string(property.value.y));
        }
        for (const auto& property : node.strings) {
            line(indent, "string", property.name, word(property.value));
        }
        for (const auto& property : node.pictures) {
            std::string value = bitmap_name(property.value.index);
            for (const Point point : property.value.points) {
                value += " " + std::to_string(point.x) + " " + std::to_string(point.y);
            }
            // The parser sets 0 when the flag is missing, so leaving out a 0 loses nothing.
            if (property.value.flag != 0) {
                value += " flag " + std::to_string(property.value.flag);
            }
            line(indent, "picture", property.name, value);
        }
        for (const auto& property : node.colors) {
            const Color color = property.value;
            line(indent, "color", property.name,
                 std::to_string(color.red) + " " + std::to_string(color.green) + " " +
                     std::to_string(color.blue) + " " + std::to_string(color.alpha));
        }
        for (const auto& property : node.fonts) {
            line(indent, "font", property.name, typeface_name(property.value));
        }
    }

    // The name is quoted here if it needs to be; value must already be in source form, as it may
    // consist of several words.
    void line(const std::string& indent, std::string_view type, std::u16string_view name,
              const std::string& value) {
        m_out += indent + std::string(type) + " " + word(name) + " " + value + "\n";
    }

    const SkinDescription& m_skin;
    std::string m_out;
    std::optional<std::string> m_error;
};

} // namespace

ParsedSkin parse_skin_source(std::string_view text) {
    return Parser().parse(text);
}

// The writer runs only on source that parsed. Its own fault is passed on with its line in the same
// form, so callers handle both kinds alike.
CompiledSkin compile_skin_source(std::string_view text) {
    const ParsedSkin parsed = parse_skin_source(text);
    CompiledSkin compiled;
    if (parsed.error) {
        compiled.error = parsed.error;
    } else if (const std::optional<SkinWriteError> error =
                   write_skin(parsed.skin, compiled.bytes)) {
        compiled.error = SourceError{error->line, error->message};
    }
    return compiled;
}

PrintedSkin print_skin_source(const SkinDescription& skin) {
    return Printer(skin).print();
}

} // namespace pelicardia
