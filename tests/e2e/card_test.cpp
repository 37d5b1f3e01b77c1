// The contact card end to end: opening it from the list, its actions on the details, editing
// a name with the on-screen keyboard, deleting a detail and the whole contact, and the favorite
// box, each a scripted run of the real program on the demo address book.

#include "scripted_run.h"

#include "controls/key_layout.h"
#include "graphics/geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr Pixel white = 0xFFFF;

// Sorted by first name, Amelia Hartley is the second contact. She has a photo and every kind of
// detail, in this order: department, job title, mobile, work phone, two e-mails, web page.
const std::string amelia_file = "e99c561f-c49f-5584-ba54-01c9978a9833.vcf";
constexpr std::int32_t amelia_row = 1;
constexpr std::int32_t amelia_fields = 7;
// Arjun Mehta, two rows further down, has no photo.
constexpr std::int32_t arjun_row = 3;

class Card : public ScriptedRun {
protected:
    void SetUp() override {
        ScriptedRun::SetUp();
        write_bytes(settings_file(), "Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia]\n"
                                     "\"Sorting\"=dword:00000000\n");
    }

    Rect contact_list() const {
        return default_skin().rect(u"MainForm", {u"panelAlphabet", u"list"});
    }
    Rect favorites_list() const {
        return default_skin().rect(u"MainForm", {u"panelFavorites", u"list"});
    }
    Rect field_list() const { return default_skin().rect(u"ContactForm", {u"listFields"}); }
    Rect card_control(std::u16string_view name) const {
        return default_skin().rect(u"ContactForm", {name});
    }

    std::int32_t list_int(std::u16string_view form, std::u16string_view name) const {
        return default_skin().skin().get_scaled_int(form, u"list", name, 0);
    }
    // Row i of a list whose rows are that high.
    static Rect row_of(const Rect& list, std::int32_t height, std::int32_t i) {
        const std::int32_t top = list.top + i * height;
        return {list.left, top, list.right, top + height};
    }
    Rect contact_row(std::int32_t i) const {
        return row_of(contact_list(), list_int(u"AlphabetPanel", u"ItemHeight"), i);
    }
    // The left three quarters of a contact row, clear of the letter bar, which does not scroll.
    Rect contact_name(std::int32_t i) const {
        const Rect row = contact_row(i);
        return {row.left, row.top, row.left + (row.right - row.left) * 3 / 4, row.bottom};
    }
    Rect favorite_row(std::int32_t i) const {
        return row_of(favorites_list(), list_int(u"FavoritesPanel", u"ItemHeight"), i);
    }
    Rect field_row(std::int32_t i) const {
        const std::int32_t height =
            default_skin().skin().get_scaled_int(u"ContactForm", u"listFields", u"ItemHeight", 0);
        return row_of(field_list(), height, i);
    }
    // The text of a field row, right of the icon column and left of the sms picture.
    Rect field_text(std::int32_t i) const {
        const Rect row = field_row(i);
        return {row.left + icon_width(), row.top, (row.left + row.right) / 2, row.bottom};
    }
    std::int32_t icon_width() const {
        return default_skin().skin().get_scaled_int(u"ContactForm", u"listFields", u"IconWidth", 0);
    }
    Point delete_icon(std::int32_t i) const {
        const Rect row = field_row(i);
        return {row.left + icon_width() / 2, (row.top + row.bottom) / 2};
    }
    // Where the card puts the confirm button for row i: at the right end, centred on the row.
    Point row_confirm(std::int32_t i) const {
        const Rect confirm = card_control(u"btnDeleteConfirm");
        const Rect row = field_row(i);
        return {row.right - (confirm.right - confirm.left) / 2, (row.top + row.bottom) / 2};
    }
    // The whole contact's confirm button, corner to corner with the bin.
    Point contact_confirm() const {
        const Rect confirm = card_control(u"btnDeleteConfirm");
        const Rect edit = card_control(u"btnDelete");
        return {edit.right - (confirm.right - confirm.left) / 2,
                edit.bottom - (confirm.bottom - confirm.top) / 2};
    }
    Point tab(std::u16string_view name) const {
        return centre_of(u"MainForm", {u"panelMainBottom", name});
    }

