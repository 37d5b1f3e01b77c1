// Two devices that keep their contacts in step through a CardDAV server: a Radicale of the test's
// own on a free local port, with a temporary collection and a test login, and one vdirsyncer
// pair per device, each device a folder. Pelicardia's store follows device A's folder as the
// running program does.
#include "contacts/services/contact_manager.h"

#include "contacts/contact.h"

#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "support/child_process.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

constexpr char radicale[] = "/usr/bin/radicale";
constexpr char vdirsyncer[] = "/usr/bin/vdirsyncer";

// Keeps a copy of each contact as it was announced and a text for each change. A later edit or
// removal leaves the contacts list alone, so a test that wants the present card has to reload it
// by id.
class Recorder final : public ContactListener {
public:
    void on_contact_added(ContactManager&, const Contact& contact) override {
        contacts.push_back(contact);
        calls.push_back("added");
    }
    // Progress leaves no entry, so calls holds only what happened to cards.
    void on_progress(ContactManager&, int, int) override {}
    void on_contact_changed(ContactManager&, ContactId id) override {
        calls.push_back("changed " + std::to_string(id));
    }
    void on_contact_removed(ContactManager&, ContactId id) override {
        calls.push_back("removed " + std::to_string(id));
    }

    std::vector<Contact> contacts;
    std::vector<std::string> calls;
};

// Leaves all messages to the default handling. The window class needs some procedure, and the
// tests read the listener, not the window.
std::intptr_t plain_window(platform::WindowHandle window, std::uint32_t message,
                           std::uintptr_t wparam, std::intptr_t lparam) {
    return platform::default_window_procedure(window, message, wparam, lparam);
}

// A port that was free a moment ago: the kernel's choice for a socket bound to port 0.
int free_port() {
    // The socket is never listened on. Binding it makes the kernel pick a number, getsockname
    // reads that number back, and closing it frees the port for Radicale to bind.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    // The address holds the port in network byte order, while the server's configuration and the
    // URLs need it as a plain decimal number.
    return ntohs(address.sin_port);
}

// Makes one attempt to connect and closes the socket either way. SetUp repeats it until the server
// listens.
bool accepts(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// The card's lines without their line ends, in order, so that a server that reorders them or
// ends them otherwise still gives the same lines.
std::multiset<std::string> lines_of(const std::string& card) {
    // A multiset, so that a line that occurs twice in one card and once in the other makes a
    // difference. "A\r\nB\n" and "B\r\nA\r\n" both give A and B.
    std::multiset<std::string> lines;
    std::istringstream stream(card);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.insert(line);
    }
    return lines;
}

// Takes the lines by value, so the caller's set stays whole. Prefixes count from the start of a
// line: "N:" drops "N:Berg;Anna;;;" but keeps "FN:Anna Berg" and "NOTE:met at the fair".
std::multiset<std::string> without(std::multiset<std::string> lines,
                                   const std::vector<std::string>& prefixes) {
    std::erase_if(lines, [&](const std::string& line) {
        return std::ranges::any_of(
            prefixes, [&](const std::string& prefix) { return line.starts_with(prefix); });
    });
    return lines;
}

// The note and the X- line are details that the tests do not edit, so their loss on the way would
// show when the lines are compared.
const std::string anna = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna\r\nN:Berg;Anna;;;\r\n"
                         "FN:Anna Berg\r\nTEL;TYPE=CELL:+49 171 1\r\nNOTE:met at the fair\r\n"
                         "X-SHOE-SIZE:38\r\nEND:VCARD\r\n";
const std::string bob = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bob\r\nN:Stone;Bob;;;\r\n"
                        "FN:Bob Stone\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n";

