/*
 * Runs CallLog against SQLite call histories made in a temporary folder and checks which calls
 * reach its listener, in what order and with what times. Tests fill the database through History,
 * a connection separate from the reader's, or through Python scripts; a run then reads it and
 * reports to Recorder, which is emptied whenever a test takes its calls. A CallLog remembers what
 * it has delivered, so later reads in a test depend on earlier ones, and table-driven tests make a
 * new one per row. Start times are compared in local form, so the TZ variable set by the fixture
 * or the test is part of each expectation.
 */
#include "contacts/services/call_log.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "support/environment.h"
#include "support/log_capture.h"
#include "support/temporary_folder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

// The table as libgom creates it for GNOME Calls.
constexpr const char* calls_schema =
    "CREATE TABLE IF NOT EXISTS 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,'answered' "
    "BLOB,'end' BLOB,'inbound' INTEGER,'protocol' TEXT,'start' BLOB,'target' TEXT)";

// A call history written the way GNOME Calls writes it, through a connection of its own.
class History {
public:
    // Opening creates the file when it is not there, and the schema's IF NOT EXISTS lets a test
    // open a second History on a database that already has its table.
    explicit History(const std::filesystem::path& path) {
        sqlite3_open(path.c_str(), &m_database);
        execute(calls_schema);
    }
    ~History() { sqlite3_close(m_database); }
    // The destructor closes the connection, so a copy would close the same handle twice.
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    struct Call {
        std::string start;
        std::string end;      // empty: none yet
        std::string answered; // empty: never answered
        bool inbound = true;
        std::string target; // empty: none
    };

    // Inserts one row and leaves the id to AUTOINCREMENT, so ids follow the order of the add calls
    // and not the start times. The ordering tests rely on that difference.
    void add(const Call& call) {
        sqlite3_stmt* statement = nullptr;
        // END is an SQL keyword, which is why that column name stands in quotes.
        sqlite3_prepare_v2(m_database,
                           "INSERT INTO calls (answered, 'end', inbound, protocol, start, target)"
                           " VALUES (?, ?, ?, 'tel', ?, ?)",
                           -1, &statement, nullptr);
        // Indexes count from 1 and follow the question marks, not the fields of Call: the answer
        // time comes first and the start is fourth.
        bind_text(statement, 1, call.answered);
        bind_text(statement, 2, call.end);
        sqlite3_bind_int(statement, 3, call.inbound ? 1 : 0);
        bind_text(statement, 4, call.start);
        bind_text(statement, 5, call.target);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    // An answered incoming call of a minute.
    void add_incoming(const std::string& start, const std::string& target) {
        // One text serves as start, end and answer time. The answer time is what makes the row
        // read as incoming and not as missed.
        add({start, start, start, true, target});
    }
    // Also runs BEGIN and COMMIT. A transaction opened here stays open on this connection, so the
    // add calls that follow belong to it until the commit. A failure is reported with its SQL, but
    // the test goes on.
    void execute(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql;
    }

private:
    // Empty text becomes NULL, which is how a row says that it has no answer, end or number.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call.
    static void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
        if (text.empty()) {
            sqlite3_bind_null(statement, index);
        } else {
            sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
        }
    }

    sqlite3* m_database = nullptr;
};

// Keeps what the log delivers until a test takes it. Calls may arrive from several threads at
// once, so the list is only touched under the mutex.
class Recorder : public CallLogListener {
public:
    void on_call_added(CallLog&, const CallRecord& record) override {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(record);
    }
    void on_readable_changed(CallLog&) override { ++readable_changes; }
    // The numbers delivered since the last look, in delivery order.
    std::vector<std::u16string> take_numbers() {
        // The lock covers both the copying and the clearing; a call delivered between the two
        // would otherwise be lost.
        const std::lock_guard lock(m_mutex);
        std::vector<std::u16string> numbers;
        for (const CallRecord& call : m_calls) {
            numbers.push_back(call.number);
        }
        m_calls.clear();
        return numbers;
    }
    std::vector<CallRecord> take() {
        const std::lock_guard lock(m_mutex);
        // Hands the list out and leaves an empty one behind under the same lock.
        return std::exchange(m_calls, {});
    }

