/*
 * Keeps a map from card keys to numeric ids in a text file with one entry a line. The constructor
 * parses the file into m_keys, m_entries and m_index and works out the next id to give. Lookups go
 * through entry_of, while id_for and alias add or repoint keys through set and mark the map as
 * changed. Changes stay in memory until save writes the whole map, so new ids outlast the run only
 * after a successful save.
 */
#include "contacts/services/contact_ids.h"

#include "platform/files.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string_view>

namespace pelicardia {

namespace {

// Holds no tab character, so the constructor skips it like any other line without one.
constexpr std::string_view header = "# Pelicardia contact ids: id, tab, key\n";
constexpr std::string_view next_tag = "next";

// Keys are written one a line.
std::string escaped(std::string_view key) {
    std::string result;
    for (char c : key) {
        // The backslash is escaped too, or a key holding a backslash and an n would read back as a
        // line break. Tabs can stay, since a line is split only at its first tab.
        if (c == '\\') {
            result += "\\\\";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else {
            result += c;
        }
    }
    return result;
}

std::string unescaped(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            // Characters other than n and r stand for themselves, which turns a doubled backslash
            // back into one.
            result += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::optional<ContactId> positive_number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number in range: "12x", "0" and an empty text give nullopt.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0 ||
        value > std::numeric_limits<ContactId>::max()) {
        return std::nullopt;
    }
    return static_cast<ContactId>(value);
}

std::u16string folder_of(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string(u".") : path.substr(0, slash);
}

} // namespace

ContactIds::ContactIds(std::u16string path) : m_path(std::move(path)) {
    const std::optional<std::string> text = platform::read_file(m_path);
    if (!text) {
        return;
    }
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            continue;
        }
        const std::string_view first = line.substr(0, tab);
        const std::string_view second = line.substr(tab + 1);
        if (first == next_tag) {
            // The larger value wins, so a stale "next" cannot bring back an id: after id 7, "next"
            // 5 leaves m_next at 8.
            m_next = std::max(m_next, positive_number(second).value_or(1));
        } else if (const std::optional<ContactId> id = positive_number(first)) {
            set(unescaped(second), *id);
            // A map whose "next" line was lost must still never hand out an id again.
            if (*id == std::numeric_limits<ContactId>::max()) {
                // Adding 1 would overflow here; with m_next at the maximum, id_for returns 0 for
                // new keys.
                m_next = *id;
            } else {
                m_next = std::max(m_next, *id + 1);
            }
        }
    }
    // The map as read is what most runs keep: nothing of the growing spare.
    m_keys.shrink_to_fit();
    m_entries.shrink_to_fit();
}

std::optional<std::uint32_t> ContactIds::entry_of(std::string_view key) const {
    // Different keys can share a hash, so the text decides.
    return m_index.find(std::hash<std::string_view>{}(key),
                        [&](std::uint32_t entry) { return key_of(m_entries[entry]) == key; });
}

void ContactIds::set(std::string_view key, ContactId id) {
    if (const std::optional<std::uint32_t> entry = entry_of(key)) {
        m_entries[*entry].id = id;
        return;
    }
    // The entry starts where m_keys ends before the append: with 10 characters stored, "uid:ab"
    // gets at 10 and size 6.
    m_entries.push_back(
        {static_cast<std::uint32_t>(m_keys.size()), static_cast<std::uint32_t>(key.size()), id});
    m_keys += key;
    // The callback reads an entry's text through m_keys, so both the entry and its text must be in
    // place first.
    m_index.add(static_cast<std::uint32_t>(m_entries.size() - 1),
                std::hash<std::string_view>{}(key), [this](std::uint32_t entry) {
                    return std::hash<std::string_view>{}(key_of(m_entries[entry]));
                });
}

std::optional<ContactId> ContactIds::find(const std::string& key) const {
    const std::optional<std::uint32_t> entry = entry_of(key);
    return entry ? std::optional<ContactId>(m_entries[*entry].id) : std::nullopt;
}

ContactId ContactIds::id_for(const std::string& key) {
    if (const std::optional<ContactId> id = find(key)) {
        return *id;
    }
    if (m_next == std::numeric_limits<ContactId>::max()) {
        return 0;
    }
    set(key, m_next);
    m_changed = true;
    return m_next++;
}

void ContactIds::alias(const std::string& key, ContactId id) {
    set(key, id);
    m_changed = true;
}

bool ContactIds::save() {
    if (!m_changed) {
        return true;
    }
    std::string text(header);
    text += std::string(next_tag) + "\t" + std::to_string(m_next) + "\n";
    // In the order of the keys, so that the file changes only where the keys do.
    std::vector<std::uint32_t> order(m_entries.size());
    // Positions are sorted, not the entries, because m_index refers to entries by position.
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return key_of(m_entries[a]) < key_of(m_entries[b]);
    });
    for (const std::uint32_t index : order) {
        const Entry& entry = m_entries[index];
        text += std::to_string(entry.id) + "\t" + escaped(key_of(entry)) + "\n";
    }
    if (!platform::create_folders(folder_of(m_path)) || !platform::replace_file(m_path, text)) {
        return false;
    }
    // Reached only after a successful write, so a failed save is tried again at the next call.
    m_changed = false;
    return true;
}

} // namespace pelicardia
