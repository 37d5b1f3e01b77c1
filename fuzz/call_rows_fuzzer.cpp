// A row of the call history as GNOME Calls, or anything else that writes its database, may
// leave it. The input is the row's five columns, one a line: start, end, answered (none when
// the line is missing), inbound and target.
#include "contacts/services/call_log.h"
#include "fuzz_support.h"
#include "platform/text.h"

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace pelicardia;

namespace {

// The file outlives a single input, so the table is made only if it's absent and the row of the
// input before is deleted. Columns declared BLOB keep bound text as it is, without conversion to a
// number.
constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,'answered' "
    "BLOB,'end' BLOB,'inbound' INTEGER,'protocol' TEXT,'start' BLOB,'target' TEXT);"
    "DELETE FROM calls;";

class Listener final : public CallLogListener {
public:
    void on_call_added(CallLog&, const CallRecord&) override {}
    void on_readable_changed(CallLog&) override {}
};

// Splits off at most five lines and ignores the rest. count tells a missing line from an empty
// one: "a\n\nb" gives three columns, the second empty, while "a\n" gives one. The views point into
// text and own nothing.
std::array<std::string_view, 5> columns(std::string_view text, std::size_t& count) {
    std::array<std::string_view, 5> found{};
    count = 0;
    while (count < found.size() && !text.empty()) {
        const std::size_t end = text.find('\n');
        found[count++] = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the last line would be found again
        // until the array was full.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the file is written for the first input only and its path is reused by the later
    // ones.
    static const std::u16string path = fuzzing::write_scratch_file("records.db", "");
    sqlite3* database = nullptr;
    fuzzing::require(sqlite3_open(platform::utf16_to_utf8(path).c_str(), &database) == SQLITE_OK,
                     "the database opens");
    fuzzing::require(sqlite3_exec(database, schema, nullptr, nullptr, nullptr) == SQLITE_OK,
                     "the table is made");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO calls (start, \"end\", answered, inbound, target) "
                       "VALUES (?1, ?2, ?3, ?4, ?5)",
                       -1, &insert, nullptr);
    std::size_t count = 0;
    const std::array<std::string_view, 5> row = columns(fuzzing::as_text(data, size), count);
    // Parameters past count stay unbound, which SQLite stores as NULL; an empty line is bound as
    // empty text instead.
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 3) {
            // Column 3 counted from zero is parameter 4, inbound. The copy gives atoll the
            // terminating zero that a view lacks; text that isn't a number becomes 0.
            sqlite3_bind_int64(insert, 4, std::atoll(std::string(row[i]).c_str()));
        } else {
            sqlite3_bind_text(insert, static_cast<int>(i + 1), row[i].data(),
                              static_cast<int>(row[i].size()), SQLITE_TRANSIENT);
        }
    }
    sqlite3_step(insert);
    // The statement has to go first, since sqlite3_close refuses to close a connection that still
    // has one.
    sqlite3_finalize(insert);
    sqlite3_close(database);

    Listener listener;
    CallLog log(listener, path);
    log.run();
    return 0;
}