// The server, two vdirsyncer configurations and the store share one temporary folder. The folders
// "a" and "b" are the devices, and cards pass between them only through the server, when a test
// calls sync.
class CardDavRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {radicale, vdirsyncer}) {
            // A skip here leaves the test body out, but TearDown still runs, with no server and no
            // store made.
            if (!fs::exists(program)) {
                GTEST_SKIP() << program << " is missing; scripts/setup.sh installs it";
            }
        }
        const int port = free_port();
        // The path below collection-root matches the /test/book/ of the URL that both devices use,
        // and the props file marks the collection as an address book.
        fs::create_directories(m_folder / "server/collection-root/test/book");
        write_bytes(m_folder / "server/collection-root/test/book/.Radicale.props",
                    "{\"tag\": \"VADDRESSBOOK\"}");
        // The same login stands in both vdirsyncer configurations. It can be written as plain text
        // because the server's configuration says so.
        write_bytes(m_folder / "users", "test:secret\n");
        write_bytes(
            m_folder / "radicale.conf",
            "[server]\nhosts = 127.0.0.1:" + std::to_string(port) +
                "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + (m_folder / "users").string() +
                "\nhtpasswd_encryption = plain\n[storage]\nfilesystem_folder = " +
                (m_folder / "server").string() + "\n[logging]\nlevel = warning\n");
        m_server = std::make_unique<testing::ChildProcess>(
            radicale, std::vector<std::string>{"--config", (m_folder / "radicale.conf").string()});
        // The process exists before its port is open, and the discovery below would fail if it
        // came too early.
        ASSERT_TRUE(testing::eventually([&] { return accepts(port); })) << "Radicale did not start";
        // Each device has its own status folder, because vdirsyncer compares both sides with what
        // it noted at the last sync. Side a of each pair is the local folder, so "a wins" means
        // that the syncing device wins.
        for (const std::string device : {"a", "b"}) {
            fs::create_directories(m_folder / device);
            write_bytes(config(device),
                        "[general]\nstatus_path = \"" + (m_folder / ("status-" + device)).string() +
                            "/\"\n[pair book]\na = \"local\"\nb = \"server\"\n"
                            "collections = null\nconflict_resolution = \"a wins\"\n"
                            "[storage local]\ntype = \"filesystem\"\npath = \"" +
                            (m_folder / device).string() +
                            "/\"\nfileext = \".vcf\"\n[storage server]\ntype = \"carddav\"\n"
                            "url = \"http://127.0.0.1:" +
                            std::to_string(port) +
                            "/test/book/\"\nusername = \"test\"\npassword = \"secret\"\n");
            // vdirsyncer refuses to sync a pair that it has not discovered yet.
            run_vdirsyncer(device, "discover");
        }
        write_bytes(m_folder / "a/anna.vcf", anna);
        write_bytes(m_folder / "a/bob.vcf", bob);
        // The order matters: the first sync brings A's cards to the server and the second fetches
        // them into B's empty folder.
        sync("a");
        sync("b");
        ASSERT_EQ(lines_of(read_bytes(m_folder / "b/anna.vcf")), lines_of(anna));
        // The store starts after the first sync, so Anna and Bob come from its load and not as
        // notices.
        follow_device_a();
    }
    void TearDown() override {
        // The store goes before the windows and the queue, as it is attached to one of those
        // windows.
        m_store.reset();
        platform::reset_windows();
        platform::reset_message_queue();
        if (m_server) {
            // SIGTERM asks the server to end by itself, and the wait gives it ten seconds for
            // that.
            m_server->signal(SIGTERM);
            m_server->wait(std::chrono::seconds(10));
        }
    }

    fs::path config(const std::string& device) const {
        return m_folder / ("vdirsyncer-" + device + ".conf");
    }
    void run_vdirsyncer(const std::string& device, const std::string& command) {
        // HOME points into the temporary folder, which keeps the user's own files out of the run.
        testing::ChildProcess run(vdirsyncer, {"-c", config(device).string(), command},
                                  {"HOME=" + (m_folder / "").string()});
        ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0)
            << "vdirsyncer " << command << " on " << device;
    }
    void sync(const std::string& device) { run_vdirsyncer(device, "sync"); }

    void follow_device_a() {
        // The load comes before the window is attached, so the listener knows the cards before it
        // hears of changes to them.
        m_store = std::make_unique<ContactManager>(m_listener, (m_folder / "a").u16string());
        m_store->load_contacts();
        platform::register_class({u"RoundTrip", plain_window});
        ASSERT_TRUE(
            m_store->attach_window(platform::create_window(u"RoundTrip", u"main", 0, 0, 0, 1, 1)));
    }
    // Hands on the folder's notices until the condition holds.
    bool notices_until(const std::function<bool()>& condition) {
        // Each try empties the message queue first and delivers afterwards, since dispatching a
        // message only queues its notice in the store. The condition is looked at last, when the
        // listener has heard what there was.
        return testing::eventually([&] {
            platform::Message message;
            while (platform::peek_message(message)) {
                platform::dispatch_message(message);
            }
            m_store->deliver_notices(1000);
            return condition();
        });
    }
    // Searches the contacts as they were announced, so Anna is still found by her old first name
    // after an edit. The empty contact after a failure only lets the caller go on.
    Contact contact_named(const std::u16string& first_name) const {
        for (const Contact& contact : m_listener.contacts) {
            if (contact.first_name == first_name) {
                return contact;
            }
        }
        ADD_FAILURE() << "no contact " << platform::utf16_to_utf8(first_name);
        return {};
    }
    // The cards of a device by UID.
    std::map<std::string, std::string> cards_of(const std::string& device) const {
        // Keyed by UID because the two devices may name the file of one card differently. From
        // "UID:anna\r\n" the key is the text after the four characters "UID:" up to the line end,
        // "anna".
        std::map<std::string, std::string> cards;
        for (const auto& entry : fs::directory_iterator(m_folder / device)) {
            const std::string text = read_bytes(entry.path());
            const std::size_t uid = text.find("UID:");
            const std::size_t end = text.find_first_of("\r\n", uid);
            EXPECT_NE(uid, std::string::npos) << entry.path();
            cards[text.substr(uid + 4, end - uid - 4)] = text;
        }
        return cards;
    }

    // Members are destroyed in reverse order: the folder goes last, after the server that works in
    // it, and the listener outlives the store that was given it.
    testing::TemporaryFolder m_folder;
    std::unique_ptr<testing::ChildProcess> m_server;
    Recorder m_listener;
    std::unique_ptr<ContactManager> m_store;
};