    // A tap, then time for the transition and for any kinetic motion to die away.
    static void tap(Script& script, Point at) { script.tap(at).wait(1.0); }
    // The store hears of its own writes from the folder's change notices; a wait stands still
    // while they settle, so this is a second after the notice.
    static void wait_for_notice(Script& script) { script.wait(1.0); }
    void open_contact(Script& script, std::int32_t row) const {
        tap(script, SkinLayout::centre(contact_row(row)));
    }
    void tap_card(Script& script, std::u16string_view name) const {
        tap(script, SkinLayout::centre(card_control(name)));
    }

    // Taps that clear the keyboard's text and type the word; an upper-case letter is its key
    // swiped upwards.
    void type(Script& script, std::int32_t erase, std::u16string_view word) const {
        for (std::int32_t i = 0; i < erase; ++i) {
            script.tap(key(backspace_key)).wait(0.1);
        }
        const std::u16string_view letters = keyboard_layout(0).letters;
        const std::u16string_view upper = keyboard_layout(0).shifted_letters;
        for (const char16_t letter : word) {
            const std::size_t lower_index = letters.find(letter);
            if (lower_index != std::u16string_view::npos) {
                script.tap(key(static_cast<std::int32_t>(lower_index))).wait(0.1);
                continue;
            }
            const Point at = key(static_cast<std::int32_t>(upper.find(letter)));
            const std::string down = std::to_string(at.x) + " " + std::to_string(at.y);
            const std::string up = std::to_string(at.x) + " " + std::to_string(at.y - 40);
            script.line("down " + down).wait(0.1).line("move " + up).wait(0.1);
            script.line("up " + up).wait(0.1);
        }
    }

    // Opens the keyboard on Amelia's mobile number, takes its last digit away and holds the
    // run until the file is there.
    void edit_mobile_until(Script& script, const std::filesystem::path& file) const {
        constexpr std::int32_t mobile = 2;
        script.wait(1.0);
        open_contact(script, amelia_row);
        tap_card(script, u"chkEdit");
        tap(script, SkinLayout::centre(field_text(mobile)));
        type(script, 1, u"");
        script.shot(shot("keyboard")).hold(file);
    }
    // As another program writes Amelia's card: a temporary file renamed over it.
    void write_amelia_elsewhere(const std::string& card) const {
        write_bytes(contacts_folder() / (amelia_file + ".part"), card);
        std::filesystem::rename(contacts_folder() / (amelia_file + ".part"),
                                contacts_folder() / amelia_file);
    }

    // The run's shots of those names, in that order; a missing one is null.
    template <std::size_t count>
    std::array<std::unique_ptr<PixelSurface>, count>
    read_shots(const char* const (&names)[count]) const {
        std::array<std::unique_ptr<PixelSurface>, count> shots;
        for (std::size_t i = 0; i < count; ++i) {
            shots[i] = read_shot(names[i]);
        }
        return shots;
    }

    std::vector<std::string> opened() const {
        std::istringstream lines(opened_text());
        std::vector<std::string> result;
        for (std::string line; std::getline(lines, line);) {
            result.push_back(line);
        }
        return result;
    }
};

