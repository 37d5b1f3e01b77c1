/*
 * Exercises a Control from its skin properties through anchored placement, hit testing, animated
 * showing and hiding, focus and event forwarding. The forms are built on the fixture's loaded
 * skin, and controls register with them by taking the container by reference, so a form has to be
 * declared before its controls. Recording controls and the form's listener write to the same
 * journal, which lets one expected list pin the order of control calls against listener events.
 * Where a plain Control is used, the journal holds the listener's lines alone. Animation time
 * advances by the seconds passed to animate, so frames are exact and no test waits on a clock.
 */
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "runtime/fatal_error.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/control_doubles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::RecordingControl;

using ControlTest = testing::ControlsSkinTest;

// One anchored control and where it must end up, with the form's own offset already included in
// the position.
struct AnchorCase {
    const char* name;
    const char16_t* control;
    Point position;
    Point size;
};

// Listed by its name, not its bytes.
void PrintTo(const AnchorCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlAnchorTest : public ControlTest, public ::testing::WithParamInterface<AnchorCase> {};

// The form is designed 176 x 208 and shown 240 x 320 at (5, 7); every control stands at
// (10, 4), 100 x 20 in the skin.
TEST_P(ControlAnchorTest, PlacesTheControlInALargerContainer) {
    Container form(m_skin, u"Anchors", SkinMode::Form, &m_listener, {5, 7}, {240, 320});
    const Control control(form, GetParam().control, SkinMode::Form);
    EXPECT_EQ(control.position(), GetParam().position);
    EXPECT_EQ(control.size(), GetParam().size);
}

// The form is 64 wider and 112 taller than its design, and positions include its origin (5, 7).
// MaxSide therefore lands at 5 + 10 + 64 = 79, and BothSide widens to 100 + 64 = 164. Center
// scales the middle, 60 * 240 / 176 = 81 truncated, then steps back half the width: 5 + 81 - 50 =
// 36. Ratio's 137 fits scaling both edges, 10 to 13 and 110 to 150; scaling the width alone would
// give 136.36. MixedCase keeps the plain offset, 5 + 10 = 15.
INSTANTIATE_TEST_SUITE_P(
    Anchors, ControlAnchorTest,
    ::testing::Values(AnchorCase{"MaxSideKeepsTheFarDistance", u"MaxSide", {79, 11}, {100, 20}},
                      AnchorCase{"BothSideGrowsWithTheContainer", u"BothSide", {15, 11}, {164, 20}},
                      AnchorCase{"RatioScalesPositionAndSize", u"Ratio", {18, 11}, {137, 20}},
                      AnchorCase{"CenterScalesTheCentreOnly", u"Center", {36, 11}, {100, 20}},
                      AnchorCase{"NamesAreCaseSensitive", u"MixedCase", {15, 11}, {100, 20}},
                      AnchorCase{"MaxSideVertically", u"Bottom", {15, 123}, {100, 20}},
                      AnchorCase{"BothSideVertically", u"Tall", {15, 11}, {100, 132}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no design size there is no ratio to scale the centre by, so the result is the panel's
// origin plus the skin's offset. A control looked up by kind keeps that name as its kind name and
// has an empty id.
TEST_F(ControlTest, CenterInAContainerWithoutDesignSizeKeepsTheSkinPosition) {
    Container panel(m_skin, u"", SkinMode::Unskinned, &m_listener, {5, 7}, {240, 320});
    const Control control(panel, u"Centered", SkinMode::Kind);
    EXPECT_EQ(control.position(), (Point{15, 11}));
    EXPECT_EQ(control.size(), (Point{100, 20}));
    EXPECT_EQ(control.tab_order(), 7);
    EXPECT_EQ(control.kind_name(), u"Centered");
    EXPECT_EQ(control.id(), u"");
}

// The name is not looked up in this mode, so one the skin lacks does no harm. The control starts
// at its container's origin with no size, and the getters return the fallback they are given, even
// for a property the form's real controls have.
TEST_F(ControlTest, UnskinnedControlReadsNothing) {
    Container form(m_skin, u"Anchors", SkinMode::Form, &m_listener, {5, 7}, {240, 320});
    const Control control(form, u"NotInTheSkin", SkinMode::Unskinned);
    EXPECT_EQ(control.position(), (Point{5, 7}));
    EXPECT_EQ(control.size(), (Point{0, 0}));
    EXPECT_EQ(control.get_int(u"ZOrder", 42), 42);
    EXPECT_EQ(control.get_string(u"AnchorX", u"fallback"), u"fallback");
}

TEST_F(ControlTest, RelayoutReportsOnlyAChangedPlacement) {
    Container form(m_skin, u"Anchors", SkinMode::Form, &m_listener, {5, 7}, {240, 320});
    RecordingControl both(form, u"BothSide", SkinMode::Form, m_journal);
    RecordingControl max(form, u"MaxSide", SkinMode::Form, m_journal);
    // Equal to the layout the form was built with, so neither control writes a line.
    form.set_layout({5, 7}, {240, 320});
    // Now 24 wider than the design and exactly as tall: MaxSide moves to 10 + 24 = 34 and BothSide
    // grows to 100 + 24 = 124. MaxSide is reported first although BothSide was built first, so the
    // list pins that order too.
    form.set_layout({0, 0}, {200, 208});
    EXPECT_THAT(m_journal,
                ElementsAre("MaxSide layout 34 4 100 20", "BothSide layout 10 4 124 20"));
    m_journal.clear();
    // The rectangle is in design coordinates and goes through the anchors again: 50 + 24 gives the
    // width of 74.
    both.set_placement({12, 6}, {50, 10});
    EXPECT_THAT(m_journal, ElementsAre("BothSide layout 12 6 74 10"));
}

TEST_F(ControlTest, BindNamesAKeyExactly) {
    Container form(m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    const Control bound(form, u"SoftKey", SkinMode::Form);
    const Control lower_case(form, u"LowerCaseBind", SkinMode::Form);
    EXPECT_EQ(bound.bind(), KeyCode::SoftLeft);
    // A key name in the wrong case yields None; it is neither matched loosely nor fatal.
    EXPECT_EQ(lower_case.bind(), KeyCode::None);
}

struct HitCase {
    const char* name;
    Point point;
    bool hit;
};

// Listed by its name, not its bytes.
void PrintTo(const HitCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlHitTest : public ControlTest, public ::testing::WithParamInterface<HitCase> {};

// The control covers (20, 30) to (59, 39).
TEST_P(ControlHitTest, CoversItsRectangle) {
    Container form(m_skin, u"Animated", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    const Control control(form, u"Still", SkinMode::Form);
    EXPECT_EQ(control.hit_test(GetParam().point), GetParam().hit);
}

// The right and bottom edges are exclusive: 20 + 40 = 60 and 30 + 10 = 40 are the first
// coordinates that miss. Each missing point is one pixel outside on a single axis, so a wrong
// comparison fails under one telling name.
INSTANTIATE_TEST_SUITE_P(Edges, ControlHitTest,
                         ::testing::Values(HitCase{"TopLeftPixel", {20, 30}, true},
                                           HitCase{"BottomRightPixel", {59, 39}, true},
                                           HitCase{"JustRight", {60, 30}, false},
                                           HitCase{"JustBelow", {20, 40}, false},
                                           HitCase{"JustLeft", {19, 30}, false},
                                           HitCase{"JustAbove", {20, 29}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The form is shown first because a control inside a hidden container is not told when its own
// flag changes, and the journals here expect lines such as "Left hidden".
class ControlAnimationTest : public ControlTest {
protected:
    ControlAnimationTest() { m_form.set_visible(true); }

    Container m_form{m_skin, u"Animated", SkinMode::Form, &m_listener, {0, 0}, {240, 320}};
};

// The slide covers the control's width of 40 in 0.25 s, so each 0.0625 s frame moves it 10: 20,
// 10, 0, -10. The fourth frame ends the slide instead of drawing it at -20: the control is hidden,
// the listener is told, and the resting position comes back last, when the jump can no longer be
// seen.
TEST_F(ControlAnimationTest, LeftSlideHidesOverAQuarterSecond) {
    RecordingControl control(m_form, u"Left", SkinMode::Form, m_journal);
    control.show_animated(false);
    for (int frame = 0; frame < 4; ++frame) {
        control.animate(0.0625);
    }
    EXPECT_FALSE(control.visible_flag());
    EXPECT_FALSE(control.is_animating());
    EXPECT_EQ(control.position(), (Point{20, 30}));
    EXPECT_THAT(m_journal, ElementsAre("Left layout 10 30 40 10", "Left layout 0 30 40 10",
                                       "Left layout -10 30 40 10", "Left hidden",
                                       "listener state changed Left", "Left layout 20 30 40 10"));
}

// The visible flag stays set while a control slides out, so turning back writes neither "hidden"
// nor "shown". The way back starts at x = 0 and needs just the two frames already spent, and the
// listener hears of one finished change.
TEST_F(ControlAnimationTest, ShowingHalfwayReversesTheSlideFromWhereItIs) {
    RecordingControl control(m_form, u"Left", SkinMode::Form, m_journal);
    control.show_animated(false);
    control.animate(0.0625);
    control.animate(0.0625);
    control.show_animated(true);
    control.animate(0.0625);
    control.animate(0.0625);
    EXPECT_TRUE(control.visible_flag());
    EXPECT_FALSE(control.is_animating());
    EXPECT_THAT(m_journal, ElementsAre("Left layout 10 30 40 10", "Left layout 0 30 40 10",
                                       "Left layout 10 30 40 10", "listener state changed Left",
                                       "Left layout 20 30 40 10"));
}

TEST_F(ControlAnimationTest, RepeatingTheRunningChangeDoesNothing) {
    Control control(m_form, u"Left", SkinMode::Form);
    control.show_animated(false);
    control.animate(0.125);
    control.show_animated(false);
    // The total is 0.1875 s, three quarters of the way: 20 - 30 = -10. Had the second call
    // restarted the slide from rest, x would be 10.
    control.animate(0.0625);
    EXPECT_EQ(control.position(), (Point{-10, 30}));
}

TEST_F(ControlAnimationTest, ShowingSlidesInFromOffside) {
    Control control(m_form, u"Left", SkinMode::Form);
    control.set_visible(false);
    control.show_animated(true);
    // Showing sets the flag at the start, whereas hiding clears it at the end, so the control
    // counts as visible throughout either slide.
    EXPECT_TRUE(control.visible_flag());
    control.animate(0.0625);
    EXPECT_EQ(control.position(), (Point{-10, 30}));
    control.animate(0.1875);
    EXPECT_EQ(control.position(), (Point{20, 30}));
    EXPECT_THAT(m_journal, ElementsAre("listener state changed Left"));
}

struct SlideCase {
    const char* name;
    const char16_t* control;
    Point halfway;
};

// Listed by its name, not its bytes.
void PrintTo(const SlideCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlSlideTest : public ControlAnimationTest,
                         public ::testing::WithParamInterface<SlideCase> {};

// At 0.125 s of 0.25 s the offset is half the size along the slide's axis: 40 / 2 = 20 for Left
// and Right, 10 / 2 = 5 for Top and Bottom. The size must not change on the way.
TEST_P(ControlSlideTest, HidingMovesByHalfTheSizeHalfway) {
    Control control(m_form, GetParam().control, SkinMode::Form);
    control.show_animated(false);
    control.animate(0.125);
    EXPECT_EQ(control.position(), GetParam().halfway);
    EXPECT_EQ(control.size(), (Point{40, 10}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ControlSlideTest,
                         ::testing::Values(SlideCase{"Left", u"Left", {0, 30}},
                                           SlideCase{"Right", u"Right", {40, 30}},
                                           SlideCase{"Top", u"Top", {20, 25}},
                                           SlideCase{"Bottom", u"Bottom", {20, 35}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both directions are ignored: the hide leaves the control visible even after a full second, and
// the show leaves it hidden. Plain set_visible still works on it.
TEST_F(ControlAnimationTest, FlipIgnoresAnimatedShowAndHide) {
    Control control(m_form, u"Flip", SkinMode::Form);
    control.show_animated(false);
    control.animate(1.0);
    EXPECT_TRUE(control.visible_flag());
    control.set_visible(false);
    control.show_animated(true);
    EXPECT_FALSE(control.visible_flag());
    EXPECT_FALSE(control.is_animating());
    EXPECT_THAT(m_journal, ElementsAre());
}

// The listener's state event belongs to a finished animation; without one, just the control itself
// is told.
TEST_F(ControlAnimationTest, NoneHidesAtOnceWithoutAStateEvent) {
    RecordingControl control(m_form, u"Still", SkinMode::Form, m_journal);
    control.show_animated(false);
    EXPECT_FALSE(control.visible_flag());
    EXPECT_FALSE(control.is_animating());
    EXPECT_THAT(m_journal, ElementsAre("Still hidden"));
}

TEST_F(ControlAnimationTest, ReloadEndsARunningHide) {
    RecordingControl control(m_form, u"Left", SkinMode::Form, m_journal);
    // With nothing running, a reload writes nothing, so the lines expected below come from the
    // second one.
    control.reload_skin();
    control.show_animated(false);
    control.animate(0.0625);
    // Completes the hide at once, with the same closing steps as a slide that ran its course:
    // hidden, listener told, resting position restored.
    control.reload_skin();
    EXPECT_FALSE(control.visible_flag());
    EXPECT_FALSE(control.is_animating());
    EXPECT_THAT(m_journal, ElementsAre("Left layout 10 30 40 10", "Left hidden",
                                       "listener state changed Left", "Left layout 20 30 40 10"));
}

// Paints its rectangle red.
class RedControl : public Control {
public:
    using Control::Control;
    void paint(RenderSurface& into, Point at) override {
        fill_rect(into, at, size(), {255, 0, 0, 255});
    }
};

TEST_F(ControlAnimationTest, ScaleShrinksASnapshotTowardTheZoomPoint) {
    RedControl control(m_form, u"Zoom", SkinMode::Form);
    control.set_zoom_point({100, 60});
    control.show_animated(false);
    control.animate(0.125);
    // The form does the painting, so the test sees the scaled snapshot where a user would.
    RenderSurface frame({240, 320});
    m_form.paint(frame, {0, 0});
    // Halfway between (40, 40) and (100, 60), half of 40 x 20.
    const auto pixel = [&frame](int x, int y) { return frame.target()->row(y)[x]; };
    // The shrunken picture is 20 x 10 at (70, 50), so it covers x 70 to 89 and y 50 to 59. The
    // checks take pixels just inside and just outside those edges.
    EXPECT_EQ(pixel(70, 50), 0xF800);
    EXPECT_EQ(pixel(89, 59), 0xF800);
    EXPECT_EQ(pixel(90, 59), 0);
    EXPECT_EQ(pixel(89, 60), 0);
    EXPECT_EQ(pixel(69, 50), 0);
    // The control's resting corner must stay empty, or it would be drawn at full size as well.
    EXPECT_EQ(pixel(40, 40), 0);
}

// The controls are members, so all three exist before the constructor body shows the form. Showing
// it gives none of them the focus, which the first focus test relies on.
class ControlFocusTest : public ControlTest {
protected:
    ControlFocusTest() { m_form.set_visible(true); }

    Container m_form{m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320}};
    Control m_first{m_form, u"First", SkinMode::Form};
    Control m_second{m_form, u"Second", SkinMode::Form};
    Control m_third{m_form, u"Third", SkinMode::Form};
};

TEST_F(ControlFocusTest, MadeVisibleTakesTheFocusOfAContainerWithoutOne) {
    EXPECT_EQ(m_form.focused_control(), nullptr);
    m_first.set_visible(true);
    EXPECT_EQ(m_form.focused_control(), &m_first);
    // A control shown later does not take the focus away from the one that has it.
    m_second.set_visible(true);
    EXPECT_EQ(m_form.focused_control(), &m_first);
}

// A way for the focused control to become unable to keep the focus; each must have the same effect
// on its container.
struct FocusLossCase {
    const char* name;
    std::function<void(Control&)> change;
};

// Listed by its name, not its bytes.
void PrintTo(const FocusLossCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlFocusLossTest : public ControlFocusTest,
                             public ::testing::WithParamInterface<FocusLossCase> {};

// Tab orders: Second 1, Third 1, First 2.
TEST_P(ControlFocusLossTest, MovesTheFocusToTheNextControlInTabOrder) {
    // Second and Third share tab order 1, so this also checks that a tie moves on to the other
    // control with that order before First with its 2.
    m_form.set_focus(&m_second);
    GetParam().change(m_second);
    EXPECT_EQ(m_form.focused_control(), &m_third);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ControlFocusLossTest,
    ::testing::Values(FocusLossCase{"Hidden", [](Control& c) { c.set_visible(false); }},
                      FocusLossCase{"Disabled", [](Control& c) { c.set_enabled(false); }},
                      FocusLossCase{"Unfocusable", [](Control& c) { c.set_focusable(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Moving the focus inside the form is not enough: the form also asks its listener for the focus,
// once.
TEST_F(ControlFocusTest, TakeFocusFocusesAndAsksTheListener) {
    m_third.take_focus();
    EXPECT_EQ(m_form.focused_control(), &m_third);
    EXPECT_THAT(m_journal, ElementsAre("listener focus request"));
}

TEST_F(ControlTest, StatesFollowTheContainersFlags) {
    Container form(m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    RecordingControl first(form, u"First", SkinMode::Form, m_journal);
    RecordingControl second(form, u"Second", SkinMode::Form, m_journal);
    // Hidden with its container already: nothing changes for the control.
    second.set_visible(false);
    EXPECT_FALSE(first.is_visible());
    // Second stays out of the journal because its own flag is still off; a control is shown when
    // both its flag and its container's are on.
    form.set_visible(true);
    EXPECT_TRUE(first.is_visible());
    second.set_enabled(false);
    // Second was disabled already, so First alone hears of this change.
    form.set_enabled(false);
    EXPECT_FALSE(first.is_enabled());
    EXPECT_THAT(m_journal, ElementsAre("First shown", "Second disabled", "First disabled"));
}

// The slots are called on the control itself, which passes them to its container and so to the
// listener with the sender kept.
TEST_F(ControlTest, EventsTravelThroughTheContainerToItsListener) {
    Container form(m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    Control control(form, u"First", SkinMode::Form);
    control.on_control_click(control, {1, 2, 3});
    control.on_menu_command(u"4");
    control.on_control_state_changed(control);
    control.on_edit_accepted(control);
    // The listener writes the second number before the first, hence "5 -1" in the expected line.
    control.on_item_activated(control, {-1, 5, {6, 7}});
    control.on_selection_changed(control);
    // A control asks nobody on its own slot; take_focus goes through the container.
    control.on_focus_request();
    EXPECT_THAT(m_journal,
                ElementsAre("listener click First 1 2 3", "listener menu command 4",
                            "listener state changed First", "listener edit accepted First",
                            "listener item activated First 5 -1 6 7",
                            "listener selection changed First"));
}

TEST_F(ControlTest, ReadsPropertiesOfItsOwnNode) {
    Container form(m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    const Control control(form, u"Third", SkinMode::Form);
    EXPECT_EQ(control.z_order(), 1);
    EXPECT_EQ(control.get_point(u"Size", {}), (Point{100, 100}));
    // A property the node lacks returns the caller's default, unlike a missing control, which ends
    // the program.
    EXPECT_EQ(control.get_int(u"Missing", -3), -3);
}

TEST_F(ControlTest, AControlMissingFromItsFormIsFatal) {
    Container form(m_skin, u"Layers", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    // The constructor ends the process, so googletest runs it in a child process and matches the
    // pattern against what that writes to stderr. The braces are escaped because the pattern is a
    // regular expression.
    EXPECT_EXIT(Control(form, u"Nope", SkinMode::Form), ::testing::ExitedWithCode(fatal_exit_code),
                "form \\{Layers\\} has no control \\{Nope\\} @ report_no_control");
}

} // namespace
} // namespace pelicardia
