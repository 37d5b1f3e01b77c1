// The button: its looks, its text layout, its presses and clicks, key hints, and the buttons
// that forms get from their skin's automatic entries. After an intended change of the looks,
// write the reference pictures anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_controls
//   --gtest_filter='ButtonPicture*'
// and look at tests/reference/button_*.png before committing them.

#include "controls/automatic_controls.h"
#include "controls/button.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "graphics/row_ops.h"
#include "platform/text.h"
#include "skin/container.h"
#include "skin/skin.h"
#include "support/recording_listener.h"
#include "support/reference_picture.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

using Journal = std::vector<std::string>;

// Sizes the form, the skin's screen and the pages that a button is painted on at its own position.
constexpr Point screen{240, 320};
constexpr Color white{255, 255, 255, 255};

std::string utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

// Every character 6 x 12 pixels; writes each line it is asked to draw into a journal.
class RecordingFont final : public Font {
public:
    // Keeps a pointer, so the journal has to outlive the font and every button that draws with it.
    explicit RecordingFont(Journal& journal) : m_journal(&journal) {}

    void draw_text(RenderSurface&, Color, std::u16string_view text, Point at, Point box,
                   HAlignment h_align, VAlignment v_align) const override {
        note("draw", text, at, box, h_align, v_align);
    }
    void draw_text_end_ellipsis(RenderSurface&, Color, std::u16string_view text, Point at,
                                Point box, HAlignment h_align, VAlignment v_align) const override {
        note("ellipsis", text, at, box, h_align, v_align);
    }
    void draw_text_start_ellipsis(RenderSurface&, Color, std::u16string_view text, Point at,
                                  Point box, HAlignment h_align,
                                  VAlignment v_align) const override {
        note("start ellipsis", text, at, box, h_align, v_align);
    }
    Point measure_text(std::u16string_view text) const override {
        // Counts UTF-16 units, which makes widths easy to work out by hand: "abcdefgh" is 48
        // pixels wide. An empty text is still 12 high, so an empty line takes up its slot.
        return {static_cast<std::int32_t>(text.size()) * 6, 12};
    }
    const FontDesc& description() const override { return m_desc; }

private:
    void note(const char* kind, std::u16string_view text, Point at, Point box, HAlignment h_align,
              VAlignment v_align) const {
        std::ostringstream line;
        // The last two letters are picked by the numeric values of the alignments, so the
        // enumerators must stay in the order left, centre, right and top, centre, bottom. A line
        // reads like: draw "one" at 0 0 box 60 40 LT.
        line << kind << " \"" << utf8(text) << "\" at " << at.x << " " << at.y << " box " << box.x
             << " " << box.y << " "
             << "LCR"[static_cast<int>(h_align)] << "TVB"[static_cast<int>(v_align)];
        m_journal->push_back(line.str());
    }

    Journal* m_journal;
    FontDesc m_desc;
};

// A button whose looks all draw with a RecordingFont.
class RecordingButton final : public Button {
public:
    // The looks are filled in after the base constructor has run, so the form should still be
    // hidden at that point. The tests show it afterwards, and the button then draws with the
    // recording font.
    RecordingButton(Container& form, std::u16string name, SkinMode mode, Journal& journal)
        : Button(form, std::move(name), mode) {
        // One font serves every look, so a line is recorded whatever state the button is in.
        const FontHandle font{std::make_unique<RecordingFont>(journal)};
        for (Appearance& look : m_looks) {
            look.font = font;
        }
    }

    // Stands in for the looks of the skin; text, borders and alignment still come from the skin.
    const ButtonAppearances& appearances() const override { return m_looks; }

private:
    ButtonAppearances m_looks;
};

// Copies the upper rows, at most as many as the surface has, so a caller may ask for more. Without
// a target the result is empty.
std::vector<Pixel> pixels_of(const RenderSurface& surface, std::int32_t rows) {
    std::vector<Pixel> pixels;
    const PixelSurface* target = surface.target();
    if (target == nullptr) {
        return pixels;
    }
    for (std::int32_t y = 0; y < std::min(rows, target->height()); ++y) {
        pixels.insert(pixels.end(), target->row(y), target->row(y) + target->width());
    }
    return pixels;
}

std::vector<Pixel> pixels_of(const RenderSurface& surface) {
    // A surface that was freed has the size 0, 0 and so gives no pixels.
    return pixels_of(surface, surface.size().y);
}

// Checks neither the target nor the point; the caller must pass a point inside a surface that has
// been rendered.
Pixel pixel_at(const RenderSurface& surface, Point at) {
    return surface.target()->row(at.y)[at.x];
}

// A page of the frame's white with room around what is painted on it.
std::unique_ptr<RenderSurface> white_page(Point size) {
    auto page = std::make_unique<RenderSurface>(size);
    fill_rect(*page, {0, 0}, size, white);
    return page;
}

