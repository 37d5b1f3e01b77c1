// The list control on touch and keypad devices. The letter-bar picture is checked against its
// reference; after an intended change of the look, write the reference anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_controls --gtest_filter='ListPicture.*'
// and look at tests/reference/list_letter_bar.png before committing it.

#include "controls/list_control.h"
#include "controls/list_skin.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/render_surface.h"
#include "platform/text.h"
#include "skin/container.h"
#include "support/reference_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Items named by their number. Notes every row it renders and every letter cell it is asked
// for. With letters there is one cell per letter, and the first item of a letter is three times
// its place in the alphabet.
class NumberedList final : public ListControl {
public:
    NumberedList(Container& form, std::u16string name, bool keypad, std::int32_t count,
                 std::vector<std::u16string> letters = {})
        : ListControl(form, std::move(name), SkinMode::Form, keypad), m_count(count),
          m_letters(std::move(letters)) {
        // Virtual calls made while the base constructor runs cannot reach the overrides of this
        // class, and m_letters is not set by then. So the decor is rendered here, once both
        // members stand and cell_count() and cell_text() answer for the letters.
        render_decor();
    }

    std::u16string cell_text(std::int32_t cell) const override {
        asked_cells.push_back(cell);
        // at() throws for a cell outside the letters, so a wrong cell number from the list fails
        // the test instead of reading past the vector.
        return m_letters.at(static_cast<std::size_t>(cell));
    }
    std::int32_t find_cell(std::u16string_view text) const override {
        // C is at place 2 and gives item 6. A text that is no letter gives the place after the
        // last one, 26 * 3 = 78 for the alphabet, which like the letters from U on lies past a
        // list of 60 items.
        const auto letter = std::find(m_letters.begin(), m_letters.end(), text);
        return static_cast<std::int32_t>(letter - m_letters.begin()) * 3;
    }
    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool selected, bool highlighted) override {
        rendered.push_back(index);
        const Appearance& look = row_appearance(index, highlighted);
        look.picture.draw(surface, at, size);
        // The text goes over the row's picture and starts 8 pixels in. A selected row gets a star,
        // so its rendered picture goes stale when the selection moves.
        look.font->draw_text(surface, look.color,
                             u"Item " + platform::to_decimal(index) + (selected ? u" *" : u""),
                             {at.x + 8, at.y}, size, HAlignment::LEFT, VAlignment::VCENTER);
    }
    std::int32_t item_count() const override { return m_count; }
    // Changes only the answer of item_count(). The list is not told and nothing is invalidated, so
    // the next paint meets rows rendered for items that are gone.
    void set_count(std::int32_t count) { m_count = count; }
    std::int32_t cell_count() const override {
        // Without letters the base class decides about the cells, which keeps the "Plain" lists as
        // they are outside these tests.
        return m_letters.empty() ? ListControl::cell_count()
                                 : static_cast<std::int32_t>(m_letters.size());
    }

    using ListControl::row_appearance;

    // Mutable because cell_text() is const and still has to note the call. The constructor's
    // render_decor() may already have filled it, so a test clears it before counting.
    mutable std::vector<std::int32_t> asked_cells;
    // Grows with each render in the order of the calls. Nothing empties it but the tests, which
    // clear it between paints to see what a single paint rendered.
    std::vector<std::int32_t> rendered;

private:
    std::int32_t m_count;
    std::vector<std::u16string> m_letters;
};

std::vector<std::u16string> alphabet() {
    std::vector<std::u16string> letters;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        // The count comes first: one copy of the letter makes a string of one character.
        letters.emplace_back(1, letter);
    }
    return letters;
}

// "Plain" stands at (10, 20), 200 x 200, rows of 40: five rows show. "Lettered" stands at
// (0, 0), 240 x 283, rows of 40, with a bar of 13 cells of 21 under a cap of 10.
class ListTest : public testing::ListSkinTest {
protected:
    ListTest() { m_form.set_visible(true); }

    void press(ListControl& list, std::int32_t x, std::int32_t y) {
        // The time is the fixture's clock, which no pointer helper moves on by itself. Two events
        // without a change of m_time between them happen in the same millisecond.
        list.on_pointer_down(PointerEvent{x, y, m_time});
    }
    void move(ListControl& list, std::int32_t x, std::int32_t y) {
        list.on_pointer_move(PointerEvent{x, y, m_time});
    }
    void release(ListControl& list, std::int32_t x, std::int32_t y) {
        list.on_pointer_up(PointerEvent{x, y, m_time});
    }
    void frames(ListControl& list, int count, double seconds = 0.01) {
        for (int frame = 0; frame < count; ++frame) {
            list.animate(seconds);
            // The clock follows the frames so that a later release has a matching time. The
            // milliseconds are cut to a whole number: a frame of 0.01 s adds 10, one of 1/64 s
            // adds 15 and not 15.625.
            m_time += static_cast<std::uint32_t>(seconds * 1000);
        }
    }
    // Drags the content up by distance pixels and lets go of it at rest: the release comes so
    // long after the last move that no sample is left to flick with.
    void drag(ListControl& list, std::int32_t distance) {
        // A negative distance pulls the content down. No frame runs in here, so no row lights up
        // and nothing is activated, and a list dragged past its end is still past it afterwards;
        // the spring tests build on that.
        press(list, 100, 150);
        m_time += 10;
        move(list, 100, 150 - distance);
        m_time += 400;
        release(list, 100, 150 - distance);
    }

    // Fifty pixels up in 100 ms.
    void flick(ListControl& list) {
        // The speed comes to 50 / 0.1 = 500 pixels per second, and the content has already moved
        // by 50 when the finger lifts. The release has the time of the last move, so the samples
        // are still fresh.
        press(list, 60, 200);
        m_time += 100;
        move(list, 60, 150);
        release(list, 60, 150);
    }

    // The lists are locals of the test bodies, so they are destroyed before the form they were
    // made with. The form in turn goes before the skin and the event log, which belong to the base
    // fixture.
    Container m_form{m_skin, u"Lists", SkinMode::Form, &m_events, {0, 0}, {240, 320}};
    // In milliseconds, shared by the pointer helpers and frames().
    std::uint32_t m_time = 1000;
};

struct TapCase {
    const char* name;
    // Passed to drag() before the press, so the content stands this many pixels higher when the
    // finger comes down.
    std::int32_t scroll;
    int held_frames; // of 10 ms
    // The row expected to be lit just before the release, or -1 for none.
    std::int32_t highlight;
    std::vector<std::string> events;
};

class ListTapTest : public ListTest, public ::testing::WithParamInterface<TapCase> {};

// The press at y 105 lies 85 pixels into the list.
TEST_P(ListTapTest, ActivatesTheItemUnderARestingPress) {
    NumberedList list(m_form, u"Plain", false, 20);
    // With a scroll of 0 the press falls on 85 / 40, row 2. With 50 it falls on content 135, which
    // is row 3.
    drag(list, GetParam().scroll);
    press(list, 60, 105);
    // The highlight appears during the frames, not at the press itself: four frames are 40 ms and
    // too short, six are 60 ms and enough.
    frames(list, GetParam().held_frames);
    EXPECT_EQ(list.highlight(), GetParam().highlight);
    // Two pixels off the press in both directions, which is still a tap. The event line carries
    // the place of the release, 62 107, and not that of the press.
    release(list, 62, 107);
    EXPECT_EQ(m_events.lines, GetParam().events);
    EXPECT_EQ(list.highlight(), -1);
}

