// The contact card on its test skin over a Document of real vCard files in a temporary folder,
// driven by pointer events through the form stack. The opener that calls, messages, mails and
// opens pages is a script that records what it was given. The reference pictures are written
// anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_screens
//   --gtest_filter='ContactFormTest.Looks*'
// after an intended change; look at tests/reference/contact_form_*.png before committing them.

#include "screens/contact_form.h"

#include "contacts/contact.h"
#include "contacts/document.h"
#include "controls/edit_field.h"
#include "controls/fake_form_stack.h"
#include "controls/menu.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"
#include "skin/container.h"
#include "skin/skin.h"
#include "support/control_centre.h"
#include "support/environment.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/recording_listener.h"
#include "support/reference_picture.h"
#include "support/temporary_folder.h"
#include "window/key_code.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// The size for which the skin is loaded, which the form stack is given and at which the card is
// drawn for checking.
constexpr Point screen{240, 320};
// The list stands at (0, 120), 240 wide, with rows of 40 and an icon column of 30.
constexpr std::int32_t list_top = 120;
// While the list is not scrolled and the rows above are single lines, the middle of row n lies at
// y 120 + 40 * n + 20, so row 1 is hit at 180.
constexpr std::int32_t row_height = 40;

// Department, mobile, home phone, e-mail, web page: rows 0 to 4.
constexpr const char* anna_card = "UID:anna\r\n"
                                  "N:Adams;Anna;;;\r\n"
                                  "FN:Anna Adams\r\n"
                                  "ORG:Acme;Sales\r\n"
                                  "TEL;TYPE=CELL:+49 171 1234567\r\n"
                                  "TEL;TYPE=HOME:030 5550100\r\n"
                                  "EMAIL:anna@example.org\r\n"
                                  "URL:https://example.org/anna\r\n";
// Six numbers: more rows than the list shows.
constexpr const char* carl_card = "UID:carl\r\n"
                                  "N:Berg;Carl;;;\r\n"
                                  "FN:Carl Berg\r\n"
                                  "TEL;TYPE=CELL:0171 1000001\r\n"
                                  "TEL;TYPE=WORK:030 1000002\r\n"
                                  "TEL;TYPE=WORK:030 1000003\r\n"
                                  "TEL;TYPE=HOME:030 1000004\r\n"
                                  "TEL;TYPE=HOME:030 1000005\r\n"
                                  "TEL;TYPE=VOICE:030 1000006\r\n";

// An image as a vCard 4.0 PHOTO line.
std::string photo_line(std::string bytes, std::string_view type) {
    // The digits stand in the order of their values, so that six bits of the input can be used as
    // an index.
    static constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Taken before the padding is added: both the loop and the choice of '=' go by the real
    // length.
    const std::size_t length = bytes.size();
    std::string line = "PHOTO:data:image/" + std::string(type) + ";base64,";
    // Fills up to a multiple of three with zero bytes, so that the last group can read its second
    // and third byte. A length that is one already gets (3 - 0) % 3 = 0 more.
    bytes.append((3 - bytes.size() % 3) % 3, '\0');
    for (std::size_t i = 0; i < length; i += 3) {
        // The bytes go through an unsigned type first. A char may be signed, and a byte such as
        // 0x89, the first of a PNG file, would otherwise spread its sign over the upper bits of
        // the group.
        const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                    static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                    static_cast<std::uint8_t>(bytes[i + 2]);
        for (std::size_t j = 0; j < 4; ++j) {
            // A last group of one byte gives two digits and two '='. With a length of 4 the second
            // group starts at i = 3: 3 and 4 are within the length and give digits, 5 and 6 are
            // beyond it and give '='. The shifts 18, 12, 6 and 0 take the digits from the top
            // down.
            line += i + j <= length ? digits[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return line + "\r\n";
}

// A solid red PNG as a vCard 4.0 PHOTO line.
std::string red_photo_line() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 8;
    image.format = PNG_FORMAT_RGB;
    // Three bytes a pixel, black at first. The loop then sets the first byte of each three, which
    // is the red.
    std::vector<std::uint8_t> pixels(8 * 8 * 3, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = 0xFF;
    }
    // Goes in as the room there is and comes back as the number of bytes written, to which the
    // string is then cut. 1024 is ample for 64 pixels of one colour.
    png_alloc_size_t length = 1024;
    std::string bytes(length, '\0');
    png_image_write_to_memory(&image, bytes.data(), &length, 0, pixels.data(), 0, nullptr);
    bytes.resize(length);
    return photo_line(std::move(bytes), "png");
}

// One of the photos the build makes that cost much to decode.
std::string heavy_photo_line(const char* name, std::string_view type) {
    std::ifstream file(std::filesystem::path(PELICARDIA_HEAVY_PHOTOS) / name, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), {}};
    // A file that could not be read would give an empty photo, and a test that expects the
    // placeholder would pass without having decoded anything.
    EXPECT_GT(bytes.size(), 100'000u) << name;
    return photo_line(std::move(bytes), type);
}

using testing::centre_of;

// Each test gets a folder of its own with Anna's and Carl's cards, a document loaded from it and
// the card form on a stack above an owner form. Pointer and key events enter at the top form of
// the stack; what they change is then checked on the controls, in the document and in the card's
// file. The document learns of a file changed from outside through notice_change(), or by reading
// the card again when it is opened.
class ContactFormTest : public ::testing::Test {
protected:
    ContactFormTest() {
        // A fixed time zone, so that nothing that shows or stores a time depends on the machine.
        m_environment.set("TZ", "UTC");
        write_opener();
        // The clock comes before the scheduler and both before the form, whose photos arrive
        // through the scheduler. The destructor goes the other way round.
        platform::install_clock(&m_clock);
        m_scheduler = std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_CARD_SKIN), {screen, 96});
        // The folder and its cards must be there before load_contacts() reads them below.
        std::filesystem::create_directories(contacts());
        write_card("anna.vcf", anna_card);
        write_card("carl.vcf", carl_card);
        m_document = std::make_unique<Document>(DocumentFiles{m_folder.file("contacts"),
                                                              m_folder.file("records.db"),
                                                              m_folder.file("favorites.xml"), u""});
        m_document->store().load_contacts();
        m_document->restore_sorting(SortingMode::last_name);
        m_document->finish_loading();
        m_form = std::make_unique<ContainerContact>(m_skin, m_listener, *m_document);
        m_main = std::make_unique<Container>(m_skin, u"Owner", SkinMode::Form, &m_listener,
                                             Point{0, 0}, screen);
        // Lies below the card for the whole test, so a closed card is seen by this form being on
        // top again.
        m_stack.push_form(*m_main);
    }
    ~ContactFormTest() override {
        // The form goes before the document whose contact it shows, and both before the scheduler.
        // The clock is uninstalled last, while the member it points to still exists.
        m_form.reset();
        m_main.reset();
        m_document.reset();
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
    }

    std::filesystem::path contacts() const { return m_folder / "contacts"; }
    void write_card(const std::string& name, const std::string& body) const {
        // The stream is a temporary, so the file is complete and closed when the function returns.
        // An existing card is overwritten in place, and the version is always 3.0; cards of other
        // versions are written by their test itself.
        std::ofstream(contacts() / name) << "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                         << body << "END:VCARD\r\n";
    }
    // Gives the exact bytes with their line ends. A file that does not exist reads as an empty
    // text.
    std::string card_text(const std::string& name) const {
        std::ifstream file(contacts() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // Ids are given out at run time, so tests look contacts up by first name. A test that changes
    // the first name has to take the id beforehand, since the old name finds no one afterwards.
    ContactId id_of(std::u16string_view first_name) const {
        for (const ContactEntry* entry : m_document->all()) {
            if (entry->contact.first_name == first_name) {
                return entry->contact.id;
            }
        }
        ADD_FAILURE() << "no contact " << platform::utf16_to_utf8(first_name);
        return 0;
    }
    const Contact& contact(std::u16string_view first_name) const {
        return m_document->find_entry(id_of(first_name))->contact;
    }

    ContainerContact& card() const { return *m_form; }
    Container& top() const { return *m_stack.top_form(); }
    bool card_shown() const { return m_stack.top_form() == m_form.get(); }
    Control& control(std::u16string_view id) const { return *card().find_control(id); }
    bool visible(std::u16string_view id) const { return control(id).is_visible(); }
    std::u16string text(std::u16string_view id) const {
        // A cast to a reference throws if the skin gives this id to another type of control, so
        // the test fails there instead of reading something else.
        return dynamic_cast<Button&>(control(id)).text();
    }
    EditField& edit_field(std::u16string_view id) const {
        return dynamic_cast<EditField&>(control(id));
    }
    CheckBox& check_box(std::u16string_view id) const {
        return dynamic_cast<CheckBox&>(control(id));
    }
    FieldList& fields() const { return dynamic_cast<FieldList&>(control(u"listFields")); }

    // A failed ASSERT in a helper like this ends the helper alone; the test that called it goes
    // on.
    void open(std::u16string_view first_name) {
        card().open_contact(id_of(first_name));
        ASSERT_TRUE(card_shown());
    }
    void open_in_edit_mode(std::u16string_view first_name) {
        open(first_name);
        tap(u"chkEdit");
        ASSERT_TRUE(card().edit_mode());
    }

    // Events go to whichever form is on top, as they would from the window. Once a keyboard has
    // opened, the same helper therefore reaches its keys and not the card.
    void down(Point at) { top().pointer_down({at.x, at.y, m_time, 0, 0}); }
    void up(Point at) { top().pointer_up({at.x, at.y, m_time, 0, 0}); }
    void tap(Point at) {
        down(at);
        up(at);
    }
    void tap(std::u16string_view id) { tap(centre_of(control(id))); }
    void key(KeyCode code) {
        top().key_down(code);
        top().key_up(code);
    }
    // A press on the list that rests long enough to become a tap.
    void tap_list(Point at) {
        down(at);
        for (int frame = 0; frame < 10; ++frame) {
            // Ten frames of 10 ms, with the event time kept in step, so the release comes 100 ms
            // after the press. A plain tap() has both at the same moment, which suffices for
            // buttons.
            top().animate(0.01);
            m_time += 10;
        }
        up(at);
    }
    // x within the row, on the row's vertical middle.
    void tap_row(std::int32_t row, std::int32_t x) {
        // Counts from the top edge of the list on the screen. When the list is scrolled, row 1
        // means whatever lies 60 pixels below that edge, not the second detail.
        tap_list({x, list_top + row * row_height + row_height / 2});
    }
    // Drags the rows up by distance and lets go of them at rest.
    void drag_list(std::int32_t distance) {
        down({100, 250});
        m_time += 10;
        top().pointer_move({100, 250 - distance, m_time, 0, 0});
        // A rest of 400 ms before the release, so that the rows are let go without speed and do
        // not glide on.
        m_time += 400;
        up({100, 250 - distance});
    }
    // Lets a show or hide animation run out.
    void settle() {
        // 100 frames of 0.01 seconds give every animation one second to finish.
        for (int frame = 0; frame < 100; ++frame) {
            top().animate(0.01);
        }
    }
    // Scrolls the list to its end, where "Add detail" is, and taps it.
    void tap_add_row() {
        // Farther than the list can scroll, so it ends at its last row whatever the card holds.
        drag_list(400);
        settle();
        // The last row's place in the content less the scroll is its place in the list. This
        // reckons with rows of equal height, so it does not fit a card whose note takes several
        // lines.
        const auto top = static_cast<std::int32_t>((fields().item_count() - 1) * row_height -
                                                   fields().get_scroll());
        tap_list({100, list_top + top + row_height / 2});
        settle();
    }
    std::vector<std::pair<std::u16string, std::u16string>> choices();
    void add_detail(std::u16string_view text, std::u16string value);
    EditField& invisible_field() const { return edit_field(u"editInvisible"); }
    // Types text into the keyboard that is open and accepts it.
    void type_and_accept(EditField& field, std::u16string typed) {
        // The keyboard is a form of its own that covers the card. The text is put straight into
        // its line instead of being typed key by key, but it reaches the field only with the tap
        // on "btnOk", after which the card must be on top again.
        ASSERT_EQ(m_stack.top_form(), &field.keyboard());
        field.text_button().set_text(std::move(typed));
        tap(centre_of(*field.keyboard().find_control(u"btnOk")));
        ASSERT_TRUE(card_shown());
    }

    // Lets the photo decode on the card's worker and arrive, as the main loop would.
    void wait_for_photo() {
        // The decoded photo is handed over by process_actives() on this thread, so the loop has to
        // call it and not just sleep. It has no time limit of its own.
        while (card().is_loading_photo()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_scheduler->process_actives();
        }
    }
    Pixel photo_centre() const {
        // The whole card is drawn on a new surface, and the pixel in the middle of the photo
        // button tells whether the placeholder or a photo is shown.
        RenderSurface picture(screen);
        card().paint(picture, {0, 0});
        const Point centre = centre_of(control(u"btnPhoto"));
        return picture.target()->row(centre.y)[centre.x];
    }

    // The store's notice that a card changed, as the folder's watcher delivers it.
    void notice_change(ContactId id) { m_document->on_contact_changed(m_document->store(), id); }

    // The URIs the opener was started with, once there are count of them; waits a few seconds
    // at most.
    std::vector<std::string> opened(std::size_t count) const {
        // The opener is a process of its own, so its record appears some time after the tap. 500
        // rounds of 10 ms make 5 seconds at most; with a count of 0 there is no wait at all, and
        // the result is whatever has finished by then.
        for (int attempt = 0; attempt < 500 && finished_runs().size() < count; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> uris;
        // The records come in the order of their file names, which are process numbers, and not in
        // the order of the starts. A test with two starts must compare without regard to order.
        for (const std::filesystem::path& run : finished_runs()) {
            std::ifstream file(run, std::ios::binary);
            uris.emplace_back(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
        }
        return uris;
    }

    // Declared first and so destroyed last, after the members that have files in it.
    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    platform::ManualClock m_clock{1000};
    std::unique_ptr<CActiveScheduler> m_scheduler;
    FakeFormStack m_stack{screen};
    Skin m_skin;
    // Whatever the card passes on.
    testing::RecordingListener m_listener;
    std::unique_ptr<Document> m_document;
    // The form below the card; the keyboard skin's owner form.
    std::unique_ptr<Container> m_main;
    std::unique_ptr<ContainerContact> m_form;
    // The time stamp of the pointer events. It begins at the same 1000 as m_clock, but the helpers
    // move it alone and leave the clock where it is.
    std::uint32_t m_time = 1000;

private:
    // Each start leaves a file of its own holding its one argument; complete or not at all.
    void write_opener() {
        const std::filesystem::path script = m_folder / "opener";
        // $$ is the shell's process number and gives each start its own file name. printf with
        // '%s' adds no line break and reads nothing in the argument as a format, so the file holds
        // the argument and nothing else.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "record=\"$(dirname \"$0\")/runs/$$\"\n"
                                 "printf '%s' \"$1\" > \"$record.part\"\n"
                                 "mv \"$record.part\" \"$record\"\n";
        // The script is started as a program, for which a newly written file lacks the right.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::create_directory(m_folder / "runs");
        m_environment.set("PELICARDIA_OPENER", script.string());
    }
    std::set<std::filesystem::path> finished_runs() const {
        std::set<std::filesystem::path> runs;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "runs")) {
            if (entry.path().extension() != ".part") {
                runs.insert(entry.path());
            }
        }
        return runs;
    }
};

TEST_F(ContactFormTest, OpeningShowsTheContactInViewMode) {
    open(u"Anna");
    EXPECT_FALSE(card().edit_mode());
    // A name has two controls, a "frm" one for viewing and a "btn" one for editing. Both are
    // filled when the card opens, and the mode merely decides which of them is visible.
    EXPECT_EQ(text(u"frmFirst"), u"Anna");
    EXPECT_EQ(text(u"frmLast"), u"Adams");
    EXPECT_EQ(text(u"frmCompany"), u"Acme");
    EXPECT_EQ(text(u"btnFirst"), u"Anna");
    // Sales, the second part of ORG, counts as a detail of its own, while Acme goes to the company
    // field. With two numbers, an e-mail address and a web page that makes five; in view mode no
    // row for adding follows.
    EXPECT_EQ(fields().item_count(), 5);
    EXPECT_EQ(fields().selection(), -1);
    for (const char16_t* shown : {u"btnBack", u"chkFavorite", u"frmFirst", u"frmCompany"}) {
        EXPECT_TRUE(visible(shown)) << platform::utf16_to_utf8(shown);
    }
    for (const char16_t* hidden :
         {u"btnDelete", u"btnDeleteConfirm", u"btnFirst", u"btnCompany", u"editInvisible"}) {
        EXPECT_FALSE(visible(hidden)) << platform::utf16_to_utf8(hidden);
    }
    EXPECT_FALSE(control(u"btnPhoto").is_enabled());
    EXPECT_FALSE(control(u"frmFirst").is_enabled());
}

TEST_F(ContactFormTest, EditModeTurnsTheLayoutOverAndOpeningAgainLeavesIt) {
    open_in_edit_mode(u"Anna");
    for (const char16_t* shown : {u"btnDelete", u"btnFirst", u"btnLast", u"btnCompany"}) {
        EXPECT_TRUE(visible(shown)) << platform::utf16_to_utf8(shown);
        EXPECT_TRUE(control(shown).is_enabled()) << platform::utf16_to_utf8(shown);
    }
    for (const char16_t* hidden : {u"btnBack", u"chkFavorite", u"frmFirst", u"frmLast"}) {
        EXPECT_FALSE(visible(hidden)) << platform::utf16_to_utf8(hidden);
    }
    EXPECT_TRUE(control(u"btnPhoto").is_enabled());

    // The card is taken off the stack while it is still in edit mode, so the next opening has to
    // turn back the mode, the check mark and the visible controls.
    m_stack.remove_form(card());
    open(u"Carl");
    EXPECT_FALSE(card().edit_mode());
    EXPECT_FALSE(check_box(u"chkEdit").is_checked());
    EXPECT_TRUE(visible(u"btnBack"));
    EXPECT_EQ(text(u"frmFirst"), u"Carl");
}

TEST_F(ContactFormTest, BackClosesTheCard) {
    open(u"Anna");
    tap(u"btnBack");
    EXPECT_EQ(m_stack.top_form(), m_main.get());
    EXPECT_FALSE(card().is_visible());
}

// Only the open card's entry holds every detail; the others are read from their files again.
TEST_F(ContactFormTest, EachOpeningShowsEveryDetailOfTheCardAsItsFileHoldsIt) {
    open(u"Anna");
    EXPECT_EQ(fields().item_count(), 5);
    tap(u"btnBack");
    open(u"Carl");
    EXPECT_EQ(fields().item_count(), 6);
    tap(u"btnBack");
    // Changed without a notice, so the sixth row can show only if opening reads the file again.
    write_card("anna.vcf", std::string(anna_card) + "NOTE:Changed while the card was closed\r\n");
    open(u"Anna");
    EXPECT_EQ(fields().item_count(), 6) << "the file as it is now, before its notice";
    tap(u"btnBack");
    open(u"Anna");
    EXPECT_EQ(fields().item_count(), 6);
}

TEST_F(ContactFormTest, ACardThatCannotBeReadShowsTheNumbersItsEntryKeeps) {
    // Removed without a notice: the document still has the contact, but opening it finds no file
    // to read.
    std::filesystem::remove(contacts() / "anna.vcf");
    open(u"Anna");
    EXPECT_EQ(text(u"frmFirst"), u"Anna");
    // Of Anna's five details only the two telephone numbers are left, now as rows 0 and 1, since
    // the department, which came first, is gone with the rest.
    ASSERT_EQ(fields().item_count(), 2);
    EXPECT_EQ(contact(u"Anna").field(0).kind, u"mobile");
    EXPECT_EQ(contact(u"Anna").field(0).value, u"+49 171 1234567");
    EXPECT_EQ(contact(u"Anna").field(1).kind, u"phone");
    EXPECT_EQ(contact(u"Anna").field(1).value, u"030 5550100");
}

// The details that only a card shows still find their contact.
TEST_F(ContactFormTest, TheSearchFindsByADetailThatOnlyTheCardHolds) {
    const SearchIndex& index = m_document->search_index();
    // A reference to the keys in the document's own entry, so the later checks see what the
    // notices have made of them.
    const SearchKeys& anna = m_document->find_entry(id_of(u"Anna"))->search;
    // Part of the e-mail address, a detail that the entry does not keep while its card is closed.
    // It can be found only through the search keys.
    const SearchQuery query = index.text_query(u"anna@example");
    EXPECT_TRUE(SearchIndex::matches(anna, query));
    open(u"Carl");
    notice_change(id_of(u"Anna"));
    EXPECT_TRUE(SearchIndex::matches(anna, query)) << "read again while another card is open";
    std::filesystem::remove(contacts() / "carl.vcf");
    notice_change(id_of(u"Carl"));
    EXPECT_TRUE(SearchIndex::matches(m_document->find_entry(id_of(u"Carl"))->search,
                                     index.text_query(u"1000006")))
        << "a card that cannot be read keeps its keys";
}

// Rows: 0 Department, 1 mobile, 2 home phone, 3 e-mail, 4 web page. The SMS picture is 16 wide
// at the right end of telephone rows.
struct ViewTapCase {
    const char* name;
    std::int32_t row;
    // The border between the two actions lies between 223 and 225, where the last 16 of the row's
    // 240 pixels begin. The picture itself is drawn 3 pixels farther left.
    std::int32_t x;
    const char* uri;
};

// Each row of the table becomes a test with a new fixture, so the opener's folder holds the record
// of that one tap and of no earlier one.
class ViewTapTest : public ContactFormTest, public ::testing::WithParamInterface<ViewTapCase> {};

TEST_P(ViewTapTest, ATapActsOnTheDetail) {
    open(u"Anna");
    tap_row(GetParam().row, GetParam().x);
    // The blanks of a number become hyphens in the URI: "+49 171 1234567" is opened as
    // "tel:+49-171-1234567". A web address is passed on as it is.
    EXPECT_THAT(opened(1), ElementsAre(GetParam().uri));
}

INSTANTIATE_TEST_SUITE_P(
    Details, ViewTapTest,
    ::testing::Values(ViewTapCase{"MobileRightEndSendsAnSms", 1, 230, "sms:+49-171-1234567"},
                      ViewTapCase{"MobileElsewhereCalls", 1, 223, "tel:+49-171-1234567"},
                      ViewTapCase{"PhoneRightEndSendsAnSms", 2, 225, "sms:030-5550100"},
                      ViewTapCase{"PhoneTextCalls", 2, 100, "tel:030-5550100"},
                      ViewTapCase{"EmailWritesAMail", 3, 100, "mailto:anna@example.org"},
                      ViewTapCase{"UrlOpensThePage", 4, 100, "https://example.org/anna"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactFormTest, AnActionWithoutAnOpenerSaysSoOnTheCard) {
    // Replaces the script set by the fixture with a path where no file exists, so the start itself
    // fails.
    m_environment.set("PELICARDIA_OPENER", (m_folder / "no-opener").string());
    open(u"Anna");
    EXPECT_FALSE(visible(u"lblNotice"));
    tap_row(1, 100);
    EXPECT_TRUE(visible(u"lblNotice"));
    EXPECT_EQ(text(u"lblNotice"), m_skin.translate(u"ActionFailed"));
}

TEST_F(ContactFormTest, ADepartmentShowsItsCaptionAndCannotBeCalled) {
    open(u"Anna");
    const ContactField& department = contact(u"Anna").field(0);
    EXPECT_EQ(department.kind, field_kind::department);
    // Tapped on the text, where a number would be called, and at the right end, where a number
    // would get a message.
    tap_row(0, 100);
    tap_row(0, 230);
    EXPECT_THAT(opened(0), IsEmpty());

    // Drawn like a row of caption "Department: " and the value, with the "other" picture.
    RenderSurface row({240, row_height});
    fields().render_item(0, row, {0, 0}, {240, row_height}, false, false);
    const RenderSurface& other = fields().picture(FieldPicture::other);
    // The 16 by 16 picture is centred in the icon column of 30 and the row of 40, so it begins at
    // (7, 12). Its pixel (8, 8) is therefore found at (15, 20) of the row.
    EXPECT_EQ(row.target()->row(20)[15], other.target()->row(8)[8]);
    // Makes sure that the match above means something: the telephone picture has another colour at
    // that point.
    EXPECT_NE(row.target()->row(20)[15], fields().picture(FieldPicture::phone).target()->row(8)[8]);
}

// A keypad's Enter reports the cursor's row, which may be none (-1) or past the last detail.
TEST_F(ContactFormTest, ActivatingNoDetailDoesNothingInEitherMode) {
    open(u"Anna");
    const auto count = static_cast<std::int32_t>(contact(u"Anna").fields.size());
    // View mode has to come first, because the card opens in it and the second pass merely turns
    // it over.
    for (const bool editing : {false, true}) {
        if (editing) {
            tap(u"chkEdit");
        }
        // In edit mode the second index, 5, is the row that adds a detail. Even then the card has
        // to stay the top form.
        for (const std::int32_t index : {-1, count}) {
            card().on_item_activated(fields(),
                                     ItemEvent{.source = 0, .index = index, .point = {0, 0}});
        }
        EXPECT_EQ(m_stack.top_form(), &card()) << "no keyboard opened, editing " << editing;
    }
    EXPECT_THAT(opened(0), IsEmpty());
}

TEST_F(ContactFormTest, TelephoneRowsShowTheSmsPictureOnlyInViewMode) {
    open(u"Anna");
    const Pixel sms = fields().picture(FieldPicture::sms).target()->row(8)[8];
    RenderSurface row({240, row_height});
    // Right end minus 3, centred: the picture covers x 221 to 236.
    fields().render_item(1, row, {0, 0}, {240, row_height}, false, false);
    EXPECT_EQ(row.target()->row(20)[228], sms);
    EXPECT_EQ(row.target()->row(20)[15],
              fields().picture(FieldPicture::mobile).target()->row(8)[8]);

    // The icon column changes with the mode: in view mode it shows the kind of the detail, in edit
    // mode the bin that deletes it. The row is drawn on the same surface again, so it also has to
    // cover the SMS picture left there before.
    tap(u"chkEdit");
    fields().render_item(1, row, {0, 0}, {240, row_height}, false, false);
    EXPECT_NE(row.target()->row(20)[228], sms);
    EXPECT_EQ(row.target()->row(20)[15],
              fields().picture(FieldPicture::delete_).target()->row(8)[8]);
}

TEST_F(ContactFormTest, InEditModeATapOnANumberEditsIt) {
    open_in_edit_mode(u"Anna");
    // In view mode this very spot sends a message; in edit mode it must open the number for
    // editing and start nothing.
    tap_row(1, 230);
    EXPECT_THAT(opened(0), IsEmpty());
    // One hidden field serves whichever row is being edited. It is given the row's value when the
    // keyboard opens and is hidden again once the text is accepted.
    EditField& detail = edit_field(u"editInvisible");
    EXPECT_EQ(detail.text_button().text(), u"+49 171 1234567");
    type_and_accept(detail, u"+49 171 7654321");

    EXPECT_EQ(contact(u"Anna").field(1).value, u"+49 171 7654321");
    EXPECT_THAT(card_text("anna.vcf"), HasSubstr("+49 171 7654321"));
    // The old number has to be gone as well, or the edit would have added a line instead of
    // changing one.
    EXPECT_THAT(card_text("anna.vcf"), Not(HasSubstr("1234567")));
    EXPECT_FALSE(visible(u"editInvisible"));
}

TEST_F(ContactFormTest, ANumberAnotherProgramChangesWhileTheKeyboardIsOpenKeepsTheirValue) {
    const ContactId anna = id_of(u"Anna");
    open_in_edit_mode(u"Anna");
    tap_row(1, 230);
    std::string theirs = anna_card;
    // Changes the very number that the keyboard is open on.
    theirs.replace(theirs.find("1234567"), 7, "5550000");
    write_card("anna.vcf", theirs);
    notice_change(anna);
    // Their change alone is no conflict yet. The message comes only when the typed text is
    // accepted and meets a number that is no longer the one the edit began with.
    EXPECT_FALSE(visible(u"lblNotice"));
    type_and_accept(edit_field(u"editInvisible"), u"+49 171 7654321");

    EXPECT_THAT(card_text("anna.vcf"), HasSubstr("+49 171 5550000"));
    EXPECT_THAT(card_text("anna.vcf"), Not(HasSubstr("7654321")));
    // The row takes over the other program's number as well, so that the screen and the file agree
    // after the typed text was dropped.
    EXPECT_EQ(contact(u"Anna").field(1).value, u"+49 171 5550000");
    EXPECT_TRUE(visible(u"lblNotice"));
    EXPECT_EQ(text(u"lblNotice"), m_skin.translate(u"CardChangedElsewhere"));
}

// The other program's change reaches the card while the keyboard is open on another detail:
// Done saves the edit, and their change stays.
TEST_F(ContactFormTest, AChangeNoticedWhileTheKeyboardIsOpenOnAnotherDetailKeepsBoth) {
    const ContactId anna = id_of(u"Anna");
    open_in_edit_mode(u"Anna");
    tap_row(1, 230);
    std::string theirs = anna_card;
    // Changes the home number, while the keyboard is open on the mobile number.
    theirs.replace(theirs.find("5550100"), 7, "5550199");
    write_card("anna.vcf", theirs);
    notice_change(anna);
    type_and_accept(edit_field(u"editInvisible"), u"+49 171 7654321");

    EXPECT_THAT(card_text("anna.vcf"), HasSubstr("TEL;TYPE=CELL:+49 171 7654321\r\n"));
    EXPECT_THAT(card_text("anna.vcf"), HasSubstr("TEL;TYPE=HOME:030 5550199\r\n"));
    EXPECT_EQ(contact(u"Anna").field(1).value, u"+49 171 7654321");
    EXPECT_FALSE(visible(u"lblNotice"));
}

TEST_F(ContactFormTest, AReadOnlyCardCannotBeEditedAndThePencilSaysWhy) {
    const std::string before = card_text("anna.vcf");
    // Without the right to write, edit mode is refused at the pencil, before anything has been
    // typed that could not be saved.
    std::filesystem::permissions(contacts() / "anna.vcf", std::filesystem::perms::owner_read);
    open(u"Anna");
    tap(u"chkEdit");
    EXPECT_FALSE(card().edit_mode());
    EXPECT_TRUE(visible(u"lblNotice"));
    EXPECT_EQ(text(u"lblNotice"), m_skin.translate(u"CardReadOnly"));
    EXPECT_EQ(card_text("anna.vcf"), before);
}

// The save of a first name fails: the edit stays on screen, the file as it was with no other
// file beside it, and the notice tells why.
TEST_F(ContactFormTest, AFailedSaveKeepsTheEditOnScreenAndSaysWhy) {
    struct Case {
        const char* name;
        bool read_only_card; // made read-only while it was being edited; otherwise a full disk
        std::u16string_view notice;
    };
    const ContactId anna = id_of(u"Anna");
    for (const Case& test : {Case{"read-only card", true, u"CardReadOnly"},
                             Case{"full disk", false, u"CardNoSpace"}}) {
        SCOPED_TRACE(test.name);
        // The card as it was, and the card screen's edit of the case before forgotten.
        write_card("anna.vcf", anna_card);
        notice_change(anna);
        const std::string before = card_text("anna.vcf");
        open_in_edit_mode(u"Anna");
        // The right is taken away only after edit mode was entered, since the pencil would
        // otherwise refuse and the save would never be tried.
        if (test.read_only_card) {
            std::filesystem::permissions(contacts() / "anna.vcf",
                                         std::filesystem::perms::owner_read);
        }
        tap(u"btnFirst");
        {
            // Below the card's size; none while the card is read-only.
            const std::optional<testing::FileSizeLimit> full_disk =
                test.read_only_card ? std::nullopt : std::make_optional<testing::FileSizeLimit>(16);
            // Accepted inside the block, so that the limit holds during the save and is lifted
            // before the next pass writes its card.
            type_and_accept(edit_field(u"btnFirst"), u"Anne");
        }
        // The new name stays on the screen although the file below still has the old one.
        EXPECT_EQ(text(u"frmFirst"), u"Anne");
        EXPECT_TRUE(visible(u"lblNotice"));
        EXPECT_EQ(text(u"lblNotice"), m_skin.translate(test.notice));
        EXPECT_EQ(card_text("anna.vcf"), before);
        // As many files as contacts, so the failed save has left no half-written file beside the
        // card.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(contacts()),
                                std::filesystem::directory_iterator()),
                  static_cast<std::ptrdiff_t>(m_document->all().size()));
        // Given back so that the next pass can write the card again.
        std::filesystem::permissions(contacts() / "anna.vcf", std::filesystem::perms::owner_all);
        m_stack.remove_form(card());
    }
}

TEST_F(ContactFormTest, EditingTheFirstNameChangesTheCardAndTheFile) {
    // Taken before the edit, because id_of(u"Anna") finds no one once she is called Anne.
    const ContactId anna = id_of(u"Anna");
    open_in_edit_mode(u"Anna");
    tap(u"btnFirst");
    type_and_accept(edit_field(u"btnFirst"), u"Anne");
    EXPECT_EQ(text(u"frmFirst"), u"Anne");
    EXPECT_EQ(m_document->find_entry(anna)->contact.first_name, u"Anne");
    const std::string file = card_text("anna.vcf");
    // The first name is part of two lines, the structured N and the displayed FN, and both have to
    // follow the edit.
    EXPECT_THAT(file, HasSubstr("N:Adams;Anne;;;"));
    EXPECT_THAT(file, HasSubstr("FN:Anne Adams"));

    // The program's own save comes back as a notice too. It must neither undo the edit nor end
    // edit mode.
    notice_change(anna);
    EXPECT_EQ(text(u"btnFirst"), u"Anne");
    EXPECT_TRUE(card().edit_mode());
}

TEST_F(ContactFormTest, EditingTheCompanyWritesTheLogLine) {
    testing::LogCapture log;
    open_in_edit_mode(u"Anna");
    tap(u"btnCompany");
    type_and_accept(edit_field(u"btnCompany"), u"Initech");
    EXPECT_THAT(log.new_text(), HasSubstr("BUG! company = Initech\n"));
    EXPECT_EQ(text(u"frmCompany"), u"Initech");
    // Only the first part of ORG is the company, so the department behind the semicolon has to
    // survive.
    EXPECT_THAT(card_text("anna.vcf"), HasSubstr("ORG:Initech;Sales"));
}

TEST_F(ContactFormTest, ACancelledKeyboardChangesNothing) {
    open_in_edit_mode(u"Anna");
    const std::string before = card_text("anna.vcf");
    tap(u"btnLast");
    EditField& last = edit_field(u"btnLast");
    // Changes the keyboard's line alone; the field takes the text over on "btnOk", which is not
    // pressed here.
    last.text_button().set_text(u"Zander");
    tap(centre_of(*last.keyboard().find_control(u"btnCancel")));
    ASSERT_TRUE(card_shown());
    EXPECT_EQ(text(u"btnLast"), u"Adams");
    EXPECT_EQ(card_text("anna.vcf"), before);
}

TEST_F(ContactFormTest, DeletingADetailEmptiesItAndTheNoticeTakesTheRowAway) {
    open_in_edit_mode(u"Anna");
    // x 10 lies in the icon column, on the bin of the home number. Row 2 begins at y 120 + 80 =
    // 200, so the confirm button, 5 below the row's top, has to appear at 205.
    tap_row(2, 10);
    settle();
    ASSERT_TRUE(visible(u"btnDeleteConfirm"));
    // Beside the row's right end, in the row's middle.
    EXPECT_EQ(control(u"btnDeleteConfirm").position(), (Point{180, list_top + 2 * row_height + 5}));
    tap(u"btnDeleteConfirm");
    EXPECT_FALSE(visible(u"btnDeleteConfirm"));
    // The number leaves the file at once, before the notice below; the list takes its row away
    // when the notice comes.
    EXPECT_THAT(card_text("anna.vcf"), Not(HasSubstr("5550100")));

    notice_change(id_of(u"Anna"));
    // Four details, then the row that adds one.
    EXPECT_EQ(fields().item_count(), 5);
    EXPECT_TRUE(fields().is_add_row(4));
    // The e-mail address has moved up from row 3 to the place of the deleted number.
    EXPECT_EQ(contact(u"Anna").field(2).kind, field_kind::e_mail);
    EXPECT_TRUE(card_shown());
}

TEST_F(ContactFormTest, DeletingTheContactRemovesItsFileAndClosesTheCard) {
    open_in_edit_mode(u"Anna");
    tap(u"btnDelete");
    settle();
    ASSERT_TRUE(visible(u"btnDeleteConfirm"));
    // Over the bin, corner to corner, clear of "chkEdit", which a tap meant for Done would hit.
    EXPECT_EQ(control(u"btnDeleteConfirm").position(), (Point{0, 0}));
    tap(u"btnDeleteConfirm");
    // No notice is sent here: deleting from the card removes the file and closes the form by
    // itself, and the other card stays.
    EXPECT_FALSE(std::filesystem::exists(contacts() / "anna.vcf"));
    EXPECT_TRUE(std::filesystem::exists(contacts() / "carl.vcf"));
    EXPECT_EQ(m_stack.top_form(), m_main.get());
}

// A question left standing would be answered by the next Enter, the key that calls a number.
TEST_F(ContactFormTest, EveryWayOfLeavingAPendingDeletionCancelsIt) {
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"the key that leaves edit mode", [&] { key(KeyCode::SoftLeft); }},
        {"a tap on Done", [&] { tap(u"chkEdit"); }},
        {"opening another card",
         [&] {
             m_stack.remove_form(card());
             card().open_contact(id_of(u"Carl"));
         }},
        {"Escape", [&] { key(KeyCode::Esc); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        // Every way starts from the same state, in edit mode on Anna's card. This needs her file
        // to exist still, so a deletion that was not cancelled would also break the ways that
        // follow.
        open_in_edit_mode(u"Anna");
        // The key of the bin, which asks for the deletion of the whole contact.
        key(KeyCode::Star);
        settle();
        ASSERT_TRUE(visible(u"btnDeleteConfirm"));
        EXPECT_TRUE(visible(u"lblDeleteQuestion"));
        leave();
        EXPECT_FALSE(visible(u"btnDeleteConfirm"));
        EXPECT_FALSE(visible(u"lblDeleteQuestion"));
        // Were the question still waiting, this key would answer it and the file checked next
        // would be gone.
        key(KeyCode::Enter);
        EXPECT_TRUE(std::filesystem::exists(contacts() / "anna.vcf"));
        m_stack.remove_form(card());
    }
}

// Back and the bin are never on the same key, so that Back in view mode cannot ask, nor the
// bin's key close the card.
TEST_F(ContactFormTest, BackAndTheBinHaveKeysOfTheirOwn) {
    open_in_edit_mode(u"Anna");
    // The key of Back. In edit mode, where Back is hidden, it must neither ask for a deletion nor
    // close the card.
    key(KeyCode::SoftRight);
    EXPECT_FALSE(visible(u"btnDeleteConfirm"));
    EXPECT_TRUE(card_shown());
    tap(u"chkEdit");
    // The key of the bin, now in view mode, where the bin is hidden and the key must do nothing.
    key(KeyCode::Star);
    EXPECT_FALSE(visible(u"btnDeleteConfirm"));
    key(KeyCode::SoftRight);
    EXPECT_FALSE(card_shown());
}

// Every file of the folder with its bytes.
std::map<std::filesystem::path, std::string> folder_bytes(const std::filesystem::path& folder) {
    // Keyed by path, so that comparing two of these maps finds a file that was added, removed,
    // renamed or changed by a single byte.
    std::map<std::filesystem::path, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        files[entry.path()] = {std::istreambuf_iterator<char>(file), {}};
    }
    return files;
}

TEST_F(ContactFormTest, ANewContactIsAnEmptyCardInEditModeWithBackToCancel) {
    card().open_new_contact();
    ASSERT_TRUE(card_shown());
    EXPECT_TRUE(card().edit_mode());
    ASSERT_EQ(fields().item_count(), 1);
    EXPECT_TRUE(fields().is_add_row(0)) << "only the row that adds a detail";
    EXPECT_EQ(text(u"btnFirst"), u"");
    for (const char16_t* shown : {u"btnBack", u"btnFirst", u"btnLast", u"btnCompany"}) {
        EXPECT_TRUE(visible(shown)) << platform::utf16_to_utf8(shown);
    }
    // There is no stored contact yet that could be deleted or made a favorite, so these controls
    // stay hidden although the card is in edit mode.
    for (const char16_t* hidden : {u"btnDelete", u"btnStandartContact", u"chkFavorite"}) {
        EXPECT_FALSE(visible(hidden)) << platform::utf16_to_utf8(hidden);
    }
}

TEST_F(ContactFormTest, ANewContactLeftWithoutANameWritesNothing) {
    const auto before = folder_bytes(contacts());
    // Done saves a new contact only when it has a name, and a name of spaces counts as none. Back
    // discards the card even after a name was typed.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Done on the empty card", [&] { tap(u"chkEdit"); }},
        {"Back", [&] { tap(u"btnBack"); }},
        {"Escape", [&] { key(KeyCode::Esc); }},
        {"Back after a name",
         [&] {
             tap(u"btnFirst");
             type_and_accept(edit_field(u"btnFirst"), u"Zoe");
             tap(u"btnBack");
         }},
        {"Done on a name of spaces",
         [&] {
             tap(u"btnLast");
             type_and_accept(edit_field(u"btnLast"), u"  ");
             tap(u"chkEdit");
         }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        // Has to begin with an empty card in each pass. If "Zoe" were left from the way before,
        // Done on a last name of spaces would find a first name and save the card.
        card().open_new_contact();
        leave();
        EXPECT_FALSE(card_shown());
        EXPECT_EQ(folder_bytes(contacts()), before);
        m_stack.remove_form(card());
    }
}

TEST_F(ContactFormTest, DoneWritesTheNewContactAsOneCard) {
    const auto before = folder_bytes(contacts());
    card().open_new_contact();
    tap(u"btnFirst");
    type_and_accept(edit_field(u"btnFirst"), u"Zoe");
    EXPECT_EQ(folder_bytes(contacts()), before) << "nothing is written before Done";
    tap(u"btnCompany");
    type_and_accept(edit_field(u"btnCompany"), u"Zeta");
    add_detail(u"Mobile", u"0171 9");
    EXPECT_EQ(folder_bytes(contacts()), before) << "nothing is written before Done";
    tap(u"chkEdit");
    EXPECT_FALSE(card_shown());
    // A copy to take apart: the cards from before are compared and erased, and what is left must
    // be the one new file. Should an old card be missing, after[path] gives an empty text and the
    // comparison fails.
    auto after = folder_bytes(contacts());
    for (const auto& [path, bytes] : before) {
        EXPECT_EQ(after[path], bytes);
        after.erase(path);
    }
    ASSERT_EQ(after.size(), 1u);
    const std::string& card = after.begin()->second;
    EXPECT_THAT(card, HasSubstr("\r\nFN:Zoe\r\n"));
    // The last name was not filled in, so its place before the first semicolon stays empty and Zoe
    // remains the second part.
    EXPECT_THAT(card, HasSubstr("\r\nN:;Zoe;;;\r\n"));
    EXPECT_THAT(card, HasSubstr("\r\nORG:Zeta\r\n"));
    EXPECT_THAT(card, HasSubstr("\r\nTEL;TYPE=CELL:0171 9\r\n")) << "3.0, as the folder's cards";
}

// A card as phones and address books write them: numbers and e-mail addresses beyond the ones
// the store writes, a postal address, a birthday, a nickname, a folded note and chat addresses.
constexpr const char* full_card = "UID:full\r\n"
                                  "N:Roe;Rita;;;\r\n"
                                  "FN:Rita Roe\r\n"
                                  "NICKNAME:Ri\r\n"
                                  "TEL;TYPE=CELL:0171 1\r\n"
                                  "TEL;TYPE=CELL:0171 2\r\n"
                                  "TEL;TYPE=WORK,FAX:030 3\r\n"
                                  "TEL:030 5\r\n"
                                  "item1.TEL:030 4\r\n"
                                  "item1.X-ABLabel:Gym\r\n"
                                  "EMAIL;TYPE=HOME:r1@x.org\r\n"
                                  "EMAIL:r2@x.org\r\n"
                                  "EMAIL:r3@x.org\r\n"
                                  "EMAIL;TYPE=WORK:r4@x.org\r\n"
                                  "ADR;TYPE=HOME:;;Main St. 1;Berlin;;10115;\r\n"
                                  "BDAY:1985-04-12\r\n"
                                  "NOTE:Call\\nafter six\r\n"
                                  "  please\r\n"
                                  "IMPP:sip:rita@voip.example\r\n";

// Every detail of the card shows, labelled with the words people use in the program's language.
TEST_F(ContactFormTest, EveryDetailShowsWithItsLabelInTheLanguage) {
    write_card("full.vcf", full_card);
    // Reads the folder again, since the document was loaded before this card was written.
    m_document->store().load_contacts();
    struct Row {
        std::u16string caption;
        // The value as shown, not as stored. In the note "\\n" becomes a line break, and of the
        // two blanks before "please" the first merely marks the folded line while the second
        // belongs to the text.
        std::u16string value;
        // Types such as CELL or WORK are translated. A label that the card brings along, "Gym", is
        // the same in each language, and a detail without a label has an empty one here.
        std::u16string label;
    };
    // The first five rows are the details that have a place in the table: a mobile number, another
    // number and three e-mail addresses. The others follow in the order of their lines in the
    // card, which is why the second mobile number comes after the nickname.
    const struct {
        const char* language;
        std::vector<Row> rows;
    } cases[] = {
        {"english",
         {{{}, u"0171 1", u"Mobile"},
          {{}, u"030 5", u"Other"},
          {{}, u"r1@x.org", {}},
          {{}, u"r2@x.org", {}},
          {{}, u"r3@x.org", {}},
          {u"Nickname: ", u"Ri", {}},
          {{}, u"0171 2", u"Mobile"},
          {{}, u"030 3", u"Fax"},
          {{}, u"030 4", u"Gym"},
          {{}, u"r4@x.org", u"Work"},
          {{}, u"Main St. 1, Berlin, 10115", u"Home"},
          {u"Birthday: ", u"April 12, 1985", {}},
          {u"Note: ", u"Call\nafter six please", {}},
          {{}, u"rita@voip.example", {}}}},
        {"german",
         {{{}, u"0171 1", u"Mobil"},
          {{}, u"030 5", u"Sonstige"},
          {{}, u"r1@x.org", {}},
          {{}, u"r2@x.org", {}},
          {{}, u"r3@x.org", {}},
          {u"Spitzname: ", u"Ri", {}},
          {{}, u"0171 2", u"Mobil"},
          {{}, u"030 3", u"Fax"},
          {{}, u"030 4", u"Gym"},
          {{}, u"r4@x.org", u"Arbeit"},
          {{}, u"Main St. 1, Berlin, 10115", u"Privat"},
          {u"Geburtstag: ", u"12. April 1985", {}},
          {u"Notiz: ", u"Call\nafter six please", {}},
          {{}, u"rita@voip.example", {}}}},
        {"russian",
         {{{}, u"0171 1", u"\u041c\u043e\u0431\u0438\u043b\u044c\u043d\u044b\u0439"},
          {{}, u"030 5", u"\u0414\u0440\u0443\u0433\u043e\u0439"},
          {{}, u"r1@x.org", {}},
          {{}, u"r2@x.org", {}},
          {{}, u"r3@x.org", {}},
          {u"\u041f\u0441\u0435\u0432\u0434\u043e\u043d\u0438\u043c: ", u"Ri", {}},
          {{}, u"0171 2", u"\u041c\u043e\u0431\u0438\u043b\u044c\u043d\u044b\u0439"},
          {{}, u"030 3", u"\u0424\u0430\u043a\u0441"},
          {{}, u"030 4", u"Gym"},
          {{}, u"r4@x.org", u"\u0420\u0430\u0431\u043e\u0447\u0438\u0439"},
          {{}, u"Main St. 1, Berlin, 10115", u"\u0414\u043e\u043c\u0430\u0448\u043d\u0438\u0439"},
          {u"\u0414\u0435\u043d\u044c \u0440\u043e\u0436\u0434\u0435\u043d\u0438\u044f: ",
           u"12 \u0430\u043f\u0440\u0435\u043b\u044f 1985\u202f\u0433.",
           {}},
          {u"\u0417\u0430\u043c\u0435\u0442\u043a\u0430: ", u"Call\nafter six please", {}},
          {{}, u"rita@voip.example", {}}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.language);
        // Loaded into the skin that is already in use, so the captions and labels have to be
        // looked up again when the card is opened below.
        ASSERT_TRUE(m_skin.load_language(platform::utf8_to_utf16(
            std::string(PELICARDIA_SOURCE_DIR) + "/data/languages/" + row.language + ".lng")));
        open(u"Rita");
        // Ends the test on a wrong count, so that the loop below asks for no row that does not
        // exist.
        ASSERT_EQ(fields().item_count(), static_cast<std::int32_t>(row.rows.size()));
        for (std::size_t i = 0; i < row.rows.size(); ++i) {
            const FieldTexts texts = fields().field_texts(static_cast<std::int32_t>(i));
            EXPECT_EQ(texts.caption, row.rows[i].caption) << "row " << i;
            EXPECT_EQ(texts.value, row.rows[i].value) << "row " << i;
            EXPECT_EQ(texts.label, row.rows[i].label) << "row " << i;
        }
        tap(u"btnBack");
    }
}

// Nina's note: a line of its own, then a sentence wider than the row, then the chat address.
constexpr const char* nina_card =
    "UID:nina\r\n"
    "N:Nash;Nina;;;\r\n"
    "FN:Nina Nash\r\n"
    "NOTE:Gate 4711\\nRing twice and wait by the old mill until the dog is calm\r\n"
    "IMPP:xmpp:nina@chat.example\r\n";

class NoteRowTest : public ContactFormTest {
protected:
    // Runs after the fixture's constructor, when the document exists but has not yet read this
    // card.
    void SetUp() override {
        write_card("nina.vcf", nina_card);
        m_document->store().load_contacts();
    }
    std::int32_t note_row() const {
        // Looked up by kind, so the tests do not depend on how many details are listed before the
        // note.
        const std::vector<ContactField>& fields = contact(u"Nina").fields;
        const auto note = std::find_if(fields.begin(), fields.end(), [](const ContactField& field) {
            return field.kind == field_kind::note;
        });
        return static_cast<std::int32_t>(note - fields.begin());
    }
    // Where a row of the list stands on the screen.
    std::int32_t row_top(std::int32_t row) const {
        // item_top() counts from the start of the content and takes taller rows above into
        // account; the scroll turns it into a place on the screen.
        return list_top + fields().item_top(row) - static_cast<std::int32_t>(fields().get_scroll());
    }
};

TEST_F(NoteRowTest, ANoteShowsItsLinesWrappedInARowAsTallAsThey) {
    open(u"Nina");
    const std::int32_t row = note_row();
    const std::vector<std::u16string> lines = fields().value_lines(row);
    // One line for the note's own break and at least two for the sentence, or nothing would have
    // been wrapped.
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"Gate 4711") << "the note's own line break";
    std::u16string sentence;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        EXPECT_LE(fields().bold_font().measure_text(lines[k]).x, fields().text_box_width()) << k;
        // Joins the wrapped lines with blanks again. Comparing the result with the sentence shows
        // that wrapping lost, doubled or split no word.
        sentence += (k == 1 ? u"" : u" ") + lines[k];
    }
    EXPECT_EQ(sentence, u"Ring twice and wait by the old mill until the dog is calm");
    const std::int32_t line = fields().bold_line_height();
    ASSERT_GT(line, 0);
    // The first line fits in a normal row and each further one adds its own height: three lines
    // make 40 plus two line heights.
    EXPECT_EQ(fields().item_height(row),
              row_height + static_cast<std::int32_t>(lines.size() - 1) * line);
    EXPECT_EQ(fields().item_height(row + 1), row_height) << "the chat address keeps its height";
    // Each further line is drawn on the row's part below the first.
    RenderSurface picture(screen);
    card().paint(picture, {0, 0});
    const std::int32_t top = row_top(row) + 3;
    // Taken at x 234, near the right end of the row and outside the range from 40 to 229 in which
    // ink is counted below, so it gives the row's plain colour.
    const Pixel background = picture.target()->row(top + row_height / 2)[screen.x - 6];
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::int32_t ink = 0;
        for (std::int32_t y = top + static_cast<std::int32_t>(k) * line;
             y < top + static_cast<std::int32_t>(k + 1) * line; ++y) {
            const Pixel* pixels = picture.target()->row(y);
            // A pixel that differs from the background counts as ink. A band without any would
            // mean that the row was made taller but the line was not drawn.
            ink += static_cast<std::int32_t>(
                std::count_if(pixels + 40, pixels + screen.x - 10,
                              [background](Pixel pixel) { return pixel != background; }));
        }
        EXPECT_GT(ink, 0) << "line " << k;
    }
}

