/*
 * Checks which characters stand for a contact in its avatar. Each row fills the two names and the
 * company of a contact, and avatar_initials must give the expected text.
 */
#include "contacts/initials.h"

#include "contacts/contact.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace pelicardia {
namespace {

struct InitialsCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    const char16_t* first;
    const char16_t* last;
    const char16_t* company;
    const char16_t* initials;
};

class Initials : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(Initials, AreTheFirstCharactersOfTheNames) {
    Contact contact;
    contact.first_name = GetParam().first;
    contact.last_name = GetParam().last;
    contact.company = GetParam().company;
    // Both sides are turned into UTF-8 so that a failure prints readable text.
    EXPECT_EQ(platform::utf16_to_utf8(avatar_initials(contact)),
              platform::utf16_to_utf8(GetParam().initials));
}

// The company counts only when both names are empty. An initial is a whole visible character, not
// one UTF-16 unit: the family emoji takes eight units and stays together, as do a flag and a
// letter with its combining accent. Capitals use the titlecase form, so U+01C6 becomes U+01C5, and
// leading spaces are skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Initials,
    ::testing::Values(
        InitialsCase{"two_names", u"anna", u"lee", u"Acme", u"AL"},
        InitialsCase{"first_name_alone", u"Anna", u"", u"", u"A"},
        InitialsCase{"last_name_alone", u"", u"lee", u"Acme", u"L"},
        InitialsCase{"company_alone", u"", u"", u"maple & Finch", u"M"},
        InitialsCase{"nothing", u"", u"", u"", u""},
        InitialsCase{"leading_space", u"  anna", u" lee", u"", u"AL"},
        InitialsCase{"cyrillic", u"олена", u"Коваленко", u"", u"ОК"},
        InitialsCase{"cjk", u"太郎", u"山田", u"", u"太山"},
        InitialsCase{"digit", u"7even", u"", u"", u"7"},
        InitialsCase{"emoji_sequence", u"\U0001F469\u200D\U0001F469\u200D\U0001F467 family", u"",
                     u"", u"\U0001F469\u200D\U0001F469\u200D\U0001F467"},
        InitialsCase{"flag", u"", u"", u"\U0001F1E9\U0001F1EA Shop", u"\U0001F1E9\U0001F1EA"},
        InitialsCase{"combining_accent", u"e\u0301mile", u"o\u0308zil", u"", u"E\u0301O\u0308"},
        InitialsCase{"titlecase_digraph", u"\u01C6emal", u"", u"", u"\u01C5"},
        InitialsCase{"astral_letter", u"\U00010428", u"", u"", u"\U00010400"}),
    [](const ::testing::TestParamInfo<InitialsCase>& info) { return info.param.name; });

} // namespace
} // namespace pelicardia
