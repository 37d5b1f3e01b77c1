/*
 * Checks the binary skin format from three sides: lookups through PropertiesImpl on files, direct
 * questions to SkinImage, and writing with write_skin. Many tests start from small_skin, turn it
 * into bytes with skin_bytes, change a few items or bytes and look at what becomes of them. An
 * invalid file does not stop the construction of PropertiesImpl; the lookup afterwards ends the
 * process, so such lookups run as exit tests. The offset helpers follow references inside the
 * bytes, so they must run before the reference they follow is damaged.
 */
#include "skin/skin_file.h"

#include "platform/clock.h"
#include "runtime/fatal_error.h"
#include "skin/format/skin_format.h"
#include "skin/format/skin_image.h"
#include "skin_files.h"
#include "support/log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using namespace skin_format;
using testing::gluck;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::screen;
using testing::skin_bytes;
using testing::write_skin_file;

using Bytes = std::vector<std::uint8_t>;

// One form with a control and an automatic control, one kind, one picture and one font: every
// kind of place a file refers to.
SkinDescription small_skin() {
    SkinDescription skin;
    // There is one picture and one font, so index 0 is the only valid one and 1 is the first past
    // either list. The rows that damage an index count on this.
    skin.pictures = {{u"frame", 0}};
    skin.fonts = {{u"10 0 0 0 DejaVu Sans", 0}};
    FormItem form;
    form.node.name = u"Main";
    form.node.points = {{u"Size", {176, 220}, 0}};
    form.auto_controls = {{u"Help", u"Auto.Button", 0}};
    NodeItem title;
    title.name = u"Title";
    title.strings = {{u"Text", u"Contacts", 0}};
    title.pictures = {{u"Focus", {0, {{{0, 0}, {4, 4}, {8, 8}, {12, 12}}}, 1}, 0}};
    title.fonts = {{u"Font", 0, 0}};
    form.controls = {title};
    NodeItem row;
    row.name = u"ListRow";
    row.integers = {{u"Height", 18, 0}};
    skin.forms = {form};
    skin.kinds = {row};
    return skin;
}

// Does not check the offset: the four bytes from it on must lie within bytes.
std::uint32_t field(const Bytes& bytes, std::uint32_t offset) {
    return load_u32(&bytes[offset]);
}
void set_field(Bytes& bytes, std::uint32_t offset, std::uint32_t value) {
    store_u32(&bytes[offset], value);
}
// The format stores offsets in 32 bits, and the files made here are far below that limit, so the
// cast loses nothing.
std::uint32_t size_of(const Bytes& bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

// Offset of the record at the root of the form tree. With the single form of small_skin that is
// the form Main.
std::uint32_t form_record(const Bytes& bytes) {
    return SkinImage(bytes).form_root().offset;
}
// Controls hang in a tree of their own below each form, so the way to Title leads through the form
// record. Damage to that form's control root must come after this call.
std::uint32_t control_record(const Bytes& bytes) {
    const SkinImage image(bytes);
    return image.control_root(image.form_root()).offset;
}
std::uint32_t kind_record(const Bytes& bytes) {
    return SkinImage(bytes).kind_root().offset;
}
// The first entry of a node's array of that type.
std::uint32_t first_entry(const Bytes& bytes, std::uint32_t record, PropertyType type) {
    // A record keeps two offsets for each property type: where the array begins, read here, and 4
    // bytes further where it ends. Callers ask only for types that the node has.
    return field(bytes, record + array_offset(type));
}
// Text without a terminator at the end of the file; its offset.
// Grows bytes, so callers take the offset before they point into them.
std::uint32_t append_unterminated(Bytes& bytes) {
    const std::uint32_t offset = size_of(bytes);
    // Five bytes make two whole units and half of a third, so a search for the terminator runs out
    // in the middle of a unit.
    bytes.insert(bytes.end(), {'A', 0, 'B', 0, 'C'});
    return offset;
}

// The same report is expected for a file that is absent, one that is malformed and one whose
// picture does not load. Without any file the path between the braces is empty.
std::string invalid_message(const std::u16string& path) {
    return gluck(u"Skin file {" + path + u"} was invalid, but no check_version performed",
                 "report_no_skin");
}

// Every call of write uses the name "skin", so a test handles one file at a time. The returned
// path is needed again for the expected message.
class SkinFile : public ::testing::Test {
protected:
    std::u16string write(const Bytes& bytes) { return write_skin_file(m_folder, "skin", bytes); }

    testing::TemporaryFolder m_folder;
};

// The change is made to a copy of a bare header. The verdict in valid must hold both for SkinImage
// and for lookups through PropertiesImpl.
struct HeaderRow {
    const char* name;
    std::function<void(Bytes&)> change;
    bool valid;
};

// Writes two bytes a unit and adds no terminator. A header text has room for 32 units: 31 leave
// the last one at its old zero, while 32 fill the field and overwrite the terminator. Nothing here
// checks that the units fit into bytes.
void put_units(Bytes& bytes, std::uint32_t offset, std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        store_u16(&bytes[offset + 2 * i], units[i]);
    }
}

