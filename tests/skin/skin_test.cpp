/*
 * Loads a compiled test skin for screens of different sizes and densities and checks what lookups
 * then return, draw or report. The fixture owns one Skin, and tests load a file into it before
 * they read from it, except where the unloaded state is itself the subject. The screen given to a
 * load decides which variant a form name stands for and how coordinates are scaled, so the same
 * lookup can give other values after another load. Fatal lookups run inside EXPECT_EXIT, in a
 * child process, so the test's own skin stays usable for the next check.
 */
#include "skin/skin.h"

#include "graphics/picture.h"
#include "graphics/render_surface.h"
#include "runtime/fatal_error.h"
#include "skin_files.h"
#include "support/file_bytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using testing::gluck;
using ::testing::HasSubstr;
using testing::screen;

std::u16string test_skin() {
    return testing::test_skin_path().u16string();
}

// A new fixture is built for each test, so each starts with a skin that was never loaded. Inside
// pelicardia, testing:: means this project's helpers, and GoogleTest's own names need the leading
// ::.
class SkinTest : public ::testing::Test {
protected:
    void load(const ScreenInfo& info) { m_skin.load(test_skin(), info); }

    testing::TemporaryFolder m_folder;
    Skin m_skin;
};

struct VariantRow {
    const char* name;
    ScreenInfo screen;
    std::u16string caption;
    Point size;
};

TEST_F(SkinTest, ChoosesTheVariantOfAFormThatFitsTheScreen) {
    // A variant fits when its size, doubled at 192 dpi, is within the screen. On 400x500 at 192
    // dpi Main_QVGA counts as 480x640 and is out, while Main counts as 352x440 and is taken. In
    // the last row Tablet's 800x1280 would fit exactly, but its name rules it out.
    const std::vector<VariantRow> rows = {
        {"both fit at equal DPI: the wider", screen(240, 320, 131), u"All contacts", {240, 320}},
        {"only Main fits", screen(176, 220, 131), u"Contacts", {176, 220}},
        {"192 dpi: sizes count doubled and both fit",
         screen(480, 640, 192),
         u"All contacts",
         {480, 640}},
        {"192 dpi: only Main fits doubled", screen(400, 500, 192), u"Contacts", {352, 440}},
        {"a form of another name is no variant",
         screen(800, 1280, 160),
         u"All contacts",
         {240, 320}},
    };
    for (const VariantRow& row : rows) {
        SCOPED_TRACE(row.name);
        load(row.screen);
        EXPECT_EQ(m_skin.get_form_string(u"Main", u"Caption", u""), row.caption);
        EXPECT_EQ(m_skin.get_form_point(u"Main", u"Size", {}), row.size);
    }
}

TEST_F(SkinTest, PrefersTheClosestDpiThenTheWidestThenTheLastVisited) {
    SkinDescription description;
    // The name doubles as the caption, so reading Caption back tells which form a lookup settled
    // on.
    const auto form = [](std::u16string name, Point size, std::int32_t dpi) {
        FormItem item;
        item.node.name = name;
        item.node.points = {{u"Size", size, 0}};
        item.node.integers = {{u"DPI", dpi, 0}};
        item.node.strings = {{u"Caption", name, 0}};
        return item;
    };
    // All five fit both screens used below. B and B_twin agree in size and DPI, so only the order
    // of the visit separates them.
    description.forms = {form(u"A", {100, 100}, 96), form(u"A_dense", {100, 100}, 131),
                         form(u"A_wide", {200, 100}, 96), form(u"B", {100, 100}, 96),
                         form(u"B_twin", {100, 100}, 96)};
    m_skin.load(testing::write_skin_file(m_folder, "dpi", testing::skin_bytes(description)),
                screen(240, 320, 131));
    // A_dense is 0 away from 131 dpi and the two others are 35 away, so it wins although A_wide is
    // twice as wide. At 96 dpi, further down, A and A_wide tie at 0 and the width decides.
    EXPECT_EQ(m_skin.get_form_string(u"A", u"Caption", u""), u"A_dense");
    // B_twin is the root of the tree and B its left child: B is visited later.
    EXPECT_EQ(m_skin.get_form_string(u"B", u"Caption", u""), u"B");
    m_skin.load(testing::write_skin_file(m_folder, "dpi", testing::skin_bytes(description)),
                screen(240, 320, 96));
    EXPECT_EQ(m_skin.get_form_string(u"A", u"Caption", u""), u"A_wide");
}

