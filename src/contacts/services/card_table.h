#pragma once

#include "contacts/forward.h"
#include "contacts/services/flat_index.h"
#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia {

struct CardFile {
    std::u16string name;
    platform::FileStamp stamp;
    bool operator==(const CardFile&) const = default;
};

// Where a card lives: its file and its position among the file's cards.
struct CardPlace {
    CardFile file;
    std::size_t index = 0;
};

// The ids of one file's cards by their position, in that order.
using FileIds = std::vector<std::pair<std::size_t, ContactId>>;

// The cards of a folder as last seen: each card's file and position, each file's name and stamp.
// Every contact has a card, so the table is flat: the files' names in one string of UTF-8, one
// record per file and per card, and flat indexes of the files by name and of the cards by id.
class CardTable {
public:
    using FileNumber = std::uint32_t;

    // Room for this many files, names of about this many bytes in all, and cards.
    void reserve(std::size_t files, std::size_t name_bytes, std::size_t cards);

    // The number of the file of that name, which takes this stamp; files are numbered in the
    // order they come.
    FileNumber add_file(std::u16string_view name, const platform::FileStamp& stamp);
    void set_stamp(FileNumber file, const platform::FileStamp& stamp) {
        m_files[file].stamp = stamp;
    }
    std::size_t file_count() const { return m_files.size(); }
    std::u16string file_name(FileNumber file) const;
    const platform::FileStamp& file_stamp(FileNumber file) const { return m_files[file].stamp; }
    std::optional<FileNumber> file_named(std::u16string_view name) const;
    FileIds cards_in(FileNumber file) const;
    bool has_cards(FileNumber file) const { return m_files[file].last_card != no_card; }

    // The table must not hold the id yet; a card outside the table is a programming error.
    void add_card(ContactId id, FileNumber file, std::size_t index);
    bool contains(ContactId id) const { return card_of(id).has_value(); }
    std::optional<CardPlace> find(ContactId id) const;
    // The card of id, which the table holds, now at index in its file.
    void move_card(ContactId id, std::size_t index);
    // Each card's id, in ascending order.
    std::vector<ContactId> ids() const;

private:
    static constexpr std::uint32_t no_card = 0xFFFFFFFF;

    struct File {
        std::uint32_t name_at = 0; // in m_names
        platform::FileStamp stamp;
        std::uint32_t last_card = no_card; // the file's cards are a chain from its last one
    };
    struct Card {
        ContactId id = 0;
        FileNumber file = 0;
        std::uint32_t index = 0;
        std::uint32_t previous_in_file = no_card;
    };

    std::optional<std::uint32_t> card_of(ContactId id) const;
    std::string_view name_bytes(FileNumber file) const;
    std::optional<FileNumber> file_of_bytes(std::string_view name) const;

    std::string m_names;
    std::vector<File> m_files;
    FlatIndex m_files_by_name;
    std::vector<Card> m_cards;
    FlatIndex m_cards_by_id;
};

} // namespace pelicardia
