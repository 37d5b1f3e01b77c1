// The edit field and its on-screen keyboard on the keyboard test skin, driven by pointer events
// on the manual clock. The reference pictures of the keyboard are written anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_controls
//   --gtest_filter='EditFieldTest.Keyboard*'
// after an intended change; look at tests/reference/keyboard_*.png before committing them.

#include "controls/edit_field.h"

#include "controls/fake_form_stack.h"
#include "controls/keyboard.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "menu_skin.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"
#include "skin/container.h"
#include "skin/skin.h"
#include "support/control_centre.h"
#include "support/file_bytes.h"
#include "support/recording_listener.h"
#include "support/reference_picture.h"
#include "support/temporary_folder.h"
#include "window/key_code.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The size shared by the skin, the owner form, the fake stack and the pictures. The key positions
// expected below are worked out for this width, so they change with it.
constexpr Point screen{240, 320};

// Texts in the controls are UTF-16 while the expectations are UTF-8 literals. Comparing in UTF-8
// also lets a failed expectation print accented and Cyrillic letters.
std::string narrow(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

using testing::centre_of;

// The owner form "Owner" on the stack with the edit field "Name" (text "Ada") in it.
class EditFieldTest : public ::testing::Test {
protected:
    // The order matters. The manual clock goes in before anything that may ask for the time, the
    // skin is loaded before the form and the field are built from it, and the owner is pushed
    // last, because the push reloads its skin and shows it with the field already inside.
    EditFieldTest() {
        platform::install_clock(&m_clock);
        m_scheduler = std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_KEYBOARD_SKIN), {screen, 96});
        m_owner = std::make_unique<Container>(m_skin, u"Owner", SkinMode::Form, &m_journal,
                                              Point{0, 0}, screen);
        m_field = std::make_unique<EditField>(*m_owner, u"Name", SkinMode::Form);
        m_stack.push_form(*m_owner);
    }
    // Members would be destroyed only after this body, which is too late for the global resets. So
    // the field, then the owner it lives in, then the scheduler go first, and only then are the
    // queue and the windows reset and the clock uninstalled. The clock pointer must be gone before
    // m_clock itself dies.
    ~EditFieldTest() override {
        m_field.reset();
        m_owner.reset();
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
    }

    KeyboardForm& keyboard() const { return m_field->keyboard(); }
    // Pointer and key events go through here, so they reach the keyboard while it is open and the
    // owner otherwise. The stack must not be empty.
    Container& top() const { return *m_stack.top_form(); }
    Point key_centre(std::int32_t key) const { return centre_of(keyboard().key(key)); }
    // The id has to exist on the keyboard, since the result of the search is dereferenced
    // unchecked.
    Control& control(std::u16string_view id) const { return *keyboard().find_control(id); }
    // Reads the line being edited on the keyboard. The stored text is m_field->text(), which the
    // tests look at separately after Ok, Cancel or their keys.
    std::string typed() const { return narrow(m_field->text_button().text()); }
    std::string label(std::int32_t key) const { return narrow(keyboard().key(key).text()); }

    void down(Point at) { top().pointer_down({at.x, at.y, 0, 0, 0}); }
    void move(Point at) { top().pointer_move({at.x, at.y, 0, 0, 0}); }
    void up(Point at) { top().pointer_up({at.x, at.y, 0, 0, 0}); }
    void tap(Point at) {
        down(at);
        up(at);
    }
    void tap_key(std::int32_t key) { tap(key_centre(key)); }
    void tap_control(std::u16string_view id) { tap(centre_of(control(id))); }
    // The offset counts from the key's centre. The release repeats the point of the move, so the
    // swipe ends where it was last seen.
    void swipe_key(std::int32_t key, Point by) {
        const Point from = key_centre(key);
        down(from);
        move(from + by);
        up(from + by);
    }
    // The tap goes to the top form, so the owner has to be on top: a keyboard left open by an
    // earlier step must be closed first. A failed ASSERT leaves this helper only, and the calling
    // test runs on.
    void open() {
        tap(centre_of(*m_field));
        ASSERT_EQ(m_stack.top_form(), &keyboard());
    }
    // Clears the line after opening, so that the expected text holds just what the test typed and
    // not "Ada" before it.
    void open_empty() {
        open();
        m_field->text_button().set_text(u"");
    }
    Point symbols_centre() const { return centre_of(m_field->symbols_button()); }

    // Frames of 10 ms on the manual clock, each draining what the scheduler posted.
    void run_for(std::uint32_t milliseconds) {
        // Time moves in whole steps, so 15 would advance the clock by 20. Each step drains before
        // it advances, and the drain after the loop handles what the last step made due; without
        // it a timer ending exactly at the limit would be missed.
        for (std::uint32_t elapsed = 0; elapsed < milliseconds; elapsed += 10) {
            drain();
            m_clock.advance(10);
        }
        drain();
    }
    static void drain() {
        platform::Message message;
        // Runs until the queue is empty, so messages posted while another is dispatched are
        // handled in the same call.
        while (platform::peek_message(message)) {
            platform::dispatch_message(message);
        }
    }

    testing::TemporaryFolder m_folder;
    platform::ManualClock m_clock{1000};
    std::unique_ptr<CActiveScheduler> m_scheduler;
    // Declared before the owner and the field and so destroyed after them: a field that goes while
    // its keyboard is open still needs an installed stack to take the keyboard off.
    FakeFormStack m_stack{screen};
    Skin m_skin;
    // The owner keeps reporting to this listener, so it is declared first and outlives the owner.
    testing::RecordingListener m_journal;
    std::unique_ptr<Container> m_owner;
    std::unique_ptr<EditField> m_field;
};