TEST_F(SkinTest, AFormThatFitsNoWhereEndsTheProgramListingEveryForm) {
    load(screen(100, 100, 96));
    // In the list a plus marks the forms whose name answers to the requested one, with the size
    // that was too large, and a minus marks the others.
    const std::string message =
        gluck(u"Skin file {" + test_skin() +
                  u"} has no form {Main} for workarea_size=100 100. list of all forms:\n"
                  u"+Main_QVGA Size=240 320\n+Main Size=176 220\n-Tablet\n",
              "report_no_form");
    EXPECT_EXIT(m_skin.get_form_point(u"Main", u"Size", {}),
                ::testing::ExitedWithCode(fatal_exit_code), HasSubstr(message));
    EXPECT_EXIT(m_skin.auto_control_count(u"Main"), ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(message));
    EXPECT_EXIT(m_skin.auto_control_at(u"Main", 0), ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(message));
    // The listed size is the scaled one: Tablet is stored as 800x1280 and appears as 1600x2560,
    // while the work area is printed as given.
    load(screen(240, 320, 192));
    EXPECT_EXIT(m_skin.get_form_picture(u"Tablet", u"Background", {}),
                ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(gluck(u"Skin file {" + test_skin() +
                                    u"} has no form {Tablet} for workarea_size=240 320. list "
                                    u"of all forms:\n-Main_QVGA\n-Main\n+Tablet Size=1600 2560\n",
                                "report_no_form")));
}

TEST_F(SkinTest, AMissingControlOrKindEndsTheProgram) {
    load(screen(176, 220, 96));
    EXPECT_EXIT(
        m_skin.get_int(u"Main", u"Nope", u"ZOrder", 0), ::testing::ExitedWithCode(fatal_exit_code),
        HasSubstr(gluck(u"Skin file {" + test_skin() + u"} form {Main} has no control {Nope}",
                        "report_no_control")));
    // A form that does not fit has no controls either.
    EXPECT_EXIT(
        m_skin.get_string(u"Tablet", u"Title", u"Text", u""),
        ::testing::ExitedWithCode(fatal_exit_code),
        HasSubstr(gluck(u"Skin file {" + test_skin() + u"} form {Tablet} has no control {Title}",
                        "report_no_control")));
    // An empty form name looks the second name up among the kinds, which belong to no form. The
    // message speaks of a kind, yet the place is still report_no_form.
    EXPECT_EXIT(
        m_skin.get_color(u"", u"Nope", u"TextColor", {}),
        ::testing::ExitedWithCode(fatal_exit_code),
        HasSubstr(gluck(u"Skin file {" + test_skin() + u"} has no kind {Nope}", "report_no_form")));
    EXPECT_EXIT(
        m_skin.auto_control_at(u"Main", 2), ::testing::ExitedWithCode(fatal_exit_code),
        HasSubstr(gluck(u"Skin file {" + test_skin() + u"} form {Main} has no automatic control 2",
                        "PropertiesImpl::auto_control_at")));
}

// The skin comes straight from the fixture without a load, so it has no file name and the message
// shows empty braces.
TEST_F(SkinTest, ASkinNeverLoadedEndsTheProgramAtItsFirstLookup) {
    EXPECT_EXIT(m_skin.get_int(u"Main", u"List", u"ZOrder", 0),
                ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(gluck(u"Skin file {} was invalid, but no check_version performed",
                                "report_no_skin")));
}

// The form and the control must exist, or the lookup ends the program; only the property may be
// absent. A property of another type counts as absent too, as with Ok's Text, a string, when it is
// read as a point.
TEST_F(SkinTest, MissingPropertiesGiveTheDefaults) {
    load(screen(176, 220, 96));
    EXPECT_EQ(m_skin.get_int(u"Main", u"List", u"Missing", -7), -7);
    EXPECT_EQ(m_skin.get_int(u"Main", u"List", u"Size", -7), -7) << "a point is no integer";
    EXPECT_EQ(m_skin.get_point(u"Main", u"Ok", u"Text", {3, 4}), (Point{3, 4}));
    EXPECT_EQ(m_skin.get_string(u"Main", u"List", u"Text", u"none"), u"none");
    EXPECT_EQ(m_skin.get_color(u"Main", u"List", u"TextColor", {1, 2, 3, 4}), (Color{1, 2, 3, 4}));
    const FontHandle fallback = default_font();
    EXPECT_EQ(m_skin.get_font(u"Main", u"Help", u"Font", fallback).get(), fallback.get());
    EXPECT_EQ(m_skin.get_picture(u"Main", u"Title", u"Normal", {}).picture().get(),
              null_picture().get());
    EXPECT_EQ(m_skin.get_form_point(u"Main", u"Position", {5, 6}), (Point{5, 6}));
    // No kind at all: every getter gives its default.
    EXPECT_EQ(m_skin.get_int(u"", u"", u"Height", 9), 9);
}

