/*
 * Loads the shipped skin for several screens and checks that the main form's panels, lists and
 * buttons lie inside their forms, are large enough and draw something. The main form tests load
 * m_skin for one screen, follow FormTemplate from a panel of MainForm to the form it shows, and
 * hand that form's name to the expect helpers. Queries answer for the latest load, so loading
 * comes first and template names are fetched again after it. The last tests gather the texts that
 * need translating and compare the language files key by key.
 */
#include "graphics/geometry.h"
#include "graphics/picture.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "platform/text.h"
#include "skin/language.h"
#include "skin/skin.h"
#include "skin_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {
namespace {

using testing::narrow;
using testing::screen;

// The skins and language files that the program ships, as the build leaves them.
std::u16string default_skin() {
    return platform::utf8_to_utf16(PELICARDIA_DEFAULT_SKIN);
}

std::u16string loading_skin() {
    return platform::utf8_to_utf16(PELICARDIA_LOADING_SKIN);
}

std::filesystem::path languages_folder() {
    return std::filesystem::path(PELICARDIA_SOURCE_DIR) / "data" / "languages";
}

// One screen to load the skin for, with limits in the pixels of that screen. The 192 dpi rows
// carry twice the limits of their 96 dpi partners: the phone's row height of 48 and tab size of 40
// become 96 and 80.
struct ScreenRow {
    const char* name;
    ScreenInfo screen;
    Point form_size;
    std::int32_t min_row;   // the lowest a list row may be
    std::int32_t min_touch; // the smallest a tab may be each way
    bool letter_bar;
};

const std::vector<ScreenRow> screen_rows = {
    {"phone", screen(480, 800, 96), {480, 800}, 48, 40, true},
    {"small", screen(240, 320, 96), {240, 320}, 24, 24, true},
    {"keypad", screen(176, 220, 96), {176, 220}, 20, 20, false},
    {"phone at 192 dpi", screen(960, 1600, 192), {960, 1600}, 96, 80, true},
    {"small at 192 dpi", screen(480, 640, 192), {480, 640}, 48, 48, true},
};

// The two names belong to different forms: panel is a control of MainForm, while list is a control
// of the form that the panel's FormTemplate leads to.
struct PanelRow {
    std::u16string_view panel;
    std::u16string_view list; // empty for the menu and the bottom bar
};

constexpr std::array<PanelRow, 5> panels = {{
    {u"panelAlphabet", u"list"},
    {u"panelFavorites", u"list"},
    {u"panelRecent", u"listStars"},
    {u"panelMenu", u""},
    {u"panelMainBottom", u""},
}};

// These three must share one Group. The menu button stays out of that check and joins them in
// bar_buttons for the size and picture checks.
constexpr std::array<std::u16string_view, 3> tabs = {u"btnAlphabet", u"btnFavorites", u"btnRecent"};

// The tabs and the menu button.
constexpr std::array<std::u16string_view, 4> bar_buttons = {tabs[0], tabs[1], tabs[2], u"btnMenu"};

constexpr std::array<std::u16string_view, 3> call_icons = {u"Incoming", u"Missed", u"Outgoing"};

// The menu commands that the main form names and translates.
constexpr std::array<std::u16string_view, 8> menu_commands = {
    u"NewContact", u"Sort",     u"Firstname", u"Lastname",
    u"Company",    u"Minimize", u"Exit",      u"Language"};

// A picture whose region lies outside its bitmap draws nothing at all.
bool draws_something(const PictureRef& picture) {
    RenderSurface drawn;
    render_to(picture, drawn);
    // Read after rendering, because the surface is created without a size and the loop bounds have
    // to come from what render_to drew.
    const Point size = drawn.size();
    for (std::int32_t y = 0; y < size.y; ++y) {
        const Pixel* row = drawn.target()->row(y);
        // One pixel with OPAQUE_BIT set is enough and ends the search. A surface of zero width or
        // height falls through to false.
        if (std::any_of(row, row + size.x, [](Pixel pixel) { return (pixel & OPAQUE_BIT) != 0; })) {
            return true;
        }
    }
    return false;
}

LanguageTable load_language(std::string_view file) {
    LanguageTable table;
    // EXPECT rather than ASSERT, since ASSERT works only in functions that return void. After a
    // failed load the caller still gets the table and goes on with it.
    EXPECT_TRUE(table.load(platform::utf8_to_utf16((languages_folder() / file).string()))) << file;
    return table;
}

// Every name the code looks up must be in the skin: a missing form, control or kind ends the
// program, so a run that gets through proves them.
class DefaultSkinTest : public ::testing::Test {
protected:
    // The fallback of {-1, -1} fails every minimum size, and it differs from the {} given to
    // get_form_point, so two missing sizes do not pass as equal.
    Point point(std::u16string_view form, std::u16string_view control,
                std::u16string_view name) const {
        return m_skin.get_point(form, control, name, {-1, -1});
    }

