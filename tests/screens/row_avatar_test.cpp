// The avatars of the shipped skin's contact rows: a size for each layout (none on the keypad
// screen), the initials while a photo is decoded, and only the photo's row drawn again once it
// is there.
#include "screens/main_form.h"

#include "contacts/document.h"
#include "controls/fake_form_stack.h"
#include "graphics/render_surface.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "runtime/active_scheduler.h"
#include "screens/avatar.h"
#include "skin/skin.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/no_events.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

// An 8 x 8 PNG of one red, rgb(208, 32, 32).
constexpr const char* red_photo =
    "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGO4oKCAF"
    "TEMLQkAvk5EAfjoixEAAAAASUVORK5CYII=";

struct LayoutCase {
    const char* name;
    Point screen;
    std::int32_t dpi;
    std::int32_t avatar;
};

void PrintTo(const LayoutCase& row, std::ostream* out) {
    *out << row.name;
}

// Three contacts sorted by first name; the second has a photo.
class RowAvatars : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        m_environment.set("LC_ALL", "C.UTF-8");
        const std::filesystem::path cards = m_folder / "contacts";
        std::filesystem::create_directories(cards);
        for (const auto& [uid, first, photo] :
             {std::tuple{"a", "Anna", ""}, std::tuple{"b", "Berta", "PHOTO;ENCODING=b;TYPE=PNG:"},
              std::tuple{"c", "Carl", ""}}) {
            std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + std::string(uid) +
                               "\r\nN:Lee;" + first + ";;;\r\nFN:" + first + " Lee\r\n";
            if (*photo != '\0') {
                card += photo + std::string(red_photo) + "\r\n";
            }
            testing::write_bytes(cards / (std::string(uid) + ".vcf"), card + "END:VCARD\r\n");
        }
        m_document = std::make_unique<Document>(DocumentFiles{
            m_folder.file("contacts"), m_folder.file("records.db"), m_folder.file("fav.xml"), u""});
        m_document->store().load_contacts();
        m_document->restore_sorting(SortingMode::first_name);
        m_document->finish_loading();
        testing::write_bytes(m_folder / "English.lng", "");
        m_skin.load_language(m_folder.file("English.lng"));
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_DEFAULT_SKIN),
                    {GetParam().screen, GetParam().dpi});
        m_stack = std::make_unique<FakeFormStack>(GetParam().screen);
        m_form = std::make_unique<MainForm>(m_skin, u"MainForm", m_events, *m_document);
        m_stack->push_form(*m_form);
    }
    void TearDown() override {
        m_form.reset();
        m_document.reset();
        m_scheduler.reset();
        platform::reset_message_queue();
    }

    AlphabetList& list() { return m_form->alphabet_list(); }
    std::unique_ptr<RenderSurface> frame() {
        auto surface = std::make_unique<RenderSurface>(GetParam().screen);
        m_form->paint(*surface, {0, 0});
        return surface;
    }
    void settle() {
        while (m_form->thumbnails().is_loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_scheduler->process_actives();
        }
    }

    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    std::unique_ptr<CActiveScheduler> m_scheduler =
        std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
    Skin m_skin{m_folder.path().u16string()};
    testing::NoEvents m_events;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<FakeFormStack> m_stack;
    std::unique_ptr<MainForm> m_form;
};

TEST_P(RowAvatars, EachLayoutHasItsOwnSize) {
    EXPECT_EQ(list().avatars().size(), GetParam().avatar);
    EXPECT_EQ(m_form->favorites_list().avatars().size(), GetParam().avatar);
    EXPECT_EQ(m_form->recent_list().avatars().size(), GetParam().avatar);
}

