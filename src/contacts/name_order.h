#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {

// Names in the order and the letter groups of a language, by ICU collation: "bäd" before "bug",
// "côte" before "Crawley". An empty or unknown locale gives the root collation.
class NameOrder {
public:
    explicit NameOrder(const std::string& locale = {});
    ~NameOrder();
    NameOrder(const NameOrder&) = delete;
    NameOrder& operator=(const NameOrder&) = delete;

    // Bytes that compare as the texts do in this language.
    std::string sort_key(std::u16string_view text) const;
    // The letter a name is grouped under: the language's index letter it sorts in (accents
    // fold where the language folds them, "Émile" under "E"); a name outside the language's
    // letters and those of English has its first unit, uppercased. Empty for an empty name.
    std::u16string initial(std::u16string_view name) const;

private:
    struct Impl; // the ICU collator and letter index
    std::unique_ptr<Impl> m_impl;
};

} // namespace pelicardia
