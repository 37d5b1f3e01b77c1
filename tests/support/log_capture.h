#pragma once

#include "platform/text.h"
#include "runtime/log.h"
#include "runtime/settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pelicardia::testing {

// The text of a log file (UTF-16LE after its byte order mark) as UTF-8; empty when the file is
// missing or has no byte order mark.
inline std::string read_log_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.rfind("\xFF\xFE", 0) != 0) {
        return {};
    }
    return platform::utf16_to_utf8(platform::from_utf16le(std::string_view(bytes).substr(2)));
}

// Switches the log on into a fresh file in the current XDG_STATE_HOME (set one up first, for
// example with TemporaryFolder) and reads back what was logged; switches it off again at the end.
class LogCapture {
public:
    LogCapture() {
        // Off first: the log opens a new file only when the switch changes.
        switch_log(0);
        switch_log(1);
    }
    ~LogCapture() { switch_log(0); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // What was logged since the last call.
    std::string new_text() {
        const std::string all = text();
        const std::string added = all.substr(std::min(m_read, all.size()));
        m_read = all.size();
        return added;
    }

    std::string text() const {
        log().flush();
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        return read_log_file(std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "pelicardia" /
                             (program.filename().string() + ".txt"));
    }

private:
    std::size_t m_read = 0;

    static void switch_log(std::uint32_t on) {
        reg_write_number(zarn_key, log_value, on);
        log();
    }
};

} // namespace pelicardia::testing
