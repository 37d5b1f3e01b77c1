/*
 * Hands out the sink that a chain of insertions writes to: one that discards, one that keeps text
 * in memory, or one that writes UTF-16LE to a file. A call of log() reads the setting again and,
 * when it changed, swaps the sink under the mutex of the shared LogState. The insertion operators
 * turn their value into UTF-16 and pass it to the sink's write outside that mutex, so the sinks
 * that hold data carry their own. hold_log_file and release_log_file steer the choice between
 * memory and file.
 */
#include "runtime/log.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "runtime/file.h"
#include "runtime/paths.h"
#include "runtime/settings.h"

#include <charconv>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pelicardia {

namespace {

class NullLog final : public Log {
public:
    void write(const char16_t*, const char16_t*) override {}
    void flush() override {}
};

// The folder lies in the user's own state folder (never a shared one) and is made private; the
// file is never opened through a symbolic link planted in its place.
std::u16string log_file_path() {
    // An empty result, when there is no state folder or the log folder cannot be made, leaves
    // FileLog without a file, and its writes then do nothing.
    const std::u16string state = platform::state_home();
    if (state.empty()) {
        return {};
    }
    const std::u16string folder = state + u"/pelicardia";
    if (!platform::create_folders(folder)) {
        return {};
    }
    // Not app_name(): a fatal error while the program's location is being computed logs too.
    return folder + u"/" + file_name_part(platform::executable_path()) + u".txt";
}

// Lines kept until the log file may be opened.
class HeldLog final : public Log {
public:
    void write(const char16_t* first, const char16_t* last) override {
        const std::lock_guard lock(m_mutex);
        m_lines.append(first, last);
    }
    void flush() override {}

    // Leaves the buffer empty, so a second release does not write the same lines again.
    std::u16string take() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_mutex;
    std::u16string m_lines;
};

class FileLog final : public Log {
public:
    FileLog() {
        const std::u16string path = log_file_path();
        if (path.empty()) {
            return;
        }
        m_file = std::make_unique<File>(path, FileMode::write, platform::Symlinks::refuse);
        // A file that could not be opened also reports size 0, but then the write does nothing.
        if (m_file->size() == 0) {
            m_file->write("\xFF\xFE", 2);
        }
    }

    void write(const char16_t* first, const char16_t* last) override {
        // Converted before locking, so that other threads wait for the file write alone.
        const std::string bytes = platform::to_utf16le(std::u16string_view(first, last - first));
        const std::lock_guard lock(m_mutex);
        if (m_file) {
            m_file->write(bytes.data(), bytes.size());
        }
    }

    void flush() override {
        const std::lock_guard lock(m_mutex);
        if (m_file) {
            m_file->flush();
        }
    }

    // Once the sink is replaced, a thread that still holds it writes nowhere.
    void close() {
        const std::lock_guard lock(m_mutex);
        m_file.reset();
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<File> m_file;
};

// A caller keeps the sink that log() returned for a whole line of insertions, so a sink that was
// replaced is closed but kept, never destroyed while a thread might still write to it.
struct LogState {
    // Guards the choice of sink, not the writing.
    std::mutex mutex;
    NullLog null_sink;
    HeldLog held_sink;
    bool held = false;
    std::unique_ptr<FileLog> file_sink;
    std::vector<std::unique_ptr<FileLog>> retired;
    // Null until the first log() or a release needs a sink; log() then chooses one whatever the
    // switch says.
    Log* current = nullptr;
    bool switched_on = false;
};

// Never destroyed: threads may log while the process exits.
LogState& state() {
    static LogState* const instance = new LogState;
    return *instance;
}

// The caller holds the mutex of log_state.
void replace_sink(LogState& log_state, bool on) {
    if (log_state.file_sink) {
        // Closed before a new FileLog opens the same path and empties it.
        log_state.file_sink->close();
        log_state.retired.push_back(std::move(log_state.file_sink));
    }
    if (on && log_state.held) {
        log_state.current = &log_state.held_sink;
    } else if (on) {
        log_state.file_sink = std::make_unique<FileLog>();
        log_state.current = log_state.file_sink.get();
    } else {
        log_state.current = &log_state.null_sink;
    }
    log_state.switched_on = on;
}

// Each insertion is a write of its own, so those of two threads can mix within a line.
Log& write_text(Log& log, std::u16string_view text) {
    log.write(text.data(), text.data() + text.size());
    return log;
}

template <typename Number>
Log& write_number(Log& log, Number value) {
    return write_text(log, platform::to_decimal(value));
}

} // namespace

Log& log() {
    std::uint32_t value = 0;
    // A failed read leaves value at 0, so a missing setting means no log.
    reg_read_number(zarn_key, log_value, value);
    const bool on = value != 0;
    LogState& log_state = state();
    const std::lock_guard lock(log_state.mutex);
    if (!log_state.current || log_state.switched_on != on) {
        replace_sink(log_state, on);
    }
    return *log_state.current;
}

void hold_log_file() {
    LogState& log_state = state();
    const std::lock_guard lock(log_state.mutex);
    log_state.held = true;
    // While the log is off the flag alone is enough: the next switch-on picks the held sink.
    if (log_state.switched_on) {
        replace_sink(log_state, true);
    }
}

void release_log_file() {
    LogState& log_state = state();
    {
        // The lock must end with this block, because log() below takes the same mutex and a thread
        // cannot lock it twice.
        const std::lock_guard lock(log_state.mutex);
        log_state.held = false;
        if (log_state.current == &log_state.held_sink) {
            replace_sink(log_state, true);
        }
    }
    // If the switch has been turned off meanwhile, log() returns the null sink and these lines are
    // discarded.
    const std::u16string lines = log_state.held_sink.take();
    if (!lines.empty()) {
        write_text(log(), lines);
    }
}

Log& operator<<(Log& log, std::u16string_view text) {
    return write_text(log, text);
}

Log& operator<<(Log& log, const char16_t* text) {
    // A null pointer inserts nothing and the chain goes on.
    return text ? write_text(log, text) : log;
}

Log& operator<<(Log& log, const std::u16string& text) {
    return write_text(log, text);
}

Log& operator<<(Log& log, std::string_view text) {
    return write_text(log, platform::utf8_to_utf16(text));
}

Log& operator<<(Log& log, const char* text) {
    return text ? log << std::string_view(text) : log;
}

Log& operator<<(Log& log, const std::string& text) {
    return log << std::string_view(text);
}

Log& operator<<(Log& log, char16_t unit) {
    return write_text(log, std::u16string_view(&unit, 1));
}

Log& operator<<(Log& log, bool value) {
    return write_text(log, value ? u"true" : u"false");
}

Log& operator<<(Log& log, int value) {
    return write_number(log, value);
}

Log& operator<<(Log& log, unsigned value) {
    // 4294967295 is written as -1.
    return write_number(log, static_cast<std::int32_t>(value));
}

Log& operator<<(Log& log, long value) {
    return write_number(log, value);
}

Log& operator<<(Log& log, long long value) {
    return write_number(log, value);
}

Log& operator<<(Log& log, unsigned long value) {
    return write_number(log, static_cast<long>(value));
}

Log& operator<<(Log& log, double value) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so the conversion always fits.
    char digits[400];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    return log << std::string_view(digits, result.ptr - digits);
}

Log& operator<<(Log& log, const std::pair<int, int>& value) {
    // The u prefix matters: a plain ' ' would be promoted to int and written as 32.
    return log << value.first << u' ' << value.second;
}

} // namespace pelicardia