TEST_F(EditFieldTest, LaysTheKeysOutOverTheFreeSpace) {
    open();
    EXPECT_EQ(m_field->scale(), 2);
    // The left edges spread 240 - 40 = 200 pixels over nine steps, rounded down: column 5 starts
    // at 5 * 200 / 9 = 111.
    const std::vector<std::int32_t> columns{0, 22, 44, 66, 88, 111, 133, 155, 177, 200};
    for (std::int32_t key = 0; key < key_count; ++key) {
        const std::int32_t column = key % 10;
        const KeyButton& button = keyboard().key(key);
        // Rows are 50 apart from y = 60, and odd columns hang 17 lower. Key 13 is row 1, column 3,
        // so it lies at (66, 60 + 50 + 17) = (66, 127).
        EXPECT_EQ(button.position(), (Point{columns[static_cast<std::size_t>(column)],
                                            60 + 50 * (key / 10) + (column % 2 != 0 ? 17 : 0)}))
            << key;
        EXPECT_EQ(button.size(), (Point{40, 40})) << key;
        // Neighbours overlap, so the order decides which one is seen: odd columns lie over even
        // ones, and a lower row over the row above. Key 13 gets 2 * 1 + 1 = 3.
        EXPECT_EQ(button.z_order(), 2 * (key / 10) + column % 2) << key;
    }
    EXPECT_EQ(label(29), "<-");
    EXPECT_EQ(label(0), "q");
    EXPECT_EQ(label(28), ".");
    EXPECT_EQ(narrow(static_cast<Button&>(control(u"btnLang")).text()), "en");
    EXPECT_EQ(m_field->preview().size(), (Point{40, 50}));
    EXPECT_FALSE(m_field->preview().visible_flag());
    EXPECT_EQ(typed(), "Ada");
}

