/*
 * Tests a hash index that refers to its items by number and leaves their storage, hashing and
 * comparison to the owner. Items plays that owner: it keeps strings in a vector and passes the
 * index a hash and a callback for each call. One test runs the same steps with good, equal and
 * wrapping hashes.
 */
#include "contacts/services/flat_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

// An owner of items as the index expects one: the items in a vector, their hash told by a rule.
struct Items {
    std::vector<std::string> texts;
    std::size_t (*hash)(const std::string&);
    FlatIndex index;

    void add(std::string text) {
        // The text goes into the vector first, because the callback below may be asked for the
        // hash of a stored item by its number.
        texts.push_back(std::move(text));
        index.add(static_cast<std::uint32_t>(texts.size() - 1), hash(texts.back()),
                  [this](std::uint32_t item) { return hash(texts[item]); });
    }
    std::optional<std::uint32_t> find(const std::string& text) const {
        return index.find(hash(text), [&](std::uint32_t item) { return texts[item] == text; });
    }
};

// Forces every item into one run of slots, so only the comparison callback can tell them apart.
std::size_t same_hash(const std::string&) {
    return 0;
}
std::size_t full_hash(const std::string& text) {
    return std::hash<std::string>{}(text);
}
// Neighbouring hashes, so that runs of taken slots meet and wrap around the table's end.
std::size_t near_hash(const std::string& text) {
    // The sum wraps on purpose: a text of 40 characters gets the largest std::size_t and one of 41
    // gets 0.
    return text.size() + ~std::size_t{0} - 40;
}

struct Case {
    const char* name;
    std::size_t (*hash)(const std::string&);
    int count;
};

TEST(FlatIndexTest, EachItemIsFoundAndNoOtherWhateverItsHash) {
    const std::vector<Case> cases = {
        {"no item", full_hash, 0},
        {"one item", full_hash, 1},
        {"every hash the same", same_hash, 300},
        {"neighbouring hashes that wrap", near_hash, 200},
        {"many items, the table growing many times", full_hash, 50000},
    };
    for (const Case& row : cases) {
        Items items{{}, row.hash, {}};
        for (int i = 0; i < row.count; ++i) {
            // The number at the end makes each text unique, and the x's vary its length: item 53
            // is "xxx53".
            items.add(std::string(static_cast<std::size_t>(i % 50), 'x') + std::to_string(i));
        }
        for (int i = 0; i < row.count; ++i) {
            ASSERT_EQ(items.find(items.texts[static_cast<std::size_t>(i)]),
                      static_cast<std::uint32_t>(i))
                << row.name;
        }
        EXPECT_EQ(items.find("absent"), std::nullopt) << row.name;
        // The texts stay in the vector, so a lookup that finds nothing shows that the index itself
        // was emptied.
        items.index.clear();
        EXPECT_EQ(items.find(row.count > 0 ? items.texts.front() : "absent"), std::nullopt)
            << row.name;
    }
}

} // namespace
} // namespace pelicardia