// A tap on the note's last line edits the whole note; one just below it edits the next row.
TEST_F(NoteRowTest, TheTallRowAndTheOneAfterItAnswerTheirOwnTaps) {
    open_in_edit_mode(u"Nina");
    const std::int32_t row = note_row();
    const std::int32_t bottom = row_top(row) + fields().item_height(row);
    // Four pixels above the note's lower edge. With rows of equal height this spot would belong to
    // a later detail.
    tap_list({100, bottom - 4});
    ASSERT_EQ(m_stack.top_form(), &invisible_field().keyboard());
    // The editor gets the whole text with its line break, not just the line that was tapped.
    EXPECT_EQ(invisible_field().text(),
              u"Gate 4711\nRing twice and wait by the old mill until the dog is calm");
    type_and_accept(invisible_field(), u"Gate 4712\nRing once");
    EXPECT_THAT(card_text("nina.vcf"), HasSubstr("\r\nNOTE:Gate 4712\\nRing once\r\n"));
    EXPECT_EQ(fields().value_lines(note_row()),
              (std::vector<std::u16string>{u"Gate 4712", u"Ring once"}));
    // The note has fewer lines now, so the next row has moved up and its place is asked for again.
    tap_list({100, row_top(row + 1) + 4});
    ASSERT_EQ(m_stack.top_form(), &invisible_field().keyboard());
    // A chat address is edited with its scheme, although the list leaves the scheme out when it
    // shows one.
    EXPECT_EQ(invisible_field().text(), u"xmpp:nina@chat.example");
}

