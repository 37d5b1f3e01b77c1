/*
 * Checks how a Container passes painting, pointer events, keys and focus on to its controls, and
 * how it builds and reloads them from the skin. The recording controls and the listener append a
 * line for each call to one shared journal, which the tests compare whole, order included. Steps
 * that merely prepare a case may write lines too, so the journal is cleared before the calls under
 * test. Positions, z-orders, tab orders and key bindings come from the test skin, so the expected
 * numbers depend on it.
 */
#include "graphics/render_surface.h"
#include "runtime/fatal_error.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/control_doubles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::RecordingControl;

using ContainerTest = testing::ControlsSkinTest;

TEST_F(ContainerTest, ReadsTheFormsOwnProperties) {
    const Container layers(m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    EXPECT_EQ(layers.animation_kind(), AnimationKind::SCALE);
    EXPECT_EQ(layers.design_size(), (Point{240, 320}));
    // A new container is enabled but hidden, which is why the fixtures below show the form first.
    EXPECT_FALSE(layers.is_visible());
    EXPECT_TRUE(layers.is_enabled());
    const Container anchors(m_skin, u"Anchors", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    EXPECT_EQ(anchors.animation_kind(), AnimationKind::NONE);
    // The design size is the skin's and stays apart from the 240 x 320 the form is given.
    EXPECT_EQ(anchors.design_size(), (Point{176, 208}));
}

// First (z 1, tab 2) at (0, 0) and Second (z 0, tab 1) and Third (z 1, tab 1) both at (50, 50),
// each 100 x 100, in a visible form; SoftKey is bound to the left soft key.
class LayersTest : public ContainerTest {
protected:
    // Runs after the form and the controls are built, and drops the lines that building and
    // showing them may have written.
    LayersTest() {
        m_form.set_visible(true);
        m_journal.clear();
    }

    void tap(int x, int y) {
        // The third number is the time and the fourth the button; the journal shows them as t7 and
        // b0.
        m_form.pointer_down({x, y, 7, 0, 0});
        m_form.pointer_up({x, y, 8, 0, 0});
    }

    // The order of declaration matters twice. First, Second and Third register in this order,
    // which settles equal z-orders, and the form is destroyed after the controls that refer to it.
    Container m_form{m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320}};
    RecordingControl m_first{m_form, u"First", SkinMode::Form, m_journal};
    RecordingControl m_second{m_form, u"Second", SkinMode::Form, m_journal};
    RecordingControl m_third{m_form, u"Third", SkinMode::Form, m_journal};
};

TEST_F(LayersTest, PaintsInZOrderThenRegistrationOrder) {
    RenderSurface frame;
    // The offset is added to each position: 50 + 3 and 50 + 4 give 53 54. Second has the lowest
    // z-order and comes first; First and Third are equal and keep their registration order.
    m_form.paint(frame, {3, 4});
    EXPECT_THAT(m_journal,
                ElementsAre("Second paint 53 54", "First paint 3 4", "Third paint 53 54"));
    m_journal.clear();
    // With -1 Third falls below Second's 0, so it is now painted before it.
    m_third.set_z_order(-1);
    m_first.set_visible(false);
    m_journal.clear();
    m_form.paint(frame, {0, 0});
    EXPECT_THAT(m_journal, ElementsAre("Third paint 50 50", "Second paint 50 50"));
}

TEST_F(ContainerTest, PaintsRelativeToItsOrigin) {
    Container form(m_skin, u"Anchors", SkinMode::Form, &m_listener, {5, 7}, {240, 320});
    RecordingControl control(form, u"MaxSide", SkinMode::Form, m_journal);
    form.set_visible(true);
    m_journal.clear();
    RenderSurface frame;
    form.paint(frame, {100, 200});
    // The control lands 74 to the right of and 4 below the point passed to paint.
    EXPECT_THAT(m_journal, ElementsAre("MaxSide paint 174 204"));
}

TEST_F(LayersTest, TheTopmostControlTakesATap) {
    // All three controls cover this point. Third and First share the highest z-order, and Third
    // wins as the one painted last. The release ends the capture, while focus and hover stay.
    tap(60, 60);
    EXPECT_THAT(m_journal,
                ElementsAre("Third enter", "Third down 60 60 t7 b0", "Third up 60 60 t8 b0"));
    EXPECT_EQ(m_form.focused_control(), &m_third);
    EXPECT_EQ(m_form.captured_control(), nullptr);
    EXPECT_EQ(m_form.hover_control(), &m_third);
}

TEST_F(LayersTest, AHiddenControlTakesNoTap) {
    // First is next in line, as its z-order 1 is above Second's 0.
    m_third.set_visible(false);
    m_journal.clear();
    tap(60, 60);
    EXPECT_THAT(m_journal,
                ElementsAre("First enter", "First down 60 60 t7 b0", "First up 60 60 t8 b0"));
}

TEST_F(LayersTest, APressOnADisabledControlCapturesNothing) {
    // Gives First the focus and the hover, so that the press can show which of the two it changes.
    m_form.set_focus(&m_first);
    m_form.pointer_move({10, 10, 1, 0, 0});
    m_third.set_enabled(false);
    m_journal.clear();
    // The disabled Third still covers the controls beneath: the press is not handed down to First
    // or Second. First loses the hover, since the pointer is no longer on it, but keeps the focus.
    tap(60, 60);
    EXPECT_THAT(m_journal, ElementsAre("First leave to null"));
    EXPECT_EQ(m_form.focused_control(), &m_first);
    EXPECT_EQ(m_form.captured_control(), nullptr);
    EXPECT_EQ(m_form.hover_control(), nullptr);
}

TEST_F(LayersTest, HoverFollowsThePointer) {
    m_form.pointer_move({10, 10, 1, 0, 0});
    m_form.pointer_move({60, 60, 2, 0, 0});
    // No control lies at this point, so Third is left to null. Otherwise the control left is told
    // its successor, before that one is entered.
    m_form.pointer_move({200, 200, 3, 0, 0});
    m_form.pointer_move({60, 60, 4, 0, 0});
    m_form.pointer_leave();
    EXPECT_THAT(m_journal,
                ElementsAre("First enter", "First move 10 10 t1 b0", "First leave to Third",
                            "Third enter", "Third move 60 60 t2 b0", "Third leave to null",
                            "Third enter", "Third move 60 60 t4 b0", "Third leave to null"));
}

TEST_F(LayersTest, TheCapturedControlGetsEveryMoveUntilTheLastButtonIsUp) {
    // Two buttons go down, 0 and then 1, and the capture counts both. The release of 0 at 10, 10
    // therefore still goes to Third, although First lies there, and pointer_leave writes nothing.
    m_form.pointer_down({60, 60, 1, 0, 0});
    m_form.pointer_down({60, 60, 2, 1, 0});
    m_form.pointer_up({10, 10, 3, 0, 0});
    m_form.pointer_move({10, 10, 4, 0, 0});
    m_form.pointer_leave();
    EXPECT_EQ(m_form.captured_control(), &m_third);
    m_form.pointer_up({10, 10, 5, 1, 0});
    EXPECT_EQ(m_form.captured_control(), nullptr);
    // The last release does not move the hover by itself; this next move makes Third leave and
    // First enter.
    m_form.pointer_move({10, 10, 6, 0, 0});
    EXPECT_THAT(m_journal,
                ElementsAre("Third enter", "Third down 60 60 t1 b0", "Third down 60 60 t2 b1",
                            "Third up 10 10 t3 b0", "Third move 10 10 t4 b0",
                            "Third up 10 10 t5 b1", "Third leave to First", "First enter",
                            "First move 10 10 t6 b0"));
}

TEST_F(LayersTest, DisablingDuringAPressReleasesEveryButton) {
    m_form.pointer_down({60, 60, 1, 0, 0});
    m_form.pointer_move({70, 80, 2, 0, 0});
    m_journal.clear();
    // The captured control gets a release for each of the buttons 0 to 2, although just 0 was
    // pressed, at the last known place and with time 0. This comes before the controls are told
    // they are disabled, so none is left with a button held down.
    m_form.set_enabled(false);
    EXPECT_THAT(m_journal, ElementsAre("Third leave to null", "Third up 70 80 t0 b0",
                                       "Third up 70 80 t0 b1", "Third up 70 80 t0 b2",
                                       "Second disabled", "First disabled", "Third disabled"));
    EXPECT_EQ(m_form.captured_control(), nullptr);
    m_journal.clear();
    // The real release comes after the capture has ended and reaches no control.
    m_form.pointer_up({70, 80, 3, 0, 0});
    EXPECT_THAT(m_journal, ElementsAre());
}

TEST_F(LayersTest, AnotherPointerEventGoesToTheCapturedControlOrTheOneUnderIt) {
    // Goes to First without an enter line: this kind of event leaves the hover as it is.
    m_form.pointer_other({10, 10, 1, 0, 0});
    m_form.pointer_down({60, 60, 2, 0, 0});
    m_form.pointer_other({10, 10, 3, 0, 0});
    EXPECT_THAT(m_journal, ElementsAre("First other 10 10 t1 b0", "Third enter",
                                       "Third down 60 60 t2 b0", "Third other 10 10 t3 b0"));
}

TEST_F(LayersTest, ADestroyedControlIsForgotten) {
    {
        // Dies at the end of the block while it has the focus, the capture and the hover. The form
        // must drop all three pointers and the list entry, or the tap below would use a destroyed
        // control.
        RecordingControl soft_key(m_form, u"SoftKey", SkinMode::Form, m_journal);
        m_form.set_focus(&soft_key);
        m_form.pointer_down({210, 310, 1, 0, 0});
    }
    EXPECT_EQ(m_form.focused_control(), nullptr);
    EXPECT_EQ(m_form.captured_control(), nullptr);
    EXPECT_EQ(m_form.hover_control(), nullptr);
    EXPECT_EQ(m_form.find_control(u"SoftKey"), nullptr);
    m_journal.clear();
    tap(60, 60);
    EXPECT_THAT(m_journal,
                ElementsAre("Third enter", "Third down 60 60 t7 b0", "Third up 60 60 t8 b0"));
}

TEST_F(LayersTest, ABoundControlTakesItsKeyAsEnter) {
    RecordingControl soft_key(m_form, u"SoftKey", SkinMode::Form, m_journal);
    // The key functions now answer false. The form returns that answer as it is and does not offer
    // the key to the focused Second.
    soft_key.set_answer(false);
    m_form.set_focus(&m_second);
    EXPECT_FALSE(m_form.key_down(KeyCode::SoftLeft));
    EXPECT_FALSE(m_form.key_up(KeyCode::SoftLeft));
    EXPECT_TRUE(m_form.key_down(KeyCode::Up));
    EXPECT_TRUE(m_form.on_char(u"a"));
    EXPECT_THAT(m_journal, ElementsAre("SoftKey key down Enter", "SoftKey key up Enter",
                                       "Second key down Up", "Second char a"));
}

TEST_F(LayersTest, ADisabledBoundControlLeavesTheKeyToTheFocusedOne) {
    RecordingControl soft_key(m_form, u"SoftKey", SkinMode::Form, m_journal);
    // A disabled control loses its binding for the time being, and the focused one gets the key
    // under its own name, not as Enter.
    soft_key.set_enabled(false);
    m_form.set_focus(&m_second);
    m_journal.clear();
    EXPECT_TRUE(m_form.key_down(KeyCode::SoftLeft));
    EXPECT_THAT(m_journal, ElementsAre("Second key down SOFT_LEFT"));
}

TEST_F(LayersTest, KeysWithoutABoundOrFocusedControlAreDropped) {
    EXPECT_FALSE(m_form.key_down(KeyCode::Enter));
    EXPECT_FALSE(m_form.key_up(KeyCode::Enter));
    EXPECT_FALSE(m_form.on_char(u"a"));
    EXPECT_THAT(m_journal, ElementsAre());
}

TEST_F(LayersTest, TabOrderWrapsAroundAndKeepsListOrderForEqualOrders) {
    // Without a focus the walk begins at the lowest tab order. Second and Third both have 1 and
    // Second is earlier in the list; First has 2, and after it the walk starts over.
    std::vector<std::string> visited;
    for (int step = 0; step < 4; ++step) {
        m_form.move_focus();
        visited.push_back(testing::name_of(m_form.focused_control()));
    }
    EXPECT_THAT(visited, ElementsAre("Second", "Third", "First", "Second"));
}

TEST_F(LayersTest, MovingTheFocusSkipsControlsThatCannotTakeIt) {
    m_first.set_focusable(false);
    m_third.set_enabled(false);
    m_form.move_focus();
    EXPECT_EQ(m_form.focused_control(), &m_second);
    // Second is the sole candidate left, so the walk comes round to it instead of clearing the
    // focus.
    m_form.move_focus();
    EXPECT_EQ(m_form.focused_control(), &m_second);
    // Hiding the focused control takes its focus away and does not pass it on.
    m_second.set_visible(false);
    EXPECT_EQ(m_form.focused_control(), nullptr);
}

// Activating a container that has no focus yet announces the focus it finds once.
TEST_F(LayersTest, OnlyAnActiveContainerAnnouncesTheFocus) {
    // While the container is inactive the focus is noted but not announced, so is_focused is false
    // and the journal stays empty.
    m_form.set_focus(&m_first);
    EXPECT_FALSE(m_form.is_focused(m_first));
    m_form.set_focus(nullptr);
    // With no focus set, activation picks the first control in tab order, Second.
    m_form.set_active(true);
    m_form.set_focus(&m_first);
    EXPECT_TRUE(m_form.is_focused(m_first));
    // First is told it loses the focus to null but stays remembered, so the next activation gives
    // it back to First and not to Second.
    m_form.set_active(false);
    m_form.set_active(true);
    EXPECT_THAT(m_journal, ElementsAre("Second focus gained", "Second focus lost to First",
                                       "First focus gained", "First focus lost to null",
                                       "First focus gained"));
}

TEST_F(LayersTest, TagAtAsksTheTopmostControlUnderThePoint) {
    m_first.set_tag(3);
    m_third.set_tag(5);
    EXPECT_EQ(m_form.tag_at({60, 60}), 5);
    EXPECT_EQ(m_form.tag_at({10, 10}), 3);
    // No control lies here, which gives tag 0.
    EXPECT_EQ(m_form.tag_at({200, 200}), 0);
}

TEST_F(LayersTest, ReloadingRereadsEveryControlAndSortsAgain) {
    // Both changes are made in code and not in the skin, so the reload has to undo them.
    m_third.set_z_order(-1);
    m_second.set_placement({0, 0}, {1, 1});
    m_journal.clear();
    m_form.reload_skin();
    EXPECT_EQ(m_third.z_order(), 1);
    // Equal z-orders keep the order the list had before.
    EXPECT_EQ(m_form.controls(), (std::vector<Control*>{&m_second, &m_third, &m_first}));
    // Second alone had been moved, so it alone reports a new layout.
    EXPECT_THAT(m_journal, ElementsAre("Second layout 50 50 100 100"));
}

TEST_F(LayersTest, ASecondControlWithTheSameIdIsFatal) {
    // The exit happens in a child process, so the test run goes on. The braces of the message are
    // escaped because the text is matched as a regular expression.
    EXPECT_EXIT(Control(m_form, u"First", SkinMode::Form),
                ::testing::ExitedWithCode(fatal_exit_code),
                "^Gluck: control with id \\{First\\} already exists in container @ "
                "Container::register_control\n$");
}

TEST_F(LayersTest, ControlsWithoutIdsNeverClash) {
    const Control one(m_form, u"", SkinMode::Unskinned);
    const Control two(m_form, u"", SkinMode::Unskinned);
    // The fixture's three controls and these two; an empty id does not count as a duplicate.
    EXPECT_EQ(m_form.controls().size(), 5u);
}

// Reports a design size wider and taller than its skin size.
class GrowingControl : public Control {
public:
    using Control::Control;
    // The 30 and 12 extra pixels can be told apart in the needed size, one for each axis.
    Point design_size() const override { return skin_size() + Point{30, 12}; }
};

TEST_F(ContainerTest, NeededSizeMakesRoomForControlsThatStretch) {
    Container form(m_skin, u"Anchors", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    const GrowingControl fixed(form, u"MaxSide", SkinMode::Form);
    // MaxSide reports a larger design size too, but does not stretch, so the form's design size is
    // enough.
    EXPECT_EQ(form.needed_size(), (Point{176, 208}));
    const GrowingControl wide(form, u"BothSide", SkinMode::Form);
    // BothSide stretches in width alone: 176 + 30 = 206, and the height stays.
    EXPECT_EQ(form.needed_size(), (Point{206, 208}));
    const GrowingControl tall(form, u"Tall", SkinMode::Form);
    // Tall adds to the height alone: 208 + 12 = 220, and the 206 from before remains.
    EXPECT_EQ(form.needed_size(), (Point{206, 220}));
}

TEST_F(ContainerTest, EventsGoToTheListenerIfThereIsOne) {
    Container form(m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    Container orphan(m_skin, u"Layers", SkinMode::Form, nullptr, {0, 0}, {240, 320});
    Control control(orphan, u"First", SkinMode::Form);
    // This form has no listener, so the event is dropped without a line. The next call passes the
    // same control on, although it belongs to the other form.
    orphan.on_control_state_changed(control);
    form.on_control_state_changed(control);
    form.on_focus_request();
    EXPECT_THAT(m_journal, ElementsAre("listener state changed First", "listener focus request"));
}

TEST_F(ContainerTest, AutomaticButtonsNeedNoCodeInTheForm) {
    Container form(m_skin, u"Autos", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    const Control member(form, u"Member", SkinMode::Form);
    // The test builds no control with this id; the form made it from the skin.
    const Control* ok = form.find_control(u"Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->position(), (Point{10, 280}));
    EXPECT_EQ(form.find_control(u"Note"), nullptr);
    form.reload_skin();
    // Looked up again, as the pointer from before is not used past the reload. The count of two
    // shows that the reload leaves a single Ok beside Member.
    EXPECT_NE(form.find_control(u"Ok"), nullptr);
    EXPECT_EQ(form.controls().size(), 2u);
    EXPECT_EQ(form.controls().back()->id(), u"Ok");
}

TEST_F(ContainerTest, UnskinnedContainersBuildNoAutomaticControls) {
    // Without a skin entry to read there is nothing to build from, and the design size is 0, 0.
    const Container form(m_skin, u"Autos", SkinMode::Unskinned, &m_listener, {0, 0}, {240, 320});
    EXPECT_TRUE(form.controls().empty());
    EXPECT_EQ(form.design_size(), (Point{0, 0}));
}

// Kept outside the fixture because the builder is handed just the container and the name.
int built_buttons = 0;

std::unique_ptr<Control> build_counted(Container& container, const std::u16string& name) {
    ++built_buttons;
    // The caller gets the ownership; the control registers with the container in its own
    // constructor.
    return std::make_unique<Control>(container, name, SkinMode::Form);
}

TEST_F(ContainerTest, AnInstalledBuilderMakesTheAutomaticButtons) {
    // The builder holds for every container made afterwards, so it must be taken out again before
    // the test ends, or later tests would build their buttons with it.
    install_automatic_button_builder(build_counted);
    {
        const Container form(m_skin, u"Autos", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
        EXPECT_EQ(built_buttons, 1);
    }
    // Null brings back the built-in way, so the next form leaves the count at 1.
    install_automatic_button_builder(nullptr);
    const Container form(m_skin, u"Autos", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    EXPECT_EQ(built_buttons, 1);
}

} // namespace
} // namespace pelicardia
