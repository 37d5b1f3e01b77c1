/*
 * Key codes are checked in the directions they travel: from virtual key to code, from code to name
 * and back, and from code to log text. The held modifiers are state shared by all callers, so
 * their test clears them before it begins. Tables give codes as plain numbers, which pins the
 * numbering as well as the names.
 */
#include "window/key_code.h"

#include "runtime/log.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pelicardia {
namespace {

// Also makes values that have no name, such as 65 and 255, for the tests past the end of the
// table.
KeyCode code(int value) {
    return static_cast<KeyCode>(value);
}

struct NamedKey {
    int code;
    const char* name;
};

// Listed by its name, not its bytes.
void PrintTo(const NamedKey& row, std::ostream* out) {
    *out << row.name;
}

class KeyName : public ::testing::TestWithParam<NamedKey> {};

TEST_P(KeyName, NamesTheCodeAndIsFoundByExactlyThatName) {
    EXPECT_EQ(key_code_name(code(GetParam().code)), GetParam().name);
    EXPECT_EQ(key_code_from_name(GetParam().name), code(GetParam().code));
}

// Letters and digits are runs, given here by their ends: A is 20 and Z is 20 + 25 = 45, 0 is 46
// and 9 is 46 + 9 = 55.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyName,
    ::testing::Values(NamedKey{0, "None"}, NamedKey{1, "Shift"}, NamedKey{8, "Esc"},
                      NamedKey{11, "Backspace"}, NamedKey{16, "PageDown"}, NamedKey{17, "PageUp"},
                      NamedKey{19, "ContextMenu"}, NamedKey{20, "A"}, NamedKey{45, "Z"},
                      NamedKey{46, "0"}, NamedKey{55, "9"}, NamedKey{56, "*"}, NamedKey{57, "#"},
                      NamedKey{58, "CALL_MAKE"}, NamedKey{59, "CALL_END"}, NamedKey{60, "SLIDE"},
                      NamedKey{61, "SOFT_LEFT"}, NamedKey{62, "SOFT_RIGHT"},
                      NamedKey{63, "VOLUME_UP"}, NamedKey{64, "VOLUME_DOWN"}),
    [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// The way back from name to code also proves the names distinct: if two codes shared one, the
// lookup could give back just one of them and the other would fail.
TEST(KeyCodeNames, EveryCodeUpTo64HasItsOwnNameAndNoneAbove) {
    for (int value = 0; value <= 64; ++value) {
        const std::string_view name = key_code_name(code(value));
        ASSERT_FALSE(name.empty()) << value;
        EXPECT_EQ(key_code_from_name(name), code(value)) << name;
    }
    EXPECT_EQ(key_code_name(code(65)), "");
    EXPECT_EQ(key_code_name(code(255)), "");
}

// An unknown name gives nullopt, which is not the same as the code named None, 0.
TEST(KeyCodeNames, LookupIsExactAndCaseSensitive) {
    for (const char* name : {"none", "NONE", "soft_left", "Soft_Left", "a", " A", "A ", ""}) {
        EXPECT_EQ(key_code_from_name(name), std::nullopt) << '"' << name << '"';
    }
}

struct VirtualKey {
    std::uintptr_t virtual_key;
    int code;
};

// Listed by its virtual key, not its bytes.
void PrintTo(const VirtualKey& row, std::ostream* out) {
    *out << "VirtualKey" << row.virtual_key;
}

class VirtualKeyTranslation : public ::testing::TestWithParam<VirtualKey> {};

TEST_P(VirtualKeyTranslation, GivesTheKeyCode) {
    EXPECT_EQ(key_code_from_virtual_key(GetParam().virtual_key), code(GetParam().code));
}

// Letters are the virtual key less 45 (65 gives 20, 90 gives 45) and digits less 2 (48 gives 46).
// The values beside those runs, 47, 58, 64 and 91, give 0, None. The arrows 37 to 40 give 4, 6, 5,
// 7, so they are no plain offset. 0x10041 gives 0 because the whole value counts, not its low 16
// bits.
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualKeyTranslation,
    ::testing::Values(VirtualKey{8, 11}, VirtualKey{27, 8}, VirtualKey{9, 18}, VirtualKey{13, 9},
                      VirtualKey{16, 1}, VirtualKey{17, 2}, VirtualKey{18, 3}, VirtualKey{32, 10},
                      VirtualKey{33, 17}, VirtualKey{34, 16}, VirtualKey{35, 15},
                      VirtualKey{36, 14}, VirtualKey{37, 4}, VirtualKey{38, 6}, VirtualKey{39, 5},
                      VirtualKey{40, 7}, VirtualKey{45, 13}, VirtualKey{46, 12}, VirtualKey{48, 46},
                      VirtualKey{57, 55}, VirtualKey{65, 20}, VirtualKey{90, 45},
                      VirtualKey{93, 19}, VirtualKey{112, 61}, VirtualKey{113, 62},
                      VirtualKey{114, 58}, VirtualKey{115, 59}, VirtualKey{116, 0},
                      VirtualKey{117, 63}, VirtualKey{118, 64}, VirtualKey{119, 56},
                      VirtualKey{120, 57}, VirtualKey{47, 0}, VirtualKey{58, 0}, VirtualKey{64, 0},
                      VirtualKey{91, 0}, VirtualKey{97, 0}, VirtualKey{0x10041, 0}),
    [](const auto& info) { return "VirtualKey" + std::to_string(info.param.virtual_key); });

TEST(VirtualKeyTranslation, OnlyEscapeGivesEscAndNoKeyGivesSlide) {
    for (std::uintptr_t virtual_key = 0; virtual_key < 256; ++virtual_key) {
        // Comparing the two truths checks both sides: 27 must give Esc, and no other value may.
        EXPECT_EQ(key_code_from_virtual_key(virtual_key) == KeyCode::Esc, virtual_key == 27)
            << virtual_key;
        EXPECT_NE(key_code_from_virtual_key(virtual_key), KeyCode::Slide) << virtual_key;
    }
}

TEST(HeldModifiers, FollowTheirKeysUntilTheWindowLetsThemGo) {
    // Clears whatever an earlier test in the same process left held.
    release_modifiers();
    note_key(KeyCode::Ctrl, true);
    note_key(KeyCode::V, true);
    note_key(KeyCode::Shift, true);
    EXPECT_TRUE(held_modifiers().ctrl);
    EXPECT_TRUE(held_modifiers().shift);
    EXPECT_FALSE(held_modifiers().alt);
    note_key(KeyCode::Shift, false);
    EXPECT_FALSE(held_modifiers().shift);
    EXPECT_TRUE(held_modifiers().ctrl);
    // Ctrl is still down here, so its flag can only be cleared by the release.
    release_modifiers();
    EXPECT_FALSE(held_modifiers().ctrl);
}

class TextLog final : public Log {
public:
    // The characters arrive as a range that ends before last, not as a terminated string.
    void write(const char16_t* first, const char16_t* last) override { m_text.append(first, last); }
    void flush() override {}
    const std::u16string& text() const { return m_text; }

private:
    std::u16string m_text;
};

TEST(KeyCodeLog, WritesTheNameAndNothingForACodeWithoutOne) {
    TextLog sink;
    // 65 has no name and writes nothing, which leaves the last two bars side by side.
    sink << KeyCode::SoftLeft << u"|" << KeyCode::Pound << u"|" << code(65) << u"|";
    EXPECT_EQ(sink.text(), u"SOFT_LEFT|#||");
}

} // namespace
} // namespace pelicardia