// Rows outside the photo's keep every pixel; in the photo's row the avatar's middle turns from
// the initials' colour to the photo's red. A screen without avatars has nothing decoded.
TEST_P(RowAvatars, APhotoReplacesTheInitialsInItsRowAlone) {
    if (GetParam().avatar == 0) {
        frame();
        EXPECT_FALSE(m_form->thumbnails().is_loading()) << "rows without avatars decode nothing";
        return;
    }
    const auto before = frame();
    settle();
    const auto after = frame();
    const Point at = list().position();
    const std::int32_t height = list().get_item_height();
    const std::int32_t row_top = at.y + height; // Berta's
    const std::int32_t middle_x =
        at.x + list().get_point(u"BorderMin", {}).x + list().avatars().size() / 2;
    const std::int32_t middle_y = row_top + height / 2;
    const auto pixel = [](const RenderSurface& surface, std::int32_t x, std::int32_t y) {
        return surface.target()->row(y)[x];
    };
    const Pixel red = pixel(*after, middle_x, middle_y);
    EXPECT_NE(pixel(*before, middle_x, middle_y), red);
    EXPECT_EQ(red >> 11, 208 >> 3);
    EXPECT_EQ((red >> 5) & 0x3F, 32 >> 2 | 1) << "green, with the opaque bit";
    EXPECT_EQ(red & 0x1F, 32 >> 3);
    // The circle leaves the corners of the avatar's square to the row.
    const std::int32_t left = middle_x - list().avatars().size() / 2;
    const std::int32_t top = middle_y - list().avatars().size() / 2;
    EXPECT_EQ(pixel(*after, left, top), pixel(*after, left - 1, top));
    for (std::int32_t y = 0; y < GetParam().screen.y; ++y) {
        if (y >= row_top && y < row_top + height) {
            continue;
        }
        for (std::int32_t x = 0; x < GetParam().screen.x; ++x) {
            ASSERT_EQ(pixel(*before, x, y), pixel(*after, x, y)) << x << ", " << y;
        }
    }
}

// Rows rendered again take their initials faces from those kept from the first rendering, and
// look as they did.
TEST_P(RowAvatars, RowsRenderedAgainShowTheSameFaces) {
    const auto first = frame();
    list().invalidate_rows();
    const auto again = frame();
    for (std::int32_t y = 0; y < GetParam().screen.y; ++y) {
        for (std::int32_t x = 0; x < GetParam().screen.x; ++x) {
            ASSERT_EQ(first->target()->row(y)[x], again->target()->row(y)[x]) << x << ", " << y;
        }
    }
}

// Faces taken from those kept look as the same faces painted afresh, also once the oldest kept
// ones are painted over by newer: the same initials on two colours are two faces.
TEST_P(RowAvatars, KeptFacesLookAsFacesPaintedAfresh) {
    if (GetParam().avatar == 0) {
        return;
    }
    const AvatarLook& kept = list().avatars();
    const std::int32_t size = kept.size();
    const auto drawn = [size](const AvatarLook& look, const AvatarFace& face) {
        RenderSurface surface(Point{size, size});
        for (std::int32_t y = 0; y < size; ++y) {
            for (std::int32_t x = 0; x < size; ++x) {
                surface.target()->row(y)[x] = static_cast<Pixel>(x * 1021 + y * 77);
            }
        }
        look.draw(surface, {0, 0}, face);
        std::vector<Pixel> pixels;
        for (std::int32_t y = 0; y < size; ++y) {
            pixels.insert(pixels.end(), surface.target()->row(y), surface.target()->row(y) + size);
        }
        return pixels;
    };
    const std::vector<std::u16string> initials = {u"AL",       u"\u0416\u041C", u"\u5C71\u7530",
                                                  u"E\u0301Z", u"\U0001F600",   u"7"};
    const auto colours = static_cast<std::size_t>(list().get_int(u"AvatarColors", 0));
    ASSERT_GT(colours, 1u);
    // More faces than are kept, twice over, each set of initials on two colours in turn.
    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t key = 0; key < 300; key += 2) {
            const std::u16string& shown = initials[key / 2 % initials.size()];
            const AvatarFace one{.initials = shown + std::u16string(key / 12 % 5, u'x'),
                                 .key_hash = key};
            AvatarFace other = one;
            for (other.key_hash = key + 1;
                 palette_index(other.key_hash, colours) == palette_index(one.key_hash, colours);
                 ++other.key_hash) {
            }
            AvatarLook fresh;
            fresh.read(list());
            const std::vector<Pixel> first = drawn(kept, one);
            ASSERT_EQ(first, drawn(fresh, one)) << key;
            const std::vector<Pixel> second = drawn(kept, other);
            ASSERT_NE(first, second) << key;
            AvatarLook fresh_other;
            fresh_other.read(list());
            ASSERT_EQ(second, drawn(fresh_other, other)) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RowAvatars,
                         ::testing::Values(LayoutCase{"wvga", {480, 800}, 96, 40},
                                           LayoutCase{"qvga", {240, 320}, 96, 28},
                                           LayoutCase{"doubled", {960, 1600}, 192, 80},
                                           LayoutCase{"keypad", {176, 220}, 96, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelicardia
