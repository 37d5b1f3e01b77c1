/*
 * Exercises check boxes and radio buttons built from a test skin, both by calling them directly
 * and by sending pointer events to their form. The form is handed the journal, and most checks
 * read back its lines, which must match in full and in order. The rest look at the checked flag,
 * the shown text, a drawn pixel or the container's list of choice members. Controls take the
 * container by reference, so the form sits in the base fixture and is built before them and
 * destroyed after them.
 */
#include "controls/check_box.h"
#include "controls/radio_button.h"

#include "controls/menu_skin.h"
#include "graphics/render_surface.h"
#include "skin/container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::pixel_at;

class ToggleTest : public testing::MenuSkinTest {
protected:
    ToggleTest() { m_form.set_visible(true); }

    // The events go to the form rather than to a control, so the point is in the form's
    // coordinates and the form has to find the control under it.
    void tap(Point at) {
        m_form.pointer_down({at.x, at.y, 1, 0, 0});
        m_form.pointer_up({at.x, at.y, 2, 0, 0});
    }

    Container m_form{m_skin, u"Toggles", SkinMode::Form, &m_journal, {0, 0}, {240, 320}};
};

// Tick shows "Off" unchecked and "On" checked; Same has one text; Preset starts checked.
class CheckBoxTest : public ToggleTest {
protected:
    CheckBox m_tick{m_form, u"Tick", SkinMode::Form};
    CheckBox m_same{m_form, u"Same", SkinMode::Form};
    CheckBox m_preset{m_form, u"Preset", SkinMode::Form};
};

TEST_F(CheckBoxTest, AClickReportsTheStateBeforeTheClick) {
    // The three values passed here come back in the click line, after the line for the state
    // change.
    m_tick.click({0, 5, 5});
    EXPECT_TRUE(m_tick.is_checked());
    EXPECT_THAT(m_journal.lines, ElementsAre("state changed Tick", "click Tick 0 5 5"));
}

// One tap gives three state changes, for the press, the release and the toggle, and the click
// comes last. The second tap logs the same four lines while the flag goes back to false.
TEST_F(CheckBoxTest, ATapPressesReleasesTogglesAndClicks) {
    tap({10, 10});
    EXPECT_THAT(m_journal.lines, ElementsAre("state changed Tick", "state changed Tick",
                                             "state changed Tick", "click Tick 0 10 10"));
    EXPECT_TRUE(m_tick.is_checked());
    // ElementsAre matches the whole list, so without clearing it the second check would see eight
    // lines.
    m_journal.lines.clear();
    tap({10, 10});
    EXPECT_FALSE(m_tick.is_checked());
    EXPECT_THAT(m_journal.lines, ElementsAre("state changed Tick", "state changed Tick",
                                             "state changed Tick", "click Tick 0 10 10"));
}

TEST_F(CheckBoxTest, DifferentTextsSwapOnEveryChange) {
    EXPECT_EQ(m_tick.text(), u"Off");
    m_tick.click({});
    EXPECT_EQ(m_tick.text(), u"On");
    m_tick.click({});
    EXPECT_EQ(m_tick.text(), u"Off");
}

// The text set while checked must still show after unchecking, so one text has to serve both
// states.
TEST_F(CheckBoxTest, WithoutACheckedTextBothStatesShowTheText) {
    m_same.set_checked(true);
    EXPECT_EQ(m_same.text(), u"Same");
    m_same.set_text(u"Both");
    m_same.set_checked(false);
    EXPECT_EQ(m_same.text(), u"Both");
}

// Tick starts unchecked and Preset starts checked, so both calls ask for the state already held
// and must log nothing.
TEST_F(CheckBoxTest, SettingTheSameStateDoesNothing) {
    m_tick.set_checked(false);
    m_preset.set_checked(true);
    EXPECT_THAT(m_journal.lines, IsEmpty());
}

// The text is swapped by a change of state, not by the state at the start. Preset is checked from
// the outset yet shows "A", and "B" appears only after it has been unchecked and checked again.
TEST_F(CheckBoxTest, StartsCheckedShowingTheTextUntilTheFirstChange) {
    EXPECT_TRUE(m_preset.is_checked());
    EXPECT_EQ(m_preset.text(), u"A");
    m_preset.set_checked(false);
    EXPECT_EQ(m_preset.text(), u"A");
    m_preset.set_checked(true);
    EXPECT_EQ(m_preset.text(), u"B");
}

TEST_F(CheckBoxTest, SetsTheTextOfOneState) {
    // Tick is unchecked here, so the new text is stored without showing. The later call, made
    // while Tick is checked, shows "Now" at once.
    m_tick.set_text_for_state(u"Yes", true);
    EXPECT_EQ(m_tick.text(), u"Off");
    m_tick.set_checked(true);
    EXPECT_EQ(m_tick.text(), u"Yes");
    m_tick.set_text_for_state(u"Now", true);
    EXPECT_EQ(m_tick.text(), u"Now");
}

