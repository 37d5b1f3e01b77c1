/*
 * Reads language files into tables of texts and looks up translations in them. LanguageTable::load
 * passes a file's text to parse, which uses EntryReader to split it into keys and texts.
 * SkinLanguage holds one current table and replaces it as a whole with a newly built one, so texts
 * of two languages do not mix.
 */
#include "skin/language.h"

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/file.h"
#include "runtime/paths.h"

#include <unicode/uchar.h>

#include <limits>
#include <utility>

namespace pelicardia {

namespace {

constexpr std::u16string_view fallback_title = u"English";
constexpr std::u16string_view fallback_name = u"/English.lng";
constexpr std::u16string_view language_pattern = u"*.lng";

bool is_white(char16_t unit) {
    return u_isspace(unit);
}

bool is_line_end(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}

// Walks the text of a language file entry by entry.
class EntryReader {
public:
    // Keeps only a view, as do the pieces it returns, so the text must outlive both; parse copies
    // what it stores.
    explicit EntryReader(std::u16string_view text) : m_text(text) {}

    bool at_end() const { return m_at == m_text.size(); }

    void skip_white() {
        while (!at_end() && is_white(m_text[m_at])) {
            ++m_at;
        }
    }

    std::u16string_view token() {
        return take_while([](char16_t unit) { return !is_white(unit); });
    }

    // Stops in front of the line end, which the next skip_white passes over.
    std::u16string_view rest_of_line() {
        return take_while([](char16_t unit) { return !is_line_end(unit); });
    }

private:
    template <typename Predicate>
    std::u16string_view take_while(Predicate keep) {
        const std::size_t start = m_at;
        while (!at_end() && keep(m_text[m_at])) {
            ++m_at;
        }
        return m_text.substr(start, m_at - start);
    }

    std::u16string_view m_text;
    std::size_t m_at = 0;
};

void parse(std::u16string_view text, LanguageTable::Texts& texts) {
    EntryReader reader(text);
    for (reader.skip_white(); !reader.at_end(); reader.skip_white()) {
        std::u16string_view key = reader.token();
        if (key.starts_with(u"//")) {
            reader.rest_of_line();
            continue;
        }
        // The "=" counts only as the last character of a token. "Open= Datei" gives the key "Open"
        // and the text " Datei", while "Open=Datei" is a key as a whole and takes its text from
        // what follows.
        if (key.ends_with(u'=')) {
            key.remove_suffix(1);
        } else {
            reader.skip_white();
            // A key at the very end has no text to show instead of itself.
            if (reader.at_end()) {
                return;
            }
        }
        texts.insert_or_assign(std::u16string(key), std::u16string(reader.rest_of_line()));
    }
}

} // namespace

// Adds to the texts already present, replacing those with equal keys, so a table meant for one
// language has to be new.
bool LanguageTable::load(std::u16string_view path) {
    File file(path, FileMode::read);
    if (!file.is_open()) {
        return false;
    }
    parse(read_text_wide(file, std::numeric_limits<std::size_t>::max()), m_texts);
    m_file_path = path;
    return true;
}

std::u16string LanguageTable::translate(std::u16string_view key,
                                        std::u16string_view fallback) const {
    // An entry with an empty text, such as "Key=" at the end of a line, counts as found and gives
    // an empty string, not the fallback.
    const auto found = m_texts.find(key);
    return std::u16string(found == m_texts.end() ? fallback : found->second);
}

// Starts with an empty table, so that texts can be translated, each into itself, before any file
// is loaded.
SkinLanguage::SkinLanguage(std::u16string folder)
    : m_folder(std::move(folder)), m_language(std::make_unique<LanguageTable>()) {}

bool SkinLanguage::load_language(std::u16string_view path) {
    auto table = std::make_unique<LanguageTable>();
    // Once English is in use, a file that fails to load leaves every text showing its key.
    if (!table->load(path) && file_title(m_language->file_path()) != fallback_title &&
        !table->load(m_folder + std::u16string(fallback_name))) {
        // A list from an earlier search is reused; the folder is searched only while the list is
        // empty.
        if (m_language_files.empty()) {
            list_language_files();
        }
        if (m_language_files.empty()) {
            return false;
        }
        table->load(m_language_files.front());
    }
    m_language = std::move(table);
    return true;
}

void SkinLanguage::list_language_files() {
    m_language_files.clear();
    // The macro is expanded only for the search; the stored paths keep the folder as it was given.
    for (const std::u16string& name :
         platform::find_files(expand_path(m_folder), language_pattern)) {
        m_language_files.push_back(m_folder + u"\\" + name);
    }
}

std::u16string SkinLanguage::translate(std::u16string_view text) const {
    return m_language->translate(text, text);
}

std::string SkinLanguage::locale() const {
    return platform::utf16_to_utf8(m_language->translate(u"Locale", u""));
}

} // namespace pelicardia
