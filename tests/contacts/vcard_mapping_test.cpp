/*
 * Runs vCard text through the mapping between cards and contacts and checks it in both directions.
 * For reading, a text is parsed, turned into a table of details indexed by Detail and made into a
 * contact; what the table has no place for is read separately as read-only fields. For saving, a
 * helper parses the same text again, merges the edited contact against it and writes only the
 * details that changed, so many expectations there are whole card texts, in which a lost parameter
 * or a moved line shows. The merge rules are also tested alone, without a card, and the escaping
 * by reading a written card again.
 */
#include "contacts/services/vcard_mapping.h"

#include "contacts/services/vcard.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelicardia {

// GoogleTest finds this by argument-dependent lookup, so it stays outside the unnamed namespace
// below. A field prints as mobile/Primary=c1; the writable flag is left out, so two fields that
// differ in it alone look the same in a failure message.
void PrintTo(const ContactField& field, std::ostream* out) {
    *out << platform::utf16_to_utf8(field.kind) << "/" << platform::utf16_to_utf8(field.label)
         << "=" << platform::utf16_to_utf8(field.value);
}

namespace {

// The order is first, last, company, while an N line has the last name first: N:Berg;Anna becomes
// {Anna, Berg}.
struct Names {
    std::u16string first;
    std::u16string last;
    std::u16string company;
};

struct ReadCase {
    // Becomes part of the test's name, so it has to be unique in its suite and made of letters,
    // digits and underscores.
    const char* name;
    // Raw bytes, not always UTF-8: the latin1_21 row holds ISO-8859-1 bytes.
    std::string file;
    // With an empty N, the first name comes from FN, unless FN merely repeats the company. With no
    // usable FN and no company, the first nickname stands in, then the first e-mail address that
    // is not blank, then the first number. A comma escaped inside a nickname does not end it, so
    // Bo\, Jr,Bobby gives "Bo, Jr".
    Names names;
    // Compared in order, and the order is the table's, not the card's: in number_slots c1 comes
    // first although its line is the fifth TEL. A blank line still uses up its place: after a
    // blank EMAIL the next address gets label 2, and after a blank CELL number the number 0171 is
    // not shown at all.
    std::vector<ContactField> fields;
};

// Listed by its name, not its bytes.
void PrintTo(const ReadCase& row, std::ostream* out) {
    *out << row.name;
}

Vcard card_of(const std::string& text) {
    std::optional<Vcard> card = Vcard::parse(text);
    EXPECT_TRUE(card) << text;
    // EXPECT_TRUE does not stop the test, so an empty card keeps the caller going after a failed
    // parse. The fallback is parsed on each call, even when the text was fine, so this literal
    // must remain a card the parser accepts.
    return card.value_or(*Vcard::parse("BEGIN:VCARD\r\nEND:VCARD\r\n"));
}

// Goes through the table of details alone, so lines the table has no place for, such as a third
// work number, do not appear in the result.
Contact contact_of(const std::string& text) {
    return make_contact(read_details(card_of(text)));
}

// Each line passed in must end in CR LF, or END:VCARD would run on from the last one.
std::string card30(const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
}

class VcardRead : public testing::TestWithParam<ReadCase> {};

TEST_P(VcardRead, GivesTheContactsDetails) {
    const Contact contact = contact_of(GetParam().file);
    // The details carry no id, so a contact made from them has 0.
    EXPECT_EQ(contact.id, 0);
    EXPECT_EQ(contact.first_name, GetParam().names.first);
    EXPECT_EQ(contact.last_name, GetParam().names.last);
    EXPECT_EQ(contact.company, GetParam().names.company);
    EXPECT_EQ(contact.fields, GetParam().fields);
}

// In number_slots, w1 and w2 fill Business and Business2 and w3 finds no place; h3, c2 and the
// fourth address drop out in the same way, fax and pager numbers have no place, and v1, neither
// work nor home, goes to Radio. The literal in latin1_21 is split after \xDF because the e that
// follows is a hex digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Shapes, VcardRead,
    testing::Values(
        ReadCase{"android_21_quoted_printable",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                 "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;Karl;;\r\n"
                 "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen Karl M=C3=BCller\r\n"
                 "TEL;CELL;PREF:+49 171 1234567\r\n"
                 "TEL;WORK;VOICE:030 1234\r\n"
                 "TEL;HOME:030 5678\r\n"
                 "EMAIL;HOME:j@example.org\r\n"
                 "NOTE;ENCODING=QUOTED-PRINTABLE:line one=0D=0A=\r\nline two\r\n"
                 "END:VCARD\r\n",
                 {u"J\u00fcrgen", u"M\u00fcller", u""},
                 {{u"Middle Name", u"", u"Karl"},
                  {u"mobile", u"Primary", u"+49 171 1234567"},
                  {u"phone", u"Business", u"030 1234"},
                  {u"phone", u"Home", u"030 5678"},
                  {u"e_mail", u"1", u"j@example.org"}}},
        ReadCase{"latin1_21",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Stra\xDF"
                 "e;Ren\xE9\r\n"
                 "ORG;CHARSET=ISO-8859-1:Caf\xE9\r\nEND:VCARD\r\n",
                 {u"Ren\u00e9", u"Stra\u00dfe", u"Caf\u00e9"},
                 {}},
        ReadCase{"carddav_30",
                 card30("PRODID:-//Sabre//Sabre VObject 4.5.0//EN\r\n"
                        "UID:3f1a2b9c-0d4e-4f5a-8b6c-7d8e9f0a1b2c\r\n"
                        "FN:Anna Berg\r\nN:Berg;Anna;;Dr.;\r\n"
                        "ORG:Acme Corp.;Research\\, Development\r\n"
                        "TITLE:Head of the department of long titles that need folding at se\r\n"
                        " venty-five octets\r\n"
                        "TEL;TYPE=CELL:+49 170 1111111\r\n"
                        "TEL;TYPE=WORK,VOICE:+49 30 2222222\r\n"
                        "EMAIL;TYPE=INTERNET;TYPE=WORK:anna@acme.example\r\n"
                        "EMAIL;TYPE=INTERNET,HOME:anna@home.example\r\n"
                        "URL:https://acme.example/anna\r\n"
                        "REV:2024-03-01T10:00:00Z\r\n"),
                 {u"Anna", u"Berg", u"Acme Corp."},
                 {{u"Department", u"", u"Research, Development"},
                  {u"Job Title", u"",
                   u"Head of the department of long titles that need folding at seventy-five "
                   u"octets"},
                  {u"mobile", u"Primary", u"+49 170 1111111"},
                  {u"phone", u"Business", u"+49 30 2222222"},
                  {u"e_mail", u"1", u"anna@acme.example"},
                  {u"e_mail", u"2", u"anna@home.example"},
                  {u"url", u"Primary", u"https://acme.example/anna"}}},
        ReadCase{"vcard_40_uri_numbers_and_photo",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Chris Doe\r\nN:Doe;Chris;;;\r\n"
                 "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+1-555-0100\r\n"
                 "TEL;VALUE=uri;TYPE=home:tel:+1-555-0101\r\n"
                 "PHOTO:data:image/png;base64,iVBORw0KGgo=\r\nEND:VCARD\r\n",
                 {u"Chris", u"Doe", u""},
                 {{u"mobile", u"Primary", u"+1-555-0100"}, {u"phone", u"Home", u"+1-555-0101"}}},
        ReadCase{"only_formatted_name",
                 card30("FN:Anna Berg\r\nTEL:123\r\n"),
                 {u"Anna Berg", u"", u""},
                 {{u"phone", u"Radio", u"123"}}},
        ReadCase{"empty_name_uses_formatted_name",
                 card30("N:;;;;\r\nFN:Zed\r\n"),
                 {u"Zed", u"", u""},
                 {}},
        ReadCase{
            "company_card", card30("N:;;;;\r\nFN:Acme\r\nORG:Acme\r\n"), {u"", u"", u"Acme"}, {}},
        ReadCase{"apple_groups",
                 card30("N:Cole;Dana;;;\r\nFN:Dana Cole\r\n"
                        "item1.TEL;type=pref:555 1000\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
                        "item2.EMAIL;type=INTERNET:dana@example.org\r\n"
                        "item2.X-ABLabel:private\r\nX-ABShowAs:PERSON\r\n"),
                 {u"Dana", u"Cole", u""},
                 {{u"phone", u"Radio", u"555 1000"}, {u"e_mail", u"1", u"dana@example.org"}}},
        ReadCase{"number_slots",
                 card30("N:Slot;Sam;;;\r\n"
                        "TEL;TYPE=WORK:w1\r\nTEL;TYPE=HOME:h1\r\nTEL;TYPE=FAX,WORK:fax\r\n"
                        "TEL;TYPE=PAGER:pager\r\nTEL;TYPE=WORK,CELL:c1\r\nTEL;TYPE=CELL:c2\r\n"
                        "TEL;TYPE=WORK:w2\r\nTEL;TYPE=WORK:w3\r\nTEL;TYPE=HOME:h2\r\n"
                        "TEL;TYPE=HOME:h3\r\nTEL;TYPE=VOICE:v1\r\nTEL:v2\r\n"
                        "EMAIL:e1\r\nEMAIL:e2\r\nEMAIL:e3\r\nEMAIL:e4\r\nURL:u1\r\nURL:u2\r\n"),
                 {u"Sam", u"Slot", u""},
                 {{u"mobile", u"Primary", u"c1"},
                  {u"phone", u"Business", u"w1"},
                  {u"phone", u"Business2", u"w2"},
                  {u"phone", u"Home", u"h1"},
                  {u"phone", u"Home2", u"h2"},
                  {u"phone", u"Radio", u"v1"},
                  {u"e_mail", u"1", u"e1"},
                  {u"e_mail", u"2", u"e2"},
                  {u"e_mail", u"3", u"e3"},
                  {u"url", u"Primary", u"u1"}}},
        ReadCase{"nameless_shows_its_nickname",
                 card30("FN:\r\nN:;;;;\r\nEMAIL:n@example.org\r\nNICKNAME:Bo\\, Jr,Bobby\r\n"),
                 {u"Bo, Jr", u"", u""},
                 {{u"e_mail", u"1", u"n@example.org"}}},
        ReadCase{"nameless_shows_its_first_e_mail",
                 card30("TEL:0171\r\nEMAIL: \r\nEMAIL:second@example.org\r\n"),
                 {u"second@example.org", u"", u""},
                 {{u"phone", u"Radio", u"0171"}, {u"e_mail", u"2", u"second@example.org"}}},
        ReadCase{"nameless_shows_its_first_number",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;VALUE=uri:tel:+49-171-1\r\n"
                 "PHOTO:data:image/png;base64,AA==\r\nEND:VCARD\r\n",
                 {u"+49-171-1", u"", u""},
                 {{u"phone", u"Radio", u"+49-171-1"}}},
        ReadCase{"tel_uri_with_extension_and_sip",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Lab\r\n"
                 "TEL;VALUE=uri;TYPE=work:tel:+1-418-656-9254;ext=102\r\n"
                 "TEL;TYPE=home:sip:lab@example.org\r\nEND:VCARD\r\n",
                 {u"Lab", u"", u""},
                 {{u"phone", u"Business", u"+1-418-656-9254;ext=102"},
                  {u"phone", u"Home", u"sip:lab@example.org"}}},
        ReadCase{"a_company_needs_no_stand_in",
                 card30("ORG:Acme\r\nNICKNAME:Bo\r\n"),
                 {u"", u"", u"Acme"},
                 {}},
        ReadCase{"blank_values_give_no_field",
                 card30("N:Blank;Bo;  ;;\r\nTEL;TYPE=CELL:   \r\nTEL;TYPE=CELL:0171\r\n"
                        "EMAIL:\r\nTITLE:\\n\r\nX-UNKNOWN:whatever\r\n"),
                 {u"Bo", u"Blank", u""},
                 {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Edits a card as save_contact does when the file did not change since it was read.
std::string saved(const std::string& file, const Contact& edited) {
    Vcard card = card_of(file);
    // The base takes the same way through make_contact and edited_details as the edited contact.
    // Whatever that way fills in, such as an e-mail address standing in for a name, is then the
    // same on both sides and does not count as an edit.
    const CardChanges changes = changes_to_write(edited_details(make_contact(read_details(card))),
                                                 read_details(card), edited_details(edited));
    // Nobody else touched the card here, so an edit must merge without a conflict; an entry fails
    // the calling test.
    EXPECT_TRUE(changes.conflicts.empty());
    write_details(card, changes.write);
    return card.text();
}

// The pointer goes into contact.fields, so it must be used before anything is added to that
// vector, which may move its elements.
ContactField* field_of(Contact& contact, std::u16string_view kind, std::u16string_view label) {
    for (ContactField& field : contact.fields) {
        if (field.kind == kind && field.label == label) {
            return &field;
        }
    }
    ADD_FAILURE() << "no such field";
    // Gives the caller something to write to after the failure has been recorded. It is shared
    // between calls and belongs to no contact, so an edit made through it is lost.
    static ContactField none;
    return &none;
}

// Holds what a save must not disturb: a group prefix, an unknown X-SYNC parameter, an address, an
// unknown property and a folded line. The three work numbers matter too: 030 222 is Business, 030
// 333 is Business2, and 030 444 has no place in the table.
const std::string carddav_card = card30("PRODID:-//Sabre//Sabre VObject 4.5.0//EN\r\n"
                                        "UID:abc-1\r\nFN:Anna Berg\r\nN:Berg;Anna;;Dr.;\r\n"
                                        "ORG:Acme;Research\r\n"
                                        "item1.TEL;type=CELL;X-SYNC=7:0170 111\r\n"
                                        "TEL;TYPE=WORK:030 222\r\n"
                                        "TEL;TYPE=WORK:030 333\r\n"
                                        "TEL;TYPE=WORK:030 444\r\n"
                                        "ADR;TYPE=HOME:;;Main St. 1;Town;;12345;\r\n"
                                        "EMAIL:anna@acme.example\r\n"
                                        "X-EXTRA:keep\\, me\r\n"
                                        " folded\r\n");

struct OtherCase {
    const char* name;
    std::string file;
    std::vector<ContactField> fields; // all of them read-only
};

void PrintTo(const OtherCase& row, std::ostream* out) {
    *out << row.name;
}

class VcardOther : public testing::TestWithParam<OtherCase> {};

// What the table of details leaves out shows as well, in card order, with the card's labels.
TEST_P(VcardOther, ShowsEveryDetailBeyondTheTable) {
    // A copy, because GetParam() is const and the flag has to be changed. In
    // numbers_beyond_the_table, 1 takes the mobile place, 5 and 6 the two for home and 8, whose
    // type is not a standard one, Radio, which leaves 2, 3, 4 and 7 to be shown.
    std::vector<ContactField> expected = GetParam().fields;
    for (ContactField& field : expected) {
        // Set here so that the rows need give only kind, label and value.
        field.writable = false;
    }
    // In x_ablabel_groups, 10 takes the Radio place, so 11 and 12 are left. The label of 11 is
    // found although its group is written item4 on one line and ITEM4 on the other.
    EXPECT_EQ(read_other_fields(card_of(GetParam().file)), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    RealCards, VcardOther,
    testing::Values(
        OtherCase{"numbers_beyond_the_table", card30(
            "N:A;B;;;\r\nTEL;TYPE=CELL:1\r\nTEL;TYPE=CELL:2\r\nTEL;TYPE=WORK,FAX:3\r\n"
            "TEL;TYPE=PAGER:4\r\nTEL;TYPE=HOME:5\r\nTEL;TYPE=HOME:6\r\nTEL;TYPE=HOME:7\r\n"
            "TEL;TYPE=x-school:8\r\n"),
            {{u"mobile", u"Mobile", u"2"}, {u"phone", u"Fax", u"3"}, {u"phone", u"Pager", u"4"},
             {u"phone", u"Home", u"7"}}},
        OtherCase{"e_mails_beyond_three", card30(
            "EMAIL:a@x\r\nEMAIL:b@x\r\nEMAIL:c@x\r\nEMAIL;TYPE=INTERNET,WORK:d@x\r\n"
            "URL:https://a\r\nURL;TYPE=blog:https://b\r\n"),
            {{u"e_mail", u"Work", u"d@x"}, {u"url", u"blog", u"https://b"}}},
        OtherCase{"x_ablabel_groups", card30(
            "TEL;TYPE=CELL:9\r\nitem2.EMAIL:e@x\r\nitem3.TEL:10\r\nitem3.X-ABLabel:Other\r\n"
            "item4.TEL:11\r\nITEM4.X-ABLabel:Gym\r\nitem5.TEL:12\r\n"
            "item5.X-ABLabel:_$!<HomeFAX>!$_\r\n"),
            {{u"phone", u"Gym", u"11"}, {u"phone", u"Fax", u"12"}}},
        OtherCase{"postal_address_lines_joined", card30(
            "ADR;TYPE=HOME:;;Main St. 1\\nBack door;Berlin;;10115;Germany\r\n"),
            {{u"postal", u"Home", u"Main St. 1, Back door, Berlin, 10115, Germany"}}},
        OtherCase{"birthday_3_0", card30("BDAY:1985-04-12\r\n"),
            {{u"Birthday", u"", u"1985-04-12"}}},
        OtherCase{"birthday_4_0_without_year",
            "BEGIN:VCARD\r\nVERSION:4.0\r\nBDAY:--0412\r\nANNIVERSARY:20100601\r\nEND:VCARD\r\n",
            {{u"Birthday", u"", u"--0412"}, {u"Anniversary", u"", u"20100601"}}},
        OtherCase{"folded_and_escaped_note", card30(
            "NOTE:First line\\nsecond\\, with a comma\\; and a\r\n  folded end\r\n"),
            {{u"Note", u"", u"First line\nsecond, with a comma; and a folded end"}}},
        OtherCase{"nicknames", card30("NICKNAME:Bob,Bobby\r\n"),
            {{u"Nickname", u"", u"Bob,Bobby"}}},
        OtherCase{"chat_and_sip",
            "BEGIN:VCARD\r\nVERSION:4.0\r\nIMPP;TYPE=work:xmpp:al@example.org\r\n"
            "IMPP:sip:al@voip.example\r\nEND:VCARD\r\n",
            {{u"Chat", u"Work", u"xmpp:al@example.org"}, {u"SIP", u"", u"al@voip.example"}}}),
    [](const testing::TestParamInfo<OtherCase>& info) { return info.param.name; });
// clang-format on

// The table's own numbers, e-mail addresses and web pages show the card's labels as well: a
// group's X-ABLabel or a TYPE that is not a standard one, never a standard TYPE again.
TEST(VcardLabels, TheTablesFieldsShowTheCardsOwnLabels) {
    const struct {
        // One number, address or page for each row, with its label line if it has one, since the
        // loop looks at a single field.
        const char* lines;
        const char16_t* value;
        // Empty when there is nothing to add: an address of type HOME shows no label, while a
        // number of type WORK shows Work. A label in the _$!<...>!$_ form shows without that
        // wrapping.
        const char16_t* shown;
    } cases[] = {
        {"item1.TEL:030 1\r\nitem1.X-ABLabel:Gym\r\n", u"030 1", u"Gym"},
        {"item1.TEL;TYPE=CELL:0171\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n", u"0171", u"Mobile"},
        {"TEL;TYPE=HOME,x-summer:030 2\r\n", u"030 2", u"x-summer"},
        {"TEL;TYPE=WORK:030 3\r\n", u"030 3", u"Work"},
        {"item2.EMAIL:e@x\r\nitem2.X-ABLabel:School\r\n", u"e@x", u"School"},
        {"EMAIL;TYPE=INTERNET,HOME:h@x\r\n", u"h@x", u""},
        {"URL;TYPE=blog:https://b\r\n", u"https://b", u"blog"},
        {"URL:https://a\r\n", u"https://a", u""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.lines);
        const std::optional<Vcard> card = Vcard::parse(card30(row.lines));
        // An assertion rather than an expectation, as *card is used next; a failure ends the whole
        // test, not just this row.
        ASSERT_TRUE(card);
        // Reads from the card itself, because the table of details alone does not carry a group's
        // label.
        const Contact contact = read_contact(*card);
        ASSERT_EQ(contact.fields.size(), 1u);
        EXPECT_TRUE(contact.fields[0].writable);
        EXPECT_EQ(contact.fields[0].value, row.value);
        EXPECT_EQ(shown_label(contact.fields[0]), row.shown);
        // The label the store writes by stays, so that an edit lands in the same line.
        EXPECT_EQ(contact.fields[0].label, make_contact(read_details(*card)).fields[0].label);
    }
}

// A field shown from the card goes nowhere when the contact is saved, even of a kind the
// table writes.
TEST(VcardSave, AFieldShownFromTheCardIsNeverWritten) {
    Contact contact;
    // The last value clears the writable flag, which is what keeps this field out of the table
    // although its kind is mobile.
    contact.fields.push_back({u"mobile", u"Mobile", u"2", false});
    // No value means "leave the card's line alone". An empty string would be different: it would
    // remove the line.
    EXPECT_FALSE(edited_details(contact)[static_cast<std::size_t>(Detail::mobile)]);
}

TEST(VcardSave, AnEditedNumberChangesOnlyItsLine) {
    Contact contact = contact_of(carddav_card);
    field_of(contact, u"mobile", u"Primary")->value = u"0170 999";
    std::string expected = carddav_card;
    // 8 is the length of "0170 111". Only the value is replaced, so the expected line keeps its
    // item1 prefix, the lower-case type and X-SYNC=7.
    expected.replace(expected.find("0170 111"), 8, "0170 999");
    EXPECT_EQ(saved(carddav_card, contact), expected);
}

TEST(VcardSave, AnUnchangedContactChangesNothing) {
    // The text must come back byte for byte, with no REV line added: the revision is written by
    // write_revision, which this helper does not call.
    EXPECT_EQ(saved(carddav_card, contact_of(carddav_card)), carddav_card);
}

TEST(VcardSave, AClearedFieldRemovesItsProperty) {
    Contact contact = contact_of(carddav_card);
    // Spaces alone count as empty, so this removes the line just as a cleared value would.
    field_of(contact, u"phone", u"Business2")->value = u"  ";
    field_of(contact, u"Department", u"")->value.clear();
    std::string expected = carddav_card;
    // 23 is the length of the line with its CR LF. The 030 444 line stays where it is, and at the
    // next reading it is the second work number and so takes the Business2 place.
    expected.erase(expected.find("TEL;TYPE=WORK:030 333\r\n"), 23);
    // Department is the second part of ORG, so clearing it shortens the line and drops the
    // separator too, while the company stays.
    expected.replace(expected.find("ORG:Acme;Research"), 17, "ORG:Acme");
    EXPECT_EQ(saved(carddav_card, contact), expected);
}

TEST(VcardSave, ANameChangeRewritesNAndFn) {
    Contact contact = contact_of(carddav_card);
    contact.first_name = u"Annika";
    contact.last_name = u"Berg-Lund";
    std::string expected = carddav_card;
    // FN is built again from the name parts. The contact has no field for the prefix "Dr.", so it
    // has to come from the card's own N line, where it also stays.
    expected.replace(expected.find("FN:Anna Berg"), 12, "FN:Dr. Annika Berg-Lund");
    expected.replace(expected.find("N:Berg;Anna;;Dr.;"), 17, "N:Berg-Lund;Annika;;Dr.;");
    EXPECT_EQ(saved(carddav_card, contact), expected);
}

// The card has no N line and its name is not edited, so none is added.
TEST(VcardSave, NewFieldsGoAfterTheirKindInTheCardsSyntax) {
    const std::string file = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Chris\r\n"
                             "TEL;VALUE=uri;TYPE=home:tel:+1-555-0101\r\nEND:VCARD\r\n";
    Contact contact = contact_of(file);
    field_of(contact, u"phone", u"Home")->value = u"+1-555-0199";
    // A new number is written as plain text, with a lower-case type, even next to a line that
    // holds a tel: URI; the edited line above keeps its URI form.
    contact.fields.push_back({u"phone", u"Home2", u"+1 555 0102"});
    // Under the label Other this still fills the mobile detail and is written with type cell. Its
    // line comes before the Home2 line although it was added later.
    contact.fields.push_back({u"mobile", u"Other", u"0171"});
    contact.fields.push_back({u"e_mail", u"1", u"c@example.org"});
    // The table has no place for a phone labelled Car, so it is left out of the card without a
    // conflict.
    contact.fields.push_back({u"phone", u"Car", u"not written"});
    EXPECT_EQ(saved(file, contact), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Chris\r\n"
                                    "TEL;VALUE=uri;TYPE=home:tel:+1-555-0199\r\n"
                                    "TEL;TYPE=cell:0171\r\nTEL;TYPE=home:+1 555 0102\r\n"
                                    "EMAIL:c@example.org\r\nEND:VCARD\r\n");
    const Contact reread = contact_of(saved(file, contact));
    // Home, Home2, the mobile number and the e-mail address; the Car number is gone.
    EXPECT_EQ(reread.fields.size(), 4u);
}

TEST(VcardSave, A21CardGets21Lines) {
    const std::string file = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                             "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;Hans\r\n"
                             "TEL;CELL:0171\r\nEND:VCARD\r\n";
    Contact contact = contact_of(file);
    contact.first_name = u"J\u00fcrgen";
    // The semicolon also separates the parts of ORG, so unescaped it would turn "Sons" into a
    // department.
    contact.company = u"Acme; Sons";
    contact.fields.push_back({u"phone", u"Business", u"030 1"});
    const std::string text = saved(file, contact);
    // Changing the first name rewrites the whole N line, so the unedited last name moves from
    // ISO-8859-1 (=FC) to UTF-8 (=C3=BC) together with the charset parameter. ORG is plain ASCII
    // and gets no encoding parameters, the new number has a bare WORK type as 2.1 writes it, and
    // the missing FN is added.
    EXPECT_EQ(text, "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
                    "TEL;CELL:0171\r\nTEL;WORK:030 1\r\n"
                    "ORG:Acme\\; Sons\r\n"
                    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
                    "END:VCARD\r\n");
    const Contact reread = contact_of(text);
    EXPECT_EQ(reread.first_name, u"J\u00fcrgen");
    EXPECT_EQ(reread.company, u"Acme; Sons");
}

TEST(VcardSave, ACardWithOnlyAFormattedNameGetsAStructuredName) {
    const std::string file = card30("FN:Anna\r\n");
    Contact contact = contact_of(file);
    contact.last_name = u"Berg";
    // The first name was not edited but must go into the new N as well: once N has a name in it,
    // reading takes the name from there and no longer from FN.
    EXPECT_EQ(saved(file, contact), card30("FN:Anna Berg\r\nN:Berg;Anna;;;\r\n"));
}

TEST(VcardSave, NamePartsThatStayKeepTheirText) {
    const std::string file = card30("N:Berg;Anna;Paul,Peter;;\r\nFN:Anna Berg\r\n");
    Contact contact = contact_of(file);
    contact.first_name = u"Annika";
    // The comma in the middle name stays bare in N, where that part is copied as it was. FN is one
    // single text, so there the same comma is escaped.
    EXPECT_EQ(saved(file, contact),
              card30("N:Berg;Annika;Paul,Peter;;\r\nFN:Annika Paul\\,Peter Berg\r\n"));
}

// A part that ends in a lone backslash keeps it as a character and never takes in the next part.
TEST(VcardSave, APartEndingInABackslashStaysApartFromTheNext) {
    // The card itself holds a single backslash at the end of the line.
    const std::string file = card30("N:Doe;John\\\r\nFN:John Doe\r\n");
    Contact contact = contact_of(file);
    ASSERT_EQ(contact.first_name, u"John\\");
    // Forces N to be rewritten. If the backslash were copied as it is and another part followed,
    // the pair \; would read as an escaped semicolon and join the two parts.
    contact.last_name = u"Roe";
    const Contact again = contact_of(saved(file, contact));
    EXPECT_EQ(again.first_name, u"John\\");
    EXPECT_EQ(again.last_name, u"Roe");
}

struct EscapeCase {
    const char* name;
    // Only the input is given; what to expect is read from the card before the edit.
    std::string file;
};

void PrintTo(const EscapeCase& row, std::ostream* out) {
    *out << row.name;
}

class VcardEditEscape : public testing::TestWithParam<EscapeCase> {};

// A line break reads as CR LF from quoted-printable and as LF from the escape of 3.0 and 4.0.
std::u16string with_plain_line_breaks(std::u16string text) {
    // The search starts again from the beginning each time, and each round removes one character,
    // so it ends. A CR without an LF after it is kept.
    for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n")) {
        text.erase(at, 1);
    }
    return text;
}

// Each name part and the company edited in turn, to a value full of what needs escaping: the card
// reads again with that value and every other detail as it was.
TEST_P(VcardEditEscape, AnEditOfOneDetailKeepsEveryOther) {
    // These five share two lines, N and ORG, so writing one of them means writing its neighbours
    // again, which is where they could be damaged.
    for (const Detail edited : {Detail::first_name, Detail::last_name, Detail::middle_name,
                                Detail::company, Detail::department}) {
        const auto index = static_cast<std::size_t>(edited);
        // Parsed anew for each detail, so that one edit does not build on the last.
        Vcard card = card_of(GetParam().file);
        const CardDetails before = read_details(card);
        EditedDetails change;
        // Ends in a backslash on purpose: badly escaped, it would swallow the separator after it.
        change[index] = u"Ed;it,ed:\\";
        // Written directly, without a merge. The other entries have no value and therefore ask for
        // no change.
        write_details(card, change);
        // Parses the written text again instead of asking the card in memory, so the check covers
        // what would end up in the file.
        const CardDetails after = read_details(card_of(card.text()));
        for (std::size_t r = 0; r < detail_count; ++r) {
            // Line breaks are evened out on both sides because a rewritten line may turn a CR LF
            // into the LF of an escaped break.
            EXPECT_EQ(with_plain_line_breaks(after[r]),
                      r == index ? *change[index] : with_plain_line_breaks(before[r]))
                << "detail " << r << " after an edit of " << index << " in\n"
                << card.text();
        }
    }
}

// Similar cards appear in several versions because the version decides the escaping: the 2.1 row
// has a bare comma in "Jo,hn" where the 3.0 row has \,. Four backslashes in a literal are two in
// the card and one in the value read.
INSTANTIATE_TEST_SUITE_P(
    Cases, VcardEditEscape,
    testing::Values(
        EscapeCase{"quoted_printable_breaks_in_21",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Smith=0D=0AJones;"
                   "Ann;;;\r\nORG;ENCODING=QUOTED-PRINTABLE:Acme=0D=0AInc;Sales=0D=0AWest\r\n"
                   "END:VCARD\r\n"},
        EscapeCase{"quoted_printable_breaks_in_30",
                   card30("N;ENCODING=QUOTED-PRINTABLE:Smith=0D=0AJones;Ann;;;\r\n"
                          "ORG;ENCODING=QUOTED-PRINTABLE:Acme=0D=0AInc;Sales=0D=0AWest\r\n")},
        EscapeCase{"quoted_printable_breaks_in_40",
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nN;ENCODING=QUOTED-PRINTABLE:Smith=0D=0AJones;"
                   "Ann;Lee=0D=0AMay;;\r\nORG;ENCODING=QUOTED-PRINTABLE:Acme;Sales=0D=0AWest\r\n"
                   "END:VCARD\r\n"},
        EscapeCase{"escaped_line_breaks_in_30",
                   card30("N:Smith\\nJones;Ann\\nMarie;;;\r\nORG:Acme\\nInc;Sales\r\n")},
        EscapeCase{"trailing_backslashes_in_each_part",
                   card30("N:Doe\\\\;John\\\\;Paul\\\\;Dr\\\\;Jr\\\\\r\n"
                          "ORG:Acme\\\\;Sales\\\\\r\n")},
        EscapeCase{"a_lone_backslash_at_the_end", card30("N:Doe;John\\\r\nORG:Acme;Sales\\\r\n")},
        EscapeCase{"semicolons_commas_and_colons",
                   card30("N:Do\\;e;Jo\\,hn;Pa:ul;;\r\nORG:A\\;B;C\\,D:E\r\n")},
        EscapeCase{"semicolons_commas_and_colons_in_21",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Do\\;e;Jo,hn;Pa:ul;;\r\nORG:A\\;B;C,D:E\r\n"
                   "END:VCARD\r\n"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(VcardSave, ACompanyCardIsNamedByItsCompany) {
    const std::string file = card30("N:;;;;\r\nFN:Acme\r\nORG:Acme\r\n");
    Contact contact = contact_of(file);
    contact.company = u"Acme, Inc.";
    const std::string text = saved(file, contact);
    // N is empty and FN was the same as ORG, so FN follows the new company name. Left at "Acme",
    // it would no longer match the company and would be read as a first name.
    EXPECT_EQ(text, card30("N:;;;;\r\nFN:Acme\\, Inc.\r\nORG:Acme\\, Inc.\r\n"));
    EXPECT_EQ(contact_of(text).first_name, u"");
}

TEST(VcardSave, AnEscapedWebPageReadsAndIsWrittenAsAUri) {
    const std::string file = card30("FN:Anna\r\nURL:http\\://a.example/x\r\n");
    Contact contact = contact_of(file);
    EXPECT_EQ(field_of(contact, u"url", u"Primary")->value, u"http://a.example/x");
    field_of(contact, u"url", u"Primary")->value = u"http://b.example/y,z;1";
    // A URI is written without text escaping, so its comma, semicolon and colon stay bare, and the
    // \: of the old line goes with the old value.
    EXPECT_EQ(saved(file, contact), card30("FN:Anna\r\nURL:http://b.example/y,z;1\r\n"));
}

TEST(VcardSave, TheRevisionTakesTheFormOfTheCardsVersion) {
    // Single-digit values make missing zeros show: 9:07:03 must become 090703 or 09:07:03. The
    // numbers are written unchanged with a Z after them, so the caller has to pass UTC.
    const CalendarFields saved{
        .year = 2026, .month = 12, .day = 5, .hour = 9, .minute = 7, .second = 3};
    const struct {
        const char* name;
        std::string file;
        std::string written;
    } cases[] = {
        {"2.1 basic form", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nREV:20261205T090703Z\r\nEND:VCARD\r\n"},
        {"3.0 extended form", card30("FN:A\r\n"), card30("FN:A\r\nREV:2026-12-05T09:07:03Z\r\n")},
        {"4.0 timestamp", "BEGIN:VCARD\nVERSION:4.0\nREV:19951031T222710Z\nFN:A\nEND:VCARD\n",
         "BEGIN:VCARD\nVERSION:4.0\nREV:20261205T090703Z\nFN:A\nEND:VCARD\n"},
    };
    // The 4.0 row already has a REV, which is replaced where it stands rather than added a second
    // time, and its bare LF line ends are kept.
    for (const auto& row : cases) {
        Vcard card = card_of(row.file);
        write_revision(card, saved);
        EXPECT_EQ(card.text(), row.written) << row.name;
    }
}

struct MergeCase {
    const char* name;
    // What the contact held when it was read; no value means it had no such field.
    std::optional<std::u16string> base;
    // Not optional, because a card without the property simply reads as empty.
    std::u16string current;
    // No value means the edited contact has no such field, which changes nothing; an empty string
    // means the user cleared it.
    std::optional<std::u16string> edited;
    bool refused;
    // No value leaves the card's line alone, and an empty string removes it.
    std::optional<std::u16string> written;
};

// Listed by its name, not its bytes.
void PrintTo(const MergeCase& row, std::ostream* out) {
    *out << row.name;
}

class VcardMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(VcardMerge, WritesOnlyWhatTheEditChanged) {
    const MergeCase& c = GetParam();
    EditedDetails base;
    CardDetails current;
    EditedDetails edited;
    // One detail is enough to try the rules on; the others stay empty on each side.
    const auto mobile = static_cast<std::size_t>(Detail::mobile);
    base[mobile] = c.base;
    current[mobile] = c.current;
    edited[mobile] = c.edited;
    const CardChanges changes = changes_to_write(base, current, edited);
    EXPECT_EQ(changes.conflicts,
              c.refused ? std::vector<Detail>{Detail::mobile} : std::vector<Detail>{});
    EXPECT_EQ(changes.write[mobile], c.written);
}

// An edit counts only if it differs from the base, so 1, 3, 1 keeps the other program's 3. With 1,
// 3, 2 both sides changed to different values: that is a conflict and nothing is written. With 1,
// 2, 2 the card already has the wanted value. With no base, a 3 in the card against an edited 2 is
// a conflict as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, VcardMerge,
    testing::Values(MergeCase{"untouched", u"1", u"1", u"1", false, std::nullopt},
                    MergeCase{"no_field_leaves_it", u"1", u"1", std::nullopt, false, std::nullopt},
                    MergeCase{"edited", u"1", u"1", u"2", false, u"2"},
                    MergeCase{"cleared", u"1", u"1", u"", false, u""},
                    MergeCase{"blank_is_empty", u"", u"", u"  ", false, std::nullopt},
                    MergeCase{"other_program_changed_it", u"1", u"3", u"1", false, std::nullopt},
                    MergeCase{"both_to_the_same", u"1", u"2", u"2", false, std::nullopt},
                    MergeCase{"both_differently", u"1", u"3", u"2", true, std::nullopt},
                    MergeCase{"added_where_none_was", std::nullopt, u"", u"2", false, u"2"},
                    MergeCase{"added_by_both", std::nullopt, u"3", u"2", true, std::nullopt}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(VcardIdentity, ReadsTheUid) {
    // The spaces around the value are dropped, while the urn:uuid: prefix stays part of the id.
    EXPECT_EQ(card_uid(card_of(card30("UID: urn:uuid:1234 \r\n"))), "urn:uuid:1234");
    // A card without a UID gives an empty string, not an error.
    EXPECT_EQ(card_uid(card_of(card30("FN:x\r\n"))), "");
}

} // namespace
} // namespace pelicardia
