#include "contacts/search_index.h"

#include "contacts/contact.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <utility>

namespace pelicardia {

namespace {

constexpr char separator = ' ';

// The keys of a phone keypad: Latin letters as printed on it, Cyrillic ones as a Russian
// keypad places them (with the Ukrainian letters beside their Russian neighbours).
constexpr std::array<std::pair<std::u16string_view, char16_t>, 16> keypad_letters{{
    {u"abc", u'2'},
    {u"def", u'3'},
    {u"ghi", u'4'},
    {u"jkl", u'5'},
    {u"mno", u'6'},
    {u"pqrs", u'7'},
    {u"tuv", u'8'},
    {u"wxyz", u'9'},
    {u"абвгґ", u'2'},
    {u"деёжзє", u'3'},
    {u"ийклії", u'4'},
    {u"мноп", u'5'},
    {u"рсту", u'6'},
    {u"фхцч", u'7'},
    {u"шщъы", u'8'},
    {u"ьэюя", u'9'},
}};

bool is_digit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// The key of one lowercase unit; 0 for a unit on no key.
char16_t keypad_key(char16_t unit) {
    if (is_digit(unit)) {
        return unit;
    }
    for (const auto& [letters, key] : keypad_letters) {
        if (letters.find(unit) != std::u16string_view::npos) {
            return key;
        }
    }
    return 0;
}

// Letters and digits of any script belong to a word, as do the marks on them and the halves of
// a character outside the basic plane.
bool is_word_unit(char16_t unit) {
    return u_isalnum(unit) || U16_IS_SURROGATE(unit) || u_charType(unit) == U_NON_SPACING_MARK;
}

// Calls add with each word of text.
template <typename Add>
void for_each_word(std::u16string_view text, Add add) {
    std::size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && !is_word_unit(text[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < text.size() && is_word_unit(text[end])) {
            ++end;
        }
        if (end > start) {
            add(text.substr(start, end - start));
        }
        start = end;
    }
}

// Whether word starts one of the words of keys. Searching for the word's first letter skips
// most places faster than searching for the separator before it.
bool starts_word(std::string_view words, std::string_view word) {
    for (std::size_t at = words.find(word); at != std::string_view::npos;
         at = words.find(word, at + 1)) {
        if (words[at - 1] == separator) {
            return true;
        }
    }
    return false;
}

// The keypad digit of a byte of folded words, the separator as itself; 0 for any other byte.
constexpr std::array<char, 256> keypad_bytes = [] {
    std::array<char, 256> bytes{};
    bytes[static_cast<unsigned char>(separator)] = separator;
    for (char digit = '0'; digit <= '9'; ++digit) {
        bytes[static_cast<unsigned char>(digit)] = digit;
    }
    for (const auto& [letters, key] : keypad_letters) {
        for (const char16_t letter : letters) {
            if (letter < 0x80) {
                bytes[letter] = static_cast<char>(key);
            }
        }
    }
    return bytes;
}();

char keypad_byte(char byte) {
    return keypad_bytes[static_cast<unsigned char>(byte)];
}

// Whether the words' keypad digits are the dial part, key for key.
bool words_spell(std::string_view words, std::string_view dial) {
    return words.size() == dial.size() &&
           std::equal(words.begin(), words.end(), dial.begin(),
                      [](char word, char key) { return keypad_byte(word) == key; });
}

// Whether keys, read from the start of one of dial's words on over the ends of the words that
// follow, begin with keys; key_at gives the dial's unit at a place.
template <typename KeyAt>
bool starts_keys(std::size_t size, KeyAt key_at, std::string_view keys) {
    for (std::size_t start = 1; start < size; ++start) {
        if (key_at(start) != keys.front() || key_at(start - 1) != separator) {
            continue;
        }
        std::size_t matched = 0;
        for (std::size_t at = start; at < size && matched < keys.size(); ++at) {
            const char key = key_at(at);
            if (key == separator) {
                continue;
            }
            if (key != keys[matched]) {
                break;
            }
            ++matched;
        }
        if (matched == keys.size()) {
            return true;
        }
    }
    return false;
}

bool is_ascii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// Latin letters, their accents and the common punctuation: nothing to transliterate.
bool is_latin(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) {
        return unit < 0x250 || (unit >= 0x300 && unit < 0x370) || (unit >= 0x1E00 && unit < 0x1F00);
    });
}

