#pragma once

#include "contacts/forward.h"

#include <map>
#include <optional>
#include <string>

namespace pelicardia {

// Gives every card a positive id that stays the same across runs, renames and edits, so that
// favorites keep pointing at the right people. Cards are known by a key ("uid:" + UID, or
// "file:" + file name for a card without one); an id once given is never given to another key.
// The map lives in a small text file, rewritten atomically. Not thread-safe.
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
    std::u16string m_path;
    std::map<std::string, ContactId> m_ids;
    ContactId m_next = 1;
    bool m_changed = false;
};

} // namespace pelicardia
