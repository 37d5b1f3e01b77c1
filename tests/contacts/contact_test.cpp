/*
 * Exercises the contact code from end to end: the sort order of names, their index letter, the
 * matching of telephone numbers, the row shown for a contact, and the copying of contacts. Many
 * tests walk a table of named rows and stream the row's name into the expectation, so a failure
 * tells which row broke and the later rows still run. Names go through person() and
 * make_sort_keys() before precedes() or initial_letter() sees them, and both keys of a comparison
 * are built with the same NameOrder. Fields are first packed into TelephoneNumbers, which
 * owns_number() and primary_number() then search.
 */
#include "contacts/contact.h"

#include "contacts/name_order.h"
#include "contacts/number_match.h"
#include "contacts/telephone_numbers.h"

#include "graphics/picture.h"
#include "runtime/fatal_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

// Leaves fields and photo at their defaults. The id matters only where a test reads it back, so
// the other callers take the default of 1.
Contact person(std::u16string first, std::u16string last, std::u16string company,
               ContactId id = 1) {
    Contact contact;
    contact.id = id;
    contact.first_name = std::move(first);
    contact.last_name = std::move(last);
    contact.company = std::move(company);
    return contact;
}

// The static is built on the first call and lives until the program ends, so the reference stays
// valid as the default argument of keys() and across tests.
const NameOrder& root_order() {
    static const NameOrder order;
    return order;
}

SortKeys keys(std::u16string first, std::u16string last, std::u16string company,
              const NameOrder& order = root_order()) {
    return make_sort_keys(person(std::move(first), std::move(last), std::move(company)), order);
}