// However long the note, its row shows at most eight lines and ends in an ellipsis.
TEST_F(NoteRowTest, AVeryLongNoteShowsItsFirstLinesAndAnEllipsis) {
    // Thirty short lines, each ended by an escaped line break, so the limit is reached by the
    // note's own breaks and not by wrapping.
    std::string note;
    for (int k = 0; k < 30; ++k) {
        note += "Line " + std::to_string(k) + "\\n";
    }
    write_card("nina.vcf", "UID:nina\r\nN:Nash;Nina;;;\r\nFN:Nina Nash\r\nNOTE:" + note + "\r\n");
    notice_change(id_of(u"Nina"));
    open(u"Nina");
    const std::vector<std::u16string> lines = fields().value_lines(note_row());
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], u"Line 6");
    // The eighth line is the last one shown and carries the ellipsis, because more of the note
    // follows.
    EXPECT_EQ(lines[7], u"Line 7\u2026");
    // A row no taller than the list can be scrolled fully into view.
    EXPECT_LE(fields().item_height(note_row()), fields().size().y);
}

// The card's lines but REV, which every save sets.
std::multiset<std::string> lines_but_revision(const std::string& text) {
    // A multiset ignores the order of the lines but counts equal ones. std::getline splits at '\n'
    // alone, so each line keeps its '\r', which is why the expected lines end in one.
    std::multiset<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.starts_with("REV:")) {
            lines.insert(line);
        }
    }
    return lines;
}

