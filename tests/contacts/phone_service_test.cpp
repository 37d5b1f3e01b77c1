/*
 * Tests how phone numbers, mail addresses, postal addresses and web addresses become URIs, and how
 * those URIs reach the program that opens them. The first tests call the URI functions directly.
 * The others run the service against a small shell script named in PELICARDIA_OPENER: one
 * fixture's script records its arguments, the other's fails on request. Starts are not waited for,
 * so the tests poll for records or hand on window messages until a failure is reported.
 */
#include "contacts/services/phone_service.h"

#include "platform/folders.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/log.h"
#include "runtime/settings.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

TEST(TelUri, KeepsTheNumberAndEncodesTheRest) {
    // A run of spaces, brackets, dots, slashes or dashes becomes a single dash, and none is left
    // at either end: " (0)30 123- " gives 0-30-123. That also turns "--help" into "help".
    // Characters such as # and ? are percent-encoded, while the semicolon and equals sign of a
    // parameter stay. Text that already starts with tel:, sip: or sips: keeps its own scheme.
    const struct {
        const char* name;
        const char16_t* number;
        const char16_t* uri;
    } cases[] = {
        {"spaces and brackets become dashes", u"+7 (912) 345-67-89", u"tel:+7-912-345-67-89"},
        {"dots and star", u"*31#555.0100", u"tel:*31%23555-0100"},
        {"slashes and dashes of other widths", u"030 / 123\u2013456\u00a078",
         u"tel:030-123-456-78"},
        {"no separator at either end", u" (0)30 123- ", u"tel:0-30-123"},
        {"quotes", u"55\"5 '1'", u"tel:55%225-%271%27"},
        {"parameter values cannot add headers", u"555;ext=1?x,2", u"tel:555;ext=1%3Fx%2C2"},
        {"extension of a 4.0 number", u"+1-418-656-9254;ext=102", u"tel:+1-418-656-9254;ext=102"},
        {"a tel URI as it is", u"tel:+1-418-656-9254;ext=102", u"tel:+1-418-656-9254;ext=102"},
        {"a SIP address is its own scheme", u" sip:alice@example.com;transport=tcp",
         u"sip:alice@example.com;transport=tcp"},
        {"a SIP address cannot add headers", u"SIPS:bob@x.org?subject=x&y",
         u"SIPS:bob@x.org%3Fsubject=x%26y"},
        {"non-ASCII goes as UTF-8", u"555\u00e9010", u"tel:555%C3%A9010"},
        {"no option for the opener", u"--help", u"tel:help"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(tel_uri(row.number), row.uri) << row.name;
    }
    // An sms URI takes over the number from a tel URI but neither its scheme nor its parameters,
    // so ;ext=102 is gone.
    EXPECT_EQ(sms_uri(u"+49 171 1234567"), u"sms:+49-171-1234567");
    EXPECT_EQ(sms_uri(u"tel:+1-418-656-9254;ext=102"), u"sms:+1-418-656-9254");
}

TEST(MailtoUri, KeepsTheAddressOneRecipientWithoutHeaders) {
    // Comma, question mark, ampersand and equals sign are encoded, because unencoded they would
    // begin another recipient or a header. A percent sign becomes %25, so the address is taken as
    // plain text and not as text already encoded.
    const struct {
        const char* name;
        const char16_t* address;
        const char16_t* uri;
    } cases[] = {
        {"plain", u"anna.berg+news@example.com", u"mailto:anna.berg+news@example.com"},
        {"spaces", u"anna berg@example.com", u"mailto:anna%20berg@example.com"},
        {"no second recipient", u"a@x.org,b@y.org", u"mailto:a@x.org%2Cb@y.org"},
        {"no headers", u"a@x.org?attach=/etc/passwd&body=x",
         u"mailto:a@x.org%3Fattach%3D%2Fetc%2Fpasswd%26body%3Dx"},
        {"quotes and percent", u"\"o'hara\"%@x.org", u"mailto:%22o%27hara%22%25@x.org"},
        {"non-ASCII", u"j\u00fcrgen@x.de", u"mailto:j%C3%BCrgen@x.de"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(mailto_uri(row.address), row.uri) << row.name;
    }
}

// An address cannot end the query or add parameters of its own.
TEST(GeoUri, KeepsTheAddressOneQuery) {
    // Spaces at the ends are dropped and inner ones become %20. In the next line &, =, # and ? are
    // encoded, so the whole address remains the value of q.
    EXPECT_EQ(geo_uri(u" Main St. 1, Berlin "), u"geo:0,0?q=Main%20St.%201%2C%20Berlin");
    EXPECT_EQ(geo_uri(u"A&z=1#x?y"), u"geo:0,0?q=A%26z%3D1%23x%3Fy");
    EXPECT_EQ(geo_uri(u"M\u00fcnchen"), u"geo:0,0?q=M%C3%BCnchen");
}

TEST(WebPageUri, AcceptsOnlyWebPages) {
    const struct {
        const char* name;
        const char16_t* value;
        const char16_t* uri; // nullptr: refused
    } cases[] = {
        {"https as it is", u"https://example.com/a?b=1&c=2#top",
         u"https://example.com/a?b=1&c=2#top"},
        {"scheme in capitals", u"HTTP://Example.com", u"HTTP://Example.com"},
        {"no scheme", u"www.example.com/page", u"http://www.example.com/page"},
        {"a port is no scheme", u"example.com:8080/x", u"http://example.com:8080/x"},
        {"white space around", u"  example.com\n", u"http://example.com"},
        {"unsafe characters", u"example.com/a b\"<'>`|",
         u"http://example.com/a%20b%22%3C%27%3E%60%7C"},
        {"escapes stay", u"example.com/a%20b", u"http://example.com/a%20b"},
        {"non-ASCII", u"example.com/m\u00fcnchen", u"http://example.com/m%C3%BCnchen"},
        {"file", u"file:///etc/passwd", nullptr},
        {"javascript", u"javascript:alert(1)", nullptr},
        {"javascript in capitals", u" JavaScript:alert(1)", nullptr},
        {"another handler", u"mailto:a@x.org", nullptr},
        {"nothing", u"   ", nullptr},
    };
    for (const auto& row : cases) {
        const std::optional<std::u16string> uri = web_page_uri(row.value);
        if (row.uri == nullptr) {
            EXPECT_FALSE(uri) << row.name;
        } else {
            // A refusal where a URI was expected shows up as the text "(refused)" in the failure
            // message, with no access to an empty optional.
            EXPECT_EQ(uri.value_or(u"(refused)"), row.uri) << row.name;
        }
    }
}

class FailureCount final : public PhoneListener {
public:
    void on_action_failed() override { ++count; }

    int count = 0;
};

// An opener that records each start in a file of its own: the number of arguments on the first
// line, then every argument followed by a NUL. The record appears complete or not at all.
class OpenerTest : public ::testing::Test {
protected:
    OpenerTest() {
        const std::filesystem::path script = m_folder / "opener";
        // The stream closes at the end of this statement, which matters because Linux refuses to
        // run a file that is still open for writing. The script names its record after its process
        // id, so starts that overlap do not share a file. It writes under a .part name and renames
        // at the end, which is what makes the record appear complete.
        std::ofstream(script)
            << "#!/bin/sh\n"
               "record=\"$(dirname \"$0\")/runs/$$\"\n"
               "{ printf '%s\\n' \"$#\"; printf '%s\\0' \"$@\"; } > \"$record.part\"\n"
               "mv \"$record.part\" \"$record\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::create_directory(m_folder / "runs");
        ::setenv("PELICARDIA_OPENER", script.c_str(), 1);
    }
    ~OpenerTest() override {
        ::unsetenv("PELICARDIA_OPENER");
        // The log keeps its file open while it stays on; later tests get a fresh one.
        reg_write_number(zarn_key, log_value, 0);
        // Comes after the setting has been written, so this call meets a log that is turned off.
        // The folder still exists here, as members are destroyed after the destructor's body.
        log();
    }

    // The argument lists of the finished starts, once there are count of them; waits a few
    // seconds at most.
    std::vector<std::vector<std::string>> wait_for_runs(std::size_t count) {
        // The loop also ends when time runs out, so the result may hold fewer runs than asked for,
        // and it may hold more. Callers compare the whole result or its size.
        for (int attempt = 0; attempt < 1000 && finished_runs().size() < count; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::vector<std::string>> runs;
        // Directory order is unspecified, so the runs do not come in the order they were started.
        for (const std::filesystem::path& record : finished_runs()) {
            runs.push_back(read_arguments(record));
        }
        return runs;
    }

    void enable_log() { reg_write_number(zarn_key, log_value, 1); }
    // What has been logged since enable_log.
    std::u16string logged() const {
        // The log file is named after the running test program, so its name is worked out here and
        // not fixed.
        const std::filesystem::path program(platform::executable_path());
        std::ifstream file(m_folder / "XDG_STATE_HOME" / "pelicardia" /
                               (program.filename().string() + ".txt"),
                           std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        return platform::from_utf16le(bytes);
    }

    // Must be declared before m_service, which is constructed with a reference to it.
    FailureCount m_failures;
    OpenerPhoneService m_service{m_failures};

private:
    std::vector<std::filesystem::path> finished_runs() const {
        std::vector<std::filesystem::path> records;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "runs")) {
            // A .part file is a record still being written and does not count as a finished start.
            if (entry.path().extension() != ".part") {
                records.push_back(entry.path());
            }
        }
        return records;
    }

    static std::vector<std::string> read_arguments(const std::filesystem::path& record) {
        std::ifstream file(record, std::ios::binary);
        std::string count;
        // The count line ends in a newline and the arguments end in NUL, so an argument may itself
        // contain spaces or newlines.
        std::getline(file, count);
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(file, argument, '\0');) {
            arguments.push_back(argument);
        }
        // Guards against a misleading record: with no arguments the script's printf still writes
        // one NUL, which would read as one empty argument, but the count line says 0.
        EXPECT_EQ(count, std::to_string(arguments.size())) << record;
        return arguments;
    }

    testing::TemporaryFolder m_folder;
};

using Arguments = std::vector<std::vector<std::string>>;

TEST_F(OpenerTest, EachActionHandsTheOpenerOneUri) {
    const struct {
        const char* name;
        void (*act)(OpenerPhoneService& service);
        const char* argument;
    } cases[] = {
        {"call", [](OpenerPhoneService& s) { EXPECT_TRUE(s.make_call(u"+7 (912) 345-67-89")); },
         "tel:+7-912-345-67-89"},
        {"sms", [](OpenerPhoneService& s) { s.send_sms(u"5550100"); }, "sms:5550100"},
        {"e-mail", [](OpenerPhoneService& s) { s.send_email(u"anna berg@example.com"); },
         "mailto:anna%20berg@example.com"},
        {"web page", [](OpenerPhoneService& s) { s.open_url(u"example.com"); },
         "http://example.com"},
    };
    std::size_t runs = 0;
    for (const auto& row : cases) {
        row.act(m_service);
        // Records of earlier rows stay in the folder, so the number to wait for grows by one with
        // each row.
        const Arguments started = wait_for_runs(++runs);
        ASSERT_EQ(started.size(), runs) << row.name;
        // Since the order of the runs is unknown, the row's argument is looked for among all of
        // them and must appear once, as the only argument of its start.
        EXPECT_EQ(
            std::count(started.begin(), started.end(), std::vector<std::string>{row.argument}), 1)
            << row.name;
    }
}

TEST_F(OpenerTest, ANumberWithQuotesAndSpacesStaysOneArgument) {
    // Nothing here is split or run by a shell. Quotes and the dollar sign are encoded, and the
    // brackets, spaces and dashes become single dashes, so ") -- 4" ends as "-4".
    m_service.make_call(u"1 \"2\" '3' $(touch x) -- 4");
    EXPECT_EQ(wait_for_runs(1), (Arguments{{"tel:1-%222%22-%273%27-%24-touch-x-4"}}));
}

TEST_F(OpenerTest, RefusedWebPagesStartNothing) {
    // Needed before the first call, as the test compares the complete log.
    enable_log();
    m_service.open_url(u"file:///etc/passwd");
    m_service.open_url(u"javascript:alert(1)\n");
    // Starts are not waited for, so the only proof that nothing started is a later start that
    // is the only one recorded.
    m_service.send_sms(u"5550100");
    EXPECT_EQ(wait_for_runs(1), (Arguments{{"sms:5550100"}}));
    // The newline at the end of the second address is logged as %0A, so the text of an address
    // cannot begin a log line of its own.
    EXPECT_EQ(logged(), u"\ufeff"
                        u"OpenerPhoneService::open_url refused {file:///etc/passwd}\n"
                        u"OpenerPhoneService::open_url refused {javascript:alert(1)%0A}\n"
                        u"cmd_line = sms:5550100\n");
}

TEST_F(OpenerTest, ACallFailsWithoutAnOpener) {
    ::setenv("PELICARDIA_OPENER", "pelicardia-no-such-opener", 1);
    // The variable is changed after m_service was constructed, so the opener has to be looked up
    // when the action runs and not once at the start.
    EXPECT_FALSE(m_service.make_call(u"5550100"));
}

// An opener that fails for every address with "fail" in it, attached to a window of its own.
class OpenerFailureTest : public ::testing::Test {
protected:
    OpenerFailureTest() {
        const std::filesystem::path script = m_folder / "opener";
        // Exits with 4 when the URI contains "fail" and otherwise ends with 0. The URI is the
        // first argument, so the address a test passes decides the outcome.
        std::ofstream(script) << "#!/bin/sh\ncase \"$1\" in *fail*) exit 4;; esac\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("PELICARDIA_OPENER", script.c_str(), 1);
        // The class has to be registered before a window of it can be created. The service gets
        // the window so that failures of a running opener can reach it as messages.
        platform::register_class(platform::WindowClass{u"OpenerTest", default_procedure});
        m_service.attach_window(
            platform::create_window(u"OpenerTest", u"main", platform::WS_VISIBLE, 0, 0, 1, 1));
    }
    ~OpenerFailureTest() override {
        ::unsetenv("PELICARDIA_OPENER");
        // Windows and the message queue are shared by the whole process, so they are reset before
        // the next test.
        platform::reset_windows();
        platform::reset_message_queue();
    }

    // Hands on the window's messages until the listener has heard of count failures; waits a
    // few seconds at most.
    void wait_for_failures(int count) {
        // A failed exit reaches the listener only while messages are dispatched, so each round
        // empties the queue before it sleeps. If time runs out the method simply returns, and the
        // caller's check of the count fails.
        for (int attempt = 0; attempt < 1000 && m_failures.count < count; ++attempt) {
            platform::Message message;
            while (platform::peek_message(message)) {
                platform::dispatch_message(message);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static std::intptr_t default_procedure(platform::WindowHandle window, std::uint32_t message,
                                           std::uintptr_t wparam, std::intptr_t lparam) {
        return platform::default_window_procedure(window, message, wparam, lparam);
    }

    testing::TemporaryFolder m_folder;
    FailureCount m_failures;
    OpenerPhoneService m_service{m_failures};
};

TEST_F(OpenerFailureTest, AnOpenerThatFailsIsToldOnceAndOneThatWorksNever) {
    // Three starts are under way together, and only the second has "fail" in its URI.
    m_service.send_email(u"works@example.com");
    m_service.send_email(u"fail@example.com");
    m_service.open_url(u"example.com/works");
    wait_for_failures(1);
    EXPECT_EQ(m_failures.count, 1);
    m_service.send_sms(u"fail");
    // The result tells whether the opener could be started, not how it ended, so it is true
    // although this opener exits with 4.
    EXPECT_TRUE(m_service.make_call(u"fail 2"));
    wait_for_failures(3);
    // One earlier failure and two new ones make 3. A late second report of the first, or one for
    // an opener that worked, could push the count past that.
    EXPECT_EQ(m_failures.count, 3);
}

TEST_F(OpenerFailureTest, AMissingOpenerIsToldAtOnce) {
    ::setenv("PELICARDIA_OPENER", (m_folder / "missing").c_str(), 1);
    // No messages are handed on in this test, so the count can rise only if the listener is called
    // during the action itself.
    EXPECT_FALSE(m_service.make_call(u"555"));
    EXPECT_EQ(m_failures.count, 1);
    // This action returns nothing, which leaves the listener as the only sign of the failure.
    m_service.open_url(u"example.com");
    EXPECT_EQ(m_failures.count, 2);
}

} // namespace
} // namespace pelicardia