// A missing first name is filled from the last name, then from the company; a missing last name
// from the first name, then from the company. A missing company becomes the filled first and last
// names joined, which is why "Anna" alone gives "annaanna" and not "anna". With all three empty
// nothing can be filled and the results stay empty.
TEST(SortNames, FillsMissingNamesFromTheOthers) {
    const struct {
        const char* name;
        Contact contact;
        SortNames names;
    } cases[] = {
        {"first name only", person(u"Anna", u"", u""), {u"anna", u"anna", u"annaanna"}},
        {"last name and company", person(u"", u"Berg", u"Acme"), {u"berg", u"berg", u"acme"}},
        {"company only", person(u"", u"", u"Acme"), {u"acme", u"acme", u"acme"}},
        {"first and last name", person(u"Anna", u"Berg", u""), {u"anna", u"berg", u"annaberg"}},
        {"last name only", person(u"", u"Berg", u""), {u"berg", u"berg", u"bergberg"}},
        {"all three", person(u"Anna", u"Berg", u"ACME"), {u"anna", u"berg", u"acme"}},
        {"first name and company", person(u"Anna", u"", u"Acme"), {u"anna", u"anna", u"acme"}},
        {"no names", person(u"", u"", u""), {u"", u"", u""}},
        {"letters beyond ASCII",
         person(u"\u00c5SA", u"\u0416uk", u""),
         {u"\u00e5sa", u"\u0436uk", u"\u00e5sa\u0436uk"}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(sort_names(row.contact), row.names) << row.name;
    }
}

// Keys that differ only in case are equal, while an accent still keeps two names apart: "Zoë" and
// "zoe" must not count as the same name.
TEST(MakeSortKeys, LowercasesButDoesNotFoldAccents) {
    EXPECT_EQ(keys(u"anna", u"", u""), keys(u"Anna", u"", u""));
    EXPECT_NE(keys(u"Zo\u00eb", u"", u""), keys(u"zoe", u"", u""));
}

// Sorts the contacts by mode and returns their ids in the resulting order.
std::vector<ContactId> sorted_ids(const std::vector<Contact>& contacts, SortingMode mode) {
    // The keys are made once for each contact, not anew in every comparison of the sort.
    std::vector<std::pair<SortKeys, ContactId>> entries;
    for (const Contact& contact : contacts) {
        entries.emplace_back(make_sort_keys(contact, root_order()), contact.id);
    }
    // A stable sort keeps contacts with equal keys in their input order, so the expected ids don't
    // depend on the sorting algorithm.
    std::stable_sort(entries.begin(), entries.end(), [mode](const auto& a, const auto& b) {
        return precedes(a.first, b.first, mode);
    });
    std::vector<ContactId> ids;
    for (const auto& entry : entries) {
        ids.push_back(entry.second);
    }
    return ids;
}

// Contact 4 has no names, so its keys are empty and it leads in each mode. Contact 3 has only a
// company, which fills its other keys: it sorts as "mid corp" by last name too, between Adams and
// Young. Contacts 1 and 5 share last name and company, so in those modes the first name decides
// and Bob (5) comes before Carl (1).
TEST(Precedes, OrdersByTheKeysOfTheMode) {
    const std::vector<Contact> contacts = {
        person(u"Carl", u"Adams", u"Zeta", 1), person(u"Bob", u"Young", u"Alpha", 2),
        person(u"", u"", u"Mid Corp", 3),      person(u"", u"", u"", 4),
        person(u"Bob", u"Adams", u"Zeta", 5),
    };
    const struct {
        const char* name;
        SortingMode mode;
        std::vector<ContactId> order;
    } cases[] = {
        {"first name, then last name", SortingMode::first_name, {4, 5, 2, 1, 3}},
        {"last name, then first name", SortingMode::last_name, {4, 5, 1, 3, 2}},
        {"company, then last, then first", SortingMode::company, {4, 2, 3, 5, 1}},
        {"an unknown mode sorts by company", static_cast<SortingMode>(7), {4, 2, 3, 5, 1}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(sorted_ids(contacts, row.mode), row.order) << row.name;
    }
}

// std::stable_sort needs a strict ordering: for equal keys precedes() has to be false in both
// directions, also when a key is compared with itself. A name that is the beginning of another, as
// "Ann" is of "Anna", comes first.
TEST(Precedes, IsStrictAndIgnoresCase) {
    const SortKeys anna = keys(u"Anna", u"", u"");
    EXPECT_FALSE(precedes(anna, keys(u"ANNA", u"", u""), SortingMode::first_name));
    EXPECT_FALSE(precedes(keys(u"ANNA", u"", u""), anna, SortingMode::first_name));
    EXPECT_FALSE(precedes(anna, anna, SortingMode::last_name));
    EXPECT_TRUE(precedes(keys(u"Ann", u"", u""), anna, SortingMode::first_name));
}

// Under the given locale, before has to sort ahead of after; an empty locale stands for the root
// order.
struct OrderCase {
    const char* name;
    const char* locale;
    std::u16string before;
    std::u16string after;
};

TEST(Precedes, FollowsTheCollationOfTheLanguage) {
    // Comparing raw code units would fail several rows: "ä" is U+00E4 and lies above "u", yet
    // "bäd" must precede "bug". The accent counts only when the letters tie, as in "cote" and
    // "côte". The place of a letter also depends on the language: Cyrillic follows Latin in the
    // root order but leads in Russian.
    const OrderCase cases[] = {
        {"umlaut with its letter", "", u"b\u00e4d", u"bug"},
        {"umlaut in German", "de", u"M\u00fcller", u"my"},
        {"accent with its letter", "", u"c\u00f4te", u"Crawley"},
        {"accent is secondary", "", u"cote", u"c\u00f4te"},
        {"Swedish letters after z", "sv", u"zorn", u"\u00e5sa"},
        {"Cyrillic after Latin", "", u"zeta", u"\u0430\u043d\u043d\u0430"},
        {"Cyrillic first in Russian", "ru", u"\u0430\u043d\u043d\u0430", u"anna"},
        {"unknown locale is root", "xx-nowhere", u"b\u00e4d", u"bug"},
    };
    for (const OrderCase& row : cases) {
        const NameOrder order(row.locale);
        const SortKeys before = keys(row.before, u"", u"", order);
        const SortKeys after = keys(row.after, u"", u"", order);
        EXPECT_TRUE(precedes(before, after, SortingMode::first_name)) << row.name;
        // The reverse check catches an ordering that answers true both ways.
        EXPECT_FALSE(precedes(after, before, SortingMode::first_name)) << row.name;
    }
}

TEST(InitialLetter, TakesTheLeadingKeyOfTheMode) {
    const SortKeys carl = keys(u"Carl", u"Adams", u"Zeta");
    EXPECT_EQ(initial_letter(carl, SortingMode::first_name), u"C");
    EXPECT_EQ(initial_letter(carl, SortingMode::last_name), u"A");
    EXPECT_EQ(initial_letter(carl, SortingMode::company), u"Z");
    // A mode outside the enumeration falls back to the company, the same choice precedes() makes,
    // so the letter agrees with the sorted list.
    EXPECT_EQ(initial_letter(carl, static_cast<SortingMode>(-1)), u"Z");
}

struct InitialCase {
    const char* name;
    const char* locale;
    std::u16string name_text;
    std::u16string initial;
};

// The same character can give different letters: "ö" is filed under O in German but is a letter of
// its own in Swedish. Text that starts with a digit or punctuation yields that character, so "42
// club" gives "4", and an empty name yields an empty string rather than a placeholder.
TEST(InitialLetter, IsTheLanguagesIndexLetter) {
    const InitialCase cases[] = {
        {"accent folds", "", u"\u00e9mile", u"E"},
        {"umlaut folds in German", "de", u"\u00d6zil", u"O"},
        {"umlaut is a letter in Swedish", "sv", u"\u00f6berg", u"\u00d6"},
        {"Cyrillic in Russian", "ru", u"\u0451\u0436", u"\u0415"},
        {"Latin in Russian", "ru", u"anna", u"A"},
        {"digit is its own", "", u"42 club", u"4"},
        {"punctuation is its own", "", u"(tmp)", u"("},
        {"empty", "", u"", u""},
    };
    for (const InitialCase& row : cases) {
        const NameOrder order(row.locale);
        EXPECT_EQ(initial_letter(keys(row.name_text, u"", u"", order), SortingMode::first_name),
                  row.initial)
            << row.name;
    }
}

// Digits are counted from the end and everything else is skipped: "+7 (912) 345-67-89" has the
// digits 79123456789, of which 3456789 remain. The national and the international form of a number
// thus share one key. Shorter numbers keep all their digits, and text without ASCII digits gives
// an empty key.
TEST(NumberKey, KeepsTheLastSevenDigits) {
    const struct {
        const char* name;
        const char16_t* number;
        const char16_t* key;
    } cases[] = {
        {"separators skipped", u"+7 (912) 345-67-89", u"3456789"},
        {"fewer than seven", u"12-34", u"1234"},
        {"international", u"+49 171 1234567", u"1234567"},
        {"national", u"0171 1234567", u"1234567"},
        {"exactly seven", u"1234567", u"1234567"},
        {"no digits", u"no digits", u""},
        {"empty", u"", u""},
        {"only ASCII digits count", u"\u0661\u0662\u0663", u""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(number_key(row.number), row.key) << row.name;
    }
}

// The tests address these fields by position, so their order matters. The first two hold matching
// digits under kinds that are not telephones, the next two hold the same number in two notations,
// and the last two are telephones without digits. GoogleTest builds a new fixture for each test,
// so changes to the fields don't carry over.
class OwnsNumber : public ::testing::Test {
protected:
    OwnsNumber() {
        m_contact.fields = {
            {u"e_mail", u"1", u"1234567@example.com"},   {u"Job Title", u"", u"0171 1234567"},
            {u"mobile", u"Primary", u"+49 171 1234567"}, {u"phone", u"Home", u"0171-123-45-67"},
            {u"phone", u"Business", u"ext. none"},       {u"phone", u"Radio", u"n/a"},
        };
    }

    Contact m_contact;
    // With this region "0171 1234567" is read as a German number and equals "+49 171 1234567".
    const NumberMatch m_germany{"DE"};
};

TEST_F(OwnsNumber, MatchesTheFirstTelephoneFieldWithTheSameNumber) {
    // Both the mobile and the phone field match; the earlier one wins and its label is returned.
    EXPECT_EQ(owns_number(TelephoneNumbers(m_contact.fields), u"0171 1234567", m_germany),
              u"Primary");
    m_contact.fields[2].kind = u"Mobile"; // kinds are compared exactly
    EXPECT_EQ(owns_number(TelephoneNumbers(m_contact.fields), u"0171 1234567", m_germany), u"Home");
}

TEST_F(OwnsNumber, IgnoresOtherKindsAndDifferentNumbers) {
    // Removes the two telephones that hold the number, at positions 2 and 3. "Job Title" still
    // contains it but is no telephone, so the result is std::nullopt, which stays distinct from a
    // match whose label is empty.
    m_contact.fields.erase(m_contact.fields.begin() + 2, m_contact.fields.begin() + 4);
    EXPECT_EQ(owns_number(TelephoneNumbers(m_contact.fields), u"0171 1234567", m_germany),
              std::nullopt);
    EXPECT_EQ(owns_number(TelephoneNumbers(m_contact.fields), u"1234568", m_germany), std::nullopt);
}

// "unknown" has no digits, and neither has "ext. none" or "n/a"; of these two telephone fields the
// first, Business, is taken.
TEST_F(OwnsNumber, ANumberWithoutDigitsMatchesTheFirstFieldWithoutDigits) {
    EXPECT_EQ(owns_number(TelephoneNumbers(m_contact.fields), u"unknown", m_germany), u"Business");
}

// Every text survives the packing: empty ones, one beyond ASCII, one with a NUL, one whose
// length takes three bytes, the store's own labels and ones that only look like them.
TEST(TelephoneNumbers, KeepsTheTelephoneFieldsInTheirOrder) {
    // The length is passed because construction from a bare pointer would stop at the NUL. The
    // literal is split so that "\0" followed by "34" is not read as the single octal escape
    // "\034".
    const std::u16string with_nul(u"12\0"
                                  u"34",
                                  5);
    // 70,000 is more than 65,535, the largest length two bytes can hold.
    const std::u16string long_value(70'000, u'7');
    const std::vector<ContactField> fields = {
        {u"mobile", u"Primary", u"+49 171 1234567"},
        {u"e_mail", u"1", u"a@example.org"},
        {u"phone", u"", u""},
        {u"phone", with_nul, long_value},
        {u"url", u"", u"example.org"},
        {u"mobile", u"B\u00fcro", u"\u0661\u0662"},
    };
    const std::vector<ContactField> kept = TelephoneNumbers(fields).fields();
    // ASSERT ends the test on a wrong count, since the lines below would otherwise index past the
    // end of kept.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0], fields[0]);
    EXPECT_EQ(kept[1], fields[2]);
    EXPECT_EQ(kept[2], fields[3]);
    EXPECT_EQ(kept[3], fields[5]);
    EXPECT_TRUE(TelephoneNumbers({fields[1], fields[4]}).list().empty());
    // Packing fields without a telephone among them gives the same value as packing nothing.
    EXPECT_EQ(TelephoneNumbers(), TelephoneNumbers({fields[1]}));

    const std::vector<ContactField> labelled = {
        {u"phone", u"Business", u"1"}, {u"mobile", u"Business2", u"2"},
        {u"phone", u"Home", u"3"},     {u"phone", u"Home2", u"4"},
        {u"mobile", u"Radio", u"5"},   {u"mobile", u"Primary", u""},
        {u"phone", u"primary", u"7"},  {u"phone", u"Primar", u"8"},
        {u"mobile", u"Home ", u"9"},   {u"mobile", u"", u"10"},
    };
    // All ten rows are telephones, so none is dropped and the whole vectors can be compared. A
    // label such as "Primar" or "Home " must come back exactly as written, not as the known label
    // it resembles.
    EXPECT_EQ(TelephoneNumbers(labelled).fields(), labelled);
}

struct MatchCase {
    const char* name;
    const char* region;
    std::u16string caller;
    bool match;
};

// The contact's number is +49 171 1234567.
TEST(NumberMatch, TellsTheSameNumberByTheLibrary) {
    // With a known region whole numbers are compared, so equal last seven digits are not enough:
    // "+49 172 1234567" and the bare "1234567" both fail. Without a region, or with an unknown
    // one, a national form can't be placed in a country and the last seven digits decide.
    const MatchCase cases[] = {
        {"national form in its region", "DE", u"0171 1234567", true},
        {"same digits, other country", "DE", u"+44 171 1234567", false},
        {"other network, same last seven", "DE", u"+49 172 1234567", false},
        {"the last seven alone", "DE", u"1234567", false},
        {"written another way", "DE", u"0049 (171) 123-45-67", true},
        {"national form elsewhere is another number", "GB", u"0171 1234567", false},
        {"without a region the last seven decide", "", u"0171 1234567", true},
        {"without a region other last seven", "", u"0171 7654321", false},
        {"unknown region as none", "XX", u"0171 1234567", true},
    };
    for (const MatchCase& row : cases) {
        const NumberMatch match(row.region);
        EXPECT_EQ(match.same_number(u"+49 171 1234567", row.caller), row.match) << row.name;
    }
}

// The region is the part after the underscore, without the encoding and in upper case. A locale
// without that part gives an empty region, with which NumberMatch falls back to the last seven
// digits.
TEST(NumberMatch, TakesTheRegionOfTheLocale) {
    EXPECT_EQ(NumberMatch::region_of_locale("de_DE.UTF-8"), "DE");
    EXPECT_EQ(NumberMatch::region_of_locale("en_gb"), "GB");
    EXPECT_EQ(NumberMatch::region_of_locale("C.UTF-8"), "");
    EXPECT_EQ(NumberMatch::region_of_locale(""), "");
}

// The first name present in the mode's order leads the row with a trailing space and is not
// repeated in a later part. Company mode differs: the company stands without the space, and the
// third part joins first and last name with a space that stays when the first name is missing,
// hence " Berg". Without a company it writes the row as first-name mode does. An unknown mode
// gives an empty row here, although sorting treats it as company.
TEST(ContactLine, WritesTheRowForEachMode) {
    constexpr SortingMode first = SortingMode::first_name;
    constexpr SortingMode last = SortingMode::last_name;
    constexpr SortingMode company = SortingMode::company;
    const struct {
        const char* name;
        SortingMode mode;
        Contact contact;
        ContactLine line;
    } cases[] = {
        {"0: first name", first, person(u"Anna", u"Berg", u"Acme"), {u"Anna ", u"Berg", u"Acme"}},
        {"0: last name", first, person(u"", u"Berg", u"Acme"), {u"Berg ", u"", u"Acme"}},
        {"0: company", first, person(u"", u"", u"Acme"), {u"Acme ", u"", u""}},
        {"1: last name", last, person(u"Anna", u"Berg", u"Acme"), {u"Berg ", u"Anna", u"Acme"}},
        {"1: first name", last, person(u"Anna", u"", u""), {u"Anna ", u"", u""}},
        {"1: company", last, person(u"", u"", u"Acme"), {u"Acme ", u"", u""}},
        {"2: company", company, person(u"Anna", u"Berg", u"Acme"), {u"Acme", u"", u"Anna Berg"}},
        {"2: no first name", company, person(u"", u"Berg", u"Acme"), {u"Acme", u"", u" Berg"}},
        {"2: first name", company, person(u"Anna", u"Berg", u""), {u"Anna ", u"Berg", u""}},
        {"2: last name", company, person(u"", u"Berg", u""), {u"Berg ", u"", u""}},
        {"no names", first, person(u"", u"", u""), {}},
        {"unknown mode", static_cast<SortingMode>(3), person(u"Anna", u"Berg", u"Acme"), {}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(contact_line(row.contact, row.mode), row.line) << row.name;
    }
}

// Counts how many pictures are alive.
class CountedPicture final : public Picture {
public:
    explicit CountedPicture(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedPicture() override { --m_alive; }

    Point size() const override { return {1, 1}; }
    void draw_region(RenderSurface&, Point, Point, Point, Point, Point, Point,
                     std::uint8_t) const override {}
    const std::u16string& name() const override { return m_name; }

private:
    // Refers to a counter owned by the test, which has to outlive every picture because the
    // destructor still writes to it.
    int& m_alive;
    std::u16string m_name;
};

TEST(Contact, CopiesShareThePhoto) {
    // Declared before the contacts so that it is destroyed after them and after the pictures they
    // hold.
    int alive = 0;
    auto first = std::make_unique<Contact>(person(u"Anna", u"Berg", u"Acme", 7));
    first->photo = SharedRef<Picture>(std::make_unique<CountedPicture>(alive));
    first->fields.push_back({u"phone", u"Home", u"555"});

    Contact second;
    second = *first;
    // Destroys the source of the copy; the count of 1 shows that second keeps the picture alive by
    // itself.
    first.reset();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(second.id, 7);
    EXPECT_EQ(second.company, u"Acme");
    EXPECT_EQ(second.fields, (std::vector<ContactField>{{u"phone", u"Home", u"555"}}));

    Contact third(second);
    // Drops second's hold on the picture, which now lives on through third alone.
    second = Contact();
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(second.photo);
    EXPECT_TRUE(second.fields.empty());
    // Clears the fields only; the photo has to stay.
    third.clear_fields();
    EXPECT_TRUE(third.fields.empty());
    EXPECT_TRUE(third.photo);
    // Gives up the last reference, so the picture is destroyed and the count falls to 0.
    third = Contact();
    EXPECT_EQ(alive, 0);
}

TEST(Contact, FieldIndexOutOfRangeIsFatal) {
    Contact contact;
    contact.fields.push_back({u"url", u"Primary", u"example.com"});
    EXPECT_EQ(contact.field(0).value, u"example.com");
    // EXPECT_EXIT runs the call in a child process, so the fatal exit doesn't end the test run;
    // both the exit code and the message are checked. Index 1 equals the size and is the first one
    // past the end, while -1 covers the negative side.
    EXPECT_EXIT(contact.field(1), ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: index is invalid @ Contact::field");
    EXPECT_EXIT(contact.field(-1), ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: index is invalid @ Contact::field");
}

// The name becomes part of the test's name, where GoogleTest accepts no spaces, so these names are
// run together, unlike those in the tables above. They also have to be unique within the suite.
struct PrimaryCase {
    const char* name;
    std::vector<ContactField> fields;
    std::u16string number;
};

class PrimaryNumber : public ::testing::TestWithParam<PrimaryCase> {};

// A telephone labelled "Primary" wins even when another telephone stands before it; otherwise the
// first telephone is taken, and without one the result is empty. The label counts only on
// telephones, so an e-mail address marked "Primary" is passed over.
TEST_P(PrimaryNumber, IsTheLabelledOneElseTheFirstTelephone) {
    Contact contact;
    contact.fields = GetParam().fields;
    EXPECT_EQ(primary_number(TelephoneNumbers(contact.fields)), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PrimaryNumber,
    ::testing::Values(
        PrimaryCase{"None", {{u"e_mail", u"1", u"a@b.example"}}, u""},
        PrimaryCase{"TheFirstTelephone",
                    {{u"e_mail", u"1", u"a@b.example"},
                     {u"mobile", u"Home", u"0171 1"},
                     {u"phone", u"Business", u"030 2"}},
                    u"0171 1"},
        PrimaryCase{"TheLabelledPrimary",
                    {{u"mobile", u"Home", u"0171 1"}, {u"phone", u"Primary", u"030 2"}},
                    u"030 2"},
        PrimaryCase{"APrimaryLabelOutsideATelephoneDoesNotCount",
                    {{u"e_mail", u"Primary", u"a@b.example"}, {u"phone", u"Home", u"030 2"}},
                    u"030 2"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelicardia
