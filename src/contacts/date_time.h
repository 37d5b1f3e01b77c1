#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia {

// 100-nanosecond intervals since 1 January 1601, 00:00:00.
using FileTime = std::uint64_t;

struct CalendarFields {
    std::uint16_t year = 1601;
    std::uint16_t month = 1;       // 1 to 12
    std::uint16_t day_of_week = 1; // 0 is Sunday; 1 January 1601 was a Monday
    std::uint16_t day = 1;         // 1 to 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t millisecond = 0;
};

// A calendar date-time and the same instant as a file time, kept in step. No zone is attached:
// the program keeps local times in it. A conversion that fails changes nothing and returns false.
class DateTime {
public:
    static DateTime now();
    // The same instant in UTC.
    static DateTime now_utc();
    // The local time of a UTC instant, with the zone offset in force at that instant.
    static DateTime local_from_utc(FileTime utc);

    bool from_file_time(FileTime time);
    // The day of the week is derived from the date; the given one is ignored.
    bool from_calendar(const CalendarFields& fields);
    bool set_date(std::uint16_t year, std::uint16_t month, std::uint16_t day);
    // second = the whole part of seconds, millisecond = the rest in thousandths, truncated.
    bool set_time(std::uint16_t hour, std::uint16_t minute, double seconds);
    bool add_hours(std::int64_t hours);

    const CalendarFields& fields() const { return m_fields; }
    FileTime file_time() const { return m_file_time; }
    double seconds() const;

private:
    CalendarFields m_fields;
    FileTime m_file_time = 0;
};

bool earlier(const DateTime& a, const DateTime& b);

// Texts of dates and times in a locale named as the C library names them ("de_DE.UTF-8", "ru");
// without a name, in the user's own (LC_ALL, then LC_TIME, then LANG).
std::u16string day_month_text(const DateTime& date, std::string_view locale = {}); // day, month
std::u16string time_text(const DateTime& time, std::string_view locale = {});      // hours, minutes
std::u16string duration_text(std::int32_t seconds);                                // [h:]mm:ss
// A card's date (BDAY, ANNIVERSARY) as its locale writes a date: "1985-04-12", "19850412" and
// either with a time after "T" in full, "--04-12" and "--0412" as day and month. Any other text
// (4.0 allows "circa 1800") comes back as it is.
std::u16string card_date_text(std::u16string_view value, std::string_view locale = {});
// "2007 10 12 14 05 09.250": the milliseconds only when not 0.
std::u16string log_text(const DateTime& date_time);
// The time of day for a start from today on, else the day and month.
std::u16string call_time_text(const DateTime& start, std::string_view locale = {});
std::u16string call_time_text(const DateTime& start, const DateTime& now,
                              std::string_view locale = {});

} // namespace pelicardia
