#pragma once

#include "contacts/forward.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

// What finding a contact needs, made once when the contact is loaded or replaced: its words
// folded (lowercase, no accents, in Latin letters), its numbers as digits, and its words as
// the keys of a phone keypad. In UTF-8, which the standard library searches faster than UTF-16,
// and in one allocation, so that a keystroke reads each contact's keys from one place.
struct SearchKeys {
    // Three parts, each item after a separator: the folded words, each number's digits and
    // each word's keypad digits. Where the words spell their keypad digits key for key (words
    // of Latin letters and digits), the third part is not kept: it is read from the words.
    std::string text;
    std::uint32_t digits_at = 0;
    std::uint32_t dial_at = 0;
    bool dial_in_words = false;

    std::string_view words() const { return std::string_view(text).substr(0, digits_at); }
    std::string_view digits() const {
        return std::string_view(text).substr(digits_at, dial_at - digits_at);
    }
    std::string_view dial() const { return std::string_view(text).substr(dial_at); }

    bool operator==(const SearchKeys&) const = default;
};

// A part of a shown text: its start and length in UTF-16 units.
struct TextMark {
    std::size_t start = 0;
    std::size_t length = 0;

    bool operator==(const TextMark&) const = default;
};

// A query as keys compare with it.
struct SearchQuery {
    std::vector<std::string> words;  // each folded word
    std::vector<std::string> digits; // per word: the word if it is all digits, else empty
    std::string dial;                // keypad digits, for a smart-dial query
};

// Finding contacts as the user types. Every word of a text query must start a word of the
// first, middle or last name, the company or an e-mail address, or, if it is all digits, be
// part of a number's digits. Case and accents do not count, and other scripts are compared
// through their Latin transliteration, so "olena" finds "Олена" and "олена" finds "Olena".
// A dial query finds the names whose keypad keys (2 for ABC and for АБВГ, ...) start at a word,
// and the numbers that hold its digits.
class SearchIndex {
public:
    SearchIndex();
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    SearchKeys keys(const Contact& contact) const;
    SearchQuery text_query(std::u16string_view text) const;
    // Only the digits of text count.
    static SearchQuery dial_query(std::u16string_view text);

    // An empty query matches every contact.
    static bool matches(const SearchKeys& keys, const SearchQuery& query);
    // The parts of a shown text that the query matched, in order: the start of each word that
    // a query word starts, or, for a dial query, the letters its digits spell from a word's
    // start on. A word whose folded form is not one unit for one unit is marked whole.
    std::vector<TextMark> marks(std::u16string_view text, const SearchQuery& query) const;

private:
    // Lowercase, without accents, in Latin letters.
    std::u16string fold(std::u16string_view text) const;
    // Lowercase and without accents, in its own script.
    std::u16string keypad_fold(std::u16string_view text) const;
    void add_words(std::string& words, std::string& dial, std::u16string_view text) const;
    // The keypad digits of a word, as its keys spell it.
    std::string word_keys(std::u16string_view word) const;
    // How many units of word a marked prefix of folded length covers.
    static std::size_t marked_length(std::u16string_view word, std::size_t folded_size,
                                     std::size_t length);

    struct Impl; // the ICU transliterators and decomposition
    std::unique_ptr<Impl> m_impl;
};

} // namespace pelicardia
