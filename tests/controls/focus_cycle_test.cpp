/*
 * Drives the keyboard focus of a form with three buttons, the second hidden, and checks where the
 * ring goes and what the buttons report. Keys pass through the focus cycle with the list of
 * targets, the ring is read back from the form, and clicks show up in the journal.
 */
#include "controls/focus_cycle.h"

#include "controls/button.h"
#include "menu_skin.h"
#include "skin/container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;

class FocusCycleTest : public testing::MenuSkinTest {
protected:
    FocusCycleTest() {
        m_form.set_visible(true);
        m_second.set_visible(false);
    }
    // Shift is noted outside the fixture, so it is let go here even if a test stops half-way.
    ~FocusCycleTest() override { release_modifiers(); }

    bool press(KeyCode key) { return m_cycle.key_down(key, m_targets); }

    Container m_form{m_skin, u"Form", SkinMode::Unskinned, &m_journal, {0, 0}, {240, 320}};
    Button m_first{m_form, u"First", SkinMode::Unskinned};
    Button m_second{m_form, u"Second", SkinMode::Unskinned};
    Button m_third{m_form, u"Third", SkinMode::Unskinned};
    std::array<Control*, 3> m_targets{&m_first, &m_second, &m_third};
    FocusCycle m_cycle{m_form};
};

TEST_F(FocusCycleTest, TabWalksTheShownTargetsAndWrapsAround) {
    EXPECT_FALSE(press(KeyCode::Enter)) << "no ring yet: Enter is left to the form";
    const struct {
        bool backwards;
        // The hidden second button is skipped both ways, so forward steps go first, third, first.
        Control* ring;
    } steps[] = {{false, &m_first},
                 {false, &m_third},
                 {false, &m_first},
                 {true, &m_third},
                 {true, &m_first}};
    for (const auto& step : steps) {
        note_key(KeyCode::Shift, step.backwards);
        EXPECT_TRUE(press(KeyCode::Tab));
        EXPECT_EQ(m_form.focus_ring(), step.ring);
    }
    note_key(KeyCode::Shift, false);
    // An arrow key is not taken, even with a ring shown.
    EXPECT_FALSE(press(KeyCode::Down));
}

TEST_F(FocusCycleTest, EnterClicksTheButtonUnderTheRingOnItsRelease) {
    press(KeyCode::Tab);
    EXPECT_TRUE(press(KeyCode::Enter));
    EXPECT_THAT(m_journal.lines, ElementsAre("state changed First")) << "pressed, not yet clicked";
    EXPECT_TRUE(m_cycle.key_up(KeyCode::Enter));
    // The release adds a second state change and then the click.
    EXPECT_THAT(m_journal.lines, ElementsAre("state changed First", "state changed First",
                                             ::testing::StartsWith("click First 0 ")));
    EXPECT_FALSE(m_cycle.key_up(KeyCode::Enter)) << "one release for one press";
}

TEST_F(FocusCycleTest, APointerPressTakesTheRingAway) {
    press(KeyCode::Tab);
    // The press lands at (300, 300), outside the form's width of 240: it need not hit a button.
    m_form.pointer_down({300, 300, 0, 0, 0});
    EXPECT_EQ(m_form.focus_ring(), nullptr);
}

} // namespace
} // namespace pelicardia