// Squared distances decide. At (25, 85) key 0, centred on (20, 80), is 50 away and key 1, centred
// on (42, 97), 433; at (33, 90) they are 269 and 130. At (120, 135) key 14, centred on (108, 130),
// wins with 169 over key 15 with 265. The last tap is 60 pixels below the reach of any key, so it
// types nothing.
TEST_F(EditFieldTest, APressGoesToTheNearestCentre) {
    open_empty();
    // Inside both key 0 (0, 60) and key 1 (22, 77), which lies on top, but nearer key 0's centre.
    tap({25, 85});
    // Nearer key 1's centre.
    tap({33, 90});
    // The centre of the hidden free space: the nearest visible centre is key 14's.
    tap({120, 135});
    // Far from every centre: the topmost control under the point, the text line.
    tap({100, 20});
    EXPECT_EQ(typed(), "qwg");
}

// More than 20 pixels up or down picks the shifted character. Sideways, the accent step is
// (distance - 20) / 10 rounded down, and 0 below 30 pixels: 45 gives 2, the "é", and 50 gives 3,
// the "ê". 200 gives 18, but "a" has ten variants, so the last one is taken. Left and right count
// the same.
TEST_F(EditFieldTest, SwipesPickTheShiftedCharacterAndTheAccents) {
    const struct {
        const char* name;
        std::int32_t key;
        Point by;
        const char* entered;
    } cases[] = {
        {"q up", 0, {0, -25}, "Q"},
        {"q down", 0, {3, 30}, "Q"},
        {"q by twenty is no swipe", 0, {0, 20}, "q"},
        {"e 29 sideways", 2, {29, 0}, "e"},
        {"e 45 sideways", 2, {-45, 0}, "é"},
        {"e 50 sideways", 2, {50, 0}, "ê"},
        {"E up and 50 sideways", 2, {50, -40}, "Ê"},
        {"a 200 sideways is capped", 10, {200, 0}, "ą"},
    };
    open();
    for (const auto& c : cases) {
        // The keyboard stays open through the cases, so the line is emptied to keep one case out
        // of the next.
        m_field->text_button().set_text(u"");
        swipe_key(c.key, c.by);
        EXPECT_EQ(typed(), c.entered) << c.name;
        EXPECT_FALSE(m_field->preview().visible_flag()) << c.name;
    }
}

TEST_F(EditFieldTest, ThePreviewShowsWhatTheSwipeWouldEnter) {
    open();
    const Point from = key_centre(2); // "e" at (44, 60)
    // No release follows yet: the preview is shown for as long as the key is held.
    down(from);
    Button& preview = m_field->preview();
    EXPECT_TRUE(preview.visible_flag());
    EXPECT_FALSE(preview.enabled_flag());
    // Centred over the key, but below the text line (0 to 40) rather than over it.
    EXPECT_EQ(preview.position(), (Point{44 + 20 - 20, 40}));
    EXPECT_EQ(narrow(preview.text()), "e");
    move(from + Point{50, 0});
    EXPECT_EQ(narrow(preview.text()), "ê");
    // The swipe is measured from the point of the press, not from the previous move. Back at 0
    // sideways the accent is gone, so this shows "E" and not "Ê".
    move(from + Point{0, -30});
    EXPECT_EQ(narrow(preview.text()), "E");
    EXPECT_EQ(label(2), "e"); // labels show the unshifted set
    up(from + Point{0, -30});
    EXPECT_FALSE(preview.visible_flag());
    // The character is entered once, on release; the previews "e" and "ê" on the way left no trace
    // in the text.
    EXPECT_EQ(typed(), "AdaE");
}

TEST_F(EditFieldTest, BackspaceAndSpaceEditTheEnd) {
    open();
    tap_key(backspace_key);
    EXPECT_EQ(typed(), "Ad");
    tap_control(u"btnSpace");
    EXPECT_EQ(typed(), "Ad ");
    // Backspace on an empty line has to leave it empty, with no character to take.
    m_field->text_button().set_text(u"");
    tap_key(backspace_key);
    EXPECT_EQ(typed(), "");
}

