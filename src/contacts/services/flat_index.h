#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelicardia {

// A hash index over the items of a vector that its owner keeps: one open-addressing table of
// item numbers, in place of a node for every item. Items are only added; the owner tells
// the hash of each and which item is the one asked for.
class FlatIndex {
public:
    // The item of this hash that same accepts.
    template <typename Same>
    std::optional<std::uint32_t> find(std::size_t hash, Same same) const {
        if (m_slots.empty()) {
            return std::nullopt;
        }
        const std::uint32_t found = m_slots[slot_of(hash, same)];
        return found == 0 ? std::nullopt : std::optional<std::uint32_t>(found - 1);
    }

    // Adds the item, which no other item of the index is the same as; hash_of tells the hash of
    // any item added before, for when the table grows.
    template <typename HashOf>
    void add(std::uint32_t item, std::size_t hash, HashOf hash_of) {
        if ((m_count + 1) * 2 > m_slots.size()) {
            grow(hash_of);
        }
        m_slots[slot_of(hash, [](std::uint32_t) { return false; })] = item + 1;
        ++m_count;
    }

    void clear() {
        m_slots.clear();
        m_count = 0;
    }

private:
    // The slot that holds the item same accepts, or the empty one where it would go.
    template <typename Same>
    std::size_t slot_of(std::size_t hash, Same same) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = hash & mask;
        while (m_slots[slot] != 0 && !same(m_slots[slot] - 1)) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }

    template <typename HashOf>
    void grow(HashOf hash_of) {
        std::vector<std::uint32_t> old(std::max<std::size_t>(16, m_slots.size() * 2), 0);
        old.swap(m_slots);
        for (const std::uint32_t taken : old) {
            if (taken != 0) {
                m_slots[slot_of(hash_of(taken - 1), [](std::uint32_t) { return false; })] = taken;
            }
        }
    }

    std::vector<std::uint32_t> m_slots; // an item's number + 1, 0 when empty; at most half full
    std::size_t m_count = 0;
};

} // namespace pelicardia