// Whether the rectangle of a shot holds anything but the white page.
bool has_ink(const PixelSurface& shot, const Rect& rect) {
    return pixels_other_than(shot, rect, white) > 0;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Whether the rectangle of one shot shows what another shows at a rectangle of the same size.
bool same_picture(const PixelSurface& a, const Rect& in_a, const PixelSurface& b,
                  const Rect& in_b) {
    for (int y = 0; y < in_a.bottom - in_a.top; ++y) {
        for (int x = 0; x < in_a.right - in_a.left; ++x) {
            if (a.row(in_a.top + y)[in_a.left + x] != b.row(in_b.top + y)[in_b.left + x]) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(Card, ATappedContactOpensWithPhotoNamesAndDetailsAndBackReturnsToTheList) {
    Script script;
    script.wait(1.0).shot(shot("list"));
    open_contact(script, amelia_row);
    script.shot(shot("amelia"));
    tap_card(script, u"btnBack");
    script.shot(shot("back"));
    open_contact(script, arjun_row);
    script.shot(shot("arjun"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto [list, amelia_card, back, arjun_card] =
        read_shots({"list", "amelia", "back", "arjun"});
    ASSERT_TRUE(list && amelia_card && back && arjun_card);

    const Rect photo = card_control(u"btnPhoto");
    const int photo_area = (photo.right - photo.left) * (photo.bottom - photo.top);
    EXPECT_GT(pixels_changed(*amelia_card, *arjun_card, photo), photo_area / 2)
        << "her photo, not the picture of a contact without one";
    for (const std::u16string_view name : {u"frmFirst", u"frmLast", u"frmCompany"}) {
        EXPECT_TRUE(has_ink(*amelia_card, card_control(name))) << "a name shows";
    }
    for (std::int32_t i = 0; i < amelia_fields; ++i) {
        EXPECT_TRUE(has_ink(*amelia_card, field_text(i))) << "detail " << i;
    }
    EXPECT_FALSE(has_ink(*amelia_card, field_text(amelia_fields))) << "no row after the last";

    EXPECT_EQ(pixels_changed(*list, *back, contact_list()), 0)
        << "the list is back as it was, without a selection";
    EXPECT_EQ(pixels_changed(*list, *back, default_skin().rect(u"MainForm", {u"panelMainBottom"})),
              0);
}

struct DetailTap {
    const char* name;
    std::int32_t row;
    bool right_end;
    const char* opened;
};

TEST_F(Card, TappingADetailHandsItsAddressToTheDesktop) {
    const std::vector<DetailTap> taps = {
        {"mobile, right end", 2, true, "sms:+44-7700-900101"},
        {"mobile, rest of the row", 2, false, "tel:+44-7700-900101"},
        {"work phone, right end", 3, true, "sms:+44-20-7946-0101"},
        {"work phone, rest of the row", 3, false, "tel:+44-20-7946-0101"},
        {"e-mail", 4, false, "mailto:amelia.hartley@bluefin.example.com"},
        {"second e-mail, right end", 5, true, "mailto:amelia@example.org"},
        {"web page", 6, false, "https://bluefin.example.com/"},
        {"department: nothing", 0, false, nullptr},
        {"job title, right end: nothing", 1, true, nullptr},
    };
    Script script;
    script.wait(1.0);
    open_contact(script, amelia_row);
    std::vector<std::string> expected;
    for (const DetailTap& detail : taps) {
        const Rect row = field_row(detail.row);
        const std::int32_t x = detail.right_end ? row.right - 8 : (row.left + row.right) / 2;
        tap(script, {x, (row.top + row.bottom) / 2});
        if (detail.opened) {
            expected.emplace_back(detail.opened);
        }
    }
    ASSERT_EQ(run(script.quit()), 0);
    EXPECT_THAT(opened(), ElementsAreArray(expected)) << "in the order of the table";
}

TEST_F(Card, ANewFirstNameShowsAtOnceIsSavedAndReSortsTheList) {
    Script script;
    script.wait(1.0).shot(shot("list"));
    open_contact(script, amelia_row);
    tap_card(script, u"chkEdit");
    script.shot(shot("edit"));
    tap_card(script, u"btnFirst");
    type(script, 6, u"Ciara");
    tap(script, centre_of(u"Edit", {u"btnOk"}));
    script.shot(shot("edited"));
    tap_card(script, u"chkEdit");
    tap_card(script, u"btnBack");
    wait_for_notice(script);
    script.shot(shot("sorted"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto [list, edit, edited, sorted] = read_shots({"list", "edit", "edited", "sorted"});
    ASSERT_TRUE(list && edit && edited && sorted);

    EXPECT_GT(pixels_changed(*edit, *edited, card_control(u"btnFirst")), 0)
        << "the card shows the new name";
    EXPECT_EQ(pixels_changed(*edit, *edited, card_control(u"btnLast")), 0);

    const std::string card = vcard_text(amelia_file);
    EXPECT_THAT(card, HasSubstr("N:Hartley;Ciara;;;"));
    EXPECT_THAT(card, HasSubstr("FN:Ciara Hartley"));
    EXPECT_THAT(card, Not(HasSubstr("Amelia")));

    // Ciara now sorts after Chiara: the rows between her old and new place move up by one.
    constexpr std::int32_t new_row = 7;
    for (std::int32_t i = amelia_row; i < new_row; ++i) {
        EXPECT_TRUE(same_picture(*sorted, contact_name(i), *list, contact_name(i + 1)))
            << "row " << i << " shows the contact that was below it";
    }
    EXPECT_FALSE(same_picture(*sorted, contact_name(new_row), *list, contact_name(new_row)));
    EXPECT_FALSE(same_picture(*sorted, contact_name(new_row), *list, contact_name(amelia_row)))
        << "her row shows the new name";
    EXPECT_TRUE(same_picture(*sorted, contact_name(new_row + 1), *list, contact_name(new_row + 1)))
        << "the rows below her new place stay";
}

TEST_F(Card, APhysicalKeyboardEditsTheNamesEscapeCancelsAndCtrlVPastes) {
    Script script;
    script.wait(1.0);
    open_contact(script, amelia_row);
    tap_card(script, u"chkEdit");
    tap_card(script, u"btnFirst");
    for (int i = 0; i < 6; ++i) {
        script.key("Backspace");
    }
    script.text("Ciara").key("Enter");
    wait_for_notice(script);
    script.shot(shot("typed"));
    tap_card(script, u"btnLast");
    script.text("son").key("Esc");
    wait_for_notice(script);
    script.shot(shot("cancelled"));
    script.line("clipboard Zoë ");
    tap_card(script, u"btnFirst");
    script.key("Home").key("Ctrl+V").key("Enter");
    wait_for_notice(script);
    ASSERT_EQ(run(script.quit()), 0);
    const auto [typed, cancelled] = read_shots({"typed", "cancelled"});
    ASSERT_TRUE(typed && cancelled);

    EXPECT_EQ(pixels_changed(*typed, *cancelled, card_control(u"btnLast")), 0)
        << "Escape left the last name as it was";
    const std::string card = vcard_text(amelia_file);
    EXPECT_THAT(card, HasSubstr("N:Hartley;Zoë Ciara;;;"));
    EXPECT_THAT(card, HasSubstr("FN:Zoë Ciara Hartley"));
}

// A sync tool changes the number while the keyboard is open on it; Done keeps the sync's number
// and the card says so until the notice times out.
TEST_F(Card, ANumberChangedElsewhereWhileTheKeyboardIsOpenKeepsTheOtherProgramsValue) {
    const std::filesystem::path changed = m_folder / "changed";
    Script script;
    // Done comes at once after the hold, with no wait between the press and the release (a wait
    // would stand still while the change settles), so the save meets the change in the file.
    edit_mobile_until(script, changed);
    const Point done = centre_of(u"Edit", {u"btnOk"});
    script.line("down " + std::to_string(done.x) + " " + std::to_string(done.y));
    script.line("up " + std::to_string(done.x) + " " + std::to_string(done.y));
    script.shot(shot("notice")).wait(6.0).shot(shot("later"));
    const auto program = start(script.quit());
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(shot("keyboard")); }));
    const std::string ours = "TEL;TYPE=CELL:+44 7700 900101";
    const std::string theirs = "TEL;TYPE=CELL:+44 7700 900199";
    std::string card = vcard_text(amelia_file);
    ASSERT_NE(card.find(ours), std::string::npos);
    card.replace(card.find(ours), ours.size(), theirs);
    write_amelia_elsewhere(card);
    write_bytes(changed, "");
    ASSERT_EQ(program->wait(std::chrono::seconds(90)), 0);

    EXPECT_EQ(vcard_text(amelia_file), card) << "the other program's card stays as it wrote it";
    const auto [notice, later] = read_shots({"notice", "later"});
    ASSERT_TRUE(notice && later);
    EXPECT_GT(pixels_changed(*notice, *later, card_control(u"lblNotice")), 0)
        << "the notice shows, then goes";
    EXPECT_EQ(pixels_changed(*notice, *later, field_row(0)), 0);
}

// The other ordering: the change notice reaches the card while the keyboard is open, and Done
// comes after it. An edit of another detail is saved beside their change; an edit of the same
// one keeps theirs and says so.
TEST_F(Card, AChangeNoticedWhileTheKeyboardIsOpenStillLetsDoneSave) {
    const std::string mobile_line = "TEL;TYPE=CELL:+44 7700 900101\r\n";
    const std::string work_line = "TEL;TYPE=WORK,VOICE:+44 20 7946 0101\r\n";
    struct Case {
        const char* name;
        std::string line;   // the line the other program changes
        std::string theirs; // and what it makes of it
        std::string kept;   // the mobile line in the end
        bool notice;
    };
    const Case cases[] = {
        {"another detail", work_line, "TEL;TYPE=WORK,VOICE:+44 20 7946 0199\r\n",
         "TEL;TYPE=CELL:+44 7700 90010\r\n", false},
        {"the same detail", mobile_line, "TEL;TYPE=CELL:+44 7700 900199\r\n",
         "TEL;TYPE=CELL:+44 7700 900199\r\n", true},
    };
    const std::string original = vcard_text(amelia_file);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::filesystem::path changed = m_folder / ("changed " + std::string(test.name));
        write_bytes(contacts_folder() / amelia_file, original);
        std::filesystem::remove(shot("keyboard"));
        std::string card = original;
        Script script;
        edit_mobile_until(script, changed);
        // The wait stands still until the change has reached the card.
        script.wait(1.0);
        // The shot comes at once after Done: a wait between them could outlast the notice, as
        // the clock runs on while the work a save sets off (the card read again, its photo
        // decoded) stands the wait still.
        script.tap(centre_of(u"Edit", {u"btnOk"}));
        script.shot(shot("after")).wait(6.0).shot(shot("later"));
        const auto program = start(script.quit());
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(shot("keyboard")); }));
        ASSERT_NE(card.find(test.line), std::string::npos);
        card.replace(card.find(test.line), test.line.size(), test.theirs);
        write_amelia_elsewhere(card);
        write_bytes(changed, "");
        ASSERT_EQ(program->wait(std::chrono::seconds(90)), 0);

        const std::string saved = vcard_text(amelia_file);
        EXPECT_THAT(saved, HasSubstr(test.theirs)) << "their change stays";
        EXPECT_THAT(saved, HasSubstr(test.kept));
        const auto [after, later] = read_shots({"after", "later"});
        ASSERT_TRUE(after && later);
        EXPECT_EQ(pixels_changed(*after, *later, card_control(u"lblNotice")) > 0, test.notice)
            << "a notice shows, then goes";
    }
}

TEST_F(Card, ADeletedDetailLeavesTheFileAndItsRowGoesAfterTheNotice) {
    constexpr std::int32_t work_phone = 3;
    Script script;
    script.wait(1.0);
    open_contact(script, amelia_row);
    tap_card(script, u"chkEdit");
    script.shot(shot("edit"));
    tap(script, delete_icon(work_phone));
    script.shot(shot("asked"));
    tap(script, row_confirm(work_phone));
    wait_for_notice(script);
    script.shot(shot("gone"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto [edit, asked, gone] = read_shots({"edit", "asked", "gone"});
    ASSERT_TRUE(edit && asked && gone);

    EXPECT_GT(pixels_changed(*edit, *asked, field_row(work_phone)), 0) << "the confirm button";
    EXPECT_EQ(pixels_changed(*edit, *asked, field_row(work_phone - 1)), 0);
    const std::string card = vcard_text(amelia_file);
    EXPECT_THAT(card, Not(HasSubstr("7946 0101"))) << card;
    EXPECT_THAT(card, HasSubstr("TEL;TYPE=CELL:+44 7700 900101"));
    EXPECT_THAT(card, HasSubstr("EMAIL")) << "the other details stay";
    for (std::int32_t i = work_phone; i + 1 < amelia_fields; ++i) {
        EXPECT_TRUE(same_picture(*gone, field_row(i), *edit, field_row(i + 1)))
            << "row " << i << " shows the detail that was below it";
    }
    // One row fewer: "Add detail" moves up after the last detail.
    EXPECT_TRUE(same_picture(*gone, field_row(amelia_fields - 1), *edit, field_row(amelia_fields)));
    EXPECT_FALSE(has_ink(*gone, field_text(amelia_fields))) << "one row fewer";
}

TEST_F(Card, ADeletedContactLosesItsFileAndLeavesTheList) {
    Script script;
    script.wait(1.0).shot(shot("list"));
    open_contact(script, amelia_row);
    tap_card(script, u"chkEdit");
    tap_card(script, u"btnDelete");
    script.shot(shot("asked"));
    tap(script, contact_confirm());
    wait_for_notice(script);
    script.shot(shot("gone"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto [list, asked, gone] = read_shots({"list", "asked", "gone"});
    ASSERT_TRUE(list && asked && gone);

    EXPECT_GT(pixels_changed(*list, *asked, card_control(u"btnDeleteConfirm")), 0);
    EXPECT_FALSE(std::filesystem::exists(contacts_folder() / amelia_file));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(contacts_folder()),
                            std::filesystem::directory_iterator()),
              59);
    const std::int32_t rows =
        (contact_list().bottom - contact_list().top) / list_int(u"AlphabetPanel", u"ItemHeight");
    for (std::int32_t i = amelia_row; i + 1 < rows; ++i) {
        EXPECT_TRUE(same_picture(*gone, contact_name(i), *list, contact_name(i + 1)))
            << "row " << i << " shows the contact that was below it";
    }
    EXPECT_TRUE(same_picture(*gone, contact_name(0), *list, contact_name(0)));
}

// A question left standing would be answered by the next Enter, meant for a number.
TEST_F(Card, LeavingEditModeDropsTheQuestionToDeleteTheContact) {
    Script script;
    script.wait(1.0);
    open_contact(script, amelia_row);
    script.shot(shot("view"));
    tap_card(script, u"chkEdit");
    tap_card(script, u"btnDelete");
    script.shot(shot("asked"));
    // The first tap on Done drops the question, the second leaves edit mode.
    tap_card(script, u"chkEdit");
    tap_card(script, u"chkEdit");
    script.key("Enter").wait(1.0);
    script.shot(shot("left"));
    ASSERT_EQ(run(script.quit()), 0);
    const auto [view, asked, left] = read_shots({"view", "asked", "left"});
    ASSERT_TRUE(view && asked && left);

    EXPECT_GT(pixels_changed(*view, *asked, card_control(u"lblDeleteQuestion")), 0);
    EXPECT_EQ(pixels_changed(*view, *left, card_control(u"btnDeleteConfirm")), 0);
    EXPECT_TRUE(std::filesystem::exists(contacts_folder() / amelia_file));
}

TEST_F(Card, TheFavoriteBoxPutsTheContactOnTheFavoritesTabAndTakesItOff) {
    Script ticking;
    ticking.wait(1.0);
    tap(ticking, tab(u"btnFavorites"));
    ticking.shot(shot("none"));
    tap(ticking, tab(u"btnAlphabet"));
    open_contact(ticking, amelia_row);
    tap_card(ticking, u"chkFavorite");
    tap_card(ticking, u"btnBack");
    tap(ticking, tab(u"btnFavorites"));
    ticking.shot(shot("favorite"));
    ASSERT_EQ(run(ticking.quit()), 0);
    const std::string favorites_while_ticked = favorites_text();

    // The next start finds her among the favorites and opens her card from there.
    Script clearing;
    clearing.wait(1.0);
    tap(clearing, tab(u"btnFavorites"));
    tap(clearing, SkinLayout::centre(favorite_row(0)));
    clearing.shot(shot("from_favorites"));
    tap_card(clearing, u"chkFavorite");
    tap_card(clearing, u"btnBack");
    clearing.shot(shot("cleared"));
    ASSERT_EQ(run(clearing.quit()), 0);

    const auto [none, favorite, from_favorites, cleared] =
        read_shots({"none", "favorite", "from_favorites", "cleared"});
    ASSERT_TRUE(none && favorite && from_favorites && cleared);
    EXPECT_FALSE(has_ink(*none, favorite_row(0))) << "no favorites at first";
    EXPECT_TRUE(has_ink(*favorite, favorite_row(0))) << "she is the only favorite";
    EXPECT_FALSE(has_ink(*favorite, favorite_row(1)));
    EXPECT_EQ(occurrences(favorites_while_ticked, "<f id="), 1) << favorites_while_ticked;
    for (std::int32_t i = 0; i < amelia_fields; ++i) {
        EXPECT_TRUE(has_ink(*from_favorites, field_text(i))) << "her detail " << i;
    }
    EXPECT_FALSE(has_ink(*cleared, favorite_row(0))) << "gone from the favorites tab";
    EXPECT_EQ(occurrences(favorites_text(), "<f "), 0) << favorites_text();
}

} // namespace
} // namespace pelicardia::testing
