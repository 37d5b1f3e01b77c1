// The menu and its look at depth 2. After an intended change of that look, write the reference
// picture anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_controls --gtest_filter='Menu*'
// and look at tests/reference/menu_depth_2.png before committing it.

#include "controls/menu.h"

#include "controls/menu_skin.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "runtime/fatal_error.h"
#include "skin/container.h"
#include "skin/menu_item.h"
#include "support/pixels.h"
#include "support/recording_listener.h"
#include "support/reference_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adding stores a copy with its own sub-items: emptying the source afterwards leaves "first" in
// the root's copy. The reverse follows too, so a submenu has to be filled before it is added,
// since later additions to the source would not reach the tree.
TEST(MenuItem, CopiesAreDeep) {
    MenuItem sorting(u"sorting", u"Sorting");
    sorting.add_item(MenuItem(u"first", u"By first name"));
    MenuItem root(u"Menu", u"");
    root.add_item(sorting);
    sorting.remove_all_items();
    ASSERT_EQ(root.items().count(), 1);
    EXPECT_TRUE(root.items()[0].is_submenu());
    EXPECT_EQ(root.items()[0].items()[0].id(), u"first");
    EXPECT_FALSE(sorting.is_submenu());
}

// With one item the sole valid index is 0, so 1 tries the position just past the end and -1 the
// one below the start. EXPECT_EXIT runs the access in a child process and matches what that prints
// to stderr as a regular expression, hence the escaped brackets.
TEST(MenuItemDeathTest, AnIndexOutsideTheItemsIsFatal) {
    MenuItem root(u"Menu", u"");
    root.add_item(MenuItem(u"new", u"New"));
    const VBCollection& items = root.items();
    EXPECT_EXIT(items[1], ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: pos is invalid @ VBCollection::operator\\[\\]");
    EXPECT_EXIT(items[-1], ::testing::ExitedWithCode(fatal_exit_code), "pos is invalid");
}

// A 240 x 300 panel at (0, 10) with a 300-pixel menu area; rows and back buttons are 30 high.
// The root: New, Sorting (By first name, By last name, More (By company, Unsorted)), Empty (a
// submenu item without sub-items), Exit.
class MenuTest : public testing::MenuSkinTest {
protected:
    // The submenus are built from the innermost outwards because add_item() copies. root_item()
    // must be taken by reference, or the items would land in a copy instead of in the panel.
    // Clearing the journal last lets each test list just the events it causes itself.
    MenuTest() {
        m_form.set_visible(true);
        m_panel.set_menu_height(300);
        MenuItem more(u"more", u"More");
        more.add_item(MenuItem(u"company", u"By company"));
        more.add_item(MenuItem(u"none", u"Unsorted"));
        MenuItem sorting(u"sorting", u"Sorting");
        sorting.add_item(MenuItem(u"first", u"By first name"));
        sorting.add_item(MenuItem(u"last", u"By last name"));
        sorting.add_item(more);
        MenuItem& root = m_panel.root_item();
        root.add_item(MenuItem(u"new", u"New"));
        root.add_item(sorting);
        root.add_item(MenuItem(u"empty", u"Empty"));
        root.add_item(MenuItem(u"exit", u"Exit"));
        m_panel.open_menu();
        m_journal.lines.clear();
    }

    // Frames of exactly dt seconds, as the manual clock gives them.
    void run_frames(int count, double dt = 0.02) {
        for (int frame = 0; frame < count; ++frame) {
            m_form.animate(dt);
        }
    }

    // Hands the activation straight to the panel, without pointer events or waiting for the list
    // to rise. The index counts within the level shown at that moment: choose(1) followed by
    // choose(2) goes to Sorting and then to More.
    void choose(std::int32_t index) { m_panel.on_item_activated(m_panel.list(), {-1, index, {}}); }

    // Runs five frames, 0.1 s, between press and release, so the panel goes on animating while the
    // pointer is down.
    void tap(Point at) {
        m_form.pointer_down({at.x, at.y, 1, 0, 0});
        run_frames(5);
        m_form.pointer_up({at.x, at.y, 2, 0, 0});
    }

    // Reads the button's place at the moment of the call. The callers let 60 frames pass first, so
    // that the button has come to rest and does not slide away from the tapped point during the
    // tap.
    void tap_back_button(std::int32_t depth) {
        const Button& button = m_panel.back_button(depth);
        tap(button.position() + Point{button.size().x / 2, button.size().y / 2});
    }

    // Needs a current item: current_item() can be null, as it is once the owner has closed and
    // emptied the menu.
    const std::u16string& current_id() const { return m_panel.current_item()->id(); }

    // The form has to be declared before the panel, which registers with it on construction and
    // must be destroyed before it.
    Container m_form{m_skin, u"MenuHost", SkinMode::Form, &m_journal, {0, 0}, {240, 320}};
    MenuPanel m_panel{m_form, u"MenuPanel", SkinMode::Form};
};

// The list grows by 10 pixels per frame of 0.02 s, that is 500 pixels a second: 110 after 11
// frames, 120 after 12, and then it stays, as four rows of 30 need no more. Its bottom is fixed at
// the end of the menu area, so its top comes to rest 300 - 120 = 180 below the panel's top at 10.
TEST_F(MenuTest, TheListRisesToAllItsRowsAtTheBottomOfTheMenuArea) {
    EXPECT_EQ(m_panel.list().texts(),
              (std::vector<std::u16string>{u"New", u"Sorting", u"Empty", u"Exit"}));
    run_frames(11);
    EXPECT_EQ(m_panel.list_height(), 110.0);
    run_frames(1);
    EXPECT_EQ(m_panel.list_height(), 120.0);
    EXPECT_EQ(m_panel.list().position(), (Point{0, 10 + 180}));
    EXPECT_EQ(m_panel.list().size(), (Point{240, 120}));
    run_frames(10);
    EXPECT_EQ(m_panel.list_height(), 120.0);
}

// Index 3 is Exit. The selection event comes before the command, so an owner that reacts to the
// command finds the row already selected.
TEST_F(MenuTest, ACommandReportsItsIdAndSelectsItsRow) {
    choose(3);
    EXPECT_THAT(m_journal.lines, ElementsAre("selection changed Menu", "menu command exit"));
    EXPECT_EQ(m_panel.list().selection(), 3);
}

// Closes the menu and empties it on a command, as the main form does, before it looks at it.
class ClosingOwner : public testing::RecordingListener {
public:
    // The command is recorded after the items are gone. A view into the removed item's id would
    // dangle here, so the text passed in has to live on until this call returns.
    void on_menu_command(std::u16string_view command) override {
        panel->close_menu();
        panel->root_item().remove_all_items();
        RecordingListener::on_menu_command(command);
    }

    // Set after construction, because the form needs the listener before a panel can exist; it
    // must be set before the first command arrives.
    MenuPanel* panel = nullptr;
};

// The first activation enters Sorting and reports nothing; the second chooses the command inside
// it, while the owner tears the menu down in the middle of the call. The id is too long for the
// in-place buffer of common string implementations, so it lives on the heap and a stale view would
// read freed memory.
TEST_F(MenuTest, TheCommandOutlivesTheMenuItsOwnerEmpties) {
    ClosingOwner owner;
    Container form(m_skin, u"MenuHost", SkinMode::Form, &owner, {0, 0}, {240, 320});
    MenuPanel panel(form, u"MenuPanel", SkinMode::Form);
    owner.panel = &panel;
    MenuItem sorting(u"sorting", u"Sorting");
    sorting.add_item(MenuItem(u"a rather long command id", u"Long"));
    panel.root_item().add_item(sorting);
    panel.open_menu();
    owner.lines.clear();
    panel.on_item_activated(panel.list(), {-1, 0, {}});
    panel.on_item_activated(panel.list(), {-1, 0, {}});
    EXPECT_THAT(owner.lines,
                ElementsAre("selection changed Menu", "menu command a rather long command id"));
    EXPECT_EQ(panel.current_item(), nullptr);
}

// What counts is whether an item has sub-items at the time, so Empty reports its id like a plain
// command and no level is entered.
TEST_F(MenuTest, AnItemWithoutSubItemsIsACommand) {
    choose(2);
    EXPECT_THAT(m_journal.lines, ElementsAre("selection changed Menu", "menu command empty"));
    EXPECT_EQ(m_panel.depth(), 0);
}

// The list has its full height after 12 frames, so 20 are enough. New then spans 190 to 220 on the
// form and the tap hits its middle at 205. Filtering by event leaves the selection line out of the
// comparison.
TEST_F(MenuTest, ATapOnARowChoosesIt) {
    run_frames(20);
    tap({120, 10 + 180 + 15});
    EXPECT_THAT(m_journal.lines_of(testing::FormEvent::menu_command),
                ElementsAre("menu command new"));
}

// The root level has the indexes 0 to 3, so 4 and -1 miss it on either side. The button sends the
// valid index 0, which would choose New if the panel did not check that the sender is its own
// list.
TEST_F(MenuTest, ActivationsOutsideTheLevelOrFromElsewhereAreIgnored) {
    choose(4);
    choose(-1);
    Button stranger(m_panel.get_content(), u"btnCombo", SkinMode::Kind);
    m_panel.on_item_activated(stranger, {-1, 0, {}});
    EXPECT_THAT(m_journal.lines, IsEmpty());
}

// Back button 0 carries the text of the item entered from the root. The list is refilled at once
// but starts again from height 0, so its rows have to rise anew.
TEST_F(MenuTest, ASubmenuGetsABackButtonWithItsText) {
    choose(1);
    EXPECT_EQ(current_id(), u"sorting");
    ASSERT_EQ(m_panel.depth(), 1);
    EXPECT_EQ(m_panel.back_button(0).text(), u"Sorting");
    EXPECT_EQ(m_panel.list().texts(),
              (std::vector<std::u16string>{u"By first name", u"By last name", u"More"}));
    EXPECT_EQ(m_panel.list_height(), 0.0);
}

// Sorting is the second row of a list whose top is at 180, hence 180 + 30 = 210 as the start. The
// submenu's three rows need 90, which puts the list's top at 300 - 90 = 210 and the button
// directly above it at 180.
TEST_F(MenuTest, TheBackButtonFallsFromItsRowOntoTheRisenList) {
    run_frames(20);
    // The Sorting row's top is at 210 in the panel.
    choose(1);
    run_frames(1);
    EXPECT_EQ(m_panel.back_button(0).position().y, 10 + 210);
    run_frames(60);
    EXPECT_EQ(m_panel.list().position().y, 10 + 210);
    EXPECT_EQ(m_panel.back_button(0).position(), (Point{0, 10 + 180}));
    EXPECT_EQ(m_panel.back_button(0).size(), (Point{240, 30}));
}

// A key goes up one level at a time: from More to Sorting, then to the root. The count of four
// texts shows that the list is filled again with the root's rows.
TEST_F(MenuTest, BackButtonsAndTheBackKeyReturnToTheRoot) {
    choose(1);
    run_frames(60);
    tap_back_button(0);
    EXPECT_EQ(current_id(), u"Menu");
    EXPECT_EQ(m_panel.depth(), 0);
    choose(1);
    choose(2);
    EXPECT_EQ(current_id(), u"more");
    EXPECT_TRUE(m_panel.on_key_down(KeyCode::Backspace));
    EXPECT_EQ(current_id(), u"sorting");
    EXPECT_TRUE(m_panel.on_key_down(KeyCode::Left));
    EXPECT_EQ(current_id(), u"Menu");
    EXPECT_EQ(m_panel.depth(), 0);
    EXPECT_EQ(m_panel.list().texts().size(), 4u);
    choose(1);
    EXPECT_TRUE(m_panel.on_key_down(KeyCode::Esc));
    EXPECT_EQ(current_id(), u"Menu");
}

// Back button 0 leads to the root from any depth, so one tap here goes up two levels and takes the
// button for More away as well.
TEST_F(MenuTest, TheOuterBackButtonDropsTheInnerOnes) {
    choose(1);
    choose(2);
    run_frames(60);
    ASSERT_EQ(m_panel.depth(), 2);
    tap_back_button(0);
    EXPECT_EQ(current_id(), u"Menu");
    EXPECT_EQ(m_panel.depth(), 0);
}

// The key counts as handled even though there is no level to return to, so the caller gets true
// and does not take it for an unused key.
TEST_F(MenuTest, TheBackKeyAtTheRootIsUsedUpAndChangesNothing) {
    for (const KeyCode key : {KeyCode::Backspace, KeyCode::Left, KeyCode::Esc}) {
        EXPECT_TRUE(m_panel.on_key_down(key));
        EXPECT_EQ(current_id(), u"Menu");
        EXPECT_EQ(m_panel.list().texts().size(), 4u);
    }
}

// Opening resets the menu to the root only when it is closed; here the level and its back button
// survive the second call.
TEST_F(MenuTest, OpeningAnOpenMenuLeavesItAsItIs) {
    choose(1);
    m_panel.open_menu();
    EXPECT_EQ(current_id(), u"sorting");
    EXPECT_EQ(m_panel.depth(), 1);
}

// Closing clears the rows and the back buttons without waiting for frames. After reopening the
// selection is -1, no row, so nothing is carried over from the earlier visit.
TEST_F(MenuTest, ReopeningAfterClosingStartsAtTheRoot) {
    choose(1);
    choose(2);
    m_panel.close_menu();
    EXPECT_THAT(m_panel.list().texts(), IsEmpty());
    EXPECT_EQ(m_panel.depth(), 0);
    m_panel.open_menu();
    EXPECT_EQ(current_id(), u"Menu");
    EXPECT_EQ(m_panel.depth(), 0);
    EXPECT_EQ(m_panel.list().selection(), -1);
}

// Four rows of 30 need 120: a shorter menu area shows as many whole rows as it holds, and the
// rest scroll in.
TEST_F(MenuTest, AListThatDoesNotFitShowsWholeRows) {
    // At 119 three whole rows of 30 fit, giving 90, and the list starts 119 - 90 = 29 below the
    // panel's top. At 20 not even one row fits, and the list takes the whole area instead of
    // vanishing.
    const struct {
        double menu_height;
        double list_height;
    } cases[] = {{120, 120}, {119, 90}, {100, 90}, {59, 30}, {20, 20}};
    for (const auto& check : cases) {
        m_panel.set_menu_height(check.menu_height);
        run_frames(30);
        EXPECT_EQ(m_panel.list_height(), check.list_height) << check.menu_height;
        EXPECT_EQ(m_panel.list().position().y,
                  10 + static_cast<std::int32_t>(check.menu_height - check.list_height))
            << check.menu_height;
    }
}

// Two back buttons need 60 of the 40 pixels, so the room left for the list would be -20. The
// height stops at 0 and never reaches the layout as a negative size.
TEST_F(MenuTest, WithMoreBackButtonsThanRoomTheListKeepsNoHeight) {
    m_panel.set_menu_height(40);
    choose(1);
    choose(2);
    run_frames(20);
    EXPECT_EQ(m_panel.list_height(), 0.0);
    EXPECT_EQ(m_panel.list().size().y, 0);
}

// Above the rows the open panel takes the tap for itself: it only asks its owner to close.
TEST_F(MenuTest, ATapOutsideTheRowsOnlyDismisses) {
    // The point lies within the panel, which starts at 10, but above the rows, which start at 190.
    // The reported command has no id, which tells a dismissal from a chosen row, and the panel
    // leaves closing to its owner.
    run_frames(30);
    tap({120, 30});
    EXPECT_THAT(m_journal.lines, ElementsAre("menu command"));
    EXPECT_EQ(current_id(), u"Menu");
}

// The open panel takes a tap at this same point. After closing it is let through at once, with no
// frame in between.
TEST_F(MenuTest, AClosedMenuLetsTapsThrough) {
    m_panel.close_menu();
    EXPECT_FALSE(m_panel.hit_test({120, 30}));
}

TEST_F(MenuTest, ACheckedRowShowsAMarkAtItsEndAndKeepsItsText) {
    MenuList& list = m_panel.list();
    const Point row{200, 40};
    // The row's left and right halves, each row after row.
    struct Halves {
        std::vector<Pixel> left;
        std::vector<Pixel> right;
    };
    // Each call draws a single row onto a fresh white surface, so two pictures differ only through
    // the argument and can be compared pixel by pixel.
    const auto drawn = [&](bool checked) {
        list.clear_texts();
        list.add_text(u"Unsorted", checked);
        RenderSurface surface(row);
        fill_rect(surface, {0, 0}, row, Color{255, 255, 255, 255});
        list.render_item(0, surface, {0, 0}, row, false, false);
        Halves halves;
        for (int y = 0; y < row.y; ++y) {
            const std::vector<Pixel> pixels = testing::row_of(surface, y);
            halves.left.insert(halves.left.end(), pixels.begin(), pixels.begin() + row.x / 2);
            halves.right.insert(halves.right.end(), pixels.begin() + row.x / 2, pixels.end());
        }
        return halves;
    };
    const Halves plain = drawn(false);
    const Halves checked = drawn(true);
    EXPECT_EQ(plain.left, checked.left) << "the text stays where it was";
    EXPECT_NE(plain.right, checked.right) << "the mark stands at the row's end";
}

// A text longer than its row is drawn as some start of it with a visible ellipsis after it.
TEST_F(MenuTest, ARowEndsALongTextInAnEllipsis) {
    MenuList& list = m_panel.list();
    const Point row{200, 40};
    const auto drawn = [&](const std::u16string& text) {
        list.clear_texts();
        list.add_text(text);
        RenderSurface surface(row);
        fill_rect(surface, {0, 0}, row, Color{255, 255, 255, 255});
        list.render_item(0, surface, {0, 0}, row, false, false);
        return testing::pixels_of(surface);
    };
    const std::u16string text = u"Sort the whole address book by the company's name";
    const std::vector<Pixel> long_text = drawn(text);
    // Guards the search below: if the text drew nothing, the pictures would be blank and comparing
    // them would prove nothing.
    ASSERT_NE(long_text, drawn(u""));
    bool matched = false;
    // Where the text is cut depends on the font, so each proper start is tried until one with an
    // ellipsis gives the same picture as the whole text.
    for (std::size_t kept = 1; kept < text.size() && !matched; ++kept) {
        // The ellipsis must show: a start that alone fills the row would match without one.
        matched = drawn(text.substr(0, kept) + u"\u2026") == long_text &&
                  drawn(text.substr(0, kept)) != long_text;
    }
    EXPECT_TRUE(matched);
}

TEST_F(MenuTest, AtDepthTwoMatchesTheReference) {
    // The first back button comes to rest before More is chosen, and the second wait lets the
    // whole menu settle, so the picture does not catch a movement half way.
    choose(1);
    run_frames(30);
    choose(2);
    run_frames(60);
    RenderSurface frame({240, 320});
    fill_rect(frame, {0, 0}, {240, 320}, Color{255, 255, 255, 255});
    m_form.paint(frame, {0, 0});
    testing::expect_reference(*frame.target(), "menu_depth_2");
}

} // namespace
} // namespace pelicardia
