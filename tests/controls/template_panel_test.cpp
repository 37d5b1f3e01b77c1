/*
 * Checks panels that embed a template form of the skin as a nested container, up to two panels
 * deep. Pointer, key, paint and animation calls enter at the outer form and pass through the
 * content of each panel to the control inside, while clicks and focus requests travel back up to
 * the form's listener. Controls and listener write into one shared journal, so the expected lists
 * fix the order of calls across objects too. Positions are in form coordinates at each depth.
 * Tests clear the journal after steps whose entries do not matter to them.
 */
#include "controls/template_panel.h"

#include "graphics/render_surface.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"
#include "skin/container.h"
#include "skin/control_doubles.h"
#include "skin/skin.h"
#include "support/recording_listener.h"
#include "support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelicardia {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Journal;
using testing::RecordingControl;
using testing::RecordingListener;

// The two screens differ in width alone, which is enough for the skin to choose another layout
// when it is loaded again.
const ScreenInfo narrow_screen = {{240, 320}, 96};
const ScreenInfo wide_screen = {{480, 320}, 96};

// A button as far as the panels care: a release clicks it.
class ClickingControl : public RecordingControl {
public:
    using RecordingControl::RecordingControl;

    // Records the release before reporting the click, so the journal shows them in that order.
    // There is no check that the pointer is still over the control, so a release elsewhere clicks
    // as well.
    void on_pointer_up(const PointerEvent& event) override {
        RecordingControl::on_pointer_up(event);
        on_control_click(*this, {0, event.x, event.y});
    }
};

// A control that needs 40 pixels more width than the skin gives it.
class WideControl : public Control {
public:
    using Control::Control;

    Point design_size() const override { return skin_size() + Point{40, 0}; }
};

class TemplatePanelTest : public ::testing::Test {
protected:
    TemplatePanelTest() { load(narrow_screen); }

    // Can be called again on the same Skin. Containers built on it take over the new layout when
    // reload_skin() is called on them.
    void load(const ScreenInfo& screen) {
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_PANEL_SKIN), screen);
    }

    testing::TemporaryFolder m_folder;
    Skin m_skin;
    Journal m_journal;
    // Takes the journal by reference and so must follow it. The prefix tells the form's events
    // from the lines the controls write.
    RecordingListener m_listener{m_journal, "listener "};
};

// Behind fills the visible form; Outer (20, 100, 200 x 80) embeds Frame, whose Inner
// (30, 120, 180 x 40) embeds Strip, whose Button lies at (40, 125), 50 x 30.
class NestedPanelsTest : public TemplatePanelTest {
protected:
    // Showing the form may already write to the journal, so it is cleared last. Tag 9 lets
    // tag_at() show that a point belongs to Behind.
    NestedPanelsTest() {
        m_form.set_visible(true);
        m_behind.set_tag(9);
        m_journal.clear();
    }

    void tap(int x, int y) {
        m_form.pointer_down({x, y, 7, 0, 0});
        m_form.pointer_up({x, y, 8, 0, 0});
    }

    // The order of declaration matters: each control needs the content of the panel before it, and
    // destruction runs the other way, from the button out to the form. Behind comes first among
    // the form's controls and is painted beneath the panels.
    Container m_form{m_skin, u"Host", SkinMode::Form, &m_listener, {0, 0}, {240, 320}};
    RecordingControl m_behind{m_form, u"Behind", SkinMode::Form, m_journal};
    TemplatePanel m_outer{m_form, u"Outer", SkinMode::Form};
    TemplatePanel m_inner{m_outer.get_content(), u"Inner", SkinMode::Form};
    ClickingControl m_button{m_inner.get_content(), u"Button", SkinMode::Form, m_journal};
};

TEST_F(NestedPanelsTest, TheContentsLieOnThePanelsOwnRectangles) {
    EXPECT_EQ(m_outer.get_content().form_name(), u"Frame");
    EXPECT_EQ(m_outer.get_content().origin(), (Point{20, 100}));
    EXPECT_EQ(m_outer.get_content().size(), (Point{200, 80}));
    EXPECT_EQ(m_inner.get_content().origin(), (Point{30, 120}));
    EXPECT_EQ(m_button.position(), (Point{40, 125}));
}