    // The namespace is spelled out because the bare name would find this method itself. Plain
    // testing is the project's own namespace here, and gtest's is written ::testing.
    void expect_inside(std::u16string_view form, std::u16string_view control, Point bounds) {
        testing::expect_inside(m_skin, form, control, bounds);
    }

    void expect_picture(std::u16string_view form, std::u16string_view control,
                        std::u16string_view name) {
        SCOPED_TRACE(narrow(control) + " " + narrow(name));
        EXPECT_TRUE(draws_something(m_skin.get_picture(form, control, name, {})));
    }

    std::u16string template_of(std::u16string_view panel) const {
        return m_skin.get_string(u"MainForm", panel, u"FormTemplate", u"");
    }

    // The content of a panel picks its layout by the same screen, so it fits the panel.
    std::u16string expect_template(std::u16string_view panel) {
        const std::u16string form = template_of(panel);
        EXPECT_FALSE(form.empty());
        EXPECT_EQ(m_skin.get_form_point(form, u"Size", {}), point(u"MainForm", panel, u"Size"));
        return form;
    }

    // Measures the list against the form that holds it, not against MainForm. The row height is
    // read scaled because min_row counts screen pixels, and a missing height becomes 0, which
    // fails on every screen.
    void expect_list(const ScreenRow& row, std::u16string_view form, std::u16string_view list) {
        expect_inside(form, list, m_skin.get_form_point(form, u"Size", {}));
        EXPECT_GE(m_skin.get_scaled_int(form, list, u"ItemHeight", 0), row.min_row);
        expect_picture(form, list, u"ItemNormal");
        expect_picture(form, list, u"ItemHighlight");
        expect_picture(form, list, u"ItemHighlightSmartphone");
    }