    // Counts notifications, not the present state: 1 after a fault, 2 once the history can be read
    // again. It is atomic because it is changed outside the mutex.
    std::atomic<int> readable_changes = 0;

private:
    std::mutex m_mutex;
    std::vector<CallRecord> m_calls;
};

using Numbers = std::vector<std::u16string>;

// Gives the start as digits in local time, such as 2026 12 20 09 15 00, with milliseconds appended
// when there are some, as in 00.250.
std::u16string local_start(const CallRecord& call) {
    return log_text(call.start);
}

// The order of the members matters: the folder must exist before m_log asks for the database path,
// and the recorder that m_log reports to is built before it and destroyed after it.
class CallLogTest : public ::testing::Test {
protected:
    // With UTC as the zone, a start written with Z comes out with the same digits. This runs after
    // m_log is built, so the zone has to count at the time of the read.
    CallLogTest() { m_environment.set("TZ", "UTC"); }

    std::filesystem::path database_path() const { return m_folder / "records.db"; }
    // The numbers of the calls that one read delivers, in delivery order.
    Numbers read() {
        // Takes the calls as soon as run returns, so they must all have been delivered by then.
        // Calls left over from earlier runs that nobody took are returned too.
        m_log.run();
        return m_recorder.take_numbers();
    }
    std::u16string database() const { return m_folder.file("records.db"); }

    // Exit status of a command run through the shell.
    static int run(const std::string& command) {
        // std::system gives a wait status, not the exit code itself. A command that did not exit
        // normally becomes -1, which no test takes for success.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path write_list(const std::string& text) const {
        const std::filesystem::path path = m_folder / "calls.txt";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // a script opens it.
        std::ofstream(path) << text;
        return path;
    }

    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    Recorder m_recorder;
    CallLog m_log{m_recorder, database()};
};

TEST_F(CallLogTest, AGnomeCallsHistoryWrittenByLibgomGivesItsCalls) {
    m_environment.set("TZ", "Europe/Berlin");
    // A duration such as 0:07+1:05 is ringing, then talking. Only the second part is expected
    // back, here 65 seconds.
    const std::filesystem::path list = write_list(R"(# start, direction, duration, number
2026-12-20T09:15:00+01:00  in   0:07+1:05  +49 171 1234567
2026-12-20T10:02:00+01:00  in   missed   +49 30 5550101
2026-12-20T11:30:00.25+01:00  out  12:40.9  0171 7654321
2026-07-01T12:00:00+02:00  out  missed   112
2026-12-21T08:00:00+01:00  in   0:03+0:40  withheld
)");
    const std::string script =
        std::string(PELICARDIA_SOURCE_DIR) + "/tests/contacts/gom_call_history.py";
    const int status = run("/usr/bin/python3 '" + script + "' '" + list.string() + "' '" +
                           database_path().string() + "'");
    // 127 is the shell's status for a command it cannot find, and 77 is a customary status for a
    // skipped test. Any other failure must still fail this test.
    if (status == 77 || status == 127) {
        GTEST_SKIP() << "libgom's Python bindings (gir1.2-gom-1.0, python3-gi) are missing";
    }
    ASSERT_EQ(status, 0);
    m_log.run();
    const std::vector<CallRecord> calls = m_recorder.take();
    ASSERT_EQ(calls.size(), 5u);
    // The rows stand in the order of delivery, by start time, so the July call comes first
    // although it is fourth in the list. An unanswered incoming call turns into Missed, while an
    // unanswered outgoing one stays Outgoing. 12:40.9 gives 760 seconds, the fraction being cut
    // off.
    const struct {
        const char16_t* number;
        CallDirection direction;
        bool answered;
        const char16_t* start;
        std::int32_t duration;
    } expected[] = {
        {u"112", CallDirection::Outgoing, false, u"2026 07 01 12 00 00", 0},
        {u"+49 171 1234567", CallDirection::Incoming, true, u"2026 12 20 09 15 00", 65},
        {u"+49 30 5550101", CallDirection::Missed, false, u"2026 12 20 10 02 00", 0},
        {u"0171 7654321", CallDirection::Outgoing, true, u"2026 12 20 11 30 00.250", 760},
        {u"", CallDirection::Incoming, true, u"2026 12 21 08 00 00", 40},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].number, expected[i].number) << i;
        EXPECT_EQ(calls[i].direction, expected[i].direction) << i;
        EXPECT_EQ(calls[i].answered, expected[i].answered) << i;
        EXPECT_EQ(local_start(calls[i]), expected[i].start) << i;
        EXPECT_EQ(calls[i].duration, expected[i].duration) << i;
        // The table has no column for a name or a label, so both stay empty.
        EXPECT_EQ(calls[i].name, u"") << i;
        EXPECT_EQ(calls[i].number_label, u"") << i;
    }
}

TEST_F(CallLogTest, TheListToolWritesAHistoryTheReaderReads) {
    const std::filesystem::path list = write_list("2026-12-20T09:15:00-03:30 in 0:01:05.5 +1 709\n"
                                                  "# a comment line\n"
                                                  "2026-12-20T09:16:00Z out missed 0171 7654321\n");
    const std::string tool = std::string(PELICARDIA_SOURCE_DIR) + "/tools/make_call_history.py";
    ASSERT_EQ(
        run("python3 '" + tool + "' '" + list.string() + "' '" + database_path().string() + "'"),
        0);
    m_log.run();
    const std::vector<CallRecord> calls = m_recorder.take();
    ASSERT_EQ(calls.size(), 2u);
    // 09:15 at an offset of -03:30 is 12:45 UTC, later than 09:16 UTC, so the last line of the
    // list is delivered first.
    EXPECT_EQ(calls[0].number, u"0171 7654321");
    EXPECT_EQ(calls[0].direction, CallDirection::Outgoing);
    EXPECT_FALSE(calls[0].answered) << "no answer time written";
    EXPECT_EQ(local_start(calls[0]), u"2026 12 20 09 16 00");
    EXPECT_EQ(calls[1].number, u"+1 709");
    EXPECT_EQ(calls[1].direction, CallDirection::Incoming);
    EXPECT_EQ(local_start(calls[1]), u"2026 12 20 12 45 00");
    // 0:01:05.5 is 65.5 seconds, cut to whole ones.
    EXPECT_EQ(calls[1].duration, 65);
}

TEST_F(CallLogTest, TheListToolMovesAnOldListToTheLastDay) {
    const std::filesystem::path list = write_list("2020-03-01T09:15:00Z in 1:05 +1 709\n"
                                                  "2020-03-11T20:30:00Z out missed 0171 7654321\n");
    const std::string tool = std::string(PELICARDIA_SOURCE_DIR) + "/tools/make_call_history.py";
    ASSERT_EQ(run("python3 '" + tool + "' --recent '" + list.string() + "' '" +
                  database_path().string() + "'"),
              0);
    // Read after the tool has finished, so a call that the tool placed at its own present cannot
    // lie later than this.
    const FileTime now = DateTime::now().file_time();
    m_log.run();
    const std::vector<CallRecord> calls = m_recorder.take();
    ASSERT_EQ(calls.size(), 2u);
    // File times count steps of 100 nanoseconds, ten million to the second.
    constexpr FileTime second = 10'000'000;
    constexpr FileTime day = 24 * 3600 * second;
    const FileTime newest = calls[1].start.file_time();
    EXPECT_LE(newest, now);
    EXPECT_GT(newest + day, now);
    // From 1 March 09:15 to 11 March 20:30 is 10 days, 11 hours and 15 minutes. The move must keep
    // the gaps between calls.
    EXPECT_EQ(newest - calls[0].start.file_time(), 10 * day + (11 * 3600 + 15 * 60) * second);
    // The time of day stays as well, so the list is moved by whole days.
    EXPECT_TRUE(local_start(calls[0]).ends_with(u" 09 15 00"))
        << platform::utf16_to_utf8(local_start(calls[0]));
    EXPECT_EQ(calls[0].duration, 65);
}