struct EmptyPartCase {
    const char* name;
    Point point;
};

class EmptyPartTest : public NestedPanelsTest,
                      public ::testing::WithParamInterface<EmptyPartCase> {};

// The points lie in Outer beside Inner, in Inner beside the button, and on x = 90, the first
// column past a button that starts at 40 and is 50 wide. The panels themselves take no tap there,
// and tag_at() agrees with the pointer about who is hit.
TEST_P(EmptyPartTest, ATapFallsThroughToTheControlBehind) {
    const Point point = GetParam().point;
    tap(point.x, point.y);
    const std::string at = std::to_string(point.x) + " " + std::to_string(point.y);
    EXPECT_THAT(m_journal, ElementsAre("Behind enter", "Behind down " + at + " t7 b0",
                                       "Behind up " + at + " t8 b0"));
    EXPECT_EQ(m_form.tag_at(point), 9);
}

INSTANTIATE_TEST_SUITE_P(TemplatePanel, EmptyPartTest,
                         ::testing::Values(EmptyPartCase{"outer_panel_only", {25, 105}},
                                           EmptyPartCase{"inner_panel_beside_button", {100, 130}},
                                           EmptyPartCase{"just_right_of_button", {90, 130}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The point is the button's top left corner, which still belongs to it. The click arrives after
// the release, and by the end the form has let go of its capture.
TEST_F(NestedPanelsTest, ATapOnTheButtonReachesItAndTheFormHearsItsClick) {
    m_button.set_tag(5);
    tap(40, 125);
    EXPECT_THAT(m_journal, ElementsAre("Button enter", "Button down 40 125 t7 b0",
                                       "Button up 40 125 t8 b0", "listener click Button 0 40 125"));
    EXPECT_EQ(m_form.captured_control(), nullptr);
    EXPECT_EQ(m_form.tag_at({40, 125}), 5);
}

// The press captures the pointer at each level, so the button gets the move and the release at (5,
// 5), outside both panels. Nobody is told of a leave or an enter in between.
TEST_F(NestedPanelsTest, ThePressedButtonFollowsThePointerOutOfBothPanels) {
    m_form.pointer_down({50, 130, 1, 0, 0});
    m_form.pointer_move({5, 5, 2, 0, 0});
    m_form.pointer_up({5, 5, 3, 0, 0});
    EXPECT_THAT(m_journal,
                ElementsAre("Button enter", "Button down 50 130 t1 b0", "Button move 5 5 t2 b0",
                            "Button up 5 5 t3 b0", "listener click Button 0 5 5"));
}

TEST_F(NestedPanelsTest, AFurtherPointerEventReachesTheButtonInside) {
    m_form.pointer_other({45, 130, 4, 1, 0});
    EXPECT_THAT(m_journal, ElementsAre("Button other 45 130 t4 b1"));
}

// The second point is inside Outer but above Inner, which starts at 120. The button hears null as
// its successor, because the control entered next is not in its own container.
TEST_F(NestedPanelsTest, MovingOffTheButtonLeavesItThroughBothPanels) {
    m_form.pointer_move({50, 130, 1, 0, 0});
    m_form.pointer_move({100, 110, 2, 0, 0});
    EXPECT_THAT(m_journal,
                ElementsAre("Button enter", "Button move 50 130 t1 b0", "Button leave to null",
                            "Behind enter", "Behind move 100 110 t2 b0"));
}

// The offset is added to the form coordinates once, however deep the control: 40 + 3 and 125 + 4.
TEST_F(NestedPanelsTest, PaintsTheControlsInsideAtThePanelsOffset) {
    RenderSurface frame;
    m_form.paint(frame, {3, 4});
    EXPECT_THAT(m_journal, ElementsAre("Behind paint 3 4", "Button paint 43 129"));
}

// Visibility counts the enclosing panels, so the button reports itself hidden although it was not
// hidden itself. A hidden panel also no longer stands in the way, and the tap reaches Behind.
TEST_F(NestedPanelsTest, HidingThePanelHidesEverythingInsideAtOnce) {
    m_outer.set_visible(false);
    EXPECT_THAT(m_journal, ElementsAre("Button hidden"));
    EXPECT_FALSE(m_button.is_visible());
    m_journal.clear();
    RenderSurface frame;
    m_form.paint(frame, {0, 0});
    tap(40, 125);
    EXPECT_THAT(m_journal, ElementsAre("Behind paint 0 0", "Behind enter",
                                       "Behind down 40 125 t7 b0", "Behind up 40 125 t8 b0"));
}

// Unlike a hidden panel, a disabled one still covers what lies under it: the tap is swallowed and
// Behind hears nothing.
TEST_F(NestedPanelsTest, ADisabledPanelPassesNoInputIn) {
    m_outer.set_enabled(false);
    EXPECT_THAT(m_journal, ElementsAre("Button disabled"));
    m_journal.clear();
    tap(40, 125);
    EXPECT_THAT(m_journal, IsEmpty());
}

// The first 0.125 s moves Outer 100 pixels to the left, from 20 to -80, and the button by as much,
// from 40 to -60. The second step ends the slide: the panel is hidden, one state event is sent,
// and the positions return to those of the skin, ready for the next showing.
TEST_F(NestedPanelsTest, SlidingOutMovesTheControlsInsideWithThePanel) {
    m_outer.show_animated(false);
    m_form.animate(0.125);
    EXPECT_EQ(m_outer.position(), (Point{-80, 100}));
    EXPECT_EQ(m_button.position(), (Point{-60, 125}));
    m_journal.clear();
    RenderSurface frame;
    m_form.paint(frame, {0, 0});
    EXPECT_THAT(m_journal, ElementsAre("Behind paint 0 0", "Button paint -60 125"));

    m_journal.clear();
    m_form.animate(0.125);
    EXPECT_THAT(m_journal, Contains("Button hidden"));
    EXPECT_THAT(m_listener.lines_of(testing::FormEvent::state_changed),
                ElementsAre("listener state changed Outer"));
    EXPECT_EQ(m_button.position(), (Point{40, 125}));
}

// Animating the form alone is enough: the call passes through Outer to Inner, which moves up by 20
// pixels and takes the button along.
TEST_F(NestedPanelsTest, AnimatesThePanelsInside) {
    m_inner.show_animated(false);
    m_form.animate(0.125);
    EXPECT_EQ(m_inner.position(), (Point{30, 100}));
    EXPECT_EQ(m_button.position(), (Point{40, 105}));
}

// Each container knows just its direct child as focused, so the path to the button is read level
// by level: Outer, then Inner, then the button.
TEST_F(NestedPanelsTest, AFocusRequestMakesEveryEnclosingPanelFocused) {
    m_button.take_focus();
    EXPECT_EQ(m_inner.get_content().focused_control(), &m_button);
    EXPECT_EQ(m_outer.get_content().focused_control(), &m_inner);
    EXPECT_EQ(m_form.focused_control(), &m_outer);
    // The form is inactive, so nothing inside hears of it but the end of the chain.
    EXPECT_THAT(m_journal, ElementsAre("listener focus request"));
}

// The form's own controls see the focus go to Outer, not to the button within. When Behind takes
// it back, both contents become inactive, yet Inner's content still remembers the button.
TEST_F(NestedPanelsTest, TheContentIsActiveWhileThePanelHoldsTheFocusOfAnActiveForm) {
    m_form.set_active(true);
    m_journal.clear();
    m_button.take_focus();
    EXPECT_THAT(m_journal, ElementsAre("Behind focus lost to Outer", "Button focus gained",
                                       "listener focus request"));
    EXPECT_TRUE(m_inner.get_content().is_focused(m_button));

    m_journal.clear();
    m_behind.take_focus();
    EXPECT_THAT(m_journal, ElementsAre("Button focus lost to null", "Behind focus gained",
                                       "listener focus request"));
    EXPECT_FALSE(m_outer.get_content().is_active());
    EXPECT_FALSE(m_inner.get_content().is_active());
    EXPECT_EQ(m_inner.get_content().focused_control(), &m_button);
}

// The answer of the innermost control comes back through both panels, so false from the button
// makes the form report the key as unused. The form need not be active for this.
TEST_F(NestedPanelsTest, KeysAndTextGoToTheControlFocusedInside) {
    m_button.take_focus();
    m_journal.clear();
    EXPECT_TRUE(m_form.key_down(KeyCode::Up));
    m_button.set_answer(false);
    EXPECT_FALSE(m_form.key_up(KeyCode::Up));
    EXPECT_FALSE(m_form.on_char(u"x"));
    EXPECT_THAT(m_journal, ElementsAre("Button key down Up", "Button key up Up", "Button char x"));
}

struct DesignSizeCase {
    const char* name;
    const char16_t* panel;
    bool stretching_control; // Strip's Stretch needs 40 pixels more than its skin width
    Point expected;
};

class DesignSizeTest : public TemplatePanelTest,
                       public ::testing::WithParamInterface<DesignSizeCase> {};

// The larger value is taken for each axis separately. Flat is 200 wide where its template needs
// 180, but takes the height of 40 from the template. With Stretch the template needs 180 + 40 =
// 220, which exceeds both panels.
TEST_P(DesignSizeTest, IsTheLargerOfTheSkinSizeAndTheTemplatesNeeds) {
    Container form(m_skin, u"Host", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    TemplatePanel panel(form, GetParam().panel, SkinMode::Form);
    // Built only in the cases that ask for it, and after the panel, so that it is destroyed before
    // the content it sits in.
    std::optional<WideControl> stretch;
    if (GetParam().stretching_control) {
        stretch.emplace(panel.get_content(), u"Stretch", SkinMode::Form);
    }
    EXPECT_EQ(panel.design_size(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TemplatePanel, DesignSizeTest,
    ::testing::Values(DesignSizeCase{"smaller_both_ways", u"Small", false, {180, 40}},
                      DesignSizeCase{"lower_but_wider", u"Flat", false, {200, 40}},
                      DesignSizeCase{"stretching_control_inside", u"Small", true, {220, 40}},
                      DesignSizeCase{"wider_than_stretched_needs", u"Flat", true, {220, 40}},
                      DesignSizeCase{"as_large_as_its_template", u"Outer", false, {200, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading alone does not move the controls; reload_skin() makes the panel look up its template
// again. The button was built on the narrow layout's content and is carried over, from (10, 285)
// to its place in Bar at (300, 210).
TEST_F(TemplatePanelTest, AReloadedSkinCanNameAnotherTemplate) {
    Container host(m_skin, u"Swap", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    TemplatePanel panel(host, u"Panel", SkinMode::Form);
    RecordingControl button(panel.get_content(), u"Button", SkinMode::Form, m_journal);
    EXPECT_EQ(button.position(), (Point{10, 285}));
    EXPECT_EQ(panel.get_content().find_control(u"Ok"), nullptr);

    load(wide_screen);
    host.reload_skin();
    const Container& content = panel.get_content();
    EXPECT_EQ(content.form_name(), u"Bar");
    EXPECT_EQ(content.origin(), (Point{100, 200}));
    EXPECT_EQ(content.size(), (Point{300, 50}));
    EXPECT_EQ(content.design_size(), (Point{300, 50}));
    EXPECT_EQ(content.animation_kind(), AnimationKind::TOP);
    EXPECT_NE(content.find_control(u"Ok"), nullptr);
    EXPECT_EQ(button.position(), (Point{300, 210}));
}

// The panel looks up its template while it is constructed, so a wrong name ends the program there,
// with a message that names the form.
TEST_F(TemplatePanelTest, ATemplateThatNamesNoFormIsFatal) {
    Container form(m_skin, u"Host", SkinMode::Form, &m_listener, {0, 0}, {240, 320});
    EXPECT_EXIT(TemplatePanel(form, u"Lost", SkinMode::Form),
                ::testing::ExitedWithCode(fatal_exit_code), "has no form \\{Nowhere\\}");
}

} // namespace
} // namespace pelicardia
