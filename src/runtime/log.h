#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pelicardia {

// A text sink for log lines. Writes go nowhere unless the "Log" setting is non-zero.
class Log {
public:
    virtual ~Log() = default;
    virtual void write(const char16_t* first, const char16_t* last) = 0;
    virtual void flush() = 0;
};

// The current sink, after checking whether the "Log" switch changed.
Log& log();

// Until a starting program knows that it is the copy that keeps running, it must leave the log
// file alone: the running copy's log would be started afresh. Meanwhile lines wait in memory.
void hold_log_file();
// The file is opened as usual, with the lines held so far at its start. A copy that hands over
// to the running one never calls it, and its lines are dropped.
void release_log_file();

Log& operator<<(Log& log, std::u16string_view text);
Log& operator<<(Log& log, const char16_t* text);
Log& operator<<(Log& log, const std::u16string& text);
Log& operator<<(Log& log, std::string_view text); // 8-bit text, decoded as UTF-8
Log& operator<<(Log& log, const char* text);
Log& operator<<(Log& log, const std::string& text);
Log& operator<<(Log& log, char16_t unit); // one character
Log& operator<<(Log& log, bool value);    // "true" or "false"
Log& operator<<(Log& log, int value);
Log& operator<<(Log& log, unsigned value); // written as a signed 32-bit number
Log& operator<<(Log& log, long value);     // handles and other pointer-sized numbers
Log& operator<<(Log& log, long long value);
Log& operator<<(Log& log, unsigned long value);
Log& operator<<(Log& log, double value);                     // six decimals
Log& operator<<(Log& log, const std::pair<int, int>& value); // x + " " + y

} // namespace pelicardia