    Skin m_skin;
};

TEST_F(DefaultSkinTest, MainFormHasEveryPanelListAndTabOnEveryScreen) {
    for (const ScreenRow& row : screen_rows) {
        SCOPED_TRACE(row.name);
        m_skin.load(default_skin(), row.screen);
        ASSERT_EQ(m_skin.get_form_point(u"MainForm", u"Size", {}), row.form_size);
        for (const PanelRow& panel : panels) {
            SCOPED_TRACE(narrow(panel.panel));
            expect_inside(u"MainForm", panel.panel, row.form_size);
            const std::u16string form = expect_template(panel.panel);
            if (!panel.list.empty()) {
                expect_list(row, form, panel.list);
            }
        }

        const std::u16string bar = template_of(u"panelMainBottom");
        const Point bar_size = m_skin.get_form_point(bar, u"Size", {});
        // The first tab's group is the reference for the others. It must not be empty, or three
        // tabs without a group would pass as equal.
        const std::u16string group = m_skin.get_string(bar, tabs[0], u"Group", u"");
        EXPECT_FALSE(group.empty());
        for (const std::u16string_view tab : tabs) {
            EXPECT_EQ(m_skin.get_string(bar, tab, u"Group", u""), group) << narrow(tab);
        }
        for (const std::u16string_view button : bar_buttons) {
            expect_inside(bar, button, bar_size);
            EXPECT_GE(point(bar, button, u"Size").x, row.min_touch) << narrow(button);
            EXPECT_GE(point(bar, button, u"Size").y, row.min_touch) << narrow(button);
            expect_picture(bar, button, u"Normal");
            expect_picture(bar, button, u"CheckedNormal");
            expect_picture(bar, button, u"Bind");
        }
    }
}

TEST_F(DefaultSkinTest, RecentCallsHaveTheirIconsAndContactsTheirLetterBar) {
    for (const ScreenRow& row : screen_rows) {
        SCOPED_TRACE(row.name);
        m_skin.load(default_skin(), row.screen);
        const std::u16string recent = template_of(u"panelRecent");
        const std::int32_t column = m_skin.get_int(recent, u"listStars", u"IconWidth", 0);
        for (const std::u16string_view icon : call_icons) {
            expect_picture(recent, u"listStars", icon);
            const Point size = m_skin.get_picture(recent, u"listStars", icon, {}).natural_size();
            // In skin units: the icon size comes back scaled, the column as written.
            EXPECT_LE(size.x, column * (row.screen.dpi >= 192 ? 2 : 1)) << narrow(icon);
        }

        const std::u16string alphabet = template_of(u"panelAlphabet");
        // Compares two truth values, so a letter bar on the keypad screen fails just as a missing
        // one on the other screens does.
        EXPECT_EQ(m_skin.get_scaled_int(alphabet, u"list", u"AlphaCellHeight", 0) > 0,
                  row.letter_bar);
        if (row.letter_bar) {
            expect_picture(alphabet, u"list", u"AlphaCell");
            expect_picture(alphabet, u"list", u"Prompt");
        }
        // The favorites have no letter bar.
        EXPECT_EQ(m_skin.get_int(template_of(u"panelFavorites"), u"list", u"AlphaCellHeight", 0),
                  0);
    }
}

TEST_F(DefaultSkinTest, MenuRowsAndBackButtonsAreTouchTargets) {
    m_skin.load(default_skin(), screen(480, 800, 96));
    EXPECT_GE(m_skin.get_scaled_int(u"", u"Menu", u"ItemHeight", 0), 40);
    expect_picture(u"", u"Menu", u"ItemNormal");
    expect_picture(u"", u"Menu", u"ItemHighlight");
    expect_picture(u"", u"Menu", u"ItemHighlightSmartphone");
    expect_picture(u"", u"btnCombo", u"Normal");
}

TEST_F(DefaultSkinTest, EveryTextOfTheScreensIsAKeyOfTheEnglishFile) {
    const LanguageTable english = load_language("english.lng");
    std::vector<std::u16string> texts(menu_commands.begin(), menu_commands.end());
    m_skin.load(loading_skin(), screen(480, 800, 96));
    texts.push_back(m_skin.get_string(u"Loading", u"Title", u"Text", u""));
    // Replaces the loading skin in the same object. Its title is already copied into texts, so it
    // has to be read before this load.
    m_skin.load(default_skin(), screen(480, 800, 96));
    const std::u16string bar = template_of(u"panelMainBottom");
    for (const std::u16string_view button : bar_buttons) {
        // Added even when empty, so that a button without a text fails in the last loop. The auto
        // controls below may go without a text and are skipped instead.
        texts.push_back(m_skin.get_string(bar, button, u"Text", u""));
    }
    for (const PanelRow& panel : panels) {
        const std::u16string form = template_of(panel.panel);
        for (std::int32_t i = 0; i < m_skin.auto_control_count(form); ++i) {
            const std::u16string name = m_skin.auto_control_at(form, i).first;
            const std::u16string text = m_skin.get_string(form, name, u"Text", u"");
            if (!text.empty()) {
                texts.push_back(text);
            }
        }
    }
    // The language menu shows the titles of the language files.
    for (const auto& file : std::filesystem::directory_iterator(languages_folder())) {
        if (file.path().extension() == ".lng") {
            // A file german.lng asks for the key german in exactly that spelling, since keys are
            // case-sensitive.
            texts.push_back(platform::utf8_to_utf16(file.path().stem().string()));
        }
    }
    for (const std::u16string& text : texts) {
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(english.texts().contains(text)) << narrow(text);
    }
}

TEST(DefaultLanguagesTest, EveryLanguageTranslatesExactlyTheEnglishKeys) {
    const LanguageTable english = load_language("english.lng");
    // With an empty English table the first loop below would pass without having checked a single
    // key.
    ASSERT_FALSE(english.texts().empty());
    for (const std::string_view file : {"german.lng", "russian.lng"}) {
        SCOPED_TRACE(file);
        const LanguageTable other = load_language(file);
        for (const auto& [key, text] : english.texts()) {
            EXPECT_TRUE(other.texts().contains(key)) << "missing " << narrow(key);
        }
        // The way back finds keys that English lacks, such as misspelled ones, and refuses empty
        // translations. The first loop looks at keys alone, so an empty English text does not fail
        // here.
        for (const auto& [key, text] : other.texts()) {
            EXPECT_TRUE(english.texts().contains(key)) << "unknown " << narrow(key);
            EXPECT_FALSE(text.empty()) << narrow(key);
        }
    }
}

} // namespace
} // namespace pelicardia