// The steps build on one another in one open keyboard: each starts from the text and cursor the
// one before it left. The first one types an empty string and so just checks the state after
// opening.
TEST_F(EditFieldTest, APhysicalKeyboardEditsAtTheCursor) {
    const struct {
        const char* name;
        KeyCode key; // None types the text instead
        const char16_t* text;
        const char* typed;
        // Counts UTF-16 units, not characters: the surrogate pair moves it from 2 to 4, and one
        // Left brings it back over both halves.
        std::size_t cursor;
    } steps[] = {
        {"opens with the cursor at the end", KeyCode::None, u"", "Ada", 3},
        {"Left", KeyCode::Left, u"", "Ada", 2},
        {"a character goes in at the cursor", KeyCode::None, u"x", "Adxa", 3},
        {"Home", KeyCode::Home, u"", "Adxa", 0},
        {"Backspace at the start does nothing", KeyCode::Backspace, u"", "Adxa", 0},
        {"Delete takes the character after", KeyCode::Del, u"", "dxa", 0},
        {"Right", KeyCode::Right, u"", "dxa", 1},
        {"Backspace takes the character before", KeyCode::Backspace, u"", "xa", 0},
        {"End", KeyCode::End, u"", "xa", 2},
        {"Delete at the end does nothing", KeyCode::Del, u"", "xa", 2},
        {"Right at the end stays", KeyCode::Right, u"", "xa", 2},
        {"control characters are not typed", KeyCode::None, u"\b\r", "xa", 2},
        {"a surrogate pair is one character", KeyCode::None, u"\U0001F600", "xa\U0001F600", 4},
        {"Left over the pair", KeyCode::Left, u"", "xa\U0001F600", 2},
        {"Delete of the pair", KeyCode::Del, u"", "xa", 2},
    };
    open();
    for (const auto& step : steps) {
        // Typed text and keys arrive by separate calls, as a character and as a key code, so a
        // step uses one or the other.
        if (step.key == KeyCode::None) {
            top().on_char(step.text);
        } else {
            // True is expected even where the key has nothing to do, such as Backspace at the
            // start or Right at the end: the keyboard still takes it.
            EXPECT_TRUE(top().key_down(step.key)) << step.name;
            top().key_up(step.key);
        }
        EXPECT_EQ(typed(), step.typed) << step.name;
        EXPECT_EQ(m_field->text_button().cursor(), step.cursor) << step.name;
    }
    // None of the editing keys closes the keyboard.
    EXPECT_EQ(m_stack.top_form(), &keyboard());
}

TEST_F(EditFieldTest, EnterIsOkAndEscapeCancel) {
    open();
    top().on_char(u"h");
    top().key_down(KeyCode::Esc);
    EXPECT_EQ(m_stack.top_form(), m_owner.get());
    EXPECT_EQ(narrow(m_field->text()), "Ada");
    // Checked before the second round, because the journal keeps its lines.
    EXPECT_THAT(m_journal.lines, IsEmpty());
    open();
    top().on_char(u"h");
    top().key_down(KeyCode::Enter);
    EXPECT_EQ(m_stack.top_form(), m_owner.get());
    EXPECT_EQ(narrow(m_field->text()), "Adah");
    // Exactly one line for both rounds: the accepted one.
    EXPECT_THAT(m_journal.lines, ElementsAre("edit accepted Name"));
}

// The line break "\r\n" becomes one space and so does the tab, which makes 4 + 1 + 4 + 1 + 4 = 14
// units. Home puts the cursor in front of "Ada", so after the paste it stands at 14, between the
// pasted text and the old one.
TEST_F(EditFieldTest, CtrlVPastesTheClipboardAsOneLine) {
    platform::clipboard().set_text(u"Lady\r\nLove\tlace");
    open();
    top().key_down(KeyCode::Home);
    EXPECT_FALSE(top().key_down(KeyCode::V)) << "V alone is left to the text it types";
    // The modifier is a state noted apart from the key events, and V reads it. It is shared by the
    // whole program, so it is released again below, or later tests would run with Ctrl held.
    note_key(KeyCode::Ctrl, true);
    EXPECT_TRUE(top().key_down(KeyCode::V));
    note_key(KeyCode::Ctrl, false);
    EXPECT_EQ(typed(), "Lady Love laceAda");
    EXPECT_EQ(m_field->text_button().cursor(), 14U);
    // The clipboard outlives the fixture, so it is emptied for the tests that follow.
    platform::clipboard().set_text(u"");
}