TEST_F(SkinFile, OnlyAWholeHeaderWithTheMagicAndZeroPaddedTextsIsValid) {
    // The rows check that everything after the first NUL is zero, up to the last unit at byte 62
    // of the field. The text "abc\0d" is given with its length of 5, because without it the string
    // would end at the NUL and the stray unit would never be written.
    const std::vector<HeaderRow> rows = {
        {"a header alone", [](Bytes&) {}, true},
        {"539 bytes", [](Bytes& bytes) { bytes.resize(header_size - 1); }, false},
        {"a wrong magic", [](Bytes& bytes) { store_u16(&bytes[4], 0x0439); }, false},
        {"text A without a NUL",
         [](Bytes& bytes) { put_units(bytes, text_a_offset, std::u16string(32, u'x')); }, false},
        {"text B without a NUL",
         [](Bytes& bytes) { put_units(bytes, text_b_offset, std::u16string(32, u'x')); }, false},
        {"text A abc and a unit after its NUL",
         [](Bytes& bytes) { put_units(bytes, text_a_offset, std::u16string(u"abc\0d", 5)); },
         false},
        {"text B empty and a unit in its last place",
         [](Bytes& bytes) { put_units(bytes, text_b_offset + 62, u"d"); }, false},
        {"text A of 31 units",
         [](Bytes& bytes) { put_units(bytes, text_a_offset, std::u16string(31, u'x')); }, true},
        {"reserved bytes set",
         [](Bytes& bytes) { std::fill(&bytes[92], &bytes[text_b_offset], 0xFF); }, true},
    };
    // A description without items gives the header alone, which makes its size the smallest a
    // valid file can have.
    const Bytes header = skin_bytes({});
    ASSERT_EQ(header.size(), header_size);
    for (const HeaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = header;
        row.change(bytes);
        EXPECT_EQ(SkinImage(bytes).header_is_valid(), row.valid);
        const std::u16string path = write(bytes);
        // Construction succeeds for the invalid rows as well; the verdict shows only in the
        // lookups below.
        const PropertiesImpl skin(path, screen(240, 320, 96));
        if (row.valid) {
            // In a valid file this lookup just finds nothing. An empty form name sends the search
            // to the kinds, where a missing kind with a name, such as Row, is fatal instead.
            EXPECT_FALSE(skin.find_node(u"", u""));
            EXPECT_EXIT(
                skin.find_node(u"", u"Row"), ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(gluck(u"Skin file {" + path + u"} has no kind {Row}", "report_no_form")));
        } else {
            // EXPECT_EXIT runs the lookup in a child process, so the fatal exit does not end the
            // test, and the message is matched against what the child writes to its error output.
            EXPECT_EXIT(skin.find_node(u"", u""), ::testing::ExitedWithCode(fatal_exit_code),
                        HasSubstr(invalid_message(path)));
        }
    }
}

TEST_F(SkinFile, WithoutAFileEveryLookupIsFatal) {
    const PropertiesImpl empty;
    EXPECT_EXIT(empty.find_node(u"", u""), ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(invalid_message(u"")));
    // This file is never written. The message must still give its path, unlike that of the default
    // object above.
    const std::u16string missing = m_folder.file("missing.skin");
    const PropertiesImpl skin(missing, screen(240, 320, 96));
    EXPECT_EXIT(skin.find_form(u"Main"), ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(invalid_message(missing)));
    // A second lookup function is tried because the refusal must not depend on which one is called
    // first.
    EXPECT_EXIT(skin.auto_control_count(u"Main"), ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(invalid_message(missing)));
}

// The function gets a sound small_skin file and may also make it longer.
struct MalformedRow {
    const char* name;
    std::function<void(Bytes&)> corrupt;
};