std::unique_ptr<icu::Transliterator> make_transliterator(const char* rules) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(
        icu::Transliterator::createInstance(rules, UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !transliterator) {
        fatal_error(u"SearchIndex",
                    u"ICU has no transliterator for " + platform::utf8_to_utf16(rules));
    }
    return transliterator;
}

std::u16string transliterated(const icu::Transliterator& transliterator, std::u16string_view text) {
    icu::UnicodeString string(text.data(), static_cast<int32_t>(text.size()));
    transliterator.transliterate(string);
    return std::u16string(string.getBuffer(), static_cast<std::size_t>(string.length()));
}

} // namespace

// The rule-based transliterators are slow, so they run only where they are needed: Any-Latin
// on text outside the Latin script, Latin-ASCII on the Latin letters that remain after the
// accents are taken off (ß, ł, ø, ...).
struct SearchIndex::Impl {
    std::unique_ptr<icu::Transliterator> latin = make_transliterator("Any-Latin");
    std::unique_ptr<icu::Transliterator> ascii = make_transliterator("Latin-ASCII");
    const icu::Normalizer2* decomposition = nullptr;
};

SearchIndex::SearchIndex() : m_impl(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    m_impl->decomposition = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        fatal_error(u"SearchIndex", u"ICU has no NFD normalizer");
    }
}

SearchIndex::~SearchIndex() = default;

std::u16string SearchIndex::fold(std::u16string_view text) const {
    if (is_ascii(text)) {
        return platform::to_lower(text);
    }
    std::u16string latin =
        is_latin(text) ? std::u16string(text) : transliterated(*m_impl->latin, text);
    std::u16string plain = keypad_fold(latin);
    return is_ascii(plain) ? plain : platform::to_lower(transliterated(*m_impl->ascii, plain));
}

std::u16string SearchIndex::keypad_fold(std::u16string_view text) const {
    if (is_ascii(text)) {
        return platform::to_lower(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = m_impl->decomposition->normalize(
        icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())), status);
    std::u16string plain;
    plain.reserve(static_cast<std::size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length(); ++i) {
        const char16_t unit = decomposed.charAt(i);
        if (u_charType(unit) != U_NON_SPACING_MARK) {
            plain += platform::to_lower(unit);
        }
    }
    return plain;
}

void SearchIndex::add_words(std::string& words, std::string& dial, std::u16string_view text) const {
    if (text.empty()) {
        return;
    }
    for_each_word(fold(text), [&](std::u16string_view word) {
        words += separator;
        words += platform::utf16_to_utf8(word);
    });
    for_each_word(keypad_fold(text), [&](std::u16string_view word) {
        dial += separator;
        dial += word_keys(word);
    });
}

std::string SearchIndex::word_keys(std::u16string_view word) const {
    std::string keys;
    for (const char16_t unit : word) {
        const char16_t key = keypad_key(unit);
        if (key == 0) {
            // A word of another script takes the keys of its Latin letters.
            keys.clear();
            for (const char16_t latin : fold(word)) {
                if (const char16_t latin_key = keypad_key(latin)) {
                    keys += static_cast<char>(latin_key);
                }
            }
            return keys;
        }
        keys += static_cast<char>(key);
    }
    return keys;
}

std::size_t SearchIndex::marked_length(std::u16string_view word, std::size_t folded_size,
                                       std::size_t length) {
    return folded_size == word.size() ? std::min(length, word.size()) : word.size();
}

std::vector<TextMark> SearchIndex::marks(std::u16string_view text, const SearchQuery& query) const {
    std::vector<TextMark> marks;
    std::string_view dial = query.dial;
    bool spelling = false; // a dial query goes on over the words after the one it began in
    for_each_word(text, [&](std::u16string_view word) {
        const auto start = static_cast<std::size_t>(word.data() - text.data());
        if (!query.dial.empty()) {
            const std::u16string plain = keypad_fold(word);
            const std::string keys = word_keys(plain);
            if (!spelling) {
                dial = query.dial;
            }
            const std::size_t common = std::min(keys.size(), dial.size());
            if (common == 0 || keys.compare(0, common, dial, 0, common) != 0) {
                spelling = false;
                return;
            }
            const bool whole = keys.size() != plain.size();
            marks.push_back(
                {start, whole ? word.size() : marked_length(word, plain.size(), common)});
            dial.remove_prefix(common);
            spelling = !dial.empty();
            return;
        }
        const std::string folded = platform::utf16_to_utf8(fold(word));
        std::size_t longest = 0;
        for (const std::string& query_word : query.words) {
            if (folded.starts_with(query_word)) {
                longest = std::max(longest, query_word.size());
            }
        }
        if (longest > 0) {
            const std::u16string prefix = platform::utf8_to_utf16(folded.substr(0, longest));
            const std::size_t folded_size = platform::utf8_to_utf16(folded).size();
            marks.push_back({start, marked_length(word, folded_size, prefix.size())});
        }
    });
    return marks;
}

SearchKeys SearchIndex::keys(const Contact& contact) const {
    std::string words;
    std::string digits;
    std::string dial;
    add_words(words, dial, contact.first_name);
    for (const ContactField& field : contact.fields) {
        if (field.kind == field_kind::middle_name) {
            add_words(words, dial, field.value);
        }
    }
    add_words(words, dial, contact.last_name);
    add_words(words, dial, contact.company);
    for (const ContactField& field : contact.fields) {
        if (field.kind == field_kind::e_mail) {
            add_words(words, dial, field.value);
        } else if (is_telephone(field)) {
            digits += separator;
            for (const char16_t unit : field.value) {
                if (is_digit(unit)) {
                    digits += static_cast<char>(unit);
                }
            }
        }
    }
    SearchKeys keys;
    keys.digits_at = static_cast<std::uint32_t>(words.size());
    keys.dial_at = static_cast<std::uint32_t>(words.size() + digits.size());
    keys.dial_in_words = words_spell(words, dial);
    if (keys.dial_in_words) {
        dial.clear();
    }
    // Exactly as long as the parts: every contact keeps its keys.
    keys.text.reserve(words.size() + digits.size() + dial.size());
    keys.text.append(words).append(digits).append(dial);
    return keys;
}

SearchQuery SearchIndex::text_query(std::u16string_view text) const {
    SearchQuery query;
    for_each_word(fold(text), [&](std::u16string_view word) {
        const std::string utf8 = platform::utf16_to_utf8(word);
        query.words.push_back(utf8);
        const bool digits = std::all_of(word.begin(), word.end(), is_digit);
        query.digits.push_back(digits ? utf8 : std::string());
    });
    return query;
}

SearchQuery SearchIndex::dial_query(std::u16string_view text) {
    SearchQuery query;
    for (const char16_t unit : text) {
        if (is_digit(unit)) {
            query.dial += static_cast<char>(unit);
        }
    }
    return query;
}

bool SearchIndex::matches(const SearchKeys& keys, const SearchQuery& query) {
    if (!query.dial.empty()) {
        if (keys.digits().find(query.dial) != std::string_view::npos) {
            return true;
        }
        const std::string_view dial = keys.dial_in_words ? keys.words() : keys.dial();
        return keys.dial_in_words
                   ? starts_keys(
                         dial.size(), [&](std::size_t at) { return keypad_byte(dial[at]); },
                         query.dial)
                   : starts_keys(
                         dial.size(), [&](std::size_t at) { return dial[at]; }, query.dial);
    }
    for (std::size_t i = 0; i < query.words.size(); ++i) {
        if (starts_word(keys.words(), query.words[i])) {
            continue;
        }
        if (!query.digits[i].empty() &&
            keys.digits().find(query.digits[i]) != std::string_view::npos) {
            continue;
        }
        return false;
    }
    return true;
}

} // namespace pelicardia
