/*
 * Checks that the demo address book and call history fit together and stay rich enough to show the
 * program. One test reads the card files directly, while the others build a Document from them and
 * compare what it holds with the files. The call history is made anew for each such document by
 * running the Python script, so these tests need python3.
 */
#include "contacts/document.h"

#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;

// The demo address book and call history in data/demo, loaded the way the program loads them.
class DemoData : public ::testing::Test {
protected:
    // Fixed before a test loads anything, so that call times do not depend on the zone of the
    // machine.
    DemoData() { m_environment.set("TZ", "UTC"); }

    fs::path demo(const std::string& name) const {
        return fs::path(PELICARDIA_SOURCE_DIR) / "data" / "demo" / name;
    }
    // Takes whatever lies in the folder, in no particular order. A stray file is not skipped here
    // and so fails the check of the extension.
    std::vector<fs::path> card_files() const {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(demo("contacts"))) {
            files.push_back(entry.path());
        }
        return files;
    }
    // A document of the demo cards and of the call history that run.sh makes from calls.txt.
    std::unique_ptr<Document> load_document() {
        // The database goes to the temporary folder, which keeps the source tree unchanged.
        const fs::path database = m_folder / "records.db";
        const std::string command = "python3 '" PELICARDIA_SOURCE_DIR
                                    "/tools/make_call_history.py' --recent '" +
                                    demo("calls.txt").string() + "' '" + database.string() + "'";
        const int status = std::system(command.c_str());
        // The exit code means something only if the process ended normally, hence the order of the
        // two checks. ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        auto document = std::make_unique<Document>(
            DocumentFiles{demo("contacts").u16string(), database.u16string(),
                          m_folder.file("favorites.xml"), u""});
        document->store().load_contacts();
        document->finish_loading();
        // The calls come last because a call is linked to its contact when it arrives.
        document->call_log().run();
        return document;
    }

    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
};

TEST_F(DemoData, EveryCardHasItsOwnUidAndAKnownVersion) {
    std::set<std::string> uids;
    std::map<VcardVersion, int> versions;
    for (const fs::path& file : card_files()) {
        ASSERT_EQ(file.extension(), ".vcf") << file;
        const std::optional<Vcard> card = Vcard::parse(testing::read_bytes(file));
        ASSERT_TRUE(card) << file;
        const std::string uid = card_uid(*card);
        EXPECT_FALSE(uid.empty()) << file;
        // insert() reports false in second when the uid is already there.
        EXPECT_TRUE(uids.insert(uid).second) << "a second card with " << uid;
        ++versions[card->version()];
    }
    EXPECT_GE(uids.size(), 50u);
    for (const VcardVersion version :
         {VcardVersion::v2_1, VcardVersion::v3_0, VcardVersion::v4_0}) {
        // A version that no card has is created here with a count of 0, and so fails the check.
        EXPECT_GT(versions[version], 0) << "a card of each version";
    }
}

TEST_F(DemoData, EveryCardLoadsWithANameAndEveryPhotoDecodes) {
    const std::unique_ptr<Document> document = load_document();
    // A card that was dropped or merged with another while loading would make the counts differ.
    ASSERT_EQ(document->all().size(), card_files().size());
    std::size_t photos = 0;
    for (ContactEntry* entry : document->all()) {
        Contact& contact = entry->contact;
        EXPECT_FALSE(contact.first_name.empty() && contact.last_name.empty() &&
                     contact.company.empty())
            << contact.id;
        photos += document->store().read_photo(contact.id, {48, 48}) ? 1 : 0;
    }
    std::size_t cards_with_photo = 0;
    for (const fs::path& file : card_files()) {
        // The line break before the name keeps the word from matching inside a line. A file counts
        // once, however many photos it has.
        cards_with_photo += testing::read_bytes(file).find("\nPHOTO") != std::string::npos;
    }
    EXPECT_EQ(photos, cards_with_photo);
    // The bound is one third: 50 cards would need at least 17 photos.
    EXPECT_GE(photos * 3, card_files().size()) << "about half have a photo";
}

TEST_F(DemoData, EveryCallButOneComesFromADemoContact) {
    const std::unique_ptr<Document> document = load_document();
    ASSERT_GE(document->recent_calls().size(), 20u);
    std::set<std::u16string> unknown;
    std::set<CallDirection> directions;
    for (const CallEntry& call : document->recent_calls()) {
        if (call.contact == nullptr) {
            // A set of numbers, so several calls from the one unknown number count once.
            unknown.insert(call.record.number);
        }
        directions.insert(call.record.direction);
    }
    EXPECT_EQ(unknown.size(), 1u);
    // Equality asks for each of the three directions to occur at least once.
    EXPECT_EQ(directions, (std::set<CallDirection>{CallDirection::Incoming, CallDirection::Missed,
                                                   CallDirection::Outgoing}));
}

} // namespace
} // namespace pelicardia
