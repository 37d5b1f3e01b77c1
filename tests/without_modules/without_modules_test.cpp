// The contacts in a program whose folder lacks the modules of the address-book service and of the
// phone-number library.

#include "contacts/contact.h"
#include "contacts/number_match.h"
#include "contacts/services/contact_manager.h"
#include "contacts/services/eds_store.h"
#include "support/log_capture.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelicardia {
namespace {

// Adds up all four callbacks in one number, so a single check for zero shows that the listener was
// told nothing, not even progress.
class CountingListener final : public ContactListener {
public:
    void on_contact_added(ContactManager&, const Contact&) override { ++heard; }
    void on_progress(ContactManager&, int, int) override { ++heard; }
    void on_contact_changed(ContactManager&, ContactId) override { ++heard; }
    void on_contact_removed(ContactManager&, ContactId) override { ++heard; }
    int heard = 0;
};

// Counts matches that don't overlap, since the search resumes behind each one: "aa" is found twice
// in "aaaa". part must not be empty, or at would never advance.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// As when the service does not answer: an empty store that cannot be written, and why in the log.
TEST(WithoutModules, TheAddressBookAnswersAsAServiceThatCannotBeReached) {
    const testing::TemporaryFolder folder;
    testing::LogCapture log;
    CountingListener listener;
    // The location is tried both without and with a book name; neither may make a difference when
    // the service is out of reach.
    for (const char16_t* location : {u"eds:", u"eds:some-book"}) {
        ContactManager store(listener, location);
        store.load_contacts();
        EXPECT_FALSE(store.is_reachable());
        EXPECT_FALSE(store.attach_window(0));
        // Every change is refused through its return value, so a caller can tell that nothing was
        // stored.
        EXPECT_EQ(store.add_contact(Contact()), SaveResult::unreachable);
        EXPECT_EQ(store.save_contact(Contact(), Contact()), SaveResult::unreachable);
        EXPECT_FALSE(store.delete_contact(1));
        EXPECT_EQ(store.card_bytes(1), "");
    }
    EXPECT_EQ(listener.heard, 0);
    EXPECT_TRUE(list_address_books().empty());
    const std::string text = log.new_text();
    // Two stores and the listing all ask for the service, yet the reason may appear in the log
    // just once.
    EXPECT_EQ(count_of(text, "the address book service cannot be used"), 1U) << text;
    EXPECT_NE(text.find("pelicardia-eds.so"), std::string::npos) << text;
}

// One caller's number and whether it should count as the contact's.
struct FallbackCase {
    const char* name;
    std::u16string caller;
    bool match;
};

// The contact's number is +49 171 1234567; the library would tell the first two apart.
TEST(WithoutModules, NumbersAreMatchedByTheirLastSevenDigits) {
    const testing::TemporaryFolder folder;
    testing::LogCapture log;
    // Only the digits at the end matter: the first three rows end in 1234567 like the contact's
    // number, whatever stands before, and the last ends in 7654321.
    const FallbackCase cases[] = {
        {"other country, same last seven", u"+44 171 1234567", true},
        {"other network, same last seven", u"+49 172 1234567", true},
        {"national form", u"0171 1234567", true},
        {"other last seven", u"0171 7654321", false},
    };
    // Two regions are asked the same questions, because without the library the region must not
    // change an answer.
    const NumberMatch germany("DE");
    const NumberMatch britain("GB");
    for (const FallbackCase& row : cases) {
        EXPECT_EQ(germany.same_number(u"+49 171 1234567", row.caller), row.match) << row.name;
        EXPECT_EQ(britain.same_number(u"+49 171 1234567", row.caller), row.match) << row.name;
    }
    const std::string text = log.new_text();
    // Eight comparisons by two matchers leave a single line in the log.
    EXPECT_EQ(count_of(text, "matched by their last seven digits"), 1U) << text;
}

} // namespace
} // namespace pelicardia
