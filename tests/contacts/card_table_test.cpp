#include "contacts/services/card_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

platform::FileStamp stamp(std::uint64_t inode) {
    return {inode, static_cast<std::int64_t>(inode * 10), static_cast<std::int64_t>(inode * 100)};
}

TEST(CardTableTest, AnEmptyTableHoldsNothing) {
    const CardTable table;
    EXPECT_EQ(table.file_count(), 0U);
    EXPECT_EQ(table.file_named(u"a.vcf"), std::nullopt);
    EXPECT_FALSE(table.contains(1));
    EXPECT_FALSE(table.find(1).has_value());
    EXPECT_TRUE(table.ids().empty());
}

// Names of any script and length, one name a prefix of another, the empty name: each file keeps
// its own, and a name given again is the same file with the newer stamp.
TEST(CardTableTest, EachFileKeepsItsNameAndStamp) {
    struct Case {
        std::u16string name;
        std::uint64_t inode;
    };
    const std::vector<Case> cases = {
        {u"anna.vcf", 1},
        {u"anna.vcf.vcf", 2},
        {u"Ärger Ölmühle.vcf", 3},
        {u"Олена Коваленко.vcf", 4},
        {u"\U0001F600.vcf", 5},
        {std::u16string(300, u'x') + u".vcf", 6},
        {u"", 7},
    };
    CardTable table;
    for (const Case& row : cases) {
        table.add_file(row.name, stamp(row.inode));
    }
    ASSERT_EQ(table.file_count(), cases.size());
    EXPECT_FALSE(table.has_cards(0));
    table.add_card(5, 0, 0);
    EXPECT_TRUE(table.has_cards(0));
    EXPECT_FALSE(table.has_cards(1));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::optional<CardTable::FileNumber> file = table.file_named(cases[i].name);
        ASSERT_EQ(file, i);
        EXPECT_EQ(table.file_name(*file), cases[i].name);
        EXPECT_EQ(table.file_stamp(*file), stamp(cases[i].inode));
    }
    EXPECT_EQ(table.add_file(u"anna.vcf", stamp(9)), 0U);
    EXPECT_EQ(table.file_count(), cases.size());
    EXPECT_EQ(table.file_stamp(0), stamp(9));
    EXPECT_EQ(table.file_named(u"anna"), std::nullopt);
}

// Enough files and cards that both indexes grow many times; a file of several cards lists them
// by their position whatever order they came in, and a moved card keeps its file.
TEST(CardTableTest, ManyCardsAreFoundByIdAndByFile) {
    CardTable table;
    constexpr int files = 5000;
    for (int i = 0; i < files; ++i) {
        const CardTable::FileNumber file =
            table.add_file(u"card-" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                               std::u16string(i / 26 + 1, u'z') + u".vcf",
                           stamp(static_cast<std::uint64_t>(i)));
        // Ids out of order, three cards to a file, the last position first.
        for (int k = 2; k >= 0; --k) {
            table.add_card(static_cast<ContactId>((i * 7919 + k * 104729) % 1000003 + 1), file,
                           static_cast<std::size_t>(k));
        }
    }
    for (int i = 0; i < files; i += 97) {
        const auto file = static_cast<CardTable::FileNumber>(i);
        const FileIds ids = table.cards_in(file);
        ASSERT_EQ(ids.size(), 3U);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto id =
                static_cast<ContactId>((i * 7919 + static_cast<int>(k) * 104729) % 1000003 + 1);
            EXPECT_EQ(ids[k], (std::pair<std::size_t, ContactId>{k, id}));
            const std::optional<CardPlace> place = table.find(id);
            ASSERT_TRUE(place.has_value());
            EXPECT_EQ(place->file.name, table.file_name(file));
            EXPECT_EQ(place->file.stamp, stamp(static_cast<std::uint64_t>(i)));
            EXPECT_EQ(place->index, k);
        }
    }
    const std::vector<ContactId> ids = table.ids();
    ASSERT_EQ(ids.size(), 3U * files);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    const ContactId moved = table.cards_in(10)[2].second;
    table.move_card(moved, 1);
    EXPECT_EQ(table.find(moved)->index, 1U);
    EXPECT_EQ(table.find(moved)->file.name, table.file_name(10));
}

} // namespace
} // namespace pelicardia