// Every place a file refers to, pointed outside the file or at something that is not there. None
// of them may be read: the sanitizer build checks that.
TEST_F(SkinFile, AFileThatRefersOutsideItselfIsInvalidAndNeverReadThere) {
    // References start outside the file, as at its size plus 100, or start inside and run out of
    // it, as a form record 30 bytes before the end. The count 0x40000000 is a case for overflow:
    // at 4 bytes an automatic control it comes to 2^32 bytes, which is 0 in 32 bits, so a check
    // that multiplied in that width would let it pass.
    const std::vector<MalformedRow> rows = {
        {"the form tree beyond the end",
         [](Bytes& b) { set_field(b, form_root_offset, size_of(b) + 100); }},
        {"a form record reaching past the end",
         [](Bytes& b) { set_field(b, form_root_offset, size_of(b) - 30); }},
        {"the control tree beyond the end",
         [](Bytes& b) { set_field(b, form_record(b) + control_root_offset, size_of(b)); }},
        {"a kind's name beyond the end",
         [](Bytes& b) { set_field(b, kind_record(b) + name_offset, size_of(b) + 4); }},
        {"a form's name without a terminator",
         [](Bytes& b) { set_field(b, form_record(b) + name_offset, append_unterminated(b)); }},
        {"a string value without a terminator",
         [](Bytes& b) {
             const std::uint32_t entry = first_entry(b, control_record(b), PropertyType::string);
             // Entries refer to their texts with 16 bits. The file is much shorter than 64 KiB, so
             // the cast keeps the whole offset.
             const auto text = static_cast<std::uint16_t>(append_unterminated(b));
             // A string entry has 4 bytes: the reference to its name and, 2 bytes on, the one to
             // its value.
             store_u16(&b[entry + 2], text);
         }},
        {"a property name without a terminator",
         [](Bytes& b) {
             const std::uint32_t entry = first_entry(b, kind_record(b), PropertyType::integer);
             const auto name = static_cast<std::uint16_t>(append_unterminated(b));
             // The reference to the name comes first in an entry, hence no offset is added here.
             store_u16(&b[entry], name);
         }},
        {"a property array ending beyond the end",
         [](Bytes& b) {
             set_field(b, control_record(b) + array_offset(PropertyType::string) + 4,
                       size_of(b) + 4);
         }},
        {"a property array ending before it begins",
         [](Bytes& b) {
             const std::uint32_t range = control_record(b) + array_offset(PropertyType::string);
             // The end now lies 4 bytes before the begin. Subtracted without a sign that gives a
             // length of 4294967292, not a negative one, so the order of the two matters as well
             // as their distance.
             set_field(b, range + 4, field(b, range) - 4);
         }},
        {"a property array of part of an entry",
         [](Bytes& b) {
             const std::uint32_t range = control_record(b) + array_offset(PropertyType::string);
             // Three bytes remain of an array whose entries take 4, so the length is no multiple
             // of an entry.
             set_field(b, range + 4, field(b, range) + 3);
         }},
        {"a picture index past the picture list",
         [](Bytes& b) { b[first_entry(b, control_record(b), PropertyType::picture) + 18] = 1; }},
        {"a font index past the font list",
         [](Bytes& b) {
             set_field(b, first_entry(b, control_record(b), PropertyType::font) + 4, 1);
         }},
        {"a negative font index",
         [](Bytes& b) {
             // As a signed number this is -1, which a check against the upper end alone would
             // accept.
             set_field(b, first_entry(b, control_record(b), PropertyType::font) + 4, 0xFFFFFFFF);
         }},
        {"a record that is its own child",
         [](Bytes& b) { set_field(b, form_record(b) + left_offset, form_record(b)); }},
        {"a record in two trees",
         [](Bytes& b) { set_field(b, kind_root_offset, control_record(b)); }},
        {"more automatic controls than the file holds",
         [](Bytes& b) { set_field(b, form_record(b) + auto_count_offset, 0x40000000); }},
        {"an automatic control's class without a terminator",
         [](Bytes& b) {
             const auto name = static_cast<std::uint16_t>(append_unterminated(b));
             // An automatic control is a pair of 16-bit references, its name and then its class,
             // so 2 bytes after the first pair begins is the class.
             store_u16(&b[form_record(b) + autos_offset + 2], name);
         }},
        {"the resource list beyond the end",
         [](Bytes& b) { set_field(b, resources_offset, size_of(b) + 2); }},
        {"more pictures than the file can hold",
         [](Bytes& b) { set_field(b, picture_count_offset, 0xFFFFFFFF); }},
        {"more fonts than the resource list holds",
         [](Bytes& b) { set_field(b, font_count_offset, 200); }},
    };
    const Bytes sound = skin_bytes(small_skin());
    // Shows that the undamaged file has no fault, so each refusal below comes from its row's
    // change.
    ASSERT_EQ(SkinImage(sound).structure_fault(), "");
    for (const MalformedRow& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = sound;
        row.corrupt(bytes);
        EXPECT_NE(SkinImage(bytes).structure_fault(), "");
        const std::u16string path = write(bytes);
        const PropertiesImpl skin(path, screen(240, 320, 96));
        // The lookup is the same for every row, even where the damage lies in a kind or in the
        // font list: one bad reference makes the whole file invalid, not just the part that holds
        // it.
        EXPECT_EXIT(skin.find_node(u"Main", u"Title"), ::testing::ExitedWithCode(fatal_exit_code),
                    HasSubstr(invalid_message(path)));
    }
}