TEST_F(EditFieldTest, APressInTheTextPutsTheCursorAtTheNearestBoundary) {
    open();
    TypingLine& line = m_field->text_button();
    // "Ada" has four boundaries: before each letter and after the last.
    for (std::size_t boundary = 0; boundary <= 3; ++boundary) {
        // The cursor place is relative to the line, so the line's own position is added. One pixel
        // to the right still lies nearer to this boundary than to the next one.
        const Point at = line.position() + line.text_cursor(boundary).at + Point{1, 2};
        tap(at);
        EXPECT_EQ(line.cursor(), boundary) << "a press just right of boundary " << boundary;
    }
    tap(line.position() + Point{line.size().x - 2, line.size().y / 2});
    EXPECT_EQ(line.cursor(), 3U) << "far right of the text: its end";
    // The press moved the cursor to the end, so the character is appended there.
    top().on_char(u"!");
    EXPECT_EQ(typed(), "Ada!");
}

TEST_F(EditFieldTest, TheKeyboardFitsTheFieldAndTheLanguage) {
    const struct {
        const char* name;
        InputKind kind;
        const char* language; // the program's, by its layout code; none: the skin's own
        // Runs with the keyboard open, the line empty, and the language and input kind of the case
        // set.
        std::function<void()> steps;
        const char* typed;
    } cases[] = {
        {"Shift once: one capital", InputKind::text, nullptr,
         [&] {
             tap(centre_of(m_field->shift_button()));
             tap_key(0);
             // A single Shift is used up by the first letter, so this one comes out small.
             tap_key(1);
         },
         "Qw"},
        {"Shift twice: locked", InputKind::text, nullptr,
         [&] {
             tap(centre_of(m_field->shift_button()));
             tap(centre_of(m_field->shift_button()));
             // The second tap locks instead of switching off, and both letters stay capital.
             EXPECT_EQ(m_field->shift(), ShiftState::locked);
             EXPECT_EQ(label(0), "Q");
             tap_key(0);
             tap_key(1);
         },
         "QW"},
        {"a name starts each word with a capital", InputKind::name, nullptr,
         [&] {
             // The capital is there before anything is typed, as an empty line starts a word. It
             // drops after the first letter, and the space brings it back for the "E".
             EXPECT_EQ(label(0), "Q");
             tap_key(0);
             tap_key(1);
             tap_control(u"btnSpace");
             tap_key(2);
         },
         "Qw E"},
        {"a long press shows the variants", InputKind::text, nullptr,
         [&] {
             const Point a = key_centre(10);
             down(a);
             // Two waits bracket the delay: nothing after 400 ms, the list after 600 ms in total.
             run_for(400);
             EXPECT_FALSE(m_field->variants().visible_flag()) << "not yet";
             run_for(200);
             const Button& variants = m_field->variants();
             EXPECT_TRUE(variants.visible_flag());
             EXPECT_EQ(narrow(variants.text()), "a à á â ã ä ǎ ă ā å ą");
             EXPECT_EQ(variants.position().y + variants.size().y, m_field->preview().position().y)
                 << "right above the bubble";
             // The swipe still counts after the long press: 45 pixels are two steps, and the
             // second variant of "a" is "á".
             move(a + Point{45, 0});
             up(a + Point{45, 0});
             EXPECT_FALSE(variants.visible_flag());
             // On the top row that would cover the text line: below the key instead.
             const Point e = key_centre(2);
             // The same list button is used again, so the reference taken above stays good for the
             // second key.
             down(e);
             run_for(600);
             // The key is 40 high, so the list starts at its lower edge. The release without a
             // move then enters the plain "e".
             EXPECT_EQ(variants.position().y, keyboard().key(2).position().y + 40);
             up(e);
         },
         "áe"},
        {"the symbols page has @ and +", InputKind::text, nullptr,
         [&] {
             tap(symbols_centre());
             tap_key(10);
             // One symbol brings the letters back, so the page has to be opened again for the next
             // one.
             tap(symbols_centre());
             tap_key(13);
         },
         "@+"},
        {"a number gets digits and no letters", InputKind::number, nullptr,
         [&] {
             // Key 20 opens the third row, which a number does not use; with no letters, neither
             // Shift nor the language key has anything to switch.
             EXPECT_FALSE(keyboard().key(20).visible_flag());
             EXPECT_FALSE(m_field->shift_button().visible_flag());
             EXPECT_FALSE(control(u"btnLang").visible_flag());
             tap_key(10);
             tap_key(0);
         },
         "+1"},
        {"an e-mail address gets @ and .", InputKind::email, nullptr,
         [&] {
             EXPECT_FALSE(control(u"btnLang").visible_flag());
             tap_key(0);
             tap_key(19);
             tap_key(28);
         },
         "q@."},
        {"a Russian program types Russian", InputKind::text, "ru", [&] { tap_key(0); }, "й"},
        {"a German program types German", InputKind::text, "de",
         [&] {
             // Keys that differ from the English layout: 19 holds "ö", and 5 has "z" where English
             // has "y".
             tap_key(19);
             tap_key(5);
         },
         "öz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One file is overwritten for each case and loaded before the keyboard opens. A case
        // without a language writes a blank line, so that the layout of an earlier case is not
        // carried over.
        const std::filesystem::path language = m_folder.path() / "test.lng";
        testing::write_bytes(
            language, c.language ? std::string("KeyboardLayout ") + c.language + "\n" : "\n");
        m_skin.load_language(language.u16string());
        m_field->set_input_kind(c.kind);
        m_field->set_text(u"");
        open();
        c.steps();
        EXPECT_EQ(typed(), c.typed);
        // Back to the owner, since the next open() taps the field there.
        tap_control(u"btnCancel");
    }
}

TEST_F(EditFieldTest, AShortTapOnSymbolsTypesOneSymbol) {
    open_empty();
    down(symbols_centre());
    // 100 ms is well under the hold that locks the page, which the next test brackets between 290
    // and 310 ms.
    run_for(100);
    up(symbols_centre());
    EXPECT_TRUE(m_field->symbols_mode());
    EXPECT_EQ(label(0), "1");
    EXPECT_EQ(label(21), ".");
    // A swipe up works on the symbols page too: "1" shifts to "!". One entered symbol then ends
    // the page.
    swipe_key(0, {0, -30});
    EXPECT_EQ(typed(), "!");
    EXPECT_FALSE(m_field->symbols_mode());
    EXPECT_EQ(label(0), "q");
    // A hold timer still running from the early press would lock the symbols within this second.
    run_for(1000);
    EXPECT_FALSE(m_field->symbols_mode());
}

TEST_F(EditFieldTest, HoldingSymbolsLocksThemUntilTheLockIsTapped) {
    open_empty();
    const Point symbols = symbols_centre();
    down(symbols);
    // The lock comes between 290 and 310 ms of holding, so these two waits stand on either side of
    // it.
    run_for(290);
    EXPECT_TRUE(m_field->symbols_button().visible_flag());
    run_for(20);
    EXPECT_FALSE(m_field->symbols_button().visible_flag());
    EXPECT_TRUE(m_field->symbols_lock_button().visible_flag());
    // The release that ends the hold must not count as a tap on the lock; the two keys after it
    // would otherwise not both give symbols.
    up(symbols);
    tap_key(0);
    tap_key(12);
    EXPECT_EQ(typed(), "1-");
    // Unlike after a short tap, the page is still open after two symbols.
    EXPECT_TRUE(m_field->symbols_mode());
    EXPECT_EQ(label(0), "1");
    tap(centre_of(m_field->symbols_lock_button()));
    EXPECT_FALSE(m_field->symbols_mode());
    EXPECT_TRUE(m_field->symbols_button().visible_flag());
    EXPECT_FALSE(m_field->symbols_lock_button().visible_flag());
    EXPECT_EQ(label(0), "q");
}

// The key goes round the three layouts and back: 0, 1, 2, 0. The labels follow at once, without
// opening the keyboard anew.
TEST_F(EditFieldTest, TheLanguageKeyTogglesTheLayout) {
    open();
    tap_control(u"btnLang");
    EXPECT_EQ(m_field->layout(), 1);
    EXPECT_EQ(narrow(static_cast<Button&>(control(u"btnLang")).text()), "ru");
    EXPECT_EQ(label(0), "й");
    tap_key(28);
    EXPECT_EQ(typed(), "Adaю");
    tap_control(u"btnLang");
    EXPECT_EQ(m_field->layout(), 2);
    EXPECT_EQ(narrow(static_cast<Button&>(control(u"btnLang")).text()), "de");
    EXPECT_EQ(label(5), "z");
    tap_control(u"btnLang");
    EXPECT_EQ(m_field->layout(), 0);
    EXPECT_EQ(label(0), "q");
}

TEST_F(EditFieldTest, CancelKeepsTheTextAndRaisesNothing) {
    open();
    // The "q" goes into the keyboard's line but not into the stored text, which Cancel leaves at
    // "Ada".
    tap_key(0);
    tap_control(u"btnCancel");
    EXPECT_EQ(m_stack.top_form(), m_owner.get());
    EXPECT_EQ(narrow(m_field->text()), "Ada");
    EXPECT_THAT(m_journal.lines, IsEmpty());
}

TEST_F(EditFieldTest, OkStoresTheTextAndRaisesEditAccepted) {
    open();
    tap_key(0);
    tap_control(u"btnOk");
    EXPECT_EQ(m_stack.top_form(), m_owner.get());
    EXPECT_EQ(narrow(m_field->text()), "Adaq");
    EXPECT_THAT(m_journal.lines, ElementsAre("edit accepted Name"));
    // Opening again starts from the stored text, in letters.
    open();
    EXPECT_EQ(typed(), "Adaq");
    EXPECT_FALSE(m_field->symbols_mode());
}

TEST_F(EditFieldTest, TheBackdropIsTheScreenAtAQuarterOfItsBrightness) {
    RenderSurface screen_picture(screen);
    // Starts from opaque black, so that the pixels the owner does not cover have a known value.
    // The picture is taken before opening, while the owner is still shown.
    fill_rect(screen_picture, {0, 0}, screen, {0, 0, 0, 255});
    m_owner->paint(screen_picture, {0, 0});
    open();
    RenderSurface frame(screen);
    keyboard().paint(frame, {0, 0});
    // Inside the edit field, between the keys, where only the backdrop is drawn.
    const Point inside{15, 105};
    // Makes sure no key covers the point: key 0 ends at y = 100, key 10 starts at 110, and key 1
    // starts at x = 22. The control found there lies far behind the keys.
    EXPECT_EQ(keyboard().control_at(inside)->z_order(), -1000);
    // A black pixel would prove nothing, because a quarter of 0 is 0 as well.
    EXPECT_NE(testing::pixel_at(screen_picture, inside), 0);
    EXPECT_EQ(testing::pixel_at(frame, inside), quarter(testing::pixel_at(screen_picture, inside)));
}

// A followed field reports each change of the text, Cancel the text it opened with, and the form
// below stays shown, drawn behind the keys as it is at each frame.
TEST_F(EditFieldTest, AFollowedFieldReportsEachChangeAndShowsTheFormBelowLive) {
    std::vector<std::string> changes;
    m_field->follow_typing([&](std::u16string_view text) { changes.push_back(narrow(text)); });
    open();
    // The push on the fake stack hides the form below, so a followed field has to show it again
    // afterwards.
    EXPECT_TRUE(m_owner->is_visible());
    tap_key(0);
    tap_key(backspace_key);
    keyboard().on_char(u"x");
    // The key is taken but changes no text, so it must add no entry to the list.
    EXPECT_TRUE(keyboard().key_down(KeyCode::Left));
    EXPECT_THAT(changes, ElementsAre("Adaq", "Ada", "Adax")) << "a cursor move changes nothing";

    const Point inside{15, 105};
    // Paints the keyboard and the owner at the same moment, each on its own black surface, so the
    // two pixels differ by the dimming alone. Returns the backdrop's pixel, to compare moments
    // with each other.
    const auto backdrop_at = [&] {
        RenderSurface frame(screen);
        fill_rect(frame, {0, 0}, screen, {0, 0, 0, 255});
        keyboard().paint(frame, {0, 0});
        RenderSurface below(screen);
        fill_rect(below, {0, 0}, screen, {0, 0, 0, 255});
        m_owner->paint(below, {0, 0});
        EXPECT_EQ(testing::pixel_at(frame, inside), quarter(testing::pixel_at(below, inside)));
        return testing::pixel_at(frame, inside);
    };
    const auto shown = backdrop_at();
    // The point lies inside the field, so hiding the field changes the form there. A backdrop kept
    // from the time of opening would give the same pixel as before.
    m_field->set_visible(false);
    EXPECT_NE(backdrop_at(), shown) << "the form below as it is now";
    m_field->set_visible(true);

    // Cancel reports once more, with the text from the opening, so that a follower can go back to
    // it. Nothing is accepted, and the journal stays empty.
    keyboard().key_down(KeyCode::Esc);
    EXPECT_THAT(changes, ElementsAre("Adaq", "Ada", "Adax", "Ada"));
    EXPECT_EQ(narrow(m_field->text()), "Ada");
    EXPECT_THAT(m_journal.lines, IsEmpty());
}

TEST_F(EditFieldTest, WithoutAFormOnTheStackTheBackdropStaysAsItWas) {
    m_stack.remove_form(*m_owner);
    // Called directly, because with an empty stack there is no form to tap. There is also none to
    // take a picture of.
    m_field->open_keyboard();
    RenderSurface frame(screen);
    fill_rect(frame, {0, 0}, screen, {255, 255, 255, 255});
    keyboard().paint(frame, {0, 0});
    // The point lies below the letter keys. White before and after painting means the backdrop
    // drew nothing over the frame.
    EXPECT_EQ(testing::pixel_at(frame, {5, 230}), 0xFFFF);
}

TEST_F(EditFieldTest, AFieldDestroyedWhileTypingTakesItsKeyboardOffTheStack) {
    open();
    // The stack holds plain pointers, so a keyboard left on it would dangle once its field is
    // gone.
    m_field.reset();
    EXPECT_THAT(m_stack.forms, ElementsAre(m_owner.get()));
}

TEST_F(EditFieldTest, KeyboardPicturesMatchTheReferences) {
    const struct {
        const char* name;
        std::int32_t layout;
        bool symbols;
    } cases[] = {{"en_letters", 0, false},
                 {"en_symbols", 0, true},
                 {"ru_letters", 1, false},
                 {"ru_symbols", 1, true},
                 {"de_letters", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Taps the language key until the wanted layout comes up, whatever layout the keyboard
        // opened with. This ends because the key goes round all three.
        while (m_field->layout() != c.layout) {
            tap_control(u"btnLang");
        }
        if (c.symbols) {
            // A short tap is enough, since the picture is taken before any symbol is entered.
            tap(symbols_centre());
        }
        RenderSurface frame(screen);
        top().paint(frame, {0, 0});
        // The name leads to the reference, "keyboard_en_letters" for the first case.
        testing::expect_reference(*frame.target(), "keyboard_" + std::string(c.name));
        tap_control(u"btnCancel");
    }
}

} // namespace
} // namespace pelicardia
