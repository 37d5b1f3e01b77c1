#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

// One loaded language file: the texts to show, keyed by the texts as the skin spells them.
//
// A file is UTF-16LE when it starts with the byte order mark, UTF-8 otherwise. Each entry starts
// at the next non-white character with a token (a run of non-white characters):
// - a token that begins with "//" comments out the rest of its line;
// - a token that ends with "=" is the key without it, and the text is the rest of the line as it
//   stands, white space after the "=" included;
// - any other token is the key as it stands, and the text runs from the next non-white character
//   (possibly on a later line) to the end of that line.
// There are no escapes; a key that comes again replaces the earlier text.
class LanguageTable {
public:
    // Ordered by code unit, case-sensitive.
    using Texts = std::map<std::u16string, std::u16string, std::less<>>;

    virtual ~LanguageTable() = default;

    // False, and the table unchanged, when the file cannot be opened.
    bool load(std::u16string_view path);

    std::u16string translate(std::u16string_view key, std::u16string_view fallback) const;
    const Texts& texts() const { return m_texts; }
    // As given to load, macros unexpanded; empty when nothing was loaded.
    const std::u16string& file_path() const { return m_file_path; }

private:
    Texts m_texts;
    std::u16string m_file_path;
};

// The language of a skin: the current table and the language files found beside the program.
class SkinLanguage {
public:
    // The folder holds the language files; a path macro in it stays in the file paths.
    explicit SkinLanguage(std::u16string folder = u"%app_path%");

    // Loads path; when it cannot be read, English (unless English is what failed to be replaced)
    // and then the first language file found. False, and the language unchanged, only when no
    // language file exists at all.
    bool load_language(std::u16string_view path);
    // Fills language_files with folder + "\" + name of every "*.lng" file, in search order.
    void list_language_files();
    // The translation of text, or text itself when the language has no entry for it.
    std::u16string translate(std::u16string_view text) const;
    // The locale the language sorts names and writes dates and times in, as its entry "Locale"
    // names it ("de_DE"); empty when it names none.
    std::string locale() const;

    const LanguageTable& language() const { return *m_language; }
    const std::vector<std::u16string>& language_files() const { return m_language_files; }

private:
    std::u16string m_folder;
    std::unique_ptr<LanguageTable> m_language;
    std::vector<std::u16string> m_language_files;
};

} // namespace pelicardia