// A changed line appears in both lists, in its old form as removed and in its new form as added. A
// line that merely moved appears in neither.
struct LineDiff {
    std::vector<std::string> removed;
    std::vector<std::string> added;
};

LineDiff line_diff(const std::string& before, const std::string& after) {
    const std::multiset<std::string> old_lines = lines_but_revision(before);
    const std::multiset<std::string> new_lines = lines_but_revision(after);
    LineDiff diff;
    // set_difference needs sorted input, which a multiset gives. Of a line that occurs twice
    // before and once after, one copy counts as removed.
    std::ranges::set_difference(old_lines, new_lines, std::back_inserter(diff.removed));
    std::ranges::set_difference(new_lines, old_lines, std::back_inserter(diff.added));
    return diff;
}

// The lines the change added; fails when it took any away.
std::vector<std::string> added_lines(const std::string& before, const std::string& after) {
    LineDiff diff = line_diff(before, after);
    EXPECT_THAT(diff.removed, IsEmpty());
    // A member of a local object is not moved by a plain return, so the move is written out.
    return std::move(diff.added);
}

// The chooser's entries as one flat list of their words, each with its command: a kind with
// several labels is a submenu, whose entries read "kind (label)" here (a number reads its label,
// a detail among the less common ones its own words).
std::vector<std::pair<std::u16string, std::u16string>> ContactFormTest::choices() {
    MenuPanel& chooser = dynamic_cast<MenuPanel&>(control(u"panelAddDetail"));
    // The chooser has to be open already; tap_add_row() sees to that.
    EXPECT_TRUE(chooser.is_visible());
    std::vector<std::pair<std::u16string, std::u16string>> flat;
    const VBCollection& items = chooser.root_item().items();
    for (std::int32_t i = 0; i < items.count(); ++i) {
        const MenuItem& item = items[i];
        // An entry without a submenu is a choice itself and carries its own command.
        if (item.items().count() == 0) {
            flat.emplace_back(item.text(), item.id());
            continue;
        }
        for (std::int32_t k = 0; k < item.items().count(); ++k) {
            const MenuItem& sub = item.items()[k];
            // In the submenu of "e_mail", "Home" becomes "e_mail (Home)", while the entry that
            // repeats the kind's own word stays "e_mail". Numbers and the less common details need
            // no such prefix to be told apart.
            const bool plain =
                item.id() == u"phone" || item.id() == u"MoreDetails" || sub.text() == item.text();
            flat.emplace_back(plain ? sub.text() : item.text() + u" (" + sub.text() + u")",
                              sub.id());
        }
    }
    return flat;
}