// Walks everything a sound image holds, the way lookups and the dump do.
void read_everything(const SkinImage& image) {
    const SkinDescription skin = read_description(image);
    for (const FormItem& form : skin.forms) {
        // The search relies on the order of the names, which damage may upset, so a form that was
        // listed may be missed. That is no failure here, as only the reads matter and their
        // results are dropped.
        const NodeRecord record = image.search_tree(image.form_root(), form.node.name);
        if (record) {
            image.name_starts_with(record, form.node.name);
            for (const NodeItem& control : form.controls) {
                image.find_entry<StringNode>(
                    image.search_tree(image.control_root(record), control.name), u"Text");
            }
        }
    }
    for (const NodeRecord kind : image.pre_order(image.kind_root())) {
        image.find_entry<PictureNode>(kind, u"Focus");
    }
}

// Damage at random places: each file is either refused or read without reading outside it. The
// sanitizer build is what catches a read outside.
TEST(SkinImageChecks, RandomlyDamagedFilesAreRefusedOrReadSafely) {
    const Bytes sound = skin_bytes(small_skin());
    // The seed is fixed and the standard defines the numbers of mt19937, so each run damages the
    // file in the same 3000 ways and a failure can be repeated.
    std::mt19937 random(20240601);
    int refused = 0;
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = sound;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int change = 0; change < changes; ++change) {
            // The last possible place is 4 bytes before the end, so that a whole 32-bit value
            // still fits: in a file of 700 bytes, at most 696.
            const std::uint32_t at = random() % (size_of(damaged) - 3);
            if (random() % 2 == 0) {
                damaged[at] = static_cast<std::uint8_t>(random());
            } else {
                // Values stay below twice the file's size. About half of them are offsets inside
                // the file and the rest lie not far beyond its end, so both answers of a bounds
                // check come up.
                store_u32(&damaged[at], random() % (2 * size_of(damaged)));
            }
        }
        // A copy of exactly the file's size, so that a read past its end leaves the allocation.
        const Bytes exact(damaged);
        const SkinImage image(exact);
        if (image.structure_fault().empty()) {
            ++accepted;
            read_everything(image);
        } else {
            ++refused;
        }
    }
    // Were every file refused, or none, one branch of the loop would go untested without anyone
    // noticing.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

TEST_F(SkinFile, ASoundFileAnswersFromItsImage) {
    const PropertiesImpl skin(write(skin_bytes(small_skin())), screen(240, 320, 96));
    const NodeRecord title = skin.find_node(u"Main", u"Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(skin.find_string(title, u"Text"), u"Contacts");
    EXPECT_EQ(skin.find_font(title, u"Font"), 0);
    const std::optional<PictureValue> focus = skin.find_picture(title, u"Focus");
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->flag, 1);
    EXPECT_EQ(focus->points[2], (Point{8, 8}));
    EXPECT_EQ(skin.picture_at(focus->index)->size(), (Point{12, 12}));
    EXPECT_EQ(skin.find_integer(skin.find_node(u"", u"ListRow"), u"Height"), 18);
    // Title has a string named Text but no integer of that name.
    EXPECT_FALSE(skin.find_integer(title, u"Text")) << "types have arrays of their own";
    // Names must match as a whole: neither a shorter text that begins the name nor a longer one
    // that the name begins may find it.
    EXPECT_FALSE(skin.find_string(title, u"Tex"));
    EXPECT_FALSE(skin.find_string(title, u"Texts"));
}