// The last argument puts the name of the case into the name of the test in place of a number. Such
// names must differ within a suite and may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Taps, ListTapTest,
    ::testing::Values(
        TapCase{"ShorterThan50msActivatesNothing", 0, 4, -1, {}},
        TapCase{"After60msActivatesTheItemUnderIt", 0, 6, 2, {"item activated Plain 2 -1 62 107"}},
        TapCase{"OnAScrolledListTheScrollCounts", 50, 6, 3, {"item activated Plain 3 -1 62 107"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, APressBelowTheLastItemHighlightsNothing) {
    NumberedList list(m_form, u"Plain", false, 3);
    // This is 130 pixels into the list, while three rows of 40 end at 120. The six frames after it
    // would be enough to light a row if there were one.
    press(list, 60, 150);
    frames(list, 6);
    EXPECT_EQ(list.highlight(), -1);
    release(list, 60, 150);
    EXPECT_THAT(m_events.lines, IsEmpty());
}

TEST_F(ListTest, APressOnAMovingListOnlyStopsIt) {
    NumberedList list(m_form, u"Plain", false, 20);
    flick(list);
    ASSERT_GT(list.velocity(), 0.0);
    press(list, 60, 105);
    // 100 ms are twice what a resting press needs to activate a row, so the silence at the release
    // comes from the list having been in motion and not from a short press.
    frames(list, 10);
    EXPECT_EQ(list.velocity(), 0.0);
    release(list, 60, 105);
    EXPECT_THAT(m_events.lines, IsEmpty());
}

struct MoveCase {
    const char* name;
    // The last y is also the place of the release. It is given twice because a move does not yet
    // count its own movement: only the repeated one sees the full sum.
    std::vector<std::int32_t> moves; // y of each move after the highlight showed
    std::vector<std::string> events;
};

class ListPressMoveTest : public ListTest, public ::testing::WithParamInterface<MoveCase> {};

// A move is weighed against the movement summed before it.
TEST_P(ListPressMoveTest, MoreThanTenPixelsTurnAPressIntoAFlick) {
    NumberedList list(m_form, u"Plain", false, 20);
    press(list, 60, 105);
    frames(list, 6);
    // The frames must light the row first, or a missing event at the end would prove nothing about
    // the moves.
    ASSERT_EQ(list.highlight(), 2);
    for (const std::int32_t y : GetParam().moves) {
        // Movement is summed by its length, not by where it ends. From 105 to 100 and back is 5 +
        // 5 = 10 and stays a tap. From 105 to 99 and on to 104 is 6 + 5 = 11 and becomes a flick,
        // though the finger ends one pixel from its start.
        m_time += 10;
        move(list, 60, y);
    }
    release(list, 60, GetParam().moves.back());
    EXPECT_EQ(m_events.lines, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Moves, ListPressMoveTest,
                         ::testing::Values(MoveCase{"TenPixelsStayATap",
                                                    {100, 105, 105},
                                                    {"item activated Plain 2 -1 60 105"}},
                                           MoveCase{"ElevenPixelsMakeAFlick", {99, 104, 104}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Sample {
    std::int32_t y;
    std::uint32_t time;
};

struct FlickCase {
    const char* name;
    // At least two are needed, since the first is the press and the last the release. With just
    // two there is no move at all.
    std::vector<Sample> samples; // the press, the moves and the release
    // In pixels per second, positive when the finger goes up and the scroll grows.
    double velocity;
};

class ListFlickTest : public ListTest, public ::testing::WithParamInterface<FlickCase> {};

TEST_P(ListFlickTest, TheSpeedComesFromTheLast250ms) {
    NumberedList list(m_form, u"Plain", false, 20);
    const std::vector<Sample>& samples = GetParam().samples;
    list.on_pointer_down(PointerEvent{60, samples.front().y, samples.front().time});
    // Runs over the samples between the press and the release. Adding to i instead of subtracting
    // from the unsigned size keeps the bound from wrapping around.
    for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
        list.on_pointer_move(PointerEvent{60, samples[i].y, samples[i].time});
    }
    list.on_pointer_up(PointerEvent{60, samples.back().y, samples.back().time});
    // The exact comparison of doubles works because the list gives whole speeds: 7 pixels in 30 ms
    // are 233.3 and count as 233.
    EXPECT_EQ(list.velocity(), GetParam().velocity);
}

// In the second case the sample at 700 is 400 ms older than the release and drops out; with it the
// speed would be 150 / 0.4 = 375 instead of 50 / 0.1 = 500. The last case has no time between
// press and release, so its 10 pixels are divided by 0.1 s rather than by zero.
INSTANTIATE_TEST_SUITE_P(
    Flicks, ListFlickTest,
    ::testing::Values(
        FlickCase{
            "FiftyPixelsUpIn100ms", {{200, 1000}, {175, 1050}, {150, 1100}, {150, 1100}}, 500},
        FlickCase{"OlderSamplesAreIgnored",
                  {{300, 700}, {200, 1000}, {175, 1050}, {150, 1100}, {150, 1100}},
                  500},
        FlickCase{"DownwardsIsNegative", {{150, 1000}, {200, 1100}, {200, 1100}}, -500},
        FlickCase{"TheSpeedIsAWholeNumber", {{200, 1000}, {193, 1030}, {193, 1030}}, 233},
        FlickCase{"AReleaseAtThePressTimeCountsAs100ms", {{200, 1000}, {190, 1000}}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, AFlickSlowsDownAndStops) {
    NumberedList list(m_form, u"Plain", false, 20);
    flick(list);
    ASSERT_EQ(list.velocity(), 500.0);
    const double start = list.get_scroll();
    frames(list, 1);
    // Slowed by 9 pixels per second per second plus twice its speed per second.
    EXPECT_DOUBLE_EQ(list.get_scroll(), start + 5.0);
    // The frame moves the content at the old speed first and slows it afterwards: 500 * 0.01 gives
    // the 5 pixels, then the speed falls by 1009 * 0.01 to 489.91.
    EXPECT_DOUBLE_EQ(list.velocity(), 500.0 - (2 * 500.0 + 9.0) * 0.01);
    // Five seconds. At this rate the speed is used up after about 2.4 s, with the scroll near 290
    // and far from the end at 600, so the list stops by slowing down and not by reaching an end.
    frames(list, 500);
    EXPECT_EQ(list.velocity(), 0.0);
    const double rest = list.get_scroll();
    frames(list, 10);
    EXPECT_EQ(list.get_scroll(), rest);
}

struct SpringCase {
    const char* name;
    // Reaches 30 pixels beyond one end of the range from a scroll of 0.
    std::int32_t drag;
    double end;
};

class ListSpringTest : public ListTest, public ::testing::WithParamInterface<SpringCase> {};

// Twenty rows of 40 in a view of 200: the last page starts at 600.
TEST_P(ListSpringTest, ADragPastAnEndSpringsBackWithoutOvershoot) {
    NumberedList list(m_form, u"Plain", false, 20);
    drag(list, GetParam().drag);
    const double end = GetParam().end;
    const double past = list.get_scroll() - end;
    // The check in the loop multiplies by this offset. Were it 0, every product would be 0 and no
    // overshoot could show.
    ASSERT_EQ(std::abs(past), 30.0);
    for (int frame = 0; frame < 100; ++frame) {
        frames(list, 1);
        // Both factors have the same sign while the list is on the side it was dragged to, above
        // or below. Crossing the end turns the product negative; reaching it gives 0 and passes.
        ASSERT_GE((list.get_scroll() - end) * past, 0.0) << "overshot in frame " << frame;
    }
    EXPECT_EQ(list.get_scroll(), end);
    EXPECT_EQ(list.velocity(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Springs, ListSpringTest,
                         ::testing::Values(SpringCase{"PastTheTop", -30, 0.0},
                                           SpringCase{"PastTheBottom", 630, 600.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, AListShorterThanItsViewNeverScrolls) {
    NumberedList list(m_form, u"Plain", false, 3);
    press(list, 60, 200);
    m_time += 100;
    move(list, 60, 150);
    // Three rows take 120 of the 200 pixels. A longer list follows the finger past its end and
    // springs back, but here the scroll stays at 0 even while the finger is down.
    EXPECT_EQ(list.get_scroll(), 0.0);
    release(list, 60, 150);
    frames(list, 20);
    EXPECT_EQ(list.get_scroll(), 0.0);
    EXPECT_EQ(list.velocity(), 0.0);
}

// Thirteen cells for twenty-six letters: the first, the last and others evenly between them.
TEST_F(ListTest, TheLetterBarShowsTheFirstTheLastAndSpreadLettersEachOnce) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    // The constructor has rendered the decor once already, so its requests are dropped before the
    // ones to be checked.
    list.asked_cells.clear();
    list.render_decor();
    // Cell i shows letter i * 25 / 12, rounded: cell 1 gives 2.08 and so 2, cell 6 gives 12.5 and
    // so 13, cell 12 gives 25. Rounding is why the steps of two skip one letter in the middle.
    EXPECT_THAT(list.asked_cells, ElementsAre(0, 2, 4, 6, 8, 10, 13, 15, 17, 19, 21, 23, 25));
    EXPECT_EQ(list.bar_width(), 20);
}

TEST_F(ListTest, AListTooLowForOneCellKeepsNoOldLetterBar) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    // Under the cap of 10 are 20 pixels left, one short of a cell of 21. The bar rendered for the
    // old height must go, not stay at its old width.
    list.set_placement({0, 0}, {240, 30});
    EXPECT_EQ(list.bar_width(), 0);
}

struct LetterCase {
    const char* name;
    std::int32_t x;
    std::int32_t y;
    double scroll;
};

class ListLetterTest : public ListTest, public ::testing::WithParamInterface<LetterCase> {};

// The 273 pixels under the cap hold 13 cells of 21, which show every second letter and Z.
TEST_P(ListLetterTest, ReleasingOnTheBarJumpsToTheLetter) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    // Starts away from the top, so that a jump to the letter A shows as a change from 400 to 0 and
    // the case beside the bar has a scroll to keep.
    drag(list, 400);
    press(list, GetParam().x, GetParam().y);
    m_time += 10;
    // One pixel down and back, within the same cell in each of the cases. The finger ends where it
    // began, so beside the bar the rows return to 400 too.
    move(list, GetParam().x, GetParam().y + 1);
    move(list, GetParam().x, GetParam().y);
    release(list, GetParam().x, GetParam().y);
    // At y 46 the cell is (46 - 10) / 21 = 1. It shows letter 2, the C, whose first item is 6, at
    // 240. At y 280 it is cell 12 and Z, whose item 75 does not exist in a list of 60, so the
    // scroll is held at 2117.
    EXPECT_EQ(list.get_scroll(), GetParam().scroll);
}

// Sixty rows of 40 in a view of 283: the last page starts at 2117.
INSTANTIATE_TEST_SUITE_P(
    Letters, ListLetterTest,
    ::testing::Values(LetterCase{"TheUpperHalfOfAShownCellIsItsLetter", 230, 15, 0.0},
                      LetterCase{"TheLowerHalfIsTheShownLetterToo", 230, 25, 0.0},
                      LetterCase{"TheSecondCellIsTheThirdLetter", 230, 46, 6 * 40.0},
                      LetterCase{"TheCapCountsAsTheFirstLetter", 230, 3, 0.0},
                      LetterCase{"ALetterPastTheLastPageStopsThere", 230, 280, 2117.0},
                      LetterCase{"FortyPixelsFromTheEdgeIsNoLongerTheBar", 200, 25, 400.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The list follows the finger along the bar before it is lifted.
TEST_F(ListTest, DraggingAlongTheBarMovesTheListWhileTheFingerMoves) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    press(list, 230, 15);
    EXPECT_EQ(list.get_scroll(), 0.0);
    std::vector<double> scrolls;
    // These are the cells 1, 2 and 12, showing C, E and Z. Their first items are 6, 12 and 75, the
    // last of them beyond the end of the list.
    for (const std::int32_t y : {46, 67, 280}) {
        m_time += 10;
        move(list, 230, y);
        scrolls.push_back(list.get_scroll());
    }
    EXPECT_THAT(scrolls, ElementsAre(6 * 40.0, 12 * 40.0, 2117.0));
    // The release lands on another cell than the last move, so it has to count as a place of its
    // own and take the list back from the end to C.
    release(list, 230, 46);
    EXPECT_EQ(list.get_scroll(), 6 * 40.0);
}

TEST_F(ListTest, TheRowCacheRendersOnlyRowsThatEnterOrChange) {
    NumberedList list(m_form, u"Plain", false, 20);
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, ElementsAre(0, 1, 2, 3, 4, 5, 6));
    list.rendered.clear();
    // Nothing has changed since the first paint, so each row comes from the cache and the list of
    // rendered rows stays empty.
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, IsEmpty());
    drag(list, 60);
    list.paint(target, list.position());
    // The row that entered, and the next one ahead as the frame's share allows.
    EXPECT_THAT(list.rendered, ElementsAre(7, 8));
    list.rendered.clear();
    // Pulled more than a row past the top: the window starts before the first item.
    drag(list, -110);
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, ElementsAre(0));
    list.rendered.clear();
    // Marks a single row as stale; the others keep their pictures, unlike after invalidate_rows()
    // below.
    list.invalidate_row(3);
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, ElementsAre(3));
    list.rendered.clear();
    list.invalidate_rows();
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, ElementsAre(0, 1, 2, 3, 4, 5));
}

// Five rows show: a list's height ahead is six rows, a frame renders two at most.
TEST_F(ListTest, AScrollFindsTheRowsAheadOfItReady) {
    NumberedList list(m_form, u"Plain", false, 40);
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    // One step is a drag and one paint, and it returns a copy of the rows rendered for it. The
    // drag matters, since it gives the list a direction to look ahead in.
    const auto step = [&](std::int32_t distance) {
        list.rendered.clear();
        drag(list, distance);
        list.paint(target, list.position());
        return list.rendered;
    };
    // At scroll 40 row 7 enters and is rendered, which leaves one render for row 8 ahead. At 80
    // row 8 is ready, so both renders go to rows 9 and 10, and the lead grows with each step.
    EXPECT_THAT(step(40), ElementsAre(7, 8));
    EXPECT_THAT(step(40), ElementsAre(9, 10));
    EXPECT_THAT(step(40), ElementsAre(11, 12));
    // Three rows at once, all of them ready.
    EXPECT_THAT(step(120), ElementsAre(13, 14));
    // Turned back: the row that enters, then the rows before it, the nearest first.
    EXPECT_THAT(step(-40), ElementsAre(5, 4));
    EXPECT_EQ(list.get_scroll(), 200.0);
    // Rows rendered ahead show as the same rows rendered where they stand.
    list.invalidate_rows();
    RenderSurface expected({240, 320});
    list.paint(expected, list.position());
    for (std::int32_t y = 20; y < 220; ++y) {
        ASSERT_TRUE(std::equal(target.target()->row(y) + 10, target.target()->row(y) + 210,
                               expected.target()->row(y) + 10))
            << "row " << y;
    }
    // A jump to a place renders what shows there and nothing ahead.
    list.rendered.clear();
    list.set_scroll(800.0);
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, ElementsAre(20, 21, 22, 23, 24, 25, 26));
}

TEST_F(ListTest, RowsOfNoHeightCountAsOnePixel) {
    NumberedList list(m_form, u"Flat", false, 20);
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    // A height of 0 would leave no way to turn a place in the content into a row. With one pixel
    // each, all twenty rows show at once and are rendered in a single paint.
    EXPECT_EQ(list.get_item_height(), 1);
    EXPECT_EQ(list.rendered.size(), 20u);
}

TEST_F(ListTest, AWiderListRendersItsRowsAgain) {
    NumberedList list(m_form, u"Plain", false, 20);
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    list.rendered.clear();
    // Only the width changes. The same rows show as before, but their cached pictures are 200 wide
    // and no longer fit the list.
    list.set_placement({10, 20}, {220, 200});
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, ElementsAre(0, 1, 2, 3, 4, 5, 6));
}

TEST_F(ListTest, RowsPastTheEndOfAShorterListAreNotDrawn) {
    NumberedList list(m_form, u"Plain", false, 20);
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    list.set_count(3);
    const Color backdrop{0x60, 0x90, 0x60, 255};
    // Paints over the rows of the first paint, so that whatever is not backdrop afterwards comes
    // from the second one.
    fill_rect(target, {0, 0}, {240, 320}, backdrop);
    list.paint(target, list.position());
    EXPECT_NE(target.target()->row(20 + 2 * 40 + 20)[150], to_rgb565(backdrop));
    EXPECT_EQ(target.target()->row(20 + 3 * 40 + 20)[150], to_rgb565(backdrop));
}

struct LookCase {
    const char* name;
    bool keypad;
    std::int32_t index;
    bool highlighted;
    // The name of the skin picture the row is expected to be drawn with.
    const char16_t* look;
};

class ListLookTest : public ListTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(ListLookTest, RowsTakeTheLookOfTheirParityAndHighlight) {
    NumberedList list(m_form, u"Plain", GetParam().keypad, 20);
    RenderSurface actual({1, 1});
    RenderSurface expected({1, 1});
    // Drawing to a single pixel is enough to tell the looks apart. On a keypad the highlight is
    // left out of the row's look because the cursor is drawn over the rows instead.
    list.row_appearance(GetParam().index, GetParam().highlighted)
        .picture.draw(actual, {0, 0}, {1, 1});
    list.get_picture(GetParam().look, PictureRef()).draw(expected, {0, 0}, {1, 1});
    EXPECT_EQ(actual.target()->row(0)[0], expected.target()->row(0)[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, ListLookTest,
    ::testing::Values(LookCase{"EvenRows", false, 4, false, u"ItemNormal"},
                      LookCase{"OddRows", false, 3, false, u"ItemNormalOdd"},
                      LookCase{"TheHighlightOnATouchScreen", false, 3, true, u"ItemHighlight"},
                      LookCase{"NoHighlightInRowsOnAKeypad", true, 3, true, u"ItemNormalOdd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, SelectingRendersTheOldAndTheNewRowAndTellsTheForm) {
    NumberedList list(m_form, u"Plain", false, 20);
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    list.set_selection(2);
    // The same selection again tells the form nothing: four calls in this test make three events.
    list.set_selection(2);
    EXPECT_EQ(list.highlight(), 2);
    list.rendered.clear();
    list.set_selection(4);
    list.paint(target, list.position());
    EXPECT_THAT(list.rendered, ElementsAre(2, 4));
    // Taking the selection away is an event too, but the highlight stays on the row it was on.
    list.set_selection(-1);
    EXPECT_EQ(list.highlight(), 4);
    EXPECT_THAT(m_events.lines, ElementsAre("selection changed Plain", "selection changed Plain",
                                            "selection changed Plain"));
}

TEST_F(ListTest, HidingFreesTheLetterBarAndShowingRendersItAgain) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    list.set_visible(false);
    EXPECT_EQ(list.bar_width(), 0);
    list.set_visible(true);
    EXPECT_EQ(list.bar_width(), 20);
}

// While the bar is hidden its edge is rows like any other: a press there scrolls the list.
TEST_F(ListTest, AHiddenLetterBarTakesNoRoomAndNoTouchesUntilItComesBack) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    list.set_letter_bar_hidden(true);
    EXPECT_EQ(list.bar_width(), 0);
    EXPECT_EQ(list.shown_cells(), 0);
    // On a shown bar this would be cell (150 - 10) / 21 = 6 with the letter N, and the list would
    // jump to item 39. As a row it follows the finger by its 40 pixels.
    press(list, 230, 150);
    m_time += 10;
    move(list, 230, 110);
    // Longer than the 250 ms a flick looks back, so the list is at rest at the release and keeps
    // the scroll of exactly 40.
    m_time += 400;
    release(list, 230, 110);
    EXPECT_EQ(list.get_scroll(), 40.0) << "dragged as a row, not a jump to a letter";
    list.set_letter_bar_hidden(false);
    EXPECT_EQ(list.bar_width(), 20);
    press(list, 230, 46);
    m_time += 10;
    release(list, 230, 46);
    EXPECT_EQ(list.get_scroll(), 6 * 40.0) << "the bar answers again";
}

TEST_F(ListTest, SettingTheScrollStopsAFlickAndShowsThatPlace) {
    NumberedList list(m_form, u"Plain", false, 60);
    flick(list);
    frames(list, 2);
    // The flick must still be running here, or the later check for a speed of 0 would hold without
    // set_scroll() doing anything.
    ASSERT_GT(list.velocity(), 0.0);
    list.set_scroll(120.0);
    EXPECT_EQ(list.get_scroll(), 120.0);
    EXPECT_EQ(list.velocity(), 0.0);
    EXPECT_FALSE(list.is_moving());
}

TEST_F(ListTest, ATouchListLightsRowsWithTheArrowsAndActivatesThemWithEnter) {
    NumberedList list(m_form, u"Plain", false, 20);
    // The key counts as taken even when there is no row to activate, so the return value alone
    // does not tell whether the form got an event.
    EXPECT_TRUE(list.on_key_down(KeyCode::Enter)) << "no row lit: nothing to activate";
    EXPECT_THAT(m_events.lines, IsEmpty());
    EXPECT_TRUE(list.on_key_down(KeyCode::Up));
    EXPECT_EQ(list.highlight(), 0) << "the first press lights the first row";
    for (int i = 0; i < 6; ++i) {
        list.on_key_down(KeyCode::Down);
    }
    EXPECT_EQ(list.highlight(), 6);
    // Rows of 40 in a list of 200: row 6 ends at 280, so the list shows it at its bottom.
    EXPECT_EQ(list.get_scroll(), 80.0);
    EXPECT_TRUE(list.on_key_down(KeyCode::Enter));
    // A key has no place on the screen, so the line ends in zeros where a tap gives its x and y.
    EXPECT_THAT(m_events.lines, ElementsAre("item activated Plain 6 0 0 0"));
    // A key the list has no use for is handed back with false.
    EXPECT_FALSE(list.on_key_down(KeyCode::Left));
    list.set_cursor(3);
    EXPECT_EQ(list.highlight(), 6) << "a touch list has no keypad cursor";
    list.on_pointer_down({10, 10, 0, 0, 0});
    EXPECT_EQ(list.highlight(), -1) << "a press darkens the lit row";
}

// Keypad frames last 1/64 s, so that a second is an exact number of them.
constexpr double keypad_frame = 1.0 / 64;

TEST_F(ListTest, AHeldKeyRepeatsAfterADelayAndStopsWhenLetGo) {
    NumberedList list(m_form, u"Plain", true, 20);
    list.set_cursor(0);
    ASSERT_TRUE(list.on_key_down(KeyCode::Down));
    // Frames held so far (1/64 s each) and the row the cursor is on or on its way to.
    const struct {
        int held;
        std::int32_t goal;
    } checks[] = {
        {20, 1}, // one row at once, nothing more before 0.4 s
        {30, 2}, // the first repeat
        {36, 3}, // 0.1 s later the next
        {64, 7}, // a second: one row and six repeats
    };
    int held = 0;
    for (const auto& check : checks) {
        // Runs just the frames missing since the last check, so the key stays held through all the
        // checks without a break.
        frames(list, check.held - held, keypad_frame);
        held = check.held;
        // The cursor glides, so only a range is sure: it has left the row before the goal and has
        // not gone beyond the goal.
        EXPECT_GT(list.cursor_position(), (check.goal - 1) * 40.0) << check.held;
        EXPECT_LE(list.cursor_position(), check.goal * 40.0) << check.held;
    }
    ASSERT_TRUE(list.on_key_up(KeyCode::Down));
    // Two seconds, enough for the cursor and the view behind it to come to rest before exact
    // places are compared.
    frames(list, 128, keypad_frame);
    EXPECT_EQ(list.highlight(), 7) << "no row more after the key is let go";
    EXPECT_EQ(list.cursor_position(), 7 * 40.0);
    // The view keeps the cursor row at the middle of the list's 200 pixels.
    EXPECT_EQ(list.get_scroll(), list.cursor_position() - 100.0);
}

TEST_F(ListTest, EnterDuringTheGlideActivatesTheRowTheCursorGoesTo) {
    NumberedList list(m_form, u"Plain", true, 20);
    list.set_cursor(3);
    list.on_key_down(KeyCode::Down);
    frames(list, 1, keypad_frame);
    list.on_key_up(KeyCode::Down);
    // After one frame the cursor is still on its way from 120 to 160. Without this check Enter
    // might find it already at its goal.
    ASSERT_LT(list.cursor_position(), 4 * 40.0);
    list.on_key_down(KeyCode::Enter);
    EXPECT_THAT(m_events.lines, ElementsAre("item activated Plain 4 0 0 0"));
    // Enter does not wait for the glide: it puts the cursor on its goal at once, so the row
    // activated and the row shown are the same.
    EXPECT_EQ(list.cursor_position(), 4 * 40.0);
}

struct KeyCase {
    const char* name;
    // The row the cursor is set to before the key, or -1 for no cursor yet.
    std::int32_t start;
    KeyCode key;
    int held_frames;
    std::int32_t end;
};

class ListKeyTest : public ListTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ListKeyTest, TheCursorMovesRowByRow) {
    NumberedList list(m_form, u"Plain", true, 20);
    list.set_cursor(GetParam().start);
    list.on_key_down(GetParam().key);
    frames(list, GetParam().held_frames, keypad_frame);
    list.on_key_up(GetParam().key);
    frames(list, 128, keypad_frame);
    EXPECT_EQ(list.highlight(), GetParam().end);
    EXPECT_EQ(list.cursor_position(), GetParam().end * 40.0);
}

// 21 frames are 0.33 s and so end before the first repeat at 0.4 s. The cases of 64 frames run
// through several repeats against an end of the list and must neither leave it nor wrap around to
// the other end.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListKeyTest,
    ::testing::Values(KeyCase{"AShortPressMovesOneRow", 3, KeyCode::Down, 1, 4},
                      KeyCase{"AThirdOfASecondIsStillOneRow", 3, KeyCode::Down, 21, 4},
                      KeyCase{"AShortPressUpMovesOneRowBack", 3, KeyCode::Up, 1, 2},
                      KeyCase{"TheFirstRowIsTheTop", 0, KeyCode::Up, 64, 0},
                      KeyCase{"TheLastRowIsTheBottom", 19, KeyCode::Down, 64, 19},
                      KeyCase{"TheFirstPressFindsTheFirstRow", -1, KeyCode::Down, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, EnterWithoutACursorActivatesIndexMinusOne) {
    NumberedList list(m_form, u"Plain", true, 20);
    EXPECT_TRUE(list.on_key_down(KeyCode::Enter));
    EXPECT_FALSE(list.on_key_down(KeyCode::Left));
    // Unlike a touch list, a keypad list reports Enter with no row lit, so a form has to expect
    // the index -1.
    EXPECT_THAT(m_events.lines, ElementsAre("item activated Plain -1 0 0 0"));
}

TEST_F(ListTest, HidingAKeypadListLetsGoOfTheKeys) {
    NumberedList list(m_form, u"Plain", true, 20);
    list.set_cursor(3);
    list.on_key_down(KeyCode::Down);
    // The key is never let go of in this test, as a hidden list may not hear of it. Hiding has to
    // forget both the held key and the step it had begun, or the second of frames below would
    // carry the cursor on from row 3.
    list.set_visible(false);
    list.set_visible(true);
    frames(list, 64, keypad_frame);
    EXPECT_EQ(list.highlight(), 3);
}

TEST_F(ListTest, ShowingAKeypadListPutsTheCursorOnTheSelection) {
    NumberedList list(m_form, u"Plain", true, 20);
    list.set_selection(5);
    // Selecting leaves the cursor where it is; the jump to the selection happens when the list is
    // shown.
    EXPECT_EQ(list.cursor_position(), 0.0);
    list.set_visible(false);
    list.set_visible(true);
    EXPECT_EQ(list.cursor_position(), 5 * 40.0);
}

TEST_F(ListTest, TheKeypadCursorIsDrawnOverTheRowItIsOnWhileTheListHasTheKeys) {
    NumberedList list(m_form, u"Plain", true, 20);
    list.set_cursor(2);
    list.take_focus();
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    // Rows 2 and 4 share the even look; row 2 covers 100 to 139 of the target.
    const auto pixel = [&target](std::int32_t y) { return target.target()->row(y)[150]; };
    // Top and bottom of row 2 look alike and differ from row 4, so the cursor covers the row. Rows
    // 1 and 3 at 60 and 140 still share the odd look, so it does not reach beyond it.
    EXPECT_EQ(pixel(100), pixel(139));
    EXPECT_NE(pixel(100), pixel(180));
    EXPECT_EQ(pixel(140), pixel(60));
    m_form.set_focus(nullptr);
    list.paint(target, list.position());
    EXPECT_EQ(pixel(100), pixel(180)) << "another control has the keys";
}

// Twenty rows of 40 but the third, 120 tall: it spans content 80 to 200, the fourth row 200 to
// 240, and the list ends at 880.
std::vector<std::int32_t> tall_third_row() {
    std::vector<std::int32_t> heights(20, 40);
    heights[2] = 120;
    return heights;
}

struct TallTapCase {
    const char* name;
    // Counted from the top of the first row. The list is not scrolled and stands at y 20, so the
    // press goes to 20 plus this.
    std::int32_t content_y;
    std::int32_t item;
};

class ListTallTapTest : public ListTest, public ::testing::WithParamInterface<TallTapCase> {};

TEST_P(ListTallTapTest, ATapFindsTheRowOfItsHeight) {
    NumberedList list(m_form, u"Plain", false, 20);
    list.set_item_heights(tall_third_row());
    press(list, 60, 20 + GetParam().content_y);
    frames(list, 6);
    release(list, 60, 20 + GetParam().content_y);
    EXPECT_THAT(m_events.lines,
                ElementsAre("item activated Plain " + std::to_string(GetParam().item) + " -1 60 " +
                            std::to_string(20 + GetParam().content_y)));
}

INSTANTIATE_TEST_SUITE_P(TallRows, ListTallTapTest,
                         ::testing::Values(TallTapCase{"TheRowAbove", 79, 1},
                                           TallTapCase{"TheTopOfTheTallRow", 80, 2},
                                           TallTapCase{"TheBottomOfTheTallRow", 199, 2},
                                           TallTapCase{"TheRowAfterIt", 200, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, RowsOfTheirOwnHeightsAreDrawnOneBelowTheOther) {
    NumberedList list(m_form, u"Plain", false, 20);
    list.set_item_heights(tall_third_row());
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    // Rows of even items share a look, those of odd items another.
    const auto pixel = [&target](std::int32_t y) { return target.target()->row(y)[150]; };
    ASSERT_NE(pixel(30), pixel(70));
    EXPECT_EQ(pixel(99), pixel(70)) << "the second row ends at 100";
    EXPECT_EQ(pixel(100), pixel(30));
    EXPECT_EQ(pixel(219), pixel(30)) << "the third row reaches the list's end";
    // Rows 0 to 2 already fill the list with 40 + 40 + 120 = 200 pixels. Rows 3 and 4 are rendered
    // although they start below its end.
    EXPECT_THAT(list.rendered, ElementsAre(0, 1, 2, 3, 4));
}

TEST_F(ListTest, TheScrollRangeEndsAtTheLastRowOfItsHeight) {
    NumberedList list(m_form, u"Plain", false, 20);
    list.set_item_heights(tall_third_row());
    EXPECT_EQ(list.content_height(), 880);
    drag(list, 710);
    frames(list, 100);
    // Nineteen rows of 40 and one of 120 make 880, less the 200 of the view. The drag goes 30
    // pixels further and the frames let it spring back.
    EXPECT_EQ(list.get_scroll(), 680.0);
}

TEST_F(ListTest, HeightsForSomeItemsLeaveTheOthersTheSkinsHeight) {
    NumberedList list(m_form, u"Plain", false, 20);
    list.set_item_heights({40, 100});
    EXPECT_EQ(list.item_top(2), 140);
    // 40 + 100 for the rows with heights of their own, then three rows of 40 from the skin.
    EXPECT_EQ(list.item_top(5), 260);
    EXPECT_EQ(list.item_height(1), 100);
    EXPECT_EQ(list.item_height(5), 40);
    EXPECT_EQ(list.item_at(139.5), 1);
    EXPECT_EQ(list.item_at(260.0), 5);
    EXPECT_EQ(list.item_at(-45.0), -1) << "before the first row the rows are the skin's";
    // An empty vector takes the given heights back, so item 5 is at 5 * 40 again.
    list.set_item_heights({});
    EXPECT_EQ(list.item_top(5), 200);
}

TEST_F(ListTest, TheArrowsBringTheRowAfterATallOneIntoView) {
    NumberedList list(m_form, u"Plain", false, 20);
    list.set_item_heights(tall_third_row());
    // The first key only lights row 0; the three that follow move the light to row 3.
    list.on_key_down(KeyCode::Up);
    for (int i = 0; i < 3; ++i) {
        list.on_key_down(KeyCode::Down);
    }
    EXPECT_EQ(list.highlight(), 3);
    EXPECT_EQ(list.get_scroll(), 40.0) << "the fourth row ends at 240";
}

TEST_F(ListTest, ARowTallerThanTheListComesIntoViewFromItsTop) {
    NumberedList list(m_form, u"Plain", false, 20);
    list.set_item_heights({40, 40, 40, 300});
    list.on_key_down(KeyCode::Up);
    for (int i = 0; i < 3; ++i) {
        list.on_key_down(KeyCode::Down);
    }
    // Row 3 spans 120 to 420. Showing its bottom would need a scroll of 220 and hide its start, so
    // its top goes to the top of the list.
    EXPECT_EQ(list.get_scroll(), 120.0);
}

// The first item of the letter C is the sixth, below a second row of 200.
TEST_F(ListTest, TheLetterBarJumpsToTheTopOfTheLettersRow) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    list.set_item_heights({40, 200});
    press(list, 230, 46);
    // Item 6 lies below 40 + 200 + 4 * 40 = 400. The press alone makes the jump; it is checked
    // before the release.
    EXPECT_EQ(list.get_scroll(), 6 * 40.0 + 160.0);
    release(list, 230, 46);
}

// Each row takes a twelfth of a second on its way, the tall one too.
TEST_F(ListTest, TheKeypadCursorStepsOverATallRowAsOverAnyOther) {
    NumberedList list(m_form, u"Plain", true, 20);
    list.set_item_heights(tall_third_row());
    list.set_cursor(1);
    EXPECT_EQ(list.cursor_position(), 40.0);
    for (const std::int32_t goal : {2, 3}) {
        list.on_key_down(KeyCode::Down);
        frames(list, 1, keypad_frame);
        list.on_key_up(KeyCode::Down);
        // With the frame before the release that makes six, 0.094 s, just over the twelfth of a
        // second a row takes. The step across the tall row covers 120 pixels in the same time as
        // 40 elsewhere.
        frames(list, 5, keypad_frame);
        EXPECT_EQ(list.highlight(), goal);
        EXPECT_EQ(list.cursor_position(), list.item_top(goal));
    }
    list.on_key_down(KeyCode::Up);
    frames(list, 1, keypad_frame);
    list.on_key_up(KeyCode::Up);
    frames(list, 5, keypad_frame);
    EXPECT_EQ(list.cursor_position(), 80.0) << "back on the tall row's top";
}

TEST_F(ListTest, TheKeypadCursorCoversATallRowAndTheViewShowsItWhole) {
    NumberedList list(m_form, u"Plain", true, 20);
    // The tall row has an odd number, 5, so the check of looks at the end compares rows of
    // different parity.
    std::vector<std::int32_t> heights(20, 40);
    heights[5] = 160;
    list.set_item_heights(heights);
    list.set_cursor(4);
    list.take_focus();
    list.on_key_down(KeyCode::Down);
    frames(list, 1, keypad_frame);
    list.on_key_up(KeyCode::Down);
    frames(list, 128, keypad_frame);
    ASSERT_EQ(list.highlight(), 5);
    // The row spans content 200 to 360; its top would stand at the middle, but then its
    // bottom would not show.
    EXPECT_EQ(list.get_scroll(), 160.0);
    EXPECT_FALSE(list.is_moving());
    RenderSurface target({240, 320});
    list.paint(target, list.position());
    // Rows 4 and 5 share the even look, but the cursor lies over all of row 5 (target 60 to
    // 219) and not over row 4 (20 to 59).
    const auto pixel = [&target](std::int32_t y) { return target.target()->row(y)[150]; };
    EXPECT_EQ(pixel(60), pixel(219));
    EXPECT_NE(pixel(59), pixel(60));
}

using ListPicture = ListTest;

// Mid-scroll, with the pointer held on the letter I of the bar.
TEST_F(ListPicture, ALetterBarWithItsPromptMatchesTheReference) {
    NumberedList list(m_form, u"Lettered", false, 60, alphabet());
    drag(list, 130);
    press(list, 230, 25);
    // The cell is (100 - 10) / 21 = 4, which shows letter 8, the I. There is no release before the
    // paint, because the prompt belongs to a held pointer.
    move(list, 230, 100);
    RenderSurface screen({240, 320});
    // Gives every pixel a known colour first, so parts that the list leaves open or draws half
    // transparent come out the same in each run.
    fill_rect(screen, {0, 0}, {240, 320}, Color{0x60, 0x90, 0x60, 255});
    list.paint(screen, list.position());
    testing::expect_reference(*screen.target(), "list_letter_bar");
}

} // namespace
} // namespace pelicardia
