// The touch layout worked from a desktop's keyboard alone: the arrows light rows, Enter acts,
// Escape goes back, Tab moves the focus ring, whose pictures are compared with
//   tests/reference/focus_ring_*.png
// (written anew with PELICARDIA_UPDATE_REFERENCES=1 after an intended change).

#include "main_screen_run.h"

#include "support/reference_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

namespace pelicardia::testing {
namespace {

using ::testing::HasSubstr;

class DesktopKeys : public MainScreenRun {
protected:
    static void press(Script& script, const std::string& key, double seconds = 0.3) {
        script.key(key).wait(seconds);
    }
};

TEST_F(DesktopKeys, OpenTheThirdContactCallGoBackAndSortWithKeysOnly) {
    Script script;
    script.wait(1.0).shot(shot("start"));
    // Fatima Al-Sayed, third by last name: her mobile number is her first detail.
    for (int i = 0; i < 3; ++i) {
        press(script, "Down");
    }
    script.shot(shot("lit"));
    press(script, "Enter", 1.0);
    press(script, "Down");
    press(script, "Enter");
    press(script, "Tab");
    script.shot(shot("card_ring"));
    press(script, "Esc", 1.0);
    script.shot(shot("back"));
    press(script, "Shift+Tab");
    script.shot(shot("menu_ring"));
    // The menu from the top: NewContact, ExportAll, Sort; Sort's first mode is then Firstname.
    press(script, "Enter", 1.0);
    press(script, "Down");
    press(script, "Down");
    press(script, "Down");
    press(script, "Enter", 1.0);
    // Escape goes back to the first level, where Sort is still lit; the cursor keeps its row,
    // so Sort opens on its third mode, two above the first.
    press(script, "Esc", 1.0);
    press(script, "Enter", 1.0);
    press(script, "Up");
    press(script, "Up");
    press(script, "Enter", 1.0);
    script.shot(shot("sorted"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto start = read_shot("start");
    const auto lit = read_shot("lit");
    const auto card_ring = read_shot("card_ring");
    const auto back = read_shot("back");
    const auto menu_ring = read_shot("menu_ring");
    const auto sorted = read_shot("sorted");
    ASSERT_TRUE(start && lit && card_ring && back && menu_ring && sorted);

    EXPECT_TRUE(same_pixels(*start, *lit, contact_row(1)));
    EXPECT_GT(pixels_changed(*start, *lit, contact_row(2)), 0) << "the third row is lit";
    EXPECT_EQ(opened_text(), "tel:+44-7700-900112\n");
    EXPECT_TRUE(same_pixels(*lit, *back, contact_list())) << "Escape closed the card";
    expect_reference(*card_ring, "focus_ring_card");
    expect_reference(*menu_ring, "focus_ring_menu_button");
    EXPECT_GT(pixels_changed(*back, *sorted, contact_row(0)), 0) << "the list is sorted anew";
    EXPECT_THAT(settings_text(), HasSubstr("\"Sorting\"=dword:00000000"));
}

TEST_F(DesktopKeys, CtrlNOpensAnEmptyCardAndDeleteAsksBeforeItDeletesTheLitContact) {
    const std::filesystem::path olumide =
        contacts_folder() / "40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf";
    const std::filesystem::path fatima =
        contacts_folder() / "1a6dad5d-b675-57dc-a9d6-cae1e71587b2.vcf";
    Script script;
    script.wait(1.0);
    // Olumide Adeyemi is first by last name: asked, and let be with Escape twice.
    press(script, "Down");
    press(script, "Del", 1.0);
    script.shot(shot("asked"));
    press(script, "Esc");
    press(script, "Esc", 1.0);
    // Fatima Al-Sayed, third after Björn Åkesson: asked and deleted.
    press(script, "Down");
    press(script, "Down");
    press(script, "Del", 1.0);
    press(script, "Enter", 1.0);
    press(script, "Ctrl+N", 1.0);
    script.shot(shot("new"));
    press(script, "Esc", 1.0);
    ASSERT_EQ(run(script.quit()), 0);
    const auto asked = read_shot("asked");
    const auto fresh = read_shot("new");
    ASSERT_TRUE(asked && fresh);

    expect_reference(*asked, "focus_ring_delete_question");
    EXPECT_TRUE(std::filesystem::exists(olumide));
    EXPECT_FALSE(std::filesystem::exists(fatima));
    // The empty card of Ctrl+N, left with Escape, wrote nothing and opened nothing.
    EXPECT_GT(pixels_changed(*asked, *fresh, default_skin().rect(u"ContactForm", {u"btnFirst"})),
              0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(contacts_folder()),
                            std::filesystem::directory_iterator()),
              59);
    EXPECT_EQ(opened_text(), "");
}

} // namespace
} // namespace pelicardia::testing