// Picks the chooser's entry that reads text and types value into the keyboard it opens.
void ContactFormTest::add_detail(std::u16string_view text, std::u16string value) {
    tap_add_row();
    // choices() has copied the words and commands, so they stay valid while the command closes the
    // chooser and opens the keyboard.
    for (const auto& [words, command] : choices()) {
        if (words == text) {
            // The command goes to the card directly, as if the entry had been picked, without
            // opening the submenu on the screen.
            card().on_menu_command(command);
            type_and_accept(invisible_field(), std::move(value));
            return;
        }
    }
    FAIL() << "no choice " << platform::utf16_to_utf8(text);
}

// Each detail the chooser offers adds exactly its line, with the standard type, and its row.
TEST_F(ContactFormTest, AnAddedDetailAddsOneLineAndARow) {
    // The line is compared whole. A home address goes into the street part as one piece, and its
    // semicolon gets a backslash so that it does not begin the next part; the comma in a web
    // address stays as it is.
    const struct {
        const char16_t* choice;
        const char16_t* value;
        const char* line;
    } cases[] = {
        {u"Work", u"030 777", "TEL;TYPE=WORK:030 777\r"},
        {u"Home", u"030 888", "TEL;TYPE=HOME:030 888\r"},
        {u"Other", u"030 999", "TEL;TYPE=VOICE:030 999\r"},
        {u"e_mail", u"anna@work.example", "EMAIL:anna@work.example\r"},
        {u"Job Title", u"Boss", "TITLE:Boss\r"},
        // Beyond the table: lines of their own beside those the card has.
        {u"Mobile", u"0171 2", "TEL;TYPE=CELL:0171 2\r"},
        {u"e_mail (Home)", u"anna@home.example", "EMAIL;TYPE=INTERNET,HOME:anna@home.example\r"},
        {u"e_mail (Work)", u"anna@firm.example", "EMAIL;TYPE=INTERNET,WORK:anna@firm.example\r"},
        {u"e_mail (Other)", u"a@other.example", "EMAIL;TYPE=INTERNET,OTHER:a@other.example\r"},
        {u"url", u"https://blog.example/a,b", "URL:https://blog.example/a,b\r"},
        {u"postal (Home)", u"Main St. 1; Berlin", "ADR;TYPE=HOME:;;Main St. 1\\; Berlin;;;;\r"},
        {u"postal (Work)", u"Dock 4", "ADR;TYPE=WORK:;;Dock 4;;;;\r"},
        {u"Birthday", u"1990-05-17", "BDAY:1990-05-17\r"},
        {u"Nickname", u"Annie", "NICKNAME:Annie\r"},
        {u"Note", u"Call; after 6", "NOTE:Call\\; after 6\r"},
        {u"Chat", u"xmpp:anna@chat.example", "IMPP:xmpp:anna@chat.example\r"},
        {u"SIP", u"anna@sip.example", "X-SIP:anna@sip.example\r"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(row.choice));
        // Back to the same card for each row, so that the chooser offers the same choices and one
        // addition cannot hide another.
        write_card("anna.vcf", anna_card);
        notice_change(id_of(u"Anna"));
        const std::string before = card_text("anna.vcf");
        open_in_edit_mode(u"Anna");
        add_detail(row.choice, row.value);
        EXPECT_THAT(added_lines(before, card_text("anna.vcf")), ElementsAre(row.line));
        // Has the card read from its file again, so the check below also shows that the written
        // line gives back the value that was typed, with its escapes undone.
        notice_change(id_of(u"Anna"));
        const Contact& anna = contact(u"Anna");
        EXPECT_TRUE(std::ranges::any_of(anna.fields, [&](const ContactField& field) {
            return field.value == row.value;
        })) << "the card shows the new row";
        m_stack.remove_form(card());
    }
}

// A detail edited again right after it was added changes its own line, before any notice of
// the card's change has come.
TEST_F(ContactFormTest, ADetailAddedAndEditedAgainKeepsOneLine) {
    write_card("anna.vcf", anna_card);
    notice_change(id_of(u"Anna"));
    // Taken before the nickname is added, so the comparison at the end covers the addition and the
    // edit together.
    const std::string before = card_text("anna.vcf");
    open_in_edit_mode(u"Anna");
    add_detail(u"Nickname", u"Annie");
    const Contact& anna = contact(u"Anna");
    const auto row = std::ranges::find_if(
        anna.fields, [](const ContactField& field) { return field.value == u"Annie"; });
    ASSERT_NE(row, anna.fields.end());
    // Activates the row by its index, so that it need not be scrolled into view first.
    card().on_item_activated(
        fields(), ItemEvent{.source = 0,
                            .index = static_cast<std::int32_t>(row - anna.fields.begin()),
                            .point = {0, 0}});
    type_and_accept(invisible_field(), u"Ann");
    // One added line in all: the edit has replaced "Annie" in the line just written. No notice has
    // come in between, so the card has to know by itself where that line is.
    EXPECT_THAT(added_lines(before, card_text("anna.vcf")), ElementsAre("NICKNAME:Ann\r"));
}

// A detail is added in the card's own version: 2.1 and 4.0 write their types differently.
TEST_F(ContactFormTest, AnAddedDetailIsWrittenInTheCardsVersion) {
    // The same choice is written differently in each version: a bare CELL in 2.1, TYPE=CELL in 3.0
    // and TYPE=cell in 4.0. The comma in a note gets its backslash in 4.0 but not in 2.1, and a
    // SIP address has a property of its own before 4.0.
    const struct {
        const char* version;
        const char16_t* choice;
        const char16_t* value;
        const char* line;
    } cases[] = {
        {"2.1", u"Mobile", u"0171 5", "TEL;CELL:0171 5\r"},
        {"3.0", u"Mobile", u"0171 5", "TEL;TYPE=CELL:0171 5\r"},
        {"4.0", u"Mobile", u"0171 5", "TEL;TYPE=cell:0171 5\r"},
        {"2.1", u"e_mail (Home)", u"d@x.example", "EMAIL;INTERNET;HOME:d@x.example\r"},
        {"2.1", u"e_mail (Other)", u"d@x.example", "EMAIL;INTERNET:d@x.example\r"},
        {"4.0", u"e_mail (Work)", u"d@x.example", "EMAIL;TYPE=work:d@x.example\r"},
        {"2.1", u"postal (Home)", u"Dock 4", "ADR;HOME:;;Dock 4;;;;\r"},
        {"4.0", u"postal (Work)", u"Dock 4", "ADR;TYPE=work:;;Dock 4;;;;\r"},
        {"2.1", u"Note", u"Call, after 6", "NOTE:Call, after 6\r"},
        {"4.0", u"Note", u"Call, after 6", "NOTE:Call\\, after 6\r"},
        {"3.0", u"SIP", u"dora@sip.example", "X-SIP:dora@sip.example\r"},
        {"4.0", u"SIP", u"dora@sip.example", "IMPP:sip:dora@sip.example\r"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.version) + " " + platform::utf16_to_utf8(row.choice));
        // Put together here because write_card() always writes version 3.0. REV is left out of the
        // comparison, so the text itself can serve as the state before.
        const std::string before =
            std::string("BEGIN:VCARD\r\nVERSION:") + row.version +
            "\r\nUID:dora\r\nN:Dunn;Dora;;;\r\nFN:Dora Dunn\r\nEND:VCARD\r\n";
        std::ofstream(contacts() / "dora.vcf", std::ios::binary) << before;
        // In the first pass this makes Dora known to the document, without which id_of() on the
        // next line would not find her.
        m_document->store().load_contacts();
        notice_change(id_of(u"Dora"));
        open_in_edit_mode(u"Dora");
        add_detail(row.choice, row.value);
        EXPECT_THAT(added_lines(before, card_text("dora.vcf")), ElementsAre(row.line));
        m_stack.remove_form(card());
    }
}