// Button 0 is the primary one. The time stays 0, since no test here depends on how long a press
// lasts.
PointerEvent pointer(std::int32_t x, std::int32_t y, std::int32_t button = 0,
                     std::uint32_t flags = 0) {
    return {x, y, 0, button, flags};
}

// The test skin's form "Buttons" on a 240 x 320 screen, its events in a journal. The form is
// built invisible, as the form stack builds its forms.
class ButtonTest : public ::testing::Test {
protected:
    ButtonTest() {
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_BUTTON_SKIN), {screen, 96});
        m_form = std::make_unique<Container>(m_skin, u"Buttons", SkinMode::Form, &m_events,
                                             Point{0, 0}, screen);
    }

    // A button of the form, shown with its form.
    Button& shown(std::u16string name) {
        // The button lives on the heap, so the returned reference stays good when the vector
        // grows.
        m_buttons.push_back(std::make_unique<Button>(*m_form, std::move(name), SkinMode::Form));
        // Shown after the button is built, so its first rendering sees the finished object.
        m_form->set_visible(true);
        return *m_buttons.back();
    }

    testing::TemporaryFolder m_folder;
    Skin m_skin;
    testing::RecordingListener m_events;
    std::unique_ptr<Container> m_form;
    // Declared after the form, so the buttons are destroyed before the form they belong to.
    std::vector<std::unique_ptr<Button>> m_buttons;
};

TEST(KeyHintText, NamesTheKeysOfAPhoneKeypadOnly) {
    const struct {
        // A key without a label gives an empty text and not an error, so a caller can ask about
        // any key.
        KeyCode key;
        std::u16string_view text;
    } cases[] = {
        {KeyCode::Digit0, u"0"},    {KeyCode::Digit9, u"9"},   {KeyCode::Star, u"*"},
        {KeyCode::Pound, u"#"},     {KeyCode::SoftLeft, u"L"}, {KeyCode::SoftRight, u"R"},
        {KeyCode::Backspace, u"C"}, {KeyCode::None, u""},      {KeyCode::Enter, u""},
        {KeyCode::Z, u""},          {KeyCode::CallMake, u""},  {KeyCode::Slide, u""},
        {KeyCode::VolumeUp, u""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(key_hint_text(row.key), row.text) << key_code_name(row.key);
    }
}

TEST(AlignmentNames, AreExactAndCaseSensitive) {
    EXPECT_EQ(h_alignment_from_name(u"LEFT"), HAlignment::LEFT);
    EXPECT_EQ(h_alignment_from_name(u"RIGHT"), HAlignment::RIGHT);
    EXPECT_EQ(h_alignment_from_name(u"CENTER"), HAlignment::CENTER);
    // The two directions do not share their names for the middle: VCENTER is unknown across and
    // CENTER is unknown down.
    EXPECT_EQ(h_alignment_from_name(u"VCENTER"), std::nullopt);
    EXPECT_EQ(h_alignment_from_name(u"Left"), std::nullopt);
    EXPECT_EQ(v_alignment_from_name(u"TOP"), VAlignment::TOP);
    EXPECT_EQ(v_alignment_from_name(u"VCENTER"), VAlignment::VCENTER);
    EXPECT_EQ(v_alignment_from_name(u"BOTTOM"), VAlignment::BOTTOM);
    EXPECT_EQ(v_alignment_from_name(u"CENTER"), std::nullopt);
    EXPECT_EQ(v_alignment_from_name(u""), std::nullopt);
}

// Where the lines of a text go, as the recording font saw them drawn.
struct LayoutCase {
    const char* name;
    const char16_t* control;
    Journal drawn;
};

void PrintTo(const LayoutCase& row, std::ostream* out) {
    *out << row.name;
}

class ButtonLayout : public ButtonTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ButtonLayout, DrawsTheLinesInTheirBoxes) {
    Journal drawn;
    // Built while the form is hidden, so the lines compared below are those drawn when the form is
    // shown. A second rendering would double them and fail.
    RecordingButton button(*m_form, GetParam().control, SkinMode::Form, drawn);
    m_form->set_visible(true);
    EXPECT_EQ(drawn, GetParam().drawn);
}

