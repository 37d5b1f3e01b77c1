// One control of every kind on the form "AllControls", built through the skin as the screens
// build them, and driven through the form: what each reads from the skin, where a tap or a key
// lands and what the form's listener hears. The whole form is checked against
// tests/reference/all_controls.png; write it anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_controls
//   --gtest_filter='AllControlsTest.*Reference*'
// after an intended change, and look at it before committing it.

#include "controls/appearance.h"
#include "controls/automatic_controls.h"
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/edit_field.h"
#include "controls/fake_form_stack.h"
#include "controls/list_control.h"
#include "controls/menu.h"
#include "controls/progress_bar.h"
#include "controls/radio_button.h"
#include "controls/template_panel.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "menu_skin.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"
#include "skin/container.h"
#include "skin/menu_item.h"
#include "skin/skin.h"
#include "support/control_centre.h"
#include "support/recording_listener.h"
#include "support/reference_picture.h"
#include "support/temporary_folder.h"
#include "window/key_code.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;

// The form, the fake stack and the test frame share this size and start at 0, 0, so a point in a
// test is the same in the form and in the picture.
constexpr Point screen{240, 320};

// Rows named by their number, drawn in the looks the skin gives the list.
class NumberedRows final : public ListControl {
public:
    NumberedRows(Container& form, std::u16string name)
        : ListControl(form, std::move(name), SkinMode::Form, false) {}

    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool /*selected*/, bool highlighted) override {
        // The look depends on the row and on its highlight. The picture goes first because it
        // would cover the text.
        const Appearance& look = row_appearance(index, highlighted);
        look.picture.draw(surface, at, size);
        look.font->draw_text(surface, look.color, u"Row " + platform::to_decimal(index),
                             {at.x + 8, at.y}, size, HAlignment::LEFT, VAlignment::VCENTER);
    }
    // Three rows of 30 pixels exactly fill the 90 pixels that the skin gives the list.
    std::int32_t item_count() const override { return 3; }
};

using testing::centre_of;

// The form on the stack with every control built as its class expects; the menu holds New and
// Exit and has risen into the bottom 60 pixels.
class AllControlsTest : public ::testing::Test {
protected:
    AllControlsTest() {
        // Comes first so that whatever is built below reads the manual clock.
        platform::install_clock(&m_clock);
        m_scheduler = std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_ALL_CONTROLS_SKIN), {screen, 96});
        // Must run before the form is built: the form turns the skin's automatic entries, here
        // "Help", into buttons in its constructor.
        install_controls();
        m_form = std::make_unique<Container>(m_skin, u"AllControls", SkinMode::Form, &m_journal,
                                             Point{0, 0}, screen);
        m_go = std::make_unique<Button>(*m_form, u"Go", SkinMode::Form);
        m_list = std::make_unique<NumberedRows>(*m_form, u"Items");
        m_panel = std::make_unique<TemplatePanel>(*m_form, u"Panel", SkinMode::Form);
        // Belongs to the content of the panel and not to the form, so a tap has to pass through
        // the panel to reach it.
        m_inner = std::make_unique<Button>(m_panel->get_content(), u"Inner", SkinMode::Form);
        m_tick = std::make_unique<CheckBox>(*m_form, u"Tick", SkinMode::Form);
        m_one = std::make_unique<RadioButton>(*m_form, u"One", SkinMode::Form);
        m_two = std::make_unique<RadioButton>(*m_form, u"Two", SkinMode::Form);
        m_bar = std::make_unique<ProgressBar>(*m_form, u"Bar", SkinMode::Form);
        m_name = std::make_unique<EditField>(*m_form, u"Name", SkinMode::Form);
        m_menu = std::make_unique<MenuPanel>(*m_form, u"MenuPanel", SkinMode::Form);
        m_stack.push_form(*m_form);
        // Gives a tap on "Two" a checked button to switch off.
        m_one->set_checked(true);
        m_bar->set_value(0.5, false);
        m_menu->set_menu_height(80);
        m_menu->root_item().add_item(MenuItem(u"new", u"New"));
        m_menu->root_item().add_item(MenuItem(u"exit", u"Exit"));
        m_menu->open_menu();
        // These 200 ms let the menu finish its rise, so the tests meet it at rest.
        frames(20);
        // Drops what building and opening reported, so each test sees its own events alone.
        m_journal.lines.clear();
    }
    ~AllControlsTest() override {
        // The controls go before their form, and everything before the scheduler.
        m_menu.reset();
        m_name.reset();
        m_bar.reset();
        m_two.reset();
        m_one.reset();
        m_tick.reset();
        m_inner.reset();
        m_panel.reset();
        m_list.reset();
        m_go.reset();
        m_form.reset();
        // The builder is shared by the whole process; left in place, it would add buttons to forms
        // of later tests.
        install_automatic_button_builder(nullptr);
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        // The clock is a member and dies after this body, so the pointer to it has to be withdrawn
        // here.
        platform::install_clock(nullptr);
    }

    // Asks the stack each time. Once the edit field has put its keyboard on top, taps and frames
    // go to the keyboard without any change in the test.
    Container& top() const { return *m_stack.top_form(); }

    // Frames of 10 ms on the manual clock, each draining what the scheduler posted.
    void frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            top().animate(0.01);
            m_clock.advance(10);
            platform::Message message;
            // Runs until the queue is empty, so a message posted while another is handled is still
            // dealt with in the same frame.
            while (platform::peek_message(message)) {
                platform::dispatch_message(message);
            }
        }
    }
    // Held for 60 ms, long enough for a list to take it as a tap.
    void tap(Point at) {
        // The times come from the manual clock, so the six frames in between are the whole length
        // of the press. No frame follows the release: what a test checks next must have been
        // reported during pointer_up or before it.
        top().pointer_down({at.x, at.y, m_clock.ticks(), 0, 0});
        frames(6);
        top().pointer_up({at.x, at.y, m_clock.ticks(), 0, 0});
    }
    std::unique_ptr<RenderSurface> frame() const {
        auto picture = std::make_unique<RenderSurface>(screen);
        // Starts from opaque white, so places that no control paints have a known colour.
        fill_rect(*picture, {0, 0}, screen, {255, 255, 255, 255});
        top().paint(*picture, {0, 0});
        return picture;
    }

    testing::TemporaryFolder m_folder;
    platform::ManualClock m_clock{1000};
    std::unique_ptr<CActiveScheduler> m_scheduler;
    FakeFormStack m_stack{screen};
    Skin m_skin;
    testing::RecordingListener m_journal;
    std::unique_ptr<Container> m_form;
    std::unique_ptr<Button> m_go;
    std::unique_ptr<NumberedRows> m_list;
    std::unique_ptr<TemplatePanel> m_panel;
    std::unique_ptr<Button> m_inner;
    std::unique_ptr<CheckBox> m_tick;
    std::unique_ptr<RadioButton> m_one;
    std::unique_ptr<RadioButton> m_two;
    std::unique_ptr<ProgressBar> m_bar;
    std::unique_ptr<EditField> m_name;
    std::unique_ptr<MenuPanel> m_menu;
};