class SkinFileLog : public SkinFile {
protected:
    // The clock is installed for the whole program. The body of the destructor takes it out again
    // before m_clock is destroyed, so no pointer to a dead clock stays behind.
    SkinFileLog() { platform::install_clock(&m_clock); }
    ~SkinFileLog() override { platform::install_clock(nullptr); }

    // A clock that never moves makes every measured time 0.
    platform::ManualClock m_clock;
    // Belongs to the fixture, so it exists before a test body loads its skin and the log lines of
    // loading are caught.
    testing::LogCapture m_log;
};

TEST_F(SkinFileLog, LoadingLogsTheEntrySizesAndTheTimes) {
    const PropertiesImpl skin(write(skin_bytes(small_skin())), screen(240, 320, 96));
    const std::string text = m_log.new_text();
    // For each type the size in memory must equal the size in the file. A point has 2 bytes for
    // its name and two coordinates of 2, which makes 6; a picture has 2 for its name, 16 for four
    // points, and its index and flag, which makes 20.
    EXPECT_THAT(text, HasSubstr("sizeof(IntegerNode)=8\nIntegerNode::Size=8\n"
                                "sizeof(PointNode)=6\nPointNode::Size=6\n"
                                "sizeof(ColorNode)=6\nColorNode::Size=6\n"
                                "sizeof(StringNode)=4\nStringNode::Size=4\n"
                                "sizeof(PictureNode)=20\nPictureNode::Size=20\n"));
    EXPECT_THAT(text, HasSubstr("PropertiesImpl::PropertiesImpl picture load time=0.000000 "
                                "{frame}\n"));
    EXPECT_THAT(text, HasSubstr("PropertiesImpl::PropertiesImpl fonts create time=0.000000\n"));
}

TEST_F(SkinFileLog, APictureThatDoesNotLoadInvalidatesTheSkinAndStopsLoading) {
    SkinDescription description = small_skin();
    // The picture frame keeps index 0, so the reference in Title stays good and the file is well
    // formed. Only loading fails, at the second picture, and the third must then not be tried.
    description.pictures = {{u"frame", 0}, {u"missing", 0}, {u"button", 0}};
    const std::u16string path = write(skin_bytes(description));
    const PropertiesImpl skin(path, screen(240, 320, 96));
    const std::string text = m_log.new_text();
    EXPECT_THAT(text, HasSubstr("picture load time=0.000000 {frame}\n"
                                "PropertiesImpl::PropertiesImpl picture failed to load "
                                "{missing}\n"));
    EXPECT_THAT(text, Not(HasSubstr("{button}")));
    // Fonts are created after the pictures, so a failed picture means that this step is not
    // reached.
    EXPECT_THAT(text, Not(HasSubstr("fonts create time")));
    // Title could be found in the image itself, but a skin that did not load completely refuses
    // every such lookup as if the file were malformed.
    EXPECT_EXIT(skin.find_node(u"Main", u"Title"), ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr(invalid_message(path)));
}

// Names in the order a search tree holds them, each found by a search from the root.
std::vector<std::u16string> in_order_names(const SkinImage& image, NodeRecord root) {
    std::vector<std::u16string> names;
    for (const NodeRecord node : image.in_order(root)) {
        names.push_back(image.name(node));
        // Needs names that differ within the tree: with two alike, the search could return the
        // other node.
        EXPECT_EQ(image.search_tree(root, names.back()), node);
    }
    return names;
}