// A line's box runs from its top to the lower border: in a height of 40 the second line, at 12,
// has 28 left. A width of 30 holds five characters, so "ij kl" just fits and "abcdefgh" stays
// whole and sticks out. At the bottom, three lines take 36 pixels and end at 56, so they start at
// 20; where the border is at 20 they start at -16. The ellipsis sits in the last 12 pixels of a
// height of 30, at 18, even though the second line reaches down to 24.
INSTANTIATE_TEST_SUITE_P(
    Texts, ButtonLayout,
    ::testing::Values(
        LayoutCase{"MarkerBreaksWhenWrapping",
                   u"Marker",
                   {"draw \"one\" at 0 0 box 60 40 LT", "draw \"two\" at 0 12 box 60 28 LT"}},
        LayoutCase{
            "MarkerStaysWithoutWrapping", u"Unwrapped", {"draw \"one\\ntwo\" at 0 0 box 60 40 LT"}},
        LayoutCase{
            "LongFirstWordIsNotSplit",
            u"LongWord",
            {"draw \"abcdefgh\" at 0 0 box 30 40 LT", "draw \"ij kl\" at 0 12 box 30 28 LT"}},
        LayoutCase{"MarkerAfterAnOverlongLineLosesNothing",
                   u"MarkerAfterLongLine",
                   {"draw \"ab\" at 0 0 box 30 40 LT", "draw \"cdefgh\" at 0 12 box 30 28 LT",
                    "draw \"ij\" at 0 24 box 30 16 LT"}},
        LayoutCase{"TrailingNewlineGivesAnEmptyLastLine",
                   u"Newlines",
                   {"draw \"ab\" at 0 0 box 60 40 LT", "draw \"cd\" at 0 12 box 60 28 LT",
                    "draw \"\" at 0 24 box 60 16 LT"}},
        LayoutCase{"EmptyTextIsOneEmptyLine", u"Empty", {"draw \"\" at 0 0 box 60 40 LT"}},
        LayoutCase{"EllipsisTakesTheBottomSlotOfTheLinesThatDoNotFit",
                   u"Ellipsis",
                   {"ellipsis \"a\" at 0 0 box 60 30 RT", "ellipsis \"b\" at 0 12 box 60 18 RT",
                    "draw \"\xE2\x80\xA6\" at 0 18 box 60 12 RT"}},
        LayoutCase{"WithoutEllipsisLinesThatDoNotFitAreLeftOut",
                   u"Cut",
                   {"draw \"a\" at 0 0 box 60 30 RT", "draw \"b\" at 0 12 box 60 18 RT"}},
        LayoutCase{"BottomStartsAboveTheLowerBorder",
                   u"Bottom",
                   {"draw \"a\" at 0 20 box 60 36 CT", "draw \"b\" at 0 32 box 60 24 CT",
                    "draw \"c\" at 0 44 box 60 12 CT"}},
        LayoutCase{"BottomWithLinesTallerThanTheButtonStartsAboveIt",
                   u"Overflow",
                   {"draw \"a\" at 0 -16 box 60 36 CT", "draw \"b\" at 0 -4 box 60 24 CT",
                    "draw \"c\" at 0 8 box 60 12 CT"}},
        LayoutCase{"CentreTakesTheGapFromTheFullHeight",
                   u"Centred",
                   {"draw \"a\" at 2 11 box 54 25 CT", "draw \"b\" at 2 23 box 54 13 CT"}},
        LayoutCase{"OneLineFillsTheBoxInsideTheBorders",
                   u"Single",
                   {"ellipsis \"one line\" at 3 2 box 52 24 RB"}},
        LayoutCase{"RightBorderDefaultsToTheLeftAndUnknownAlignmentsCentre",
                   u"SameBorders",
                   {"draw \"one line\" at 3 2 box 54 26 CV"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, AnUnskinnedButtonReadsNothingAndEndsTooLongTextsWithAnEllipsis) {
    Journal drawn;
    RecordingButton button(*m_form, u"Looks", SkinMode::Unskinned, drawn);
    m_form->set_visible(true);
    // Without the skin nobody gives the button a place, so the test does.
    button.set_placement({5, 5}, {60, 20});
    // Forgets what was drawn before the text under test was set.
    drawn.clear();
    button.set_text(u"Hello");
    // The defaults are no borders, both directions centred and an ellipsis. The text itself is
    // passed on whole; shortening it is left to the font.
    EXPECT_EQ(drawn, Journal{"ellipsis \"Hello\" at 0 0 box 60 20 CV"});
    EXPECT_EQ(button.hint_key(), KeyCode::None);
}

TEST_F(ButtonTest, TheSameTextDoesNotRenderAgain) {
    Journal drawn;
    RecordingButton button(*m_form, u"Single", SkinMode::Form, drawn);
    m_form->set_visible(true);
    drawn.clear();
    // This is the text that the skin already gave the button.
    button.set_text(u"one line");
    EXPECT_TRUE(drawn.empty());
    button.set_text(u"two lines");
    EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(ButtonTest, FocusAndHoverAloneDoNotRenderAgain) {
    Journal drawn;
    RecordingButton button(*m_form, u"Single", SkinMode::Form, drawn);
    m_form->set_visible(true);
    drawn.clear();
    m_form->set_active(true);
    m_form->set_focus(&button);
    // The surface keeps its old look until something renders it again. Tests that compare looks
    // after a hover or a focus therefore change the text or reload the skin first.
    m_form->pointer_move(pointer(10, 10));
    m_form->pointer_leave();
    EXPECT_TRUE(drawn.empty());
}

TEST_F(ButtonTest, ReloadingTheSkinReadsTheTextAgainOnlyWhereTheSkinGivesOne) {
    Button& given = shown(u"Bound");
    Button& none = shown(u"Empty");
    given.set_text(u"changed");
    none.set_text(u"kept");
    // The skin has a text for "Bound", which wins over the one set at run time. It has none for
    // "Empty", so there the text set by the program survives.
    given.reload_skin();
    none.reload_skin();
    EXPECT_EQ(given.text(), u"Five");
    EXPECT_EQ(none.text(), u"kept");
}

TEST_F(ButtonTest, ReadsTheKeyItShowsAHintFor) {
    const struct {
        const char16_t* control;
        KeyCode key;
        Point position;
        Point size;
    } cases[] = {
        {u"Bound", KeyCode::Digit5, {82, 6}, {16, 16}},
        // Placed at the inner margin, as large as the hint's picture.
        {u"SoftBound", KeyCode::SoftLeft, {3, 2}, {12, 12}},
        {u"UpBound", KeyCode::Up, {0, 0}, {12, 12}},
        {u"Misbound", KeyCode::None, {0, 0}, {12, 12}},
    };
    // Place and size are read whether or not a hint can be shown: "Misbound" has no usable key and
    // still gets 12 x 12.
    for (const auto& row : cases) {
        const Button& button = shown(row.control);
        EXPECT_EQ(button.hint_key(), row.key) << utf8(row.control);
        EXPECT_EQ(button.hint_position(), row.position) << utf8(row.control);
        EXPECT_EQ(button.hint_size(), row.size) << utf8(row.control);
    }
}

TEST_F(ButtonTest, NeverTakesTheFocus) {
    Button& button = shown(u"Looks");
    m_form->set_active(true);
    // The second move starts from where the first one left the focus; neither may land on the
    // button.
    for (int move = 0; move < 2; ++move) {
        m_form->move_focus();
        EXPECT_NE(m_form->focused_control(), &button);
    }
    // This concerns moving the focus. Other tests still hand the focus to a button directly with
    // set_focus.
    EXPECT_FALSE(button.is_focusable());
}

TEST_F(ButtonTest, IsRenderedOnlyWhileShownAndFreesItsSurfaceWhenHidden) {
    // Built here and not by shown(), because the form must still be hidden for the first check.
    auto button = std::make_unique<Button>(*m_form, u"Looks", SkinMode::Form);
    EXPECT_EQ(button->surface().size(), (Point{0, 0})) << "rendered inside a hidden form";
    m_form->set_visible(true);
    EXPECT_EQ(button->surface().size(), (Point{120, 28}));
    button->set_visible(false);
    EXPECT_EQ(button->surface().size(), (Point{0, 0}));
    // The target object remains, but its pixel memory is gone.
    EXPECT_EQ(button->surface().target()->pixels(), nullptr);
    button->set_visible(true);
    EXPECT_EQ(button->surface().size(), (Point{120, 28}));
    // Hiding the form counts as hiding the button, although the button itself is still set to
    // visible.
    m_form->set_visible(false);
    EXPECT_EQ(button->surface().size(), (Point{0, 0}));
}

TEST_F(ButtonTest, FollowsItsSizeWhenLaidOutAgain) {
    Button& button = shown(u"Looks");
    // A new size must render at once, without a change of text or look.
    button.set_placement({10, 10}, {50, 40});
    EXPECT_EQ(button.surface().size(), (Point{50, 40}));
}

TEST_F(ButtonTest, WithoutAPictureIsTransparentWithBlackTextCentred) {
    const Button& button = shown(u"Plain");
    const RenderSurface& surface = button.surface();
    // Starts inside out, with the left edge at 60 and the right at 0, so the first pixel found
    // sets all four edges. If nothing is drawn it stays empty and the check below catches it.
    Rect text{60, 24, 0, 0};
    bool black = false;
    for (std::int32_t y = 0; y < 24; ++y) {
        for (std::int32_t x = 0; x < 60; ++x) {
            const Pixel pixel = pixel_at(surface, {x, y});
            if (pixel != TRANSPARENT_KEY) {
                text = {std::min(text.left, x), std::min(text.top, y), std::max(text.right, x + 1),
                        std::max(text.bottom, y + 1)};
                // The opaque bit with no colour bits is pure black. One such pixel is enough,
                // since the edges of smoothed letters may be lighter.
                black = black || pixel == OPAQUE_BIT;
            }
        }
    }
    ASSERT_FALSE(text.empty()) << "no text drawn";
    EXPECT_TRUE(black);
    // Left and right margins may differ by one pixel when the free width is odd. Up and down gets
    // two, because letters need not fill the height of their line.
    EXPECT_LE(std::abs(text.left - (60 - text.right)), 1);
    EXPECT_LE(std::abs(text.top - (24 - text.bottom)), 2);
}

TEST_F(ButtonTest, LinesBeyondTheTopOfTheButtonAreCutAtItsEdge) {
    const Button& button = shown(u"Overflow");
    const std::vector<Pixel> pixels = pixels_of(button.surface());
    // The text starts above the button, so drawing has to clip it and carry on. The last line
    // belongs in the lower half, and one pixel there that is not transparent proves that it was
    // drawn.
    const std::vector<Pixel> bottom_half(pixels.begin() + pixels.size() / 2, pixels.end());
    EXPECT_NE(std::count(bottom_half.begin(), bottom_half.end(), TRANSPARENT_KEY),
              static_cast<std::ptrdiff_t>(bottom_half.size()))
        << "the last line is missing";
}

// The picture that the skin gives the control under key, drawn at the button's size: what
// the button's background must be in that look.
std::vector<Pixel> skin_picture(const Skin& skin, std::u16string_view control,
                                std::u16string_view key, Point size) {
    RenderSurface surface(size);
    // Passes an empty picture as the fallback, so a key that the skin lacks does not borrow
    // another look's picture here.
    skin.get_picture(u"Buttons", control, key, PictureRef()).draw(surface, {0, 0}, size);
    return pixels_of(surface, 4);
}

// The function brings the button into the state, and look is the skin's key for the picture
// expected then.
struct LookCase {
    const char* name;
    std::function<void(Container&, Button&)> reach;
    const char16_t* look;
};

void PrintTo(const LookCase& row, std::ostream* out) {
    *out << row.name;
}

class ButtonLooks : public ButtonTest, public ::testing::WithParamInterface<LookCase> {};

// The top rows of the button hold only its picture: the text starts lower.
TEST_P(ButtonLooks, ShowTheLookOfTheState) {
    Button& button = shown(u"Looks");
    GetParam().reach(*m_form, button);
    // Focus and hover do not render by themselves, so a new text is set to bring the surface up to
    // date.
    button.set_text(u"Look");
    EXPECT_EQ(pixels_of(button.surface(), 4),
              skin_picture(m_skin, u"Looks", GetParam().look, button.size()));
}

void focus(Container& form, Button& button) {
    form.set_active(true);
    form.set_focus(&button);
}

void hover(Container& form, Button&) {
    // The point lies inside "Looks", which covers x 10 to 130 and y 10 to 38.
    form.pointer_move(pointer(20, 20));
}

void press(Container& form, Button&) {
    form.pointer_down(pointer(20, 20));
}

// The cases fix which state wins: disabled over pressed, and pressed over highlighted and focused.
// Focus has a look of its own for the normal and the highlighted state, but none while the button
// is pressed or disabled. Disabling the form has the same effect as disabling the button.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonLooks,
    ::testing::Values(
        LookCase{"Normal", [](Container&, Button&) {}, u"Normal"},
        LookCase{"Focused", focus, u"NormalFocus"}, LookCase{"Pressed", press, u"Pressed"},
        LookCase{"Highlighted", hover, u"Highlighted"},
        LookCase{"HighlightedAndFocused",
                 [](Container& form, Button& button) {
                     focus(form, button);
                     hover(form, button);
                 },
                 u"HighlightedFocus"},
        LookCase{"PressedWhileHighlightedAndFocused",
                 [](Container& form, Button& button) {
                     focus(form, button);
                     press(form, button);
                 },
                 u"Pressed"},
        LookCase{"Disabled", [](Container&, Button& button) { button.set_enabled(false); },
                 u"Disabled"},
        LookCase{"DisabledWhilePressed",
                 [](Container& form, Button& button) {
                     press(form, button);
                     button.set_enabled(false);
                 },
                 u"Disabled"},
        LookCase{"DisabledWithItsForm", [](Container& form, Button&) { form.set_enabled(false); },
                 u"Disabled"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, LooksWithoutPropertiesOfTheirOwnTakeThoseTheyFallBackTo) {
    Button& inherit = shown(u"Inherit");
    Button& bare = shown(u"Bare");
    // Copies are taken now because later renderings draw over the same surface.
    const std::vector<Pixel> inherit_normal = pixels_of(inherit.surface());
    const std::vector<Pixel> bare_normal = pixels_of(bare.surface());
    m_form->pointer_move(pointer(20, 60));
    // Renders again, since the hover alone would leave the old picture.
    inherit.reload_skin();
    const std::vector<Pixel> inherit_highlighted = pixels_of(inherit.surface());
    m_form->set_active(true);
    m_form->set_focus(&inherit);
    inherit.reload_skin();
    const std::vector<Pixel> inherit_highlighted_focus = pixels_of(inherit.surface());
    // Moves the hover from "Inherit" to "Bare". The focus stays behind, so "Bare" is highlighted
    // without being focused.
    m_form->pointer_move(pointer(20, 90));
    bare.reload_skin();
    const std::vector<Pixel> bare_highlighted = pixels_of(bare.surface());

    EXPECT_NE(inherit_highlighted, inherit_normal) << "Highlighted has a colour of its own";
    // The button is 70 pixels wide, so 70 * 4 pixels are its first four rows, which hold the
    // picture and no text. A look falls back property by property: the colour is Highlighted's own
    // while the picture is Normal's.
    EXPECT_EQ(std::vector<Pixel>(inherit_highlighted.begin(), inherit_highlighted.begin() + 70 * 4),
              skin_picture(m_skin, u"Inherit", u"Normal", inherit.size()))
        << "Highlighted without a picture takes Normal's";
    // The focused look has nothing of its own and takes everything from Highlighted.
    EXPECT_EQ(inherit_highlighted_focus, inherit_highlighted);
    EXPECT_EQ(bare_highlighted, bare_normal);
}

// Presses and clicks of the button "Looks" at (10, 10), 120 x 28, through the form.
TEST_F(ButtonTest, APointerReleasedInsideClicksOnceWithTheFlagByteAndPoint) {
    Button& button = shown(u"Looks");
    m_form->pointer_down(pointer(20, 20));
    EXPECT_TRUE(button.is_pressed());
    // Just the low byte of the flags is reported: of 0x1234 that is 0x34, or 52. The point is that
    // of the release, not of the press.
    m_form->pointer_up(pointer(30, 25, 0, 0x1234));
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(m_events.lines,
              (Journal{"state changed Looks", "state changed Looks", "click Looks 52 30 25"}));
}

TEST_F(ButtonTest, APointerReleasedOutsideDoesNotClick) {
    Button& button = shown(u"Looks");
    m_form->pointer_down(pointer(20, 20));
    m_form->pointer_move(pointer(200, 200));
    // Leaving the button does not end the press; where the pointer is at the release decides about
    // the click.
    EXPECT_EQ(button.state(), ButtonState::Pressed);
    m_form->pointer_up(pointer(200, 200));
    EXPECT_EQ(m_events.lines, (Journal{"state changed Looks", "state changed Looks"}));
}

TEST_F(ButtonTest, OnlyThePrimaryPointerPresses) {
    Button& button = shown(u"Looks");
    // The last argument makes this pointer button 1, for which neither press nor release may
    // report anything.
    m_form->pointer_down(pointer(20, 20, 1));
    m_form->pointer_up(pointer(20, 20, 1));
    EXPECT_FALSE(button.is_pressed());
    EXPECT_TRUE(m_events.lines.empty());
}

TEST_F(ButtonTest, ABoundKeyClicksOnceAtTheCentre) {
    Button& button = shown(u"Bound");
    EXPECT_TRUE(m_form->key_down(KeyCode::Digit5));
    EXPECT_TRUE(button.is_pressed());
    EXPECT_TRUE(m_form->key_up(KeyCode::Digit5));
    // The press and its end each report a change of state before the click. With no pointer
    // involved, the flags are 0 and the point is the button's centre.
    EXPECT_EQ(m_events.lines,
              (Journal{"state changed Bound", "state changed Bound", "click Bound 0 72 164"}));
}

TEST_F(ButtonTest, OnlyEnterPresses) {
    Button& button = shown(u"Looks");
    // False tells the caller that the key was not used.
    EXPECT_FALSE(button.on_key_down(KeyCode::Space));
    EXPECT_FALSE(button.on_key_up(KeyCode::Space));
    EXPECT_FALSE(button.is_pressed());
    EXPECT_TRUE(m_events.lines.empty());
}

TEST_F(ButtonTest, LosingTheFocusReleasesAKeyWithoutAClick) {
    Button& button = shown(u"Looks");
    focus(*m_form, button);
    EXPECT_TRUE(button.on_key_down(KeyCode::Enter));
    // Ends the press at once, so the button does not stay down when the key's release goes
    // elsewhere.
    m_form->set_focus(nullptr);
    EXPECT_FALSE(button.is_pressed());
    // The late release is still accepted as belonging to this button, but it no longer clicks.
    EXPECT_TRUE(button.on_key_up(KeyCode::Enter));
    EXPECT_EQ(m_events.lines, (Journal{"state changed Looks", "state changed Looks"}));
}

TEST_F(ButtonTest, AKeyAndAPointerPressedTogetherClickOnceOnTheLastRelease) {
    Button& button = shown(u"Looks");
    button.on_key_down(KeyCode::Enter);
    m_form->pointer_down(pointer(20, 20));
    // The pointer still holds the button down, so releasing the key must neither end the press nor
    // click.
    button.on_key_up(KeyCode::Enter);
    EXPECT_TRUE(button.is_pressed());
    m_form->pointer_up(pointer(21, 22));
    // Two ways of pressing make one press, with two changes of state in total. The last release
    // supplies the point, here the pointer's.
    EXPECT_EQ(m_events.lines,
              (Journal{"state changed Looks", "state changed Looks", "click Looks 0 21 22"}));

    m_events.lines.clear();
    m_form->pointer_down(pointer(20, 20));
    button.on_key_down(KeyCode::Enter);
    m_form->pointer_up(pointer(21, 22));
    button.on_key_up(KeyCode::Enter);
    // This time the key goes last, so the click is at the centre: 10 + 120 / 2 is 70 and 10 + 28 /
    // 2 is 24.
    EXPECT_EQ(m_events.lines,
              (Journal{"state changed Looks", "state changed Looks", "click Looks 0 70 24"}));
}

TEST_F(ButtonTest, ADisabledButtonDoesNotClickWhenReleased) {
    Button& button = shown(u"Looks");
    m_form->pointer_down(pointer(20, 20));
    button.on_key_down(KeyCode::Enter);
    button.set_enabled(false);
    button.on_key_up(KeyCode::Enter);
    m_form->pointer_up(pointer(20, 20));
    // The two lines are the start and the end of the press. The releases that come after disabling
    // add neither a click nor another change.
    EXPECT_EQ(m_events.lines, (Journal{"state changed Looks", "state changed Looks"}));
}

TEST_F(ButtonTest, DisablingTheFormDuringAPressReleasesWithoutAClick) {
    Button& button = shown(u"Looks");
    m_form->pointer_down(pointer(20, 20));
    m_form->set_enabled(false);
    // The press ends as soon as the form is disabled, without waiting for the pointer to go up.
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(m_events.lines, (Journal{"state changed Looks", "state changed Looks"}));
}

TEST_F(ButtonTest, AutomaticEntriesOfTheFormBecomeButtons) {
    install_controls();
    // Needs a form of its own, because the fixture built its form before the builder was
    // installed.
    const Container form(m_skin, u"Buttons", SkinMode::Form, nullptr, {0, 0}, screen);
    // Withdrawn before the checks, so that a failing one cannot leave the builder to later tests.
    install_automatic_button_builder(nullptr);
    const auto* help = dynamic_cast<const Button*>(form.find_control(u"Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), u"?");
    EXPECT_EQ(form.find_control(u"Other"), nullptr);
}

TEST_F(ButtonTest, DrawsNoHintWithoutAKeypad) {
    Button& button = shown(u"Bound");
    // The button has a bound key and a place for its hint, but without a keypad no surface is made
    // for it.
    EXPECT_EQ(button.hint_surface().size(), (Point{0, 0}));
    const auto painted = white_page(screen);
    const auto expected = white_page(screen);
    button.paint(*painted, button.position());
    // Repeats by hand how the button puts its own surface on the page. The pages can be equal only
    // if painting added nothing, such as a hint.
    draw(button.surface(), *expected, button.position(), KeyedBlendOp(64));
    EXPECT_EQ(pixels_of(*painted), pixels_of(*expected));
}

// What a keypad device shows of a hint, told on standard error: its size, whether painting
// put its outline over the button, kept the button under its transparent corner, and drew a
// text inside it.
void report_hint(Button& button) {
    const RenderSurface& hint = button.hint_surface();
    std::cerr << utf8(button.id()) << " " << hint.size().x << "x" << hint.size().y;
    // A hint that was not made has no pixels, so the reads below must not be reached. The line is
    // still ended, as the expected output has one line per report.
    if (hint.size().x == 0) {
        std::cerr << "\n";
        return;
    }
    const std::vector<Pixel> pixels = pixels_of(hint);
    // One pixel in from the corner lies on the outline, while the corner itself is left
    // transparent.
    const Pixel outline = pixel_at(hint, {1, 1});
    // True when every pixel is transparent: the surface exists but nothing was drawn on it, as for
    // a key without a label.
    const bool keyed = std::count(pixels.begin(), pixels.end(), TRANSPARENT_KEY) ==
                       static_cast<std::ptrdiff_t>(pixels.size());
    // Outline and transparent pixels are counted together. If they do not add up to the whole
    // surface, some other colour is present, and that is the text.
    const bool text = !keyed && std::count(pixels.begin(), pixels.end(), outline) +
                                        std::count(pixels.begin(), pixels.end(), TRANSPARENT_KEY) <
                                    static_cast<std::ptrdiff_t>(pixels.size());
    const auto page = white_page(screen);
    button.paint(*page, button.position());
    // The hint's position counts from the button's corner, so the button's own position is added
    // to find it on the page.
    const Point hint_at = button.position() + button.hint_position();
    // The button painted without its hint, to tell whether the corner of the hint lets it show
    // through.
    const auto under = white_page(screen);
    draw(button.surface(), *under, button.position(), KeyedBlendOp(64));
    // The words and their order are matched literally by the test below, so change both together.
    std::cerr << (keyed ? " keyed" : "")
              << (!keyed && pixel_at(*page, hint_at + Point{1, 1}) == outline ? " outline" : "")
              << (pixel_at(*page, hint_at) == pixel_at(*under, hint_at) ? " corner" : "")
              << (text ? " text" : "") << "\n";
}

// The variable is set before anything else, because the answer to whether there is a keypad is
// kept for the rest of the process.
void report_hints_on_a_keypad() {
    ::setenv("PELICARDIA_KEYPAD", "1", 1);
    const testing::TemporaryFolder folder;
    Skin skin;
    skin.load(platform::utf8_to_utf16(PELICARDIA_BUTTON_SKIN), {screen, 96});
    // This runs outside the fixture, so it builds its own skin and form in the same order.
    Container form(skin, u"Buttons", SkinMode::Form, nullptr, {0, 0}, screen);
    std::vector<std::unique_ptr<Button>> buttons;
    for (const char16_t* name : {u"Bound", u"SoftBound", u"UpBound", u"Misbound"}) {
        buttons.push_back(std::make_unique<Button>(form, name, SkinMode::Form));
    }
    form.set_visible(true);
    for (const auto& button : buttons) {
        report_hint(*button);
    }
    // Hiding a button must free its hint as well, so its second report is expected to read 0x0.
    buttons.front()->set_visible(false);
    report_hint(*buttons.front());
}

// Keypad devices are told apart once per process, so this runs in a fresh one.
TEST(ButtonOnAKeypad, ShowsTheHintOfItsBoundKey) {
    // In this style the child starts the test program anew instead of continuing a copy of this
    // process, where the keypad question may already have been answered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is anchored at both ends, so any other output on standard error fails the test.
    // "UpBound" has a key without a label and so an empty surface; "Misbound" has no key and gets
    // no surface at all.
    EXPECT_EXIT(
        {
            report_hints_on_a_keypad();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^Bound 16x16 outline corner text\n"
        "SoftBound 12x12 outline corner text\n"
        "UpBound 12x12 keyed corner\n"
        "Misbound 0x0\n"
        "Bound 0x0\n$");
}

// Has its own name so that a filter can pick out the tests that compare pictures.
class ButtonPicture : public ButtonTest {};

TEST_F(ButtonPicture, EachLook) {
    Button& button = shown(u"Looks");
    // Room for two columns and three rows of 120 x 28 with 8 pixels around each: 8 + 2 * 128 is
    // 264 and 8 + 3 * 36 is 116.
    const auto page = white_page({264, 116});
    const auto paint_look = [&](const char16_t* name, std::int32_t slot) {
        // The changed text also renders the button in its current state, so the state has to be
        // reached before this is called.
        button.set_text(name);
        // Slot 3 is the second column of the second row, at 136, 44.
        button.paint(*page, {8 + slot % 2 * 128, 8 + slot / 2 * 36});
    };
    // The looks are visited in an order in which each state follows from the one before. The slot
    // numbers put them into their places on the page.
    paint_look(u"Normal", 0);
    m_form->pointer_move(pointer(20, 20));
    paint_look(u"Highlighted", 3);
    focus(*m_form, button);
    paint_look(u"HighlightedFocus", 4);
    // Takes away the hover and keeps the focus, which leaves the focused normal look.
    m_form->pointer_leave();
    paint_look(u"NormalFocus", 1);
    m_form->pointer_down(pointer(20, 20));
    paint_look(u"Pressed", 2);
    // The pointer is still down here, so this also relies on disabled winning over pressed.
    button.set_enabled(false);
    paint_look(u"Disabled", 5);
    testing::expect_reference(*page->target(), "button_looks");
}

TEST_F(ButtonPicture, WrappedTextEndingInAnEllipsis) {
    Button& button = shown(u"Wrapped");
    const auto page = white_page({112, 68});
    // Painting takes the place as an argument, so the button need not be moved from where the skin
    // put it.
    button.paint(*page, {8, 8});
    testing::expect_reference(*page->target(), "button_wrapped");
}

} // namespace
} // namespace pelicardia