TEST_F(AllControlsTest, EveryControlTakesItsPlaceFromTheSkin) {
    // "Help" is found by its name although no member holds it, since the form made it from the
    // skin. The panel's 80 pixels from 240 on end at the bottom of the screen.
    const struct {
        const char16_t* id;
        Point position;
        Point size;
    } cases[] = {{u"Help", {200, 0}, {40, 30}},   {u"Go", {0, 0}, {200, 30}},
                 {u"Items", {0, 30}, {240, 90}},  {u"Panel", {0, 120}, {240, 40}},
                 {u"Tick", {0, 160}, {80, 30}},   {u"One", {80, 160}, {80, 30}},
                 {u"Two", {160, 160}, {80, 30}},  {u"Bar", {20, 195}, {200, 10}},
                 {u"Name", {10, 210}, {220, 30}}, {u"MenuPanel", {0, 240}, {240, 80}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.id));
        const Control* control = m_form->find_control(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->position(), c.position);
        EXPECT_EQ(control->size(), c.size);
    }
    // The position counts from the form's corner and not from the panel's, which is why y is 120
    // and not 0.
    EXPECT_EQ(m_inner->position(), (Point{0, 120}));
    EXPECT_EQ(m_list->get_item_height(), 30);
    EXPECT_EQ(m_two->group(), u"pick");
    EXPECT_EQ(m_go->bind(), KeyCode::Digit5);
}