// A chooser left without a choice adds nothing; a card that has every detail offers none twice.
TEST_F(ContactFormTest, TheChooserOffersOnlyWhatTheCardLacks) {
    open_in_edit_mode(u"Anna");
    tap_add_row();
    MenuPanel& chooser = dynamic_cast<MenuPanel&>(control(u"panelAddDetail"));
    std::vector<std::u16string> kinds;
    // The top level alone, without the submenus that choices() would flatten.
    for (std::int32_t i = 0; i < chooser.root_item().items().count(); ++i) {
        kinds.push_back(chooser.root_item().items()[i].text());
    }
    // One entry a kind, so that the chooser fits the screen; the labels are in submenus.
    EXPECT_THAT(kinds,
                ElementsAre(u"Job Title", u"phone", u"e_mail", u"url", u"postal", u"MoreDetails"));
    std::vector<std::u16string> texts;
    // Mobile, e_mail and url are offered although Anna has one of each, since a card may hold
    // several of them. A second department is not offered.
    for (const auto& [words, command] : choices()) {
        texts.push_back(words);
    }
    // Anna has a department, a mobile and a home number, an e-mail address and a web page.
    EXPECT_THAT(texts, ElementsAre(u"Job Title", u"Work", u"Home", u"Other", u"Mobile", u"e_mail",
                                   u"e_mail (Home)", u"e_mail (Work)", u"e_mail (Other)", u"url",
                                   u"postal (Home)", u"postal (Work)", u"Birthday", u"Nickname",
                                   u"Note", u"Chat", u"SIP"));
    const std::string before = card_text("anna.vcf");
    // Escape closes the chooser and goes no further: the card stays open and unchanged.
    card().key_down(KeyCode::Esc);
    EXPECT_TRUE(card_shown());
    EXPECT_EQ(card_text("anna.vcf"), before);
}

// A detail beyond the table acts in view mode; in edit mode its row edits or deletes exactly its
// own line, which keeps its group and types, and every other line stays as it was.
TEST_F(ContactFormTest, DetailsBeyondTheTableEditAndDeleteTheirOwnLine) {
    write_card("full.vcf", full_card);
    m_document->store().load_contacts();
    open(u"Rita");
    // To the end of the list: rows 9 to 13 show, the note's row a line taller for its second.
    drag_list(400);
    settle();
    // Fourteen rows, one of them a line taller, less the 200 pixels that the list shows: the list
    // is scrolled to its very end, which the taps below rely on.
    ASSERT_EQ(fields().get_scroll(), 14 * row_height + fields().bold_line_height() - 200);
    // tap_row() counts from the list's top edge, here 360 plus one line of text into the content.
    // Its row 4 is hit at 540 plus a line, the middle of row 13, which begins at 520 plus a line.
    tap_row(1, 100); // the postal address
    tap_row(4, 100); // the SIP address
    // Both starts are separate processes whose records have no fixed order. The address goes to a
    // map as a search text, with its blanks and commas encoded.
    EXPECT_THAT(opened(2), UnorderedElementsAre("geo:0,0?q=Main%20St.%201%2C%20Berlin%2C%2010115",
                                                "sip:rita@voip.example"));
    tap(u"btnBack");
    const struct {
        std::int32_t row;
        const char16_t* value; // none: the row's bin
        // Lines as they stand in the file, so a folded note counts as two removed lines. The new
        // line keeps the old one's group and types, such as "item1." and TYPE=WORK. An edited
        // address goes into the street part whole, and the old town and postal code go with the
        // old line.
        std::vector<std::string> removed;
        std::vector<std::string> added;
    } cases[] = {
        {5, u"Rici", {"NICKNAME:Ri\r"}, {"NICKNAME:Rici\r"}},
        {6, u"0171 22", {"TEL;TYPE=CELL:0171 2\r"}, {"TEL;TYPE=CELL:0171 22\r"}},
        {8, u"030 44", {"item1.TEL:030 4\r"}, {"item1.TEL:030 44\r"}},
        {9,
         u"rita@work.example",
         {"EMAIL;TYPE=WORK:r4@x.org\r"},
         {"EMAIL;TYPE=WORK:rita@work.example\r"}},
        {10,
         u"Dock 4",
         {"ADR;TYPE=HOME:;;Main St. 1;Berlin;;10115;\r"},
         {"ADR;TYPE=HOME:;;Dock 4;;;;\r"}},
        {11, u"1985-04-13", {"BDAY:1985-04-12\r"}, {"BDAY:1985-04-13\r"}},
        {12,
         u"Call\nbefore six",
         {"NOTE:Call\\nafter six\r", "  please\r"},
         {"NOTE:Call\\nbefore six\r"}},
        {13,
         u"rita@sip.example",
         {"IMPP:sip:rita@voip.example\r"},
         {"IMPP:sip:rita@sip.example\r"}},
        {10, nullptr, {"ADR;TYPE=HOME:;;Main St. 1;Berlin;;10115;\r"}, {}},
        {12, nullptr, {"NOTE:Call\\nafter six\r", "  please\r"}, {}},
        {13, nullptr, {"IMPP:sip:rita@voip.example\r"}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.row);
        write_card("full.vcf", full_card);
        // Undoes what the previous row did to Rita, in the document as well as in the file.
        notice_change(id_of(u"Rita"));
        const std::string before = card_text("full.vcf");
        open_in_edit_mode(u"Rita");
        if (row.value) {
            // Activated by index, so that the row need not be on the screen.
            card().on_item_activated(fields(),
                                     ItemEvent{.source = 0, .index = row.row, .point = {0, 0}});
            type_and_accept(invisible_field(), row.value);
        } else {
            drag_list(400);
            settle();
            // The bin needs a real tap, so the row's place is worked out from its top and the
            // scroll. item_top() is used because the note above may be taller than the other rows.
            const auto top =
                static_cast<std::int32_t>(fields().item_top(row.row) - fields().get_scroll());
            // x 10 is in the icon column. Half a normal row below the top still lies within the
            // row when the row is taller.
            tap_list({10, list_top + top + row_height / 2});
            settle();
            ASSERT_TRUE(visible(u"btnDeleteConfirm"));
            tap(u"btnDeleteConfirm");
        }
        const LineDiff diff = line_diff(before, card_text("full.vcf"));
        EXPECT_THAT(diff.removed, ::testing::UnorderedElementsAreArray(row.removed));
        EXPECT_THAT(diff.added, ::testing::ElementsAreArray(row.added));
        m_stack.remove_form(card());
    }
}

// A line that another program changed while it was edited here keeps that change.
TEST_F(ContactFormTest, AnEditedLineThatAnotherProgramChangedKeepsItsChange) {
    write_card("full.vcf", full_card);
    m_document->store().load_contacts();
    open_in_edit_mode(u"Rita");
    // The card as the other program leaves it: the birthday, which is then edited here too, and
    // the nickname, which is not touched here.
    std::string theirs = full_card;
    theirs.replace(theirs.find("BDAY:1985-04-12"), 15, "BDAY:1985-04-21");
    theirs.replace(theirs.find("NICKNAME:Ri"), 11, "NICKNAME:Rita");
    // Written without a notice, so the open card still shows the old birthday and nickname when
    // the edits begin.
    write_card("full.vcf", theirs);
    const std::string before = card_text("full.vcf");
    // The birthday in the file is no longer the one this row was filled from, so the typed date
    // must be dropped.
    card().on_item_activated(fields(), ItemEvent{.source = 0, .index = 11, .point = {0, 0}});
    type_and_accept(invisible_field(), u"1985-04-13");
    EXPECT_EQ(card_text("full.vcf"), before) << "their birthday stays";
    // The note's lines are still as they were read, so this edit is saved, into the card with the
    // other program's changes.
    card().on_item_activated(fields(), ItemEvent{.source = 0, .index = 12, .point = {0, 0}});
    type_and_accept(invisible_field(), u"Later");
    const LineDiff diff = line_diff(before, card_text("full.vcf"));
    EXPECT_THAT(diff.removed, UnorderedElementsAre("NOTE:Call\\nafter six\r", "  please\r"));
    EXPECT_THAT(diff.added, ElementsAre("NOTE:Later\r")) << "their nickname stays";
}

TEST_F(ContactFormTest, APressElsewhereCancelsTheDeletionAndDoesNothingElse) {
    open_in_edit_mode(u"Anna");
    tap(u"btnDelete");
    settle();
    ASSERT_TRUE(visible(u"btnDeleteConfirm"));
    // On "btnFirst": neither the keyboard opens nor is anything deleted.
    tap(u"btnFirst");
    EXPECT_FALSE(visible(u"btnDeleteConfirm"));
    EXPECT_TRUE(card_shown());
    EXPECT_TRUE(std::filesystem::exists(contacts() / "anna.vcf"));

    // The next press is an ordinary one again.
    tap(u"btnFirst");
    EXPECT_EQ(m_stack.top_form(), &edit_field(u"btnFirst").keyboard());
}

TEST_F(ContactFormTest, ARowScrolledAboveTheTopGetsNoConfirmButton) {
    open_in_edit_mode(u"Carl");
    drag_list(20);
    // Read back instead of being taken as 20, since the rows need not follow the pointer over its
    // whole way. The two limits below are what the rest of the test needs.
    const double scroll = fields().get_scroll();
    // Row 0 reaches into the list by less than the confirm button's offset in the row.
    ASSERT_GT(scroll, 5.0);
    ASSERT_LT(scroll, 40.0);
    tap_list({10, list_top + 5});
    settle();
    // The tap did reach row 0. Its button would stand at list_top + 5 - scroll, above the list's
    // upper edge, and is therefore not shown.
    EXPECT_EQ(card().selected_field(), 0);
    EXPECT_FALSE(visible(u"btnDeleteConfirm"));

    // Row 1 begins 40 - scroll into the list.
    tap_list({10, list_top + 30});
    settle();
    EXPECT_EQ(card().selected_field(), 1);
    EXPECT_TRUE(visible(u"btnDeleteConfirm"));
    // Row 1 begins at 40 - scroll in the list and the button stands 5 below that. The sum is cut
    // to a whole number last: a scroll of 15 would give 120 + 30 = 150.
    EXPECT_EQ(control(u"btnDeleteConfirm").position().y,
              list_top + static_cast<std::int32_t>(row_height - scroll + 5));
}