TEST(SkinWriter, BuildsSearchTreesAndSortedArraysWhateverTheOrderGiven) {
    SkinDescription skin;
    NodeItem kind;
    kind.name = u"K";
    // The names include a chain of prefixes, Siz, Size and SizeMax, a pair that differs only in
    // case and one beyond ASCII. Each serves both as an integer of K and as the name of a kind,
    // which tests the arrays and the tree with one list.
    for (const char16_t* name : {u"b", u"Size", u"a", u"SizeMax", u"Siz", u"B", u"\u00e9"}) {
        kind.integers.push_back({name, 1, 0});
        NodeItem other;
        other.name = name;
        skin.kinds.push_back(other);
    }
    skin.kinds.push_back(kind);
    const Bytes bytes = skin_bytes(skin);
    const SkinImage image(bytes);
    // Code units, and a prefix before what it begins.
    const std::vector<std::u16string> sorted = {u"B",       u"K", u"Siz", u"Size",
                                                u"SizeMax", u"a", u"b",   u"\u00e9"};
    EXPECT_EQ(in_order_names(image, image.kind_root()), sorted);
    // S begins three of the names but is none of them, so the search must come back empty.
    EXPECT_FALSE(image.search_tree(image.kind_root(), u"S"));
    const NodeRecord record = image.search_tree(image.kind_root(), u"K");
    std::vector<std::u16string> names;
    // Entries are read by position here, because a lookup by name would not show the order in
    // which they are stored.
    for (std::uint32_t i = 0; i < image.entry_count(record, PropertyType::integer); ++i) {
        names.push_back(
            image.string_at(load_u16(image.entry_at<IntegerNode>(record, i).name.data())));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"Siz", u"Size", u"SizeMax", u"a", u"b",
                                                  u"\u00e9"}));

    // K was added last, so after this reversal it is the front element, whose integers the next
    // line reverses. The two lines cannot change places.
    std::reverse(skin.kinds.begin(), skin.kinds.end());
    std::reverse(skin.kinds.front().integers.begin(), skin.kinds.front().integers.end());
    // Equal bytes mean that the file depends on what a description holds and not on the order in
    // which its kinds and properties are given.
    EXPECT_EQ(skin_bytes(skin), bytes);
}

TEST(SkinWriter, ReadsBackWhatItWrote) {
    const Bytes bytes = skin_bytes(small_skin());
    const SkinDescription read = read_description(SkinImage(bytes));
    // Source lines are not stored, so the comparison goes through the bytes. The single values
    // below also show that what was read ended up in the right members.
    EXPECT_EQ(skin_bytes(read), bytes);
    ASSERT_EQ(read.forms.size(), 1u);
    EXPECT_EQ(read.forms[0].auto_controls[0].class_name, u"Auto.Button");
    EXPECT_EQ(read.forms[0].controls[0].pictures[0].value.points[3], (Point{12, 12}));
    EXPECT_EQ(read.fonts[0].text, u"10 0 0 0 DejaVu Sans");
}

TEST_F(SkinFile, TextsThatEntriesReferToComeFirstWithinTheFirst64KiB) {
    SkinDescription skin = small_skin();
    NodeItem long_kind;
    // With 2 bytes a unit this name takes 80000 bytes, more than the 65536 that a 16-bit reference
    // can reach. Records refer to names with 32 bits, so it may lie anywhere, but Late and Value
    // must be placed before it.
    long_kind.name = std::u16string(40000, u'k');
    long_kind.strings = {{u"Late", u"Value", 0}};
    skin.kinds.push_back(long_kind);
    const Bytes bytes = skin_bytes(skin);
    // Makes sure that the file really is longer than the reach of an entry; in a shorter one any
    // order of the texts would do.
    ASSERT_GT(bytes.size(), short_reach);
    const PropertiesImpl properties(write(bytes), screen(240, 320, 96));
    EXPECT_EQ(properties.find_string(properties.find_node(u"", long_kind.name), u"Late"), u"Value");
}

// The line is the one that change puts into the faulty item, as a description has no source text
// to count in. It is 0 where the item is left as small_skin made it.
struct WriterErrorRow {
    const char* name;
    std::function<void(SkinDescription&)> change;
    int line;
    std::string message;
};

