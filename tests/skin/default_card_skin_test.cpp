// The contact card of the skin that the program ships, on every screen it has a layout for:
// every control the card looks up is there and inside the form, taps have room, the field list
// has its pictures, and the delete confirmation stays on the screen where the card puts it.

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

namespace pelicardia {
namespace {

using testing::narrow;
using testing::screen;

constexpr std::u16string_view card = u"ContactForm";
constexpr std::u16string_view fields = u"listFields";

struct CardScreen {
    const char* name;
    ScreenInfo screen;
    Point form_size;
    std::int32_t min_touch; // 0 where nothing is tapped
    std::int32_t min_row;
};

class DefaultCardSkinTest : public ::testing::TestWithParam<CardScreen> {
protected:
    DefaultCardSkinTest() {
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_DEFAULT_SKIN), GetParam().screen);
    }

    Point point(std::u16string_view control, std::u16string_view name) const {
        return m_skin.get_point(card, control, name, {-1, -1});
    }
    Point picture_size(std::u16string_view name) const {
        return m_skin.get_picture(card, fields, name, {}).natural_size();
    }
    std::int32_t item_height() const {
        return m_skin.get_scaled_int(card, fields, u"ItemHeight", 0);
    }

    // A picture whose region lies outside its bitmap draws nothing at all.
    void expect_drawn(std::u16string_view control, std::u16string_view name) const {
        RenderSurface drawn;
        render_to(m_skin.get_picture(card, control, name, {}), drawn);
        const Point size = drawn.size();
        bool opaque = false;
        for (std::int32_t y = 0; y < size.y && !opaque; ++y) {
            const Pixel* row = drawn.target()->row(y);
            opaque = std::any_of(row, row + size.x,
                                 [](Pixel pixel) { return (pixel & OPAQUE_BIT) != 0; });
        }
        EXPECT_TRUE(opaque) << narrow(control) << " " << narrow(name);
    }

    Skin m_skin;
};

// Every control the card builds; a missing one would end the program at the first lookup.
constexpr std::array<std::u16string_view, 16> shown_controls = {
    u"btnBack",     u"btnDelete",  u"btnDeleteConfirm", u"btnStandartContact",
    u"btnFirst",    u"btnLast",    u"btnCompany",       u"chkEdit",
    u"chkFavorite", u"frmFirst",   u"frmLast",          u"frmCompany",
    u"btnPhoto",    u"listFields", u"CardPage",         u"CardDivider"};

constexpr std::array<std::u16string_view, 9> tapped_controls = {
    u"btnBack", u"btnDelete",  u"btnDeleteConfirm", u"btnStandartContact", u"btnFirst",
    u"btnLast", u"btnCompany", u"chkEdit",          u"chkFavorite"};

TEST_P(DefaultCardSkinTest, EveryControlLiesInsideTheCardAndTapsHaveRoom) {
    const CardScreen& row = GetParam();
    ASSERT_EQ(m_skin.get_form_point(card, u"Size", {}), row.form_size);
    for (const std::u16string_view control : shown_controls) {
        SCOPED_TRACE(narrow(control));
        const Point position = point(control, u"Position");
        const Point size = point(control, u"Size");
        EXPECT_GE(position.x, 0);
        EXPECT_GE(position.y, 0);
        EXPECT_GT(size.x, 0);
        EXPECT_GT(size.y, 0);
        EXPECT_LE(position.x + size.x, row.form_size.x);
        EXPECT_LE(position.y + size.y, row.form_size.y);
    }
    for (const std::u16string_view control : tapped_controls) {
        EXPECT_GE(point(control, u"Size").x, row.min_touch) << narrow(control);
        EXPECT_GE(point(control, u"Size").y, row.min_touch) << narrow(control);
        expect_drawn(control, u"Normal");
    }
    // Never shown, but the card builds it for the keyboard of a detail.
    EXPECT_EQ(point(u"editInvisible", u"Size"), (Point{0, 0}));
}

TEST_P(DefaultCardSkinTest, FieldRowsHaveEveryPictureInTheirColumns) {
    const CardScreen& row = GetParam();
    EXPECT_GE(item_height(), row.min_row);
    const std::int32_t column = m_skin.get_scaled_int(card, fields, u"IconWidth", 0);
    for (const std::u16string_view name :
         {u"phone", u"mobile", u"postal", u"e_mail", u"url", u"other", u"delete", u"delete_pressed",
          u"confirm", u"confirm_pressed"}) {
        SCOPED_TRACE(narrow(name));
        expect_drawn(fields, name);
        EXPECT_LE(picture_size(name).x, column);
        EXPECT_LE(picture_size(name).y, item_height());
    }
    // The message picture is also where a tap sends a message instead of calling.
    for (const std::u16string_view name : {u"sms", u"sms_pressed"}) {
        expect_drawn(fields, name);
        EXPECT_GE(picture_size(name).x, row.min_touch) << narrow(name);
        EXPECT_LE(picture_size(name).y, item_height()) << narrow(name);
    }
    for (const std::u16string_view look :
         {u"ItemNormal", u"ItemHighlight", u"ItemHighlightSmartphone"}) {
        expect_drawn(fields, look);
    }
}

TEST_P(DefaultCardSkinTest, DeleteConfirmationStaysOnScreenWhereverTheCardPutsIt) {
    const Point confirm = point(u"btnDeleteConfirm", u"Size");
    // For the whole contact its bottom right meets the edit check box's.
    const Point edit_end = point(u"chkEdit", u"Position") + point(u"chkEdit", u"Size");
    EXPECT_GE(edit_end.x - confirm.x, 0);
    EXPECT_GE(edit_end.y - confirm.y, 0);
    // For a detail it stands at the list's right end, centred on the row.
    EXPECT_LE(confirm.x, point(fields, u"Size").x);
    EXPECT_LE(confirm.y, item_height());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DefaultCardSkinTest,
    ::testing::Values(CardScreen{"phone", screen(480, 800, 96), {480, 800}, 40, 48},
                      CardScreen{"small", screen(240, 320, 96), {240, 320}, 20, 24},
                      CardScreen{"keypad", screen(176, 220, 96), {176, 220}, 0, 20},
                      CardScreen{"phone_at_192_dpi", screen(960, 1600, 192), {960, 1600}, 80, 96},
                      CardScreen{"small_at_192_dpi", screen(480, 640, 192), {480, 640}, 40, 48}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts of the card and the keyboard are keys that every language file translates.
TEST(DefaultCardTextsTest, AreKeysOfEveryLanguage) {
    Skin skin;
    skin.load(platform::utf8_to_utf16(PELICARDIA_DEFAULT_SKIN), screen(480, 800, 96));
    const std::array<std::u16string, 4> texts = {
        skin.get_string(card, u"btnDeleteConfirm", u"Text", u""),
        skin.get_string(card, u"btnStandartContact", u"Text", u""),
        skin.get_string(u"Edit", u"btnSpace", u"Text", u""),
        skin.get_string(u"Edit", u"btnOk", u"Text", u"")};
    for (const char* file : {"english.lng", "german.lng", "russian.lng"}) {
        LanguageTable language;
        ASSERT_TRUE(language.load(platform::utf8_to_utf16(
            (std::filesystem::path(PELICARDIA_SOURCE_DIR) / "data" / "languages" / file)
                .string())));
        for (const std::u16string& text : texts) {
            EXPECT_TRUE(language.texts().contains(text)) << file << ": " << narrow(text);
        }
    }
}

} // namespace
} // namespace pelicardia