TEST_F(ContactFormTest, TheFavoriteBoxAddsAndRemovesTheFavorite) {
    open(u"Anna");
    const ContactId anna = id_of(u"Anna");
    tap(u"chkFavorite");
    EXPECT_TRUE(m_document->find_entry(anna)->favorite);
    ASSERT_EQ(m_document->favorites().size(), 1u);
    EXPECT_EQ(m_document->favorites().front()->contact.id, anna);

    // Closing and opening again shows that the box is set from the document's entry and is not
    // just left as the tap had it.
    tap(u"btnBack");
    open(u"Anna");
    EXPECT_TRUE(check_box(u"chkFavorite").is_checked());
    tap(u"chkFavorite");
    EXPECT_FALSE(m_document->find_entry(anna)->favorite);
    EXPECT_TRUE(m_document->favorites().empty());
}

TEST_F(ContactFormTest, AChangeOnDiskShowsOnTheOpenCard) {
    testing::LogCapture log;
    const ContactId anna = id_of(u"Anna");
    open(u"Anna");
    // The new card has neither a company nor the other details, so the form has to clear what it
    // showed and not merely overwrite what the card brings.
    write_card("anna.vcf", "UID:anna\r\nN:Adams;Annabel;;;\r\nFN:Annabel Adams\r\n"
                           "TEL;TYPE=CELL:+49 171 1234567\r\n");
    notice_change(anna);
    EXPECT_EQ(text(u"frmFirst"), u"Annabel");
    EXPECT_EQ(text(u"frmCompany"), u"");
    EXPECT_EQ(fields().item_count(), 1);
    EXPECT_THAT(log.new_text(), HasSubstr("ContainerContact::on_document_refresh()\n"));
    EXPECT_TRUE(card_shown());
}

TEST_F(ContactFormTest, OtherNoticesLeaveTheCardAlone) {
    testing::LogCapture log;
    open(u"Anna");
    // The flags set here are for the list, the calls and the favorites. None of them concerns the
    // open contact, so the card must not log a refresh.
    card().on_document_refresh({.list = true, .calls = true, .favorites = true});
    EXPECT_THAT(log.new_text(), Not(HasSubstr("on_document_refresh")));
    EXPECT_TRUE(card_shown());
}

TEST_F(ContactFormTest, AContactThatDisappearsClosesTheCard) {
    open(u"Anna");
    const ContactId anna = id_of(u"Anna");
    std::filesystem::remove(contacts() / "anna.vcf");
    m_document->on_contact_removed(m_document->store(), anna);
    EXPECT_EQ(m_stack.top_form(), m_main.get());
    // There is no contact left to show, which the return value reports.
    EXPECT_FALSE(card().refresh());
    // What was shown stays, and can still be drawn.
    EXPECT_EQ(text(u"frmFirst"), u"Anna");
    RenderSurface picture(screen);
    // Drawing has to manage without the document's entry, which is gone by now.
    card().paint(picture, {0, 0});
}

TEST_F(ContactFormTest, ADetailEditedWhileTheContactGoesIsDropped) {
    open_in_edit_mode(u"Anna");
    tap_row(1, 100);
    EditField& detail = edit_field(u"editInvisible");
    // Only the document is told that the contact is gone; its file stays in the folder. The check
    // at the end therefore reads a real card, in which a late save would show.
    m_document->on_contact_removed(m_document->store(), id_of(u"Anna"));
    detail.text_button().set_text(u"112");
    tap(centre_of(*detail.keyboard().find_control(u"btnOk")));
    EXPECT_THAT(card_text("anna.vcf"), Not(HasSubstr("112")));
}

TEST_F(ContactFormTest, ThePhotoButtonShowsThePhotoAtItsSize) {
    // The photo is added before the card is opened, and the notice lets the document know of it.
    write_card("carl.vcf", std::string(carl_card) + red_photo_line());
    const ContactId carl = id_of(u"Carl");
    notice_change(carl);
    // The decoder marks every photo pixel opaque.
    constexpr Pixel red = 0xF800 | OPAQUE_BIT;
    // One point serves all the pictures, since the button stays where it is. The name hides the
    // fixture's method for the rest of this test.
    const Point photo_centre = centre_of(control(u"btnPhoto"));
    RenderSurface picture(screen);

    open(u"Anna");
    card().paint(picture, {0, 0});
    EXPECT_NE(picture.target()->row(photo_centre.y)[photo_centre.x], red);

    // Anna has no photo, so this is what the button shows while there is none.
    const Pixel placeholder = picture.target()->row(photo_centre.y)[photo_centre.x];

    tap(u"btnBack");
    open(u"Carl");
    // Opening starts the decoding and returns without waiting for it, so the card can be drawn at
    // once.
    EXPECT_TRUE(card().is_loading_photo());
    card().paint(picture, {0, 0});
    EXPECT_EQ(picture.target()->row(photo_centre.y)[photo_centre.x], placeholder)
        << "decoded on a worker meanwhile";
    wait_for_photo();
    ASSERT_TRUE(m_document->find_entry(carl)->contact.photo);
    // The picture is kept at the size of the button and not at the 8 by 8 pixels of the file.
    EXPECT_EQ(m_document->find_entry(carl)->contact.photo->size(), control(u"btnPhoto").size());
    card().paint(picture, {0, 0});
    EXPECT_EQ(picture.target()->row(photo_centre.y)[photo_centre.x], red);

    // The address of the decoded picture. Finding the same one after the next opening shows that
    // it was kept and not decoded again.
    const Picture* decoded = m_document->find_entry(carl)->contact.photo.get();
    tap(u"btnBack");
    open(u"Carl");
    EXPECT_FALSE(card().is_loading_photo()) << "decoded once for its size";
    EXPECT_EQ(m_document->find_entry(carl)->contact.photo.get(), decoded);
    card().paint(picture, {0, 0});
    EXPECT_EQ(picture.target()->row(photo_centre.y)[photo_centre.x], red);
}

TEST_F(ContactFormTest, APhotoCostlyToDecodeComesLaterOrNotAtAll) {
    // Red 0x20 keeps its top five bits, 4; green 0xA0 its top six, 40; blue 0x40 its top five, 8.
    // Shifted by 11, 5 and 0 they add up to 0x2000 + 0x500 + 8.
    constexpr Pixel green = 0x2508 | OPAQUE_BIT; // 0x20A040 in RGB565
    open(u"Carl");
    // Taken while neither card has a photo, as the picture to compare with later.
    const Pixel placeholder = photo_centre();
    write_card("anna.vcf", std::string(anna_card) + heavy_photo_line("huge.png", "png"));
    write_card("carl.vcf", std::string(carl_card) + heavy_photo_line("scan_bomb.jpg", "jpeg"));
    notice_change(id_of(u"Anna"));
    notice_change(id_of(u"Carl"));

    tap(u"btnBack");
    open(u"Anna");
    EXPECT_EQ(photo_centre(), placeholder) << "at once";
    wait_for_photo();
    EXPECT_EQ(photo_centre(), green) << "8192 x 8192";

    tap(u"btnBack");
    open(u"Carl");
    EXPECT_EQ(photo_centre(), placeholder);
    // A refused photo has to end the loading as well, or this wait would go on for ever.
    wait_for_photo();
    EXPECT_EQ(photo_centre(), placeholder) << "1,000 scans are refused";
    EXPECT_FALSE(contact(u"Carl").photo);
}

TEST_F(ContactFormTest, ADecodeOnItsWayIsDroppedWhenTheCardCloses) {
    write_card("carl.vcf", std::string(carl_card) + heavy_photo_line("huge.png", "png"));
    notice_change(id_of(u"Carl"));
    open(u"Carl");
    EXPECT_TRUE(card().is_loading_photo());
    // Closed right after opening, while the large picture is still on its way.
    tap(u"btnBack");
    EXPECT_FALSE(card().is_loading_photo());
    // Lets whatever the worker may have sent arrive after all. It must not find its way into the
    // contact.
    m_scheduler->process_actives();
    EXPECT_FALSE(contact(u"Carl").photo);
}

// zbarimg reads the drawn card back: the bytes of its one code.
TEST_F(ContactFormTest, TheQrCodeOnTheCardScansAsTheCardUntilATap) {
    // The test needs a program from outside the build and is skipped, not failed, where it is
    // missing.
    if (!std::filesystem::exists("/usr/bin/zbarimg")) {
        GTEST_SKIP() << "zbarimg is missing; scripts/setup.sh installs zbar-tools";
    }
    open(u"Anna");
    EXPECT_FALSE(visible(u"imgQrCode"));
    tap(u"btnQrCode");
    ASSERT_TRUE(visible(u"imgQrCode"));
    RenderSurface picture(screen);
    card().paint(picture, {0, 0});
    const std::filesystem::path shot = m_folder / "card.png";
    ASSERT_TRUE(write_png(*picture.target(), shot.u16string()));
    // Raw and binary output give the code's bytes without a prefix or a change of character set,
    // so they can be compared with the file. The quotes keep a path with blanks in one piece.
    const std::string command = "zbarimg --quiet --raw --oneshot -Sbinary '" + shot.string() + "'";
    // pclose as the deleter closes the pipe and waits for the program on every way out of the
    // test.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string scanned;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        scanned.append(buffer, read);
    }
    EXPECT_EQ(scanned, card_text("anna.vcf"));
    // The code covers the card until it is tapped itself.
    tap(u"imgQrCode");
    EXPECT_FALSE(visible(u"imgQrCode"));
}

TEST_F(ContactFormTest, ShareHandsTheCardsFileToTheOpener) {
    // Sends the copy into the test's own folder. "Downloads" is not created here, so sharing has
    // to do that.
    m_environment.set("XDG_DOWNLOAD_DIR", (m_folder / "Downloads").string());
    open(u"Anna");
    tap(u"btnShare");
    // The copy is named after the displayed name, whereas the card's own file is "anna.vcf".
    const std::filesystem::path shared = m_folder / "Downloads" / "Anna Adams.vcf";
    EXPECT_THAT(opened(1), ElementsAre(shared.string()));
    std::ifstream file(shared, std::ios::binary);
    // The copy has to match the card byte for byte, with the lines that the program itself does
    // not use.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), card_text("anna.vcf"));
}

TEST_F(ContactFormTest, LooksInViewMode) {
    open(u"Anna");
    RenderSurface picture(screen);
    card().paint(picture, {0, 0});
    // Compares the drawn card as a whole, which catches changes of layout, font or colour that the
    // checks of single controls miss.
    testing::expect_reference(*picture.target(), "contact_form_view");
}

TEST_F(ContactFormTest, LooksInEditMode) {
    open_in_edit_mode(u"Anna");
    RenderSurface picture(screen);
    card().paint(picture, {0, 0});
    // Has a reference of its own, because edit mode shows other controls, the bins in the rows and
    // the row that adds a detail.
    testing::expect_reference(*picture.target(), "contact_form_edit");
}

} // namespace
} // namespace pelicardia