TEST_F(SkinTest, GivesTheValuesAsStoredAtScale1) {
    load(screen(176, 220, 96));
    EXPECT_EQ(m_skin.get_point(u"Main", u"List", u"Position", {}), (Point{0, 20}));
    EXPECT_EQ(m_skin.get_scaled_int(u"Main", u"List", u"RowHeight", 0), 18);
    EXPECT_EQ(m_skin.get_int(u"", u"ListRow", u"Indent", 0), -4);
    EXPECT_EQ(m_skin.get_point(u"", u"ListRow", u"Padding", {}), (Point{-2, 3}));
    EXPECT_EQ(m_skin.get_color(u"", u"ListRow", u"SelectedColor", {}), (Color{255, 255, 255, 128}));
    const FontDesc title = m_skin.get_font(u"Main", u"Title", u"Font", {})->description();
    EXPECT_EQ(title, (FontDesc{14, 1, true, false, false, u"DejaVu Sans"}));
    const NodeRecord list = m_skin.properties().find_node(u"Main", u"List");
    EXPECT_EQ(m_skin.properties().find_picture(list, u"Focus")->flag, 1);
    EXPECT_EQ(m_skin.auto_control_count(u"Main"), 2);
    EXPECT_EQ(m_skin.auto_control_at(u"Main", 1),
              (std::pair<std::u16string, std::u16string>{u"Note", u"Auto.Nothing"}));
}

// Draws the reference at its natural size; each pixel should be the bitmap's under it.
void expect_draws_bitmap(const PictureRef& ref, const std::filesystem::path& bitmap, int scale) {
    const std::unique_ptr<PixelSurface> pixels =
        load_565((bitmap.parent_path() / bitmap.stem()).u16string());
    // The pointer is used from here on, so a bitmap that did not load must stop the helper. ASSERT
    // macros return from this function only, not from the test that called it.
    ASSERT_TRUE(pixels);
    ASSERT_EQ(ref.natural_size(), (Point{pixels->width() * scale, pixels->height() * scale}));
    RenderSurface drawn;
    render_to(ref, drawn);
    for (int y = 0; y < drawn.size().y; ++y) {
        for (int x = 0; x < drawn.size().x; ++x) {
            // Integer division maps each block of scale by scale drawn pixels to one bitmap pixel:
            // at scale 2, drawn (5, 3) is compared with (2, 1). Exact equality rules out
            // smoothing.
            ASSERT_EQ(drawn.target()->row(y)[x], pixels->row(y / scale)[x / scale])
                << x << ", " << y;
        }
    }
}

TEST_F(SkinTest, PicturesDrawTheirRegionOfTheBitmap) {
    const std::filesystem::path button =
        testing::test_skin_path().parent_path() / "bin" / "button.bmp";
    load(screen(176, 220, 96));
    expect_draws_bitmap(m_skin.get_picture(u"Main", u"Ok", u"Normal", {}), button, 1);
    load(screen(480, 640, 192));
    expect_draws_bitmap(m_skin.get_picture(u"Main", u"Ok", u"Normal", {}), button, 2);
}

// This screen selects Main_QVGA, so the results are not twice those of the scale 1 test, which
// reads Main: the y of List is a stored 24 doubled to 48 here, and 20 there.
TEST_F(SkinTest, DoublesEveryCoordinateOn192DpiScreensButNotTheDefaults) {
    load(screen(480, 640, 192));
    EXPECT_EQ(m_skin.get_point(u"Main", u"List", u"Position", {}), (Point{0, 48}));
    EXPECT_EQ(m_skin.get_point(u"", u"ListRow", u"Padding", {}), (Point{-4, 6}));
    EXPECT_EQ(m_skin.get_scaled_int(u"Main", u"List", u"RowHeight", 0), 48);
    // ZOrder is an order, not a length, so it is read with get_int, which does not scale; an odd
    // result like 1 cannot come from doubling.
    EXPECT_EQ(m_skin.get_int(u"Main", u"List", u"ZOrder", 0), 1);
    EXPECT_EQ(m_skin.get_point(u"Main", u"List", u"Missing", {3, 4}), (Point{3, 4}));
    EXPECT_EQ(m_skin.get_scaled_int(u"Main", u"List", u"Missing", 5), 5);
    EXPECT_EQ(m_skin.get_form_picture(u"Main", u"Background", {}).natural_size(), (Point{24, 24}));
    EXPECT_EQ(m_skin.get_font(u"Main", u"Title", u"Font", {})->description().scale, 2);
}