TEST_F(CallLogTest, TheListToolNamesTheLineItCannotRead) {
    // The second line has no zone offset after its time, and that is what the tool has to refuse.
    const std::filesystem::path list = write_list("2026-12-20T09:15:00Z in 1:05 +49 171\n"
                                                  "2026-12-20T09:16:00 in 1:05 +49 171\n");
    const std::string tool = std::string(PELICARDIA_SOURCE_DIR) + "/tools/make_call_history.py";
    const std::string output = (m_folder / "output.txt").string();
    EXPECT_NE(run("python3 '" + tool + "' '" + list.string() + "' '" + database_path().string() +
                  "' 2>'" + output + "'"),
              0);
    std::ifstream stream(output);
    // The braces keep this from being read as a function declaration, and the empty pair is the
    // end iterator.
    const std::string message{std::istreambuf_iterator<char>(stream), {}};
    EXPECT_NE(message.find("calls.txt:2:"), std::string::npos) << message;
    // The first line was good, yet no database may be left behind when a later one fails.
    EXPECT_FALSE(std::filesystem::exists(database_path()));
}

TEST_F(CallLogTest, EachCallIsShownWithTheZoneOffsetInForceWhenItStarted) {
    // Covers half-hour offsets, both seasons and both clock changes. In the last two rows, 00:30
    // and 01:30 UTC both show as 02:30, because the clocks go back between them.
    const struct {
        const char* zone;
        const char* start;
        const char16_t* local;
    } cases[] = {
        {"Asia/Kolkata", "2026-12-20T09:15:00Z", u"2026 12 20 14 45 00"},
        {"America/St_Johns", "2026-12-20T09:15:00Z", u"2026 12 20 05 45 00"},
        {"Europe/Berlin", "2026-01-15T09:15:00Z", u"2026 01 15 10 15 00"},
        {"Europe/Berlin", "2026-07-15T09:15:00Z", u"2026 07 15 11 15 00"},
        // Summer time begins on 29 March 2026 at 01:00 UTC.
        {"Europe/Berlin", "2026-03-29T00:59:59Z", u"2026 03 29 01 59 59"},
        {"Europe/Berlin", "2026-03-29T01:00:00Z", u"2026 03 29 03 00 00"},
        {"Europe/Berlin", "2026-10-25T00:30:00Z", u"2026 10 25 02 30 00"},
        {"Europe/Berlin", "2026-10-25T01:30:00Z", u"2026 10 25 02 30 00"},
    };
    History history(database_path());
    for (const auto& row : cases) {
        history.execute("DELETE FROM calls");
        history.add_incoming(row.start, "+49 171 1234567");
        m_environment.set("TZ", row.zone);
        // A new log has no earlier reads behind it, so a row's call counts as new even when it
        // starts before the call of the previous row.
        CallLog fresh(m_recorder, database());
        fresh.run();
        const std::vector<CallRecord> calls = m_recorder.take();
        ASSERT_EQ(calls.size(), 1u) << row.zone << " " << row.start;
        EXPECT_EQ(local_start(calls[0]), row.local) << row.zone << " " << row.start;
    }
}

TEST_F(CallLogTest, CallsOfBothSeasonsInOneReadKeepTheirOwnOffsets) {
    m_environment.set("TZ", "Europe/Berlin");
    History history(database_path());
    // Starts in winter time, ends in summer time.
    history.add(
        {"2026-03-29T00:30:00Z", "2026-03-29T01:30:00Z", "2026-03-29T00:30:00Z", false, "0171 1"});
    history.add_incoming("2026-06-01T10:00:00Z", "0171 2");
    m_log.run();
    const std::vector<CallRecord> calls = m_recorder.take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(local_start(calls[0]), u"2026 03 29 01 30 00");
    // The local clock goes from 01:30 to 03:30 during this call, two hours apart, but only 3600
    // seconds pass. The duration must not come from local times.
    EXPECT_EQ(calls[0].duration, 3600);
    EXPECT_EQ(local_start(calls[1]), u"2026 06 01 12 00 00");
}

TEST_F(CallLogTest, DirectionAndDurationComeFromTheRow) {
    // Durations are cut to whole seconds: 09:15:03 to 09:16:05.9 is 62.9 and gives 62. A call with
    // no answer or no end yet gives 0.
    const struct {
        const char* name;
        History::Call call;
        CallDirection direction;
        bool answered;
        std::int32_t duration; // from the answer: the ringing does not count
    } cases[] = {
        {"answered incoming",
         {"2026-12-20T09:15:00Z", "2026-12-20T09:16:05.900000Z", "2026-12-20T09:15:03Z", true, "1"},
         CallDirection::Incoming,
         true,
         62},
        {"missed",
         {"2026-12-20T09:15:00Z", "2026-12-20T09:15:20Z", "", true, "2"},
         CallDirection::Missed,
         false,
         0},
        {"outgoing",
         {"2026-12-20T09:15:00.500000Z", "2026-12-20T10:15:00Z", "2026-12-20T09:15:01Z", false,
          "3"},
         CallDirection::Outgoing,
         true,
         3599},
        {"outgoing nobody answered",
         {"2026-12-20T09:15:00Z", "2026-12-20T09:15:30Z", "", false, "4"},
         CallDirection::Outgoing,
         false,
         0},
        {"still going on",
         {"2026-12-20T09:15:00Z", "", "2026-12-20T09:15:02Z", true, "5"},
         CallDirection::Incoming,
         true,
         0},
        {"withheld", {"2026-12-20T09:15:00Z", "", "", true, ""}, CallDirection::Missed, false, 0},
    };
    for (const auto& row : cases) {
        {
            // The inner block closes the writing connection before the log opens the database.
            History history(database_path());
            history.execute("DELETE FROM calls");
            history.add(row.call);
        }
        // The rows start within half a second of each other, so a log that had read one of them
        // might not take the next as new.
        CallLog fresh(m_recorder, database());
        fresh.run();
        const std::vector<CallRecord> calls = m_recorder.take();
        ASSERT_EQ(calls.size(), 1u) << row.name;
        EXPECT_EQ(calls[0].number, platform::utf8_to_utf16(row.call.target)) << row.name;
        EXPECT_EQ(calls[0].direction, row.direction) << row.name;
        EXPECT_EQ(calls[0].answered, row.answered) << row.name;
        EXPECT_EQ(calls[0].duration, row.duration) << row.name;
    }
}

TEST_F(CallLogTest, ReadsDeliverOnlyNewCallsOldestFirst) {
    History history(database_path());
    history.add_incoming("2026-12-20T09:00:00Z", "1");
    history.add_incoming("2026-12-20T11:00:00Z", "3");
    history.add_incoming("2026-12-20T10:00:00Z", "2"); // entered late, started earlier
    // The ids run 1, 3, 2 by start time, so the order must come from the times. The inner
    // parentheses keep the macro from splitting its arguments at the commas in the braces.
    EXPECT_EQ(read(), (Numbers{u"1", u"2", u"3"}));

    EXPECT_EQ(read(), Numbers{});

    history.add_incoming("2026-12-20T12:00:00Z", "4");
    history.add_incoming("2026-12-20T14:00:00Z", "6");
    history.add_incoming("2026-12-20T13:00:00Z", "5");
    EXPECT_EQ(read(), (Numbers{u"4", u"5", u"6"}));
}