TEST_F(CheckBoxTest, DrawsTheCheckedLooksWhileChecked) {
    // The pixel is compared with its own earlier value, so the test doesn't depend on the colours
    // of the skin.
    const Pixel unchecked = pixel_at(m_tick.surface(), {1, 1});
    m_tick.set_checked(true);
    const Pixel checked = pixel_at(m_tick.surface(), {1, 1});
    EXPECT_NE(checked, unchecked);
    m_tick.set_checked(false);
    EXPECT_EQ(pixel_at(m_tick.surface(), {1, 1}), unchecked);
}

// The flag outlives the reload but the text doesn't: "On" falls back to "Off", just as a box that
// starts checked shows its first text.
TEST_F(CheckBoxTest, KeepsItsStateOverASkinReload) {
    m_tick.set_checked(true);
    m_form.reload_skin();
    EXPECT_TRUE(m_tick.is_checked());
    EXPECT_EQ(m_tick.text(), u"Off");
}

// One, Two and Three form the group "tabs", Other the group "Tabs"; Loose and Stray have none.
class RadioButtonTest : public ToggleTest {
protected:
    // The buttons are already built when this body runs, although they are declared below it.
    // Clearing the journal drops the line logged by checking One, so that each test starts with
    // One checked and no lines.
    RadioButtonTest() {
        m_one.set_checked(true);
        m_journal.lines.clear();
    }

    RadioButton m_one{m_form, u"One", SkinMode::Form};
    RadioButton m_two{m_form, u"Two", SkinMode::Form};
    RadioButton m_three{m_form, u"Three", SkinMode::Form};
    RadioButton m_other{m_form, u"Other", SkinMode::Form};
};

// One is unchecked before Two is checked, which fixes the order of the two state lines. A click on
// the button already chosen still reports the click but changes no state.
TEST_F(RadioButtonTest, CheckingOneUnchecksTheOthersOfItsGroup) {
    m_two.click({});
    EXPECT_FALSE(m_one.is_checked());
    EXPECT_TRUE(m_two.is_checked());
    EXPECT_THAT(m_journal.lines,
                ElementsAre("state changed One", "state changed Two", "click Two 0 0 0"));
    m_journal.lines.clear();
    m_two.click({});
    EXPECT_TRUE(m_two.is_checked());
    EXPECT_THAT(m_journal.lines, ElementsAre("click Two 0 0 0"));
}

TEST_F(RadioButtonTest, ACheckedButtonCannotBeUnchecked) {
    m_one.set_checked(false);
    EXPECT_TRUE(m_one.is_checked());
    EXPECT_THAT(m_journal.lines, IsEmpty());
}

TEST_F(RadioButtonTest, GroupsAreNamedCaseSensitively) {
    m_other.set_checked(true);
    EXPECT_TRUE(m_one.is_checked());
    EXPECT_TRUE(m_other.is_checked());
}

TEST_F(RadioButtonTest, ButtonsWithoutAGroupFormTheGroupOfTheEmptyName) {
    RadioButton loose(m_form, u"Loose", SkinMode::Form);
    RadioButton stray(m_form, u"Stray", SkinMode::Form);
    loose.set_checked(true);
    // Both buttons have the empty group name, so checking Stray unchecks Loose, while One in
    // "tabs" keeps its check.
    stray.set_checked(true);
    EXPECT_FALSE(loose.is_checked());
    EXPECT_TRUE(m_one.is_checked());
}

TEST_F(RadioButtonTest, ContainersKeepTheirGroupsApart) {
    // The second form uses the same skin entry, so its Two has the same group name as One. They
    // stay independent because each container keeps its own list of members.
    Container second(m_skin, u"Toggles", SkinMode::Form, &m_journal, {0, 0}, {240, 320});
    RadioButton two(second, u"Two", SkinMode::Form);
    two.set_checked(true);
    EXPECT_TRUE(m_one.is_checked());
    EXPECT_EQ(second.choice_members().size(), 1u);
}

TEST_F(RadioButtonTest, ADestroyedButtonLeavesItsContainer) {
    {
        // The list counts buttons of all groups: the four of the fixture and Loose make five. The
        // inner scope ends the life of Loose, which must take it off the list before Three is
        // checked and the rest of its group is updated.
        RadioButton loose(m_form, u"Loose", SkinMode::Form);
        EXPECT_EQ(m_form.choice_members().size(), 5u);
    }
    EXPECT_EQ(m_form.choice_members().size(), 4u);
    m_three.set_checked(true);
    EXPECT_FALSE(m_one.is_checked());
}

} // namespace
} // namespace pelicardia
