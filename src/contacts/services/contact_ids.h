#pragma once

#include "contacts/forward.h"
#include "contacts/services/flat_index.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

// Gives every card a positive id that stays the same across runs, renames and edits, so that
// favorites keep pointing at the right people. Cards are known by a key ("uid:" + UID, or
// "file:" + file name for a card without one); an id once given is never given to another key.
// The map lives in a small text file, rewritten atomically. Every card has a key or two, so
// they are kept flat: their texts in one string and a flat index over them (a key is never
// taken out). Not thread-safe.
class ContactIds {
public:
    // Reads the map; a missing or damaged file starts an empty one.
    explicit ContactIds(std::u16string path);

    std::optional<ContactId> find(const std::string& key) const;
    // The key's id, or a new one; 0 once every positive 32-bit id has been given.
    ContactId id_for(const std::string& key);
    // From now on key names id too (a card that got a UID keeps the id it had).
    void alias(const std::string& key, ContactId id);

    // Writes the map if it changed; false when it could not be written.
    bool save();

private:
    struct Entry {
        std::uint32_t at = 0; // in m_keys
        std::uint32_t size = 0;
        ContactId id = 0;
    };

    std::string_view key_of(const Entry& entry) const {
        return std::string_view(m_keys).substr(entry.at, entry.size);
    }
    std::optional<std::uint32_t> entry_of(std::string_view key) const;
    void set(std::string_view key, ContactId id);

    std::u16string m_path;
    std::string m_keys;           // every key's text, one after another
    std::vector<Entry> m_entries; // in order of arrival
    FlatIndex m_index;            // of m_entries by key
    ContactId m_next = 1;
    bool m_changed = false;
};

} // namespace pelicardia