TEST_F(CallLogTest, DeletingTheNewestKnownCallBringsNoCallTwice) {
    History history(database_path());
    history.add_incoming("2026-12-20T09:00:00Z", "1");
    history.add_incoming("2026-12-20T10:00:00Z", "2");
    EXPECT_EQ(read(), (Numbers{u"1", u"2"}));

    // The newest row left is now call 1, older than the deleted call that the log saw last. It
    // must stay known although the remembered call is gone.
    history.execute("DELETE FROM calls WHERE target = '2'");
    EXPECT_EQ(read(), Numbers{});

    history.add_incoming("2026-12-20T11:00:00Z", "3");
    EXPECT_EQ(read(), Numbers{u"3"});
}

TEST_F(CallLogTest, FractionsOfASecondOrderAndSeparateCalls) {
    History history(database_path());
    history.add_incoming("2026-12-20T12:00:00.500000Z", "3");
    history.add_incoming("2026-12-20T12:00:00Z", "1");
    history.add_incoming("2026-12-20T12:00:00.250000Z", "2");
    EXPECT_EQ(read(), (Numbers{u"1", u"2", u"3"}));

    EXPECT_EQ(read(), Numbers{});

    // One microsecond after the newest known call is enough to be new, so the comparison has to
    // keep more than milliseconds.
    history.add_incoming("2026-12-20T12:00:00.500001Z", "4");
    EXPECT_EQ(read(), Numbers{u"4"});

    history.execute("DELETE FROM calls WHERE target = '4'");
    EXPECT_EQ(read(), Numbers{});
}

TEST_F(CallLogTest, AWithheldCallIsDeliveredWithoutANumber) {
    History history(database_path());
    history.add_incoming("2026-12-20T09:00:00Z", "1");
    EXPECT_EQ(read(), Numbers{u"1"});
    // The empty target is stored as NULL. The call still counts, and the read after next must know
    // it again.
    history.add_incoming("2026-12-20T12:00:00Z", "");
    EXPECT_EQ(read(), Numbers{u""});
    EXPECT_EQ(read(), Numbers{});
}

TEST_F(CallLogTest, RowsWithoutAStartTimeAreSkipped) {
    History history(database_path());
    history.add_incoming("2026-12-20T09:00:00Z", "1");
    // These three have no usable start: a word, a date with a space and no zone, and NULL. They
    // must not keep the good row from being delivered.
    history.add_incoming("yesterday", "2");
    history.add_incoming("2026-12-20 10:00:00", "3");
    history.add({"", "", "", true, "4"});
    EXPECT_EQ(read(), Numbers{u"1"});
}

TEST_F(CallLogTest, AHistoryThatCannotBeOpenedGivesNoCalls) {
    m_log.run();
    EXPECT_FALSE(std::filesystem::exists(database_path())); // opened read-only, never created
    std::ofstream(database_path()) << "not a database";
    m_log.run();
    // The text file has to go first, since History could not create its table in it.
    std::filesystem::remove(database_path());
    {
        History history(database_path());
        history.execute("DROP TABLE calls");
    }
    // Nothing was taken after the two earlier runs, so this one check covers the absent file, the
    // file that is no database and the missing table.
    EXPECT_EQ(read(), Numbers{});
}

TEST_F(CallLogTest, AHistoryThatCannotBeReadSaysSoOnceUntilItCanAgain) {
    m_log.run();
    EXPECT_TRUE(m_log.is_readable()) << "no history yet is no fault";
    std::ofstream(database_path()) << "not a database";
    m_log.run();
    // The second run meets the same fault and must not notify again, which is why the count below
    // is 1.
    m_log.run();
    EXPECT_FALSE(m_log.is_readable());
    EXPECT_EQ(m_recorder.readable_changes, 1);
    std::filesystem::remove(database_path());
    History history(database_path());
    history.add_incoming("2026-12-20T09:00:00Z", "1");
    EXPECT_EQ(read(), Numbers{u"1"});
    EXPECT_TRUE(m_log.is_readable());
    EXPECT_EQ(m_recorder.readable_changes, 2);
}