// Makes one change of each kind on device A through the store, then looks for all three in B's
// folder.
TEST_F(CardDavRoundTrip, AnEditAnAdditionAndADeletionReachTheOtherDevice) {
    const Contact before = contact_named(u"Anna");
    Contact edited = before;
    edited.first_name = u"Anne";
    ASSERT_EQ(m_store->save_contact(before, edited), SaveResult::saved);
    ASSERT_TRUE(m_store->delete_contact(contact_named(u"Bob").id));
    Contact added;
    added.first_name = u"Carla";
    ASSERT_EQ(m_store->add_contact(added), SaveResult::saved);
    // Three announcements: Anna and Bob from the load, and Carla. The edit and the deletion add
    // nothing to this list, so waiting for the third waits for the new card.
    ASSERT_TRUE(notices_until([&] { return m_listener.contacts.size() == 3; }));
    const std::map<std::string, std::string> on_a = cards_of("a");
    ASSERT_EQ(on_a.size(), 2u);

    sync("a");
    sync("b");
    const std::map<std::string, std::string> on_b = cards_of("b");
    ASSERT_EQ(on_b.size(), 2u);
    EXPECT_FALSE(on_b.contains("bob"));
    for (const auto& [uid, text] : on_a) {
        ASSERT_TRUE(on_b.contains(uid)) << uid;
        EXPECT_EQ(lines_of(on_b.at(uid)), lines_of(text)) << uid;
    }
    // Only the edited detail's lines and the time of the save changed.
    EXPECT_EQ(without(lines_of(on_b.at("anna")), {"N:", "FN:", "REV:"}),
              without(lines_of(anna), {"N:", "FN:"}));
    // The edit touched only the first name, and the save has to carry it into the formatted name
    // as well.
    EXPECT_TRUE(lines_of(on_b.at("anna")).contains("FN:Anne Berg"));
}

TEST_F(CardDavRoundTrip, AChangeOnTheOtherDeviceArrivesInTheRunningStore) {
    std::string changed = read_bytes(m_folder / "b/anna.vcf");
    // Nine characters, the length of the old number, so the rest of the card stays in place.
    changed.replace(changed.find("+49 171 1"), 9, "+49 171 2");
    write_bytes(m_folder / "b/anna.vcf", changed);
    // B has to sync first to put its edit on the server, as A's sync fetches only what is there.
    sync("b");
    sync("a");
    const ContactId id = contact_named(u"Anna").id;
    ASSERT_TRUE(notices_until(
        [&] { return std::ranges::count(m_listener.calls, "changed " + std::to_string(id)) > 0; }));
    // Only the id is filled in; the reload brings the card's present details.
    Contact anna_now;
    anna_now.id = id;
    ASSERT_TRUE(m_store->reload_contact(anna_now));
    EXPECT_TRUE(std::ranges::any_of(
        anna_now.fields, [](const ContactField& field) { return field.value == u"+49 171 2"; }));
}

// Each device's pair lets its own side win a conflict; A syncs first, so B's edit is the one
// both end with.
TEST_F(CardDavRoundTrip, AnEditOnBothSidesEndsAsTheConflictRuleSaysWithNoCardLostOrTwice) {
    const Contact before = contact_named(u"Anna");
    Contact edited = before;
    edited.first_name = u"Anne";
    ASSERT_EQ(m_store->save_contact(before, edited), SaveResult::saved);
    std::string changed = read_bytes(m_folder / "b/anna.vcf");
    changed.replace(changed.find("+49 171 1"), 9, "+49 171 9");
    write_bytes(m_folder / "b/anna.vcf", changed);

    // A's sync uploads the new name. B's sync then finds both sides changed and puts its own card
    // on the server. A has not changed since its first sync, so its second one takes B's card
    // without a conflict.
    sync("a");
    sync("b");
    sync("a");
    EXPECT_EQ(lines_of(read_bytes(m_folder / "a/anna.vcf")), lines_of(changed));
    EXPECT_EQ(cards_of("a").size(), 2u);
    EXPECT_EQ(cards_of("b").size(), 2u);

    // The load left its "added" entries here, and they would spoil the count of zero at the end.
    m_listener.calls.clear();
    ASSERT_TRUE(notices_until([&] {
        return std::ranges::count(m_listener.calls, "changed " + std::to_string(before.id)) > 0;
    }));
    Contact anna_now;
    anna_now.id = before.id;
    ASSERT_TRUE(m_store->reload_contact(anna_now));
    // The rule picks a whole card and does not merge details, so A's "Anne" is gone along with the
    // old number.
    EXPECT_EQ(anna_now.first_name, u"Anna");
    EXPECT_TRUE(std::ranges::any_of(
        anna_now.fields, [](const ContactField& field) { return field.value == u"+49 171 9"; }));
    EXPECT_EQ(std::ranges::count(m_listener.calls, std::string("added")), 0)
        << "no card came twice";
}

} // namespace
} // namespace pelicardia