TEST(SkinWriter, RefusesWhatTheFileCannotHoldAndNamesItsLine) {
    const std::vector<WriterErrorRow> rows = {
        {"two forms of one name",
         [](SkinDescription& s) {
             // The vector may be given one of its own elements here: push_back has to copy it
             // correctly even when the storage moves.
             s.forms.push_back(s.forms[0]);
             // Only the second form gets a line, since the fault is reported at the later of the
             // two.
             s.forms[1].node.line = 7;
         },
         7, "the form \"Main\" is already defined"},
        {"two controls of one name in a form",
         [](SkinDescription& s) {
             s.forms[0].controls.push_back(s.forms[0].controls[0]);
             // Both controls get a line, because the message is reported at the second, 9, and
             // names the first, 3.
             s.forms[0].controls[0].line = 3;
             s.forms[0].controls[1].line = 9;
         },
         9, "the control \"Title\" is already defined at line 3"},
        {"two kinds of one name",
         [](SkinDescription& s) {
             s.kinds.push_back(s.kinds[0]);
             s.kinds[1].line = 4;
         },
         4, "the kind \"ListRow\" is already defined"},
        {"two properties of one name and type",
         [](SkinDescription& s) {
             // The value 3 differs from the 18 already there. Name and type alone make a
             // duplicate.
             s.kinds[0].integers.push_back({u"Height", 3, 5});
         },
         5, "the property \"Height\" is already defined"},
        {"two automatic controls of one name",
         [](SkinDescription& s) {
             s.forms[0].auto_controls.push_back({u"Help", u"Auto.Button", 6});
         },
         6, "the automatic control \"Help\" is already defined"},
        {"an empty control name",
         [](SkinDescription& s) { s.forms[0].controls[0] = {u"", 2, {}, {}, {}, {}, {}, {}}; }, 2,
         "the control needs a name"},
        {"a NUL in a string",
         [](SkinDescription& s) {
             // The length of 3 keeps the NUL and the b after it. Texts in the file end at their
             // first NUL, so the b would be lost on reading.
             s.kinds[0].strings.push_back({u"Text", std::u16string(u"a\0b", 3), 8});
         },
         8, "a string cannot hold a NUL character"},
        {"a header text of 32 units",
         [](SkinDescription& s) {
             s.text_b = {std::u16string(32, u'x'), 1};
         },
         1, "a header text holds at most 31 UTF-16 units"},
        {"a point beyond 16 bits",
         [](SkinDescription& s) {
             // One more than 32767, the largest value of a signed 16-bit coordinate.
             s.kinds[0].points.push_back({u"P", {0, 32768}, 4});
         },
         4, "a point's coordinates lie between -32768 and 32767"},
        {"a negative picture point",
         [](SkinDescription& s) { s.forms[0].controls[0].pictures[0].value.points[1].x = -1; }, 0,
         "a picture's points lie between 0 and 65535"},
        {"a picture past the list",
         [](SkinDescription& s) {
             s.kinds[0].pictures.push_back({u"Background", {1, {}, 0}, 11});
         },
         11, "picture 1 is not in the picture list"},
        {"a picture flag beyond a byte",
         [](SkinDescription& s) {
             s.kinds[0].pictures.push_back({u"B", {0, {}, 256}, 12});
         },
         12, "a picture's flag lies between 0 and 255"},
        {"a picture beyond the first 256",
         [](SkinDescription& s) {
             // With 257 pictures index 256 is in the list, so the check against the list passes.
             // What fails is the entry, which has one byte for the index and reaches no further
             // than 255.
             s.pictures.assign(257, {u"frame", 0});
             s.kinds[0].pictures.push_back({u"B", {256, {}, 0}, 13});
         },
         13, "a picture reference reaches only the first 256 pictures"},
        {"a font past the list",
         [](SkinDescription& s) {
             s.kinds[0].fonts.push_back({u"Font", 1, 14});
         },
         14, "font 1 is not in the font list"},
        {"a negative font",
         [](SkinDescription& s) {
             s.kinds[0].fonts.push_back({u"F", -1, 15});
         },
         15, "font -1 is not in the font list"},
        {"more short texts than 64 KiB",
         [](SkinDescription& s) {
             for (int i = 0; i < 40; ++i) {
                 s.kinds[0].integers.push_back(
                     {std::u16string(1000, static_cast<char16_t>(u'a' + i)), i, 100 + i});
             }
         },
         132, "would lie beyond the first 64 KiB of the file"},
    };
    for (const WriterErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        SkinDescription skin = small_skin();
        row.change(skin);
        // Starts with some content so that the last check shows that a failed write empties the
        // result instead of leaving old bytes in it.
        Bytes bytes{1, 2, 3};
        const std::optional<SkinWriteError> error = write_skin(skin, bytes);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->line, row.line);
        EXPECT_THAT(error->message, HasSubstr(row.message));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(SkinWriter, OneNameMayServePropertiesOfDifferentTypes) {
    SkinDescription skin = small_skin();
    // ListRow already has an integer named Height. Each type has an array of its own, so only a
    // second integer of that name would clash.
    skin.kinds[0].strings.push_back({u"Height", u"tall", 0});
    const Bytes bytes = skin_bytes(skin);
    // A refused description leaves no bytes, as the table above shows, so a result with content
    // means that the skin was written.
    EXPECT_FALSE(bytes.empty());
}

} // namespace
} // namespace pelicardia