TEST_F(AllControlsTest, EveryButtonShowsTheTextOfTheSkin) {
    const auto* help = dynamic_cast<const Button*>(m_form->find_control(u"Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), u"?");
    EXPECT_EQ(m_go->text(), u"Go");
    EXPECT_EQ(m_inner->text(), u"Inner");
    EXPECT_EQ(m_tick->text(), u"Off");
    EXPECT_EQ(m_name->text(), u"Ada");
    EXPECT_EQ(m_menu->list().texts(), (std::vector<std::u16string>{u"New", u"Exit"}));
    // The list starts 20 pixels below the top of the panel, leaving the bottom 60 pixels for two
    // rows.
    EXPECT_EQ(m_menu->list().position(), (Point{0, 260}));
}

// The checked tick and the filled half of the bar both show the accent swatch.
TEST_F(AllControlsTest, PicturesOfTheSkinShowInTheFrame) {
    tap(centre_of(*m_tick));
    const auto picture = frame();
    // The bar starts at x 20 and is 200 wide, so at a value of 0.5 it is filled up to 120: x 25 is
    // in the filled part and 215 in the rest.
    const Pixel filled = testing::pixel_at(*picture, {25, 200});
    EXPECT_EQ(testing::pixel_at(*picture, {3, 163}), filled);
    EXPECT_NE(testing::pixel_at(*picture, {215, 200}), filled);
    // Keeps the first comparison from passing merely because both spots show the white page.
    EXPECT_NE(filled, 0xFFFF);
}

// A press and a release each change a button's look; a check box reports its new state before
// the click, a radio button the one it unchecks first.
struct TapCase {
    const char* name;
    Point at;
    std::vector<std::string> events;
};

class AllControlsTapTest : public AllControlsTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(AllControlsTapTest, ReachesTheControlUnderIt) {
    tap(GetParam().at);
    // Compares the whole journal, so an additional event fails as much as a missing one.
    EXPECT_EQ(m_journal.lines, GetParam().events);
}

// A click line ends with the flags and the point of the tap. The list row follows from (75 - 30) /
// 30, which gives index 1, and the menu row from (305 - 260) / 30, again 1, which is "exit". For
// the radio button the first two lines are the press and the release of "Two"; then "One" goes
// off, "Two" goes on and the click comes last.
INSTANTIATE_TEST_SUITE_P(
    Taps, AllControlsTapTest,
    ::testing::Values(
        TapCase{"Button", {100, 15}, {"state changed Go", "state changed Go", "click Go 0 100 15"}},
        TapCase{"AutomaticButton",
                {220, 15},
                {"state changed Help", "state changed Help", "click Help 0 220 15"}},
        TapCase{"ListRow", {100, 75}, {"item activated Items 1 -1 100 75"}},
        TapCase{"InsideThePanel",
                {60, 140},
                {"state changed Inner", "state changed Inner", "click Inner 0 60 140"}},
        TapCase{"CheckBox",
                {40, 175},
                {"state changed Tick", "state changed Tick", "state changed Tick",
                 "click Tick 0 40 175"}},
        TapCase{"RadioButton",
                {200, 175},
                {"state changed Two", "state changed Two", "state changed One", "state changed Two",
                 "click Two 0 200 175"}},
        TapCase{"MenuRow", {100, 305}, {"selection changed Menu", "menu command exit"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AllControlsTest, TheOtherRadioButtonOfTheGroupGoesOff) {
    tap(centre_of(*m_two));
    EXPECT_TRUE(m_two->is_checked());
    EXPECT_FALSE(m_one->is_checked());
}

TEST_F(AllControlsTest, ABoundKeyClicksItsButton) {
    EXPECT_TRUE(m_form->key_down(KeyCode::Digit5));
    m_form->key_up(KeyCode::Digit5);
    // A key has no point of its own, so the click names the centre of the button: half of 200 x 30
    // is 100, 15.
    EXPECT_THAT(m_journal.lines,
                ElementsAre("state changed Go", "state changed Go", "click Go 0 100 15"));
}

TEST_F(AllControlsTest, EnterReachesTheFocusedCheckBox) {
    // "Tick" is reached through the focus here, not through a bound key.
    m_form->set_focus(m_tick.get());
    EXPECT_TRUE(m_form->key_down(KeyCode::Enter));
    m_form->key_up(KeyCode::Enter);
    EXPECT_TRUE(m_tick->is_checked());
    // The same events as for a tap on its centre, in the same order.
    EXPECT_THAT(m_journal.lines, ElementsAre("state changed Tick", "state changed Tick",
                                             "state changed Tick", "click Tick 0 40 175"));
}

TEST_F(AllControlsTest, OkOnTheEditFieldsKeyboardStoresTheTextAndReportsIt) {
    tap(centre_of(*m_name));
    // Has to stop the test on failure, because the next tap goes to whichever form is on top.
    ASSERT_EQ(m_stack.top_form(), &m_name->keyboard());
    // Sets the text directly instead of typing it, so the test depends on the OK button and not on
    // the layout of the keys.
    m_name->text_button().set_text(u"Grace");
    tap(centre_of(*m_name->keyboard().find_control(u"btnOk")));
    EXPECT_EQ(m_stack.top_form(), m_form.get());
    EXPECT_EQ(m_name->text(), u"Grace");
    // Opening the keyboard and pressing its OK button must leave nothing in this form's journal.
    EXPECT_THAT(m_journal.lines, ElementsAre("edit accepted Name"));
}

TEST_F(AllControlsTest, TheWholeFormMatchesTheReference) {
    // The picture returned by frame() is a temporary, but it lives until the end of this
    // statement, so the reference to its target stays valid.
    testing::expect_reference(*frame()->target(), "all_controls");
}

} // namespace
} // namespace pelicardia