TEST_F(CallLogTest, AReadDuringAWriteOfGnomeCallsSeesTheCommittedCalls) {
    History history(database_path());
    history.add_incoming("2026-12-20T09:00:00Z", "1");
    // Takes the write lock at once and holds it, while other connections may still read what was
    // committed before.
    history.execute("BEGIN IMMEDIATE");
    history.add_incoming("2026-12-20T10:00:00Z", "2");
    EXPECT_EQ(read(), Numbers{u"1"});
    // The reader must have let go of the database by now, or this commit would fail as busy.
    history.execute("COMMIT");
    EXPECT_EQ(read(), Numbers{u"2"});
}

TEST_F(CallLogTest, ReadsFromSeveralThreadsDeliverEachCallOnce) {
    constexpr int calls = 2000;
    {
        History history(database_path());
        // A single transaction spares a commit to disk for each of the 2000 rows.
        history.execute("BEGIN");
        for (int index = 0; index < calls; ++index) {
            // Adding to 100000 keeps the fraction at six digits, from .100000 to .101999, so each
            // call starts one microsecond after the one before.
            history.add_incoming("2026-12-20T09:00:00." + std::to_string(100000 + index) + "Z",
                                 std::to_string(index));
        }
        history.execute("COMMIT");
    }
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i) {
        // All eight threads share one log. Whichever reads first, the rest must find the calls
        // already known.
        readers.emplace_back([this] { m_log.run(); });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    const Numbers numbers = m_recorder.take_numbers();
    ASSERT_EQ(numbers.size(), std::size_t{calls});
    for (int index = 0; index < calls; ++index) {
        // The target equals the index, so this also checks that delivery stayed oldest first
        // across the threads.
        ASSERT_EQ(numbers[index], platform::utf8_to_utf16(std::to_string(index)));
    }
}

// The file time of a UTC calendar time, low 32 bits as a signed number.
std::string low_date_time(int year, int month, int day, int hour, int minute) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    // timegm reads the parts as UTC whatever TZ says. The sum moves the epoch from 1970 back to
    // 1601, where file times begin, and the product turns seconds into steps of 100 nanoseconds.
    const auto file_time =
        (static_cast<std::uint64_t>(::timegm(&parts)) + 11'644'473'600ULL) * 10'000'000ULL;
    // Keeps the low 32 bits and reads them as signed, so the text may begin with a minus.
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(file_time)));
}

TEST_F(CallLogTest, AReadLogsEveryEntryItLooksAt) {
    // This clock only moves when told to, so the elapsed times in the log are exactly zero.
    platform::ManualClock clock(1000);
    platform::install_clock(&clock);
    testing::LogCapture capture;
    History history(database_path());
    history.add_incoming("2026-12-20T09:00:00Z", "+49 171 1234567");
    history.add({"2026-12-20T09:30:00Z", "2026-12-20T09:30:00Z", "", true, ""});
    m_log.run();
    m_log.run();
    // The installed pointer refers to a local object, so it has to be withdrawn before the test
    // ends.
    platform::install_clock(nullptr);

    const std::string newest = low_date_time(2026, 12, 20, 9, 30);
    const std::string oldest = low_date_time(2026, 12, 20, 9, 0);
    // Entries are looked at from the newest down, the reverse of delivery. The first one sets the
    // time that the second run starts from, and that run stops at the first call it already knows.
    EXPECT_EQ(
        capture.new_text(),
        "CallLog::Impl::run PhoneOpenCallLog success lasttime.dwLow=0\n"
        "dwLowDateTime = {" +
            newest +
            "} next_last_time set Number {}datetime {2026 12 20 09 30 00} Direction {Missed}\n"
            "Elapsed: 0.000000\n"
            "dwLowDateTime = {" +
            oldest +
            "} Number {+49 171 1234567}"
            "datetime {2026 12 20 09 00 00} Direction {Incoming}\n"
            "Elapsed: 0.000000\n"
            "CallLog::Impl::run PhoneOpenCallLog success lasttime.dwLow=" +
            newest +
            "\n"
            "CallLog::Impl::run Exisitng call found, break\n");
}

} // namespace
} // namespace pelicardia
