// Finding contacts in the real program: the search field with the on-screen keyboard, typing
// on a physical keyboard, and the digits of a keypad that dial a name. Its pictures are
// tests/reference/search_*.png; after an intended change of the look write them anew with
//   PELICARDIA_UPDATE_REFERENCES=1 ctest --preset default -R Search
// and look at them before committing them.

#include "main_screen_run.h"

#include "controls/key_layout.h"
#include "graphics/geometry.h"
#include "support/environment.h"
#include "support/reference_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace pelicardia::testing {
namespace {

// Zoë Castellanos: her mobile is her first number, and "zoe" on the keys is 963.
constexpr const char* zoe_mobile = "tel:+1-415-555-0101\n";

class Search : public MainScreenRun {
protected:
    Point search_hint() const {
        return centre_of(u"MainForm", {u"panelAlphabet", u"lblSearchHint"});
    }
};

// A tap on the field opens the keyboard; what is typed there finds the contacts, a row opens
// its card, and Escape, once back from the card, brings the whole list back where it was.
TEST_F(Search, TheFieldFindsAContactWhoseCardOpensAndEscapeBringsTheListBack) {
    const Rect bar = letter_bar();
    Script script;
    // Half way down the letter bar: the list no longer starts at its first row.
    script.wait(1.0).tap({(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2}).wait(1.0);
    script.shot(shot("before"));
    script.tap(search_hint()).wait(1.0).text("zoe").key("Enter").wait(1.0).shot(shot("found"));
    script.tap(SkinLayout::centre(contact_row(0))).wait(1.0).tap(card_field(0)).wait(0.5);
    script.key("Esc").wait(1.0).key("Esc").wait(1.0).shot(shot("after"));
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_EQ(opened_text(), zoe_mobile);
    const auto before = read_shot("before");
    const auto found = read_shot("found");
    const auto after = read_shot("after");
    ASSERT_TRUE(before && found && after);
    EXPECT_GT(pixels_changed(*before, *found, contact_row(0)), 0);
    EXPECT_GT(pixels_changed(*before, *found, bar), 0) << "no letter bar over the results";
    EXPECT_TRUE(same_pixels(*before, *after, contact_list())) << "the list where it was";
    EXPECT_TRUE(same_pixels(*before, *after, title())) << "the field empty again";
}

// The keys of the on-screen keyboard search at once: before Done the list above the keys shows
// the results, without its letter bar.
TEST_F(Search, EachKeyOfTheOnScreenKeyboardShowsTheResultsAboveIt) {
    const auto letter = [this](char16_t ch) {
        return key(static_cast<std::int32_t>(keyboard_layout(0).letters.find(ch)));
    };
    Script script;
    script.wait(1.0).tap(search_hint()).wait(1.0).shot(shot("opened"));
    script.tap(letter(u'z')).wait(0.3).tap(letter(u'o')).wait(0.5).shot(shot("typed"));
    script.tap(key(backspace_key)).wait(0.5).shot(shot("erased"));
    script.tap(letter(u'o')).wait(0.3).key("Enter").wait(1.0);
    script.tap(SkinLayout::centre(contact_row(0))).wait(1.0).tap(card_field(0)).wait(0.5);
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_EQ(opened_text(), zoe_mobile);
    const auto opened = read_shot("opened");
    const auto typed = read_shot("typed");
    const auto erased = read_shot("erased");
    ASSERT_TRUE(opened && typed && erased);
    const Rect bar = letter_bar();
    const Rect bar_top{bar.left, bar.top, bar.right, contact_row(1).bottom};
    EXPECT_GT(pixels_changed(*opened, *typed, contact_row(1)), 0) << "the results, live";
    EXPECT_GT(pixels_changed(*opened, *typed, bar_top), 0) << "no letter bar over them";
    EXPECT_GT(pixels_changed(*typed, *erased, contact_row(1)), 0) << "each key searches";
    expect_reference(*typed, "search_keyboard_typed");
}

// Typing while the list has the keys starts the search; a number is found by a part of its
// digits.
TEST_F(Search, TypingOnAPhysicalKeyboardFindsByNameAndByNumber) {
    Script script;
    script.wait(1.0).text("castel").wait(0.5).tap(SkinLayout::centre(contact_row(0))).wait(1.0);
    script.tap(card_field(0)).wait(0.5).key("Esc").wait(1.0).key("Esc").wait(0.5);
    script.text("4155550101").wait(0.5).tap(SkinLayout::centre(contact_row(0))).wait(1.0);
    script.tap(card_field(0)).wait(0.5);
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_EQ(opened_text(), std::string(zoe_mobile) + zoe_mobile);
}

TEST_F(Search, AQueryWithoutResultsSaysSo) {
    Script script;
    script.wait(1.0).shot(shot("start")).text("qqq").wait(0.5).shot(shot("none"));
    script.key("Esc").wait(0.5).shot(shot("ended"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto start = read_shot("start");
    const auto none = read_shot("none");
    const auto ended = read_shot("ended");
    ASSERT_TRUE(start && none && ended);
    EXPECT_GT(pixels_changed(*start, *none, contact_row(0)), 0) << "the line in the first row";
    EXPECT_GT(pixels_changed(*start, *none, contact_row(1)), 0) << "and no contact below it";
    EXPECT_TRUE(same_pixels(*start, *ended, contact_list()));
}

class KeypadSearch : public Search {
protected:
    void SetUp() override {
        Search::SetUp();
        m_screen = {176, 220};
        m_environment.set("PELICARDIA_KEYPAD", "1");
    }
    Environment m_environment;
};

// 9-6-3 dials "zoe" and Enter calls her first number; Back takes a digit away first.
TEST_F(KeypadSearch, TheDigitsDialANameAndEnterCallsItsFirstNumber) {
    Script script;
    script.wait(1.0).key("9").key("6").key("4").wait(0.5).key("Backspace").key("3").wait(0.5);
    script.shot(shot("dialled")).key("Enter").wait(0.5);
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_EQ(opened_text(), zoe_mobile);
    const auto dialled = read_shot("dialled");
    ASSERT_TRUE(dialled);
    expect_reference(*dialled, "search_keypad_dialled");
}

// Олена on a Russian keypad: О 5, Л 4, Е 3, Н 5.
TEST_F(KeypadSearch, TheDigitsDialACyrillicNameByTheRussianKeys) {
    Script script;
    script.wait(1.0).key("5").key("4").key("3").key("5").wait(0.5).key("Enter").wait(0.5);
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_NE(opened_text().find("12345111"), std::string::npos) << opened_text();
}

} // namespace
} // namespace pelicardia::testing