TEST_F(SkinTest, TranslatesStringValuesButNotDefaults) {
    // Each line holds a key, one separator and the translation; a space and an equals sign both
    // separate. Only that one character is dropped, so the blank after the equals sign stays in
    // the result.
    testing::write_bytes(m_folder / "german.lng", "Contacts Kontakte\nOk= Gut\n");
    ASSERT_TRUE(m_skin.load_language(m_folder.file("german.lng")));
    load(screen(176, 220, 96));
    EXPECT_EQ(m_skin.get_string(u"Main", u"Title", u"Text", u""), u"Kontakte");
    EXPECT_EQ(m_skin.get_string(u"Main", u"Ok", u"Text", u""), u" Gut");
    EXPECT_EQ(m_skin.get_form_string(u"Main", u"Caption", u""), u"Kontakte");
    EXPECT_EQ(m_skin.get_string(u"", u"MenuRow", u"Text", u""), u"Menu");
    EXPECT_EQ(m_skin.get_string(u"Main", u"Title", u"Missing", u"Contacts"), u"Contacts");
    EXPECT_EQ(m_skin.get_form_string(u"Main", u"Missing", u"Ok"), u"Ok");
}

TEST_F(SkinTest, LookupsThatAlternateBetweenNodesFindEachNode) {
    load(screen(800, 1280, 160));
    // Apart from the Tablet pair, neighbouring lookups go to different nodes, so one that wrongly
    // reused the node found just before would give, say, 210x24 for Tablet's 800x48. Later rounds
    // start from the state the earlier one left.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(m_skin.get_point(u"Main", u"Title", u"Size", {}), (Point{210, 24}));
        EXPECT_EQ(m_skin.get_point(u"Tablet", u"Title", u"Size", {}), (Point{800, 48}));
        EXPECT_EQ(m_skin.get_int(u"", u"ListRow", u"Height", 0), 18);
        EXPECT_EQ(m_skin.get_point(u"Main_QVGA", u"Title", u"Size", {}), (Point{210, 24}));
        EXPECT_EQ(m_skin.get_int(u"", u"MenuRow", u"Height", 0), 20);
        EXPECT_EQ(m_skin.get_point(u"Tablet", u"Title", u"Size", {}), (Point{800, 48}));
        EXPECT_EQ(m_skin.get_point(u"Tablet", u"Title", u"Position", {1, 1}), (Point{0, 0}));
        EXPECT_EQ(m_skin.get_point(u"Main", u"List", u"Size", {}), (Point{240, 272}));
    }
}

class CountingReloader final : public SkinReloader {
public:
    // Asks the skin during the callback, so the new caption is recorded only if load has already
    // replaced the skin when it notifies.
    void reload_forms_using(const Skin& skin) override {
        captions.push_back(skin.get_form_string(u"Main", u"Caption", u""));
    }

    std::vector<std::u16string> captions;
};

TEST_F(SkinTest, LoadingReplacesTheSkinAndReloadsTheFormsThatUseIt) {
    load(screen(240, 320, 96));
    const PictureRef held = m_skin.get_picture(u"Main", u"Ok", u"Normal", {});
    CountingReloader reloader;
    m_skin.set_reloader(&reloader);
    load(screen(176, 220, 96));
    load(screen(240, 320, 96));
    EXPECT_EQ(reloader.captions, (std::vector<std::u16string>{u"Contacts", u"All contacts"}));
    // The old skin's pictures live on while a control holds them.
    EXPECT_EQ(held.picture()->size(), (Point{16, 16}));
    // The two later loads have dropped the first skin, so held is the only owner left. A higher
    // count would mean that something still kept or reused the old picture.
    EXPECT_EQ(held.picture().use_count(), 1);
}

} // namespace
} // namespace pelicardia
