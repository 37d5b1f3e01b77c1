/*
 * Keeps files and cards in two vectors that only grow, so a number, which is a place in its
 * vector, stays valid. The two hash indexes are given just these numbers and look back into the
 * vectors to compare a name or an id. A file must be added before its cards, since add_card takes
 * its number and hangs the card on that file's chain.
 */
#include "contacts/services/card_table.h"

#include "platform/text.h"
#include "runtime/fatal_error.h"

#include <algorithm>
#include <functional>

namespace pelicardia {

namespace {

// The hash is taken over the UTF-8 bytes as stored, so a UTF-16 name has to be converted before it
// is looked up.
std::size_t hash_of_name(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

std::size_t hash_of_id(ContactId id) {
    return std::hash<ContactId>{}(id);
}

} // namespace

void CardTable::reserve(std::size_t files, std::size_t name_bytes, std::size_t cards) {
    m_files.reserve(files);
    m_names.reserve(name_bytes);
    m_cards.reserve(cards);
}

CardTable::FileNumber CardTable::add_file(std::u16string_view name,
                                          const platform::FileStamp& stamp) {
    const std::string bytes = platform::utf16_to_utf8(name);
    if (const std::optional<FileNumber> known = file_of_bytes(bytes)) {
        set_stamp(*known, stamp);
        return *known;
    }
    const auto number = static_cast<FileNumber>(m_files.size());
    // The name starts at the size m_names has before the append. The index comes last, so that its
    // callback can already read the new file's name.
    m_files.push_back({static_cast<std::uint32_t>(m_names.size()), stamp});
    m_names += bytes;
    m_files_by_name.add(number, hash_of_name(bytes),
                        [this](std::uint32_t file) { return hash_of_name(name_bytes(file)); });
    return number;
}

// A file's name ends where the next one's begins.
std::string_view CardTable::name_bytes(FileNumber file) const {
    // With a.vcf and bc.vcf the names start at 0 and 5, and the second ends at the string's size,
    // 11. The view points into m_names, so use it before another name is added.
    const std::size_t end = file + 1 < m_files.size() ? m_files[file + 1].name_at : m_names.size();
    return std::string_view(m_names).substr(m_files[file].name_at, end - m_files[file].name_at);
}

std::u16string CardTable::file_name(FileNumber file) const {
    return platform::utf8_to_utf16(name_bytes(file));
}

std::optional<CardTable::FileNumber> CardTable::file_of_bytes(std::string_view name) const {
    return m_files_by_name.find(hash_of_name(name),
                                [&](std::uint32_t file) { return name_bytes(file) == name; });
}

std::optional<CardTable::FileNumber> CardTable::file_named(std::u16string_view name) const {
    return file_of_bytes(platform::utf16_to_utf8(name));
}

FileIds CardTable::cards_in(FileNumber file) const {
    FileIds ids;
    for (std::uint32_t card = m_files[file].last_card; card != no_card;
         card = m_cards[card].previous_in_file) {
        ids.emplace_back(m_cards[card].index, m_cards[card].id);
    }
    // The chain runs from the card added last to the first, and move_card may have changed
    // positions since, so the order has to come from sorting.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void CardTable::add_card(ContactId id, FileNumber file, std::size_t index) {
    if (contains(id)) {
        fatal_error(u"CardTable::add_card", u"the id has a card already");
    }
    const auto number = static_cast<std::uint32_t>(m_cards.size());
    // The file's old last card becomes this one's link before last_card is overwritten. After
    // cards 3 and 7, last_card is 7, card 7 leads to 3, and 3 to no_card.
    m_cards.push_back({id, file, static_cast<std::uint32_t>(index), m_files[file].last_card});
    m_files[file].last_card = number;
    m_cards_by_id.add(number, hash_of_id(id),
                      [this](std::uint32_t card) { return hash_of_id(m_cards[card].id); });
}

std::optional<std::uint32_t> CardTable::card_of(ContactId id) const {
    return m_cards_by_id.find(hash_of_id(id),
                              [&](std::uint32_t card) { return m_cards[card].id == id; });
}

std::optional<CardPlace> CardTable::find(ContactId id) const {
    const std::optional<std::uint32_t> card = card_of(id);
    if (!card) {
        return std::nullopt;
    }
    const Card& found = m_cards[*card];
    return CardPlace{{std::u16string(file_name(found.file)), file_stamp(found.file)}, found.index};
}

void CardTable::move_card(ContactId id, std::size_t index) {
    const std::optional<std::uint32_t> card = card_of(id);
    if (!card) {
        fatal_error(u"CardTable::move_card", u"the id has no card");
    }
    // The file, its chain and the id index stay as they are, and the file's other cards keep their
    // positions until they are moved themselves.
    m_cards[*card].index = static_cast<std::uint32_t>(index);
}

std::vector<ContactId> CardTable::ids() const {
    std::vector<ContactId> ids;
    ids.reserve(m_cards.size());
    for (const Card& card : m_cards) {
        ids.push_back(card.id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace pelicardia
