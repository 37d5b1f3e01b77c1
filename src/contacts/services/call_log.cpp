#include "contacts/services/call_log.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folder_watch.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "window/window_hook.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia {

namespace {

constexpr FileTime ticks_per_second = 10'000'000;
constexpr std::int64_t unix_epoch_seconds = 11'644'473'600; // from 1601 to 1970
// GNOME Calls may be writing a call when we read.
constexpr int busy_timeout_milliseconds = 2000;
// GNOME Calls writes a call in a few steps: one read once they are done.
constexpr std::chrono::milliseconds settle_time{200};

// Calls from the start of lasttime's second on; the exact cut is made on the parsed times, which
// keep the fractions of a second that the database's date functions round away. Calls that
// started together come newest entry first.
constexpr const char* calls_query =
    "SELECT start, \"end\", answered, inbound, target FROM calls"
    " WHERE julianday(start) >= julianday(?1, 'unixepoch') ORDER BY id DESC";

struct DatabaseClose {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};
struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseClose>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// One call as the history holds it.
struct HistoryEntry {
    FileTime start = 0;
    FileTime end = 0;
    std::optional<FileTime> answered;
    bool inbound = false;
    std::u16string number;
};

std::optional<std::uint16_t> digits_at(std::string_view text, std::size_t position,
                                       std::size_t count) {
    const char* first = text.data() + position;
    std::uint16_t value = 0;
    const auto [last, error] = std::from_chars(first, first + count, value);
    if (error != std::errc() || last != first + count) {
        return std::nullopt;
    }
    return value;
}

// Parts of a second after the point, in file-time ticks; digits past the seventh are dropped.
std::optional<FileTime> fraction_ticks(std::string_view digits) {
    FileTime ticks = 0;
    FileTime scale = ticks_per_second;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        scale /= 10;
        ticks += static_cast<FileTime>(digit - '0') * scale;
    }
    return ticks;
}

// The UTC form the history keeps: 2026-12-20T09:15:00Z or 2026-12-20T12:00:00.250000Z.
std::optional<FileTime> parse_utc(std::string_view text) {
    constexpr std::string_view separators = "--T::";
    constexpr std::size_t separator_positions[] = {4, 7, 10, 13, 16};
    if (text.size() < 20 || text.back() != 'Z') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < separators.size(); ++i) {
        if (text[separator_positions[i]] != separators[i]) {
            return std::nullopt;
        }
    }
    const std::string_view rest = text.substr(19, text.size() - 20);
    if (!rest.empty() && rest.front() != '.') {
        return std::nullopt;
    }
    const auto year = digits_at(text, 0, 4);
    const auto month = digits_at(text, 5, 2);
    const auto day = digits_at(text, 8, 2);
    const auto hour = digits_at(text, 11, 2);
    const auto minute = digits_at(text, 14, 2);
    const auto second = digits_at(text, 17, 2);
    const auto fraction = fraction_ticks(rest.empty() ? rest : rest.substr(1));
    if (!year || !month || !day || !hour || !minute || !second || !fraction) {
        return std::nullopt;
    }
    DateTime date_time;
    if (!date_time.from_calendar({.year = *year,
                                  .month = *month,
                                  .day = *day,
                                  .hour = *hour,
                                  .minute = *minute,
                                  .second = *second})) {
        return std::nullopt;
    }
    return date_time.file_time() + *fraction;
}

std::string_view column_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

std::optional<HistoryEntry> read_entry(sqlite3_stmt* statement) {
    const std::optional<FileTime> start = parse_utc(column_text(statement, 0));
    if (!start) {
        return std::nullopt;
    }
    HistoryEntry entry;
    entry.start = *start;
    // A call still going on has no end yet.
    entry.end = parse_utc(column_text(statement, 1)).value_or(*start);
    if (sqlite3_column_type(statement, 2) != SQLITE_NULL) {
        // A time that cannot be read still says the call was answered.
        entry.answered = parse_utc(column_text(statement, 2)).value_or(*start);
    }
    entry.inbound = sqlite3_column_int(statement, 3) != 0;
    entry.number = platform::utf8_to_utf16(column_text(statement, 4));
    return entry;
}

Database open_history(std::u16string_view path) {
    sqlite3* handle = nullptr;
    const int status = sqlite3_open_v2(platform::to_system_path(path).c_str(), &handle,
                                       SQLITE_OPEN_READONLY, nullptr);
    Database database(handle);
    if (status != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(handle, busy_timeout_milliseconds);
    return database;
}

Statement prepare_query(sqlite3* database, FileTime lasttime) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(database, calls_query, -1, &handle, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    Statement statement(handle);
    const auto seconds =
        static_cast<std::int64_t>(lasttime / ticks_per_second) - unix_epoch_seconds;
    if (sqlite3_bind_int64(handle, 1, seconds) != SQLITE_OK) {
        return nullptr;
    }
    return statement;
}

// Newest first; reading stops at the first row the database cannot return.
std::vector<HistoryEntry> read_entries(sqlite3_stmt* statement) {
    std::vector<HistoryEntry> entries;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (std::optional<HistoryEntry> entry = read_entry(statement)) {
            entries.push_back(std::move(*entry));
        }
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.start > b.start; });
    return entries;
}

CallDirection direction_of(const HistoryEntry& entry) {
    if (!entry.inbound) {
        return CallDirection::Outgoing;
    }
    return entry.answered ? CallDirection::Incoming : CallDirection::Missed;
}

// The talk, from the answer to the end; the ringing before it does not count.
std::int32_t duration_of(const HistoryEntry& entry) {
    if (!entry.answered || entry.end <= *entry.answered) {
        return 0;
    }
    return static_cast<std::int32_t>((entry.end - *entry.answered) / ticks_per_second);
}

std::int32_t low_part(FileTime time) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time));
}

// Logs the entry and makes its record; a withheld number is an empty one.
CallRecord record_of(const HistoryEntry& entry, FileTime& next_last_time, Log& out,
                     std::uint32_t started) {
    out << u"dwLowDateTime = {" << low_part(entry.start) << u"} ";
    if (next_last_time == 0) {
        next_last_time = entry.start;
        out << u"next_last_time set ";
    }
    CallRecord record;
    record.number = entry.number;
    record.answered = entry.answered.has_value();
    record.duration = duration_of(entry);
    out << u"Number {" << record.number << u"}";
    record.start = DateTime::local_from_utc(entry.start);
    record.direction = direction_of(entry);
    out << u"datetime {" << log_text(record.start) << u"} Direction {"
        << direction_name(record.direction) << u"}";
    out << u"\n";
    out << u"Elapsed: " << (platform::tick_count() - started) * 0.001 << u"\n";
    return record;
}

std::u16string folder_of(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? u"." : path.substr(0, std::max<std::size_t>(slash, 1));
}

} // namespace

std::u16string_view direction_name(CallDirection direction) {
    switch (direction) {
    case CallDirection::Incoming:
        return u"Incoming";
    case CallDirection::Missed:
        return u"Missed";
    case CallDirection::Outgoing:
        return u"Outgoing";
    case CallDirection::Rejected:
        return u"Rejected";
    case CallDirection::Unknown:
        break;
    }
    return u"Unknown";
}

class CallLog::Impl final : public WindowHook {
public:
    Impl(CallLog& front, std::u16string database_path)
        : m_front(front), m_database_path(std::move(database_path)) {}
    ~Impl() { m_watcher.reset(); }

    void run();
    bool follow(platform::WindowHandle window);
    bool is_readable() const { return m_readable; }

    std::intptr_t on_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
                             bool& call_previous) override;

private:
    void set_readable(bool readable);

    CallLog& m_front;
    const std::u16string m_database_path;
    std::mutex m_mutex;      // the startup worker and the main thread both read
    FileTime m_lasttime = 0; // start of the newest call of the last read that delivered any
    std::atomic<bool> m_readable = true;
    std::unique_ptr<platform::FolderWatch> m_watcher; // last, so that its thread ends first
};

void CallLog::Impl::run() {
    const std::lock_guard lock(m_mutex);
    const std::uint32_t started = platform::tick_count();
    // No history at all is no fault: GNOME Calls has not written one yet. Without a file the
    // database library is not even started, which spares a start without calls its memory.
    const bool exists = platform::file_stamp(m_database_path).has_value();
    Database database = exists ? open_history(m_database_path) : nullptr;
    Statement query = database ? prepare_query(database.get(), m_lasttime) : nullptr;
    if (!query) {
        set_readable(!exists);
        return;
    }
    set_readable(true);
    Log& out = log();
    out << u"CallLog::Impl::run PhoneOpenCallLog success lasttime.dwLow=" << low_part(m_lasttime)
        << u"\n";
    FileTime next_last_time = 0;
    std::vector<CallRecord> pending;
    for (const HistoryEntry& entry : read_entries(query.get())) {
        if (entry.start == m_lasttime) {
            out << u"CallLog::Impl::run Exisitng call found, break\n";
            break;
        }
        // The newest call known so far may have been deleted since.
        if (entry.start < m_lasttime) {
            break;
        }
        pending.push_back(record_of(entry, next_last_time, out, started));
    }
    query.reset();
    database.reset();
    while (!pending.empty()) {
        m_lasttime = next_last_time;
        const CallRecord record = std::move(pending.back());
        pending.pop_back();
        m_front.listener().on_call_added(m_front, record);
    }
}

void CallLog::Impl::set_readable(bool readable) {
    if (m_readable.exchange(readable) != readable) {
        m_front.listener().on_readable_changed(m_front);
    }
}

bool CallLog::Impl::follow(platform::WindowHandle window) {
    m_watcher =
        std::make_unique<platform::FolderWatch>(folder_of(m_database_path), settle_time, [window] {
            platform::post_message(window, call_history_changed_message, 0, 0);
        });
    if (!m_watcher->is_watching()) {
        m_watcher.reset();
        return false;
    }
    attach_hook(window);
    return true;
}

std::intptr_t CallLog::Impl::on_message(std::uint32_t message, std::uintptr_t, std::intptr_t,
                                        bool&) {
    if (message == call_history_changed_message) {
        run();
    }
    return 0;
}

CallLog::CallLog(CallLogListener& listener, std::u16string database_path)
    : m_listener(&listener), m_impl(std::make_unique<Impl>(*this, std::move(database_path))) {}

CallLog::~CallLog() = default;

void CallLog::run() {
    m_impl->run();
}

bool CallLog::follow(platform::WindowHandle window) {
    return m_impl->follow(window);
}

bool CallLog::is_readable() const {
    return m_impl->is_readable();
}

} // namespace pelicardia
