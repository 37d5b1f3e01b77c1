// The on-screen keyboard of the skin that the program ships, laid out by the real key layout on
// every screen it has a layout for: the keys fall on the keys that the tray picture draws, a
// press at a key's centre reaches that key, and its preview bubble stays on the screen.

#include "controls/automatic_controls.h"
#include "controls/edit_field.h"
#include "controls/fake_form_stack.h"
#include "controls/key_layout.h"
#include "controls/keyboard.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"
#include "skin/container.h"
#include "skin/skin.h"
#include "support/control_centre.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {
namespace {

// One row of the parameter table at the end of the file. The screen goes to the skin as it loads,
// and its size also sizes the card and the form stack.
struct KeyboardScreen {
    const char* name;
    ScreenInfo screen;
    std::int32_t min_touch; // 0 where nothing is tapped
};

using testing::centre_of;

// Integer division drops a half pixel: between x 10 and x 13 it gives 11.
Point midpoint(Point a, Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The keyboard of a name field of the card, opened over the card.
class DefaultKeyboardSkinTest : public ::testing::TestWithParam<KeyboardScreen> {
protected:
    // The order matters. The clock is installed before the scheduler is made, the skin is loaded
    // before the card is built from it, and the card is on the stack before the field opens its
    // keyboard.
    DefaultKeyboardSkinTest() {
        install_controls();
        platform::install_clock(&m_clock);
        m_scheduler = std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_DEFAULT_SKIN), GetParam().screen);
        m_card = std::make_unique<Container>(m_skin, u"ContactForm", SkinMode::Form, nullptr,
                                             Point{0, 0}, screen_size());
        m_field = std::make_unique<EditField>(*m_card, u"btnFirst", SkinMode::Form);
        m_stack.push_form(*m_card);
        m_field->open_keyboard();
    }
    // The field refers to the card, so it goes first, and the scheduler follows both. The queue,
    // the windows and the clock are global and would carry over into the next test. The clock
    // pointer has to be cleared because m_clock dies with the fixture.
    ~DefaultKeyboardSkinTest() override {
        m_field.reset();
        m_card.reset();
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
    }

    Point screen_size() const { return GetParam().screen.size; }
    KeyboardForm& keyboard() const { return m_field->keyboard(); }
    // The result is dereferenced at once, so the keyboard form must have a control with this id.
    Control& tray() const { return *keyboard().find_control(u"kbdTray"); }
    Point key_centre(std::int32_t key) const { return centre_of(keyboard().key(key)); }

    platform::ManualClock m_clock{1000};
    std::unique_ptr<CActiveScheduler> m_scheduler;
    FakeFormStack m_stack{GetParam().screen.size};
    Skin m_skin;
    std::unique_ptr<Container> m_card;
    std::unique_ptr<EditField> m_field;
};

TEST_P(DefaultKeyboardSkinTest, KeysFallOnTheKeysOfTheTray) {
    const Control& under = tray();
    // The picture is drawn at the origin of a surface of the tray's size, so a point of the form
    // must have the tray's position taken off before it is looked up.
    RenderSurface art(under.size());
    under.get_picture(u"Normal", {}).draw(art, {0, 0}, under.size());
    const auto pixel = [&](Point at) {
        const Point in_art = at - under.position();
        // There is no bounds check here, so the points asked for must lie within the tray.
        return art.target()->row(in_art.y)[in_art.x];
    };
    // This is the picture's top left pixel. It stands for the bare tray, so the art must not draw
    // a key in that corner.
    const Pixel tray_colour = pixel(under.position());
    for (std::int32_t key = 0; key < key_count; ++key) {
        SCOPED_TRACE(key);
        EXPECT_NE(pixel(key_centre(key)), tray_colour);
        // Between neighbours lies the tray.
        if (key % 10 != 9) {
            EXPECT_EQ(pixel(midpoint(key_centre(key), key_centre(key + 1))), tray_colour);
        }
        // Key 5 is paired with key 15 below it. From key 20 on, no row below is compared.
        if (key < 20) {
            EXPECT_EQ(pixel(midpoint(key_centre(key), key_centre(key + 10))), tray_colour);
        }
    }
}

TEST_P(DefaultKeyboardSkinTest, APressAtAKeysCentreReachesItAndItsBubbleStaysOnScreen) {
    // The tray's own centre lies too far below the screen to take a press.
    EXPECT_GE(centre_of(tray()).y - screen_size().y, 22);
    const Control& bubble = *keyboard().find_control(u"btnDemo");
    for (std::int32_t key = 0; key < key_count; ++key) {
        SCOPED_TRACE(key);
        const Point at = key_centre(key);
        // The press goes to the keyboard form, not to the key, so the form's own search for the
        // control under the point is tested too.
        keyboard().pointer_down({at.x, at.y, 0, 0, 0});
        EXPECT_TRUE(keyboard().key(key).is_pressed());
        if (key < character_key_count) {
            // The position of a hidden bubble would prove nothing, so the test stops here instead
            // of going on to the edges.
            ASSERT_TRUE(bubble.is_visible());
            EXPECT_GE(bubble.position().x, 0);
            EXPECT_GE(bubble.position().y, 0);
            EXPECT_LE(bubble.position().x + bubble.size().x, screen_size().x);
        }
        // Releasing before the next round keeps one key's press from affecting the next.
        keyboard().pointer_up({at.x, at.y, 0, 0, 0});
    }
}

TEST_P(DefaultKeyboardSkinTest, TheOtherKeysAreTouchTargetsOnTheScreen) {
    for (const std::u16string_view id :
         {u"btnText", u"btnCancel", u"btnLang", u"btnSpace", u"btnOk", u"btn123", u"btn123Long"}) {
        // The trace takes narrow text, hence the conversion of the id.
        SCOPED_TRACE(platform::utf16_to_utf8(id));
        const Control& control = *keyboard().find_control(id);
        // On the keypad screen min_touch is 0, so there the size checks hold for any control and
        // the edge checks do the work.
        EXPECT_GE(control.size().x, GetParam().min_touch);
        EXPECT_GE(control.size().y, GetParam().min_touch);
        EXPECT_GE(control.position().x, 0);
        EXPECT_LE(control.position().x + control.size().x, screen_size().x);
        EXPECT_LE(control.position().y + control.size().y, screen_size().y);
    }
}

// The 192 dpi rows double the pixels of the phone and small rows, and the least touch size with
// them: 480 by 800 with 40 becomes 960 by 1600 with 80. The names become part of the test names,
// so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Screens, DefaultKeyboardSkinTest,
    ::testing::Values(KeyboardScreen{"phone", {{480, 800}, 96}, 40},
                      KeyboardScreen{"small", {{240, 320}, 96}, 20},
                      KeyboardScreen{"keypad", {{176, 220}, 96}, 0},
                      KeyboardScreen{"phone_at_192_dpi", {{960, 1600}, 192}, 80},
                      KeyboardScreen{"small_at_192_dpi", {{480, 640}, 192}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelicardia
