/*
 * Keeps a moment as 100-nanosecond ticks since 1601 beside its calendar fields, and writes dates,
 * times and durations as text. The setters end in from_file_time, which derives the fields from
 * the ticks, so the two agree, and a setter that returns false has changed nothing. A DateTime
 * does not know its zone: now and local_from_utc shift the ticks themselves to local time, and
 * format_local prints them unshifted. The ICU texts follow a locale, while log_text and
 * duration_text have a fixed form.
 */
#include "contacts/date_time.h"

#include "platform/locale.h"
#include "platform/text.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

namespace pelicardia {

namespace {

constexpr FileTime ticks_per_millisecond = 10'000;
constexpr FileTime ticks_per_second = 1000 * ticks_per_millisecond;
constexpr FileTime ticks_per_minute = 60 * ticks_per_second;
constexpr FileTime ticks_per_hour = 60 * ticks_per_minute;
constexpr FileTime ticks_per_day = 24 * ticks_per_hour;
// File times from here on have no calendar date (the sign bit of the device's file time).
constexpr FileTime file_time_limit = FileTime{1} << 63;
// The last year that lies wholly below file_time_limit, which falls within 30828.
constexpr std::uint16_t last_year = 30827;
constexpr std::chrono::sys_days first_day{std::chrono::year{1601} / std::chrono::January / 1};
constexpr std::chrono::sys_days unix_epoch{std::chrono::year{1970} / std::chrono::January / 1};
// The 134,774 days between the two epochs, or 116,444,736,000,000,000 ticks.
constexpr FileTime unix_epoch_ticks = (unix_epoch - first_day).count() * ticks_per_day;

bool is_valid(const CalendarFields& fields) {
    return fields.year >= 1601 && fields.year <= last_year && fields.month >= 1 &&
           fields.month <= 12 && fields.day >= 1 && fields.day <= 31 && fields.hour < 24 &&
           fields.minute < 60 && fields.second < 60 && fields.millisecond < 1000;
}

std::u16string padded(unsigned value, std::size_t width) {
    std::u16string digits = platform::to_decimal(value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), u'0');
    }
    return digits;
}

// The named locale, else the user's own.
icu::Locale time_locale(std::string_view chosen) {
    const std::string name = chosen.empty() ? platform::time_locale_name() : std::string(chosen);
    // The suffix is cut for this test only, so that "C.UTF-8" counts as "C"; the locale is made
    // from the full name.
    const std::string_view language = std::string_view(name).substr(0, name.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") {
        return icu::Locale("en_US_POSIX");
    }
    return icu::Locale::createCanonical(name.c_str());
}

// The formatter sees the local time as if it were UTC, so no zone is applied a second time.
std::u16string format_local(icu::DateFormat& format, const DateTime& date_time) {
    format.setTimeZone(*icu::TimeZone::getGMT());
    // Before 1970 the unsigned difference wraps, and the cast turns it back into a negative count:
    // one day earlier is -864,000,000,000 ticks, or -86,400,000 milliseconds.
    const auto ticks = static_cast<std::int64_t>(date_time.file_time() - unix_epoch_ticks);
    const UDate milliseconds = static_cast<double>(ticks) / ticks_per_millisecond;
    icu::UnicodeString text;
    format.format(milliseconds, text);
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

} // namespace

DateTime DateTime::now() {
    return local_from_utc(now_utc().file_time());
}

DateTime DateTime::now_utc() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<Ticks>(since_epoch).count();
    DateTime utc;
    utc.from_file_time(unix_epoch_ticks + static_cast<FileTime>(ticks));
    return utc;
}

DateTime DateTime::local_from_utc(FileTime utc) {
    const auto seconds = static_cast<std::int64_t>(utc / ticks_per_second) -
                         static_cast<std::int64_t>(unix_epoch_ticks / ticks_per_second);
    const std::int64_t offset = platform::utc_offset_seconds(seconds);
    DateTime local;
    // A negative offset wraps as unsigned and the sum wraps back, so -18,000 seconds takes five
    // hours off.
    local.from_file_time(utc + static_cast<FileTime>(offset) * ticks_per_second);
    return local;
}

bool DateTime::from_file_time(FileTime time) {
    if (time >= file_time_limit) {
        return false;
    }
    // Whole days give the date and the remainder the time of day: 1,296,000,000,000 ticks are one
    // and a half days, hence 2 January 1601, 12:00.
    const std::chrono::sys_days date = first_day + std::chrono::days{time / ticks_per_day};
    const std::chrono::year_month_day calendar{date};
    const FileTime rest = time % ticks_per_day;
    m_fields.year = static_cast<std::uint16_t>(static_cast<int>(calendar.year()));
    m_fields.month = static_cast<std::uint16_t>(static_cast<unsigned>(calendar.month()));
    m_fields.day_of_week = static_cast<std::uint16_t>(std::chrono::weekday{date}.c_encoding());
    m_fields.day = static_cast<std::uint16_t>(static_cast<unsigned>(calendar.day()));
    m_fields.hour = static_cast<std::uint16_t>(rest / ticks_per_hour);
    m_fields.minute = static_cast<std::uint16_t>(rest % ticks_per_hour / ticks_per_minute);
    m_fields.second = static_cast<std::uint16_t>(rest % ticks_per_minute / ticks_per_second);
    m_fields.millisecond =
        static_cast<std::uint16_t>(rest % ticks_per_second / ticks_per_millisecond);
    // The ticks keep the part below a millisecond, which no field holds, so earlier can tell apart
    // moments whose fields are equal.
    m_file_time = time;
    return true;
}

bool DateTime::from_calendar(const CalendarFields& fields) {
    // chrono accepts an impossible date here and reports it through ok, so 31 April is refused
    // before its day count is taken. The day_of_week passed in is ignored; from_file_time works it
    // out.
    const std::chrono::year_month_day calendar{std::chrono::year{fields.year},
                                               std::chrono::month{fields.month},
                                               std::chrono::day{fields.day}};
    if (!is_valid(fields) || !calendar.ok()) {
        return false;
    }
    const auto day_count =
        static_cast<FileTime>((std::chrono::sys_days{calendar} - first_day).count());
    return from_file_time(day_count * ticks_per_day + fields.hour * ticks_per_hour +
                          fields.minute * ticks_per_minute + fields.second * ticks_per_second +
                          fields.millisecond * ticks_per_millisecond);
}

bool DateTime::set_date(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    // A copy is edited, so a refused date leaves this moment as it was. The time of day carries
    // over to the millisecond; anything finer is lost, as the ticks are rebuilt from the fields.
    CalendarFields fields = m_fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    return from_calendar(fields);
}

bool DateTime::set_time(std::uint16_t hour, std::uint16_t minute, double seconds) {
    // Put as a negation so that NaN, which fails both comparisons, is refused as well.
    if (!(seconds >= 0.0 && seconds < 60.0)) {
        return false;
    }
    CalendarFields fields = m_fields;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = static_cast<std::uint16_t>(seconds);
    fields.millisecond = static_cast<std::uint16_t>((seconds - fields.second) * 1000.0);
    return from_calendar(fields);
}

bool DateTime::add_hours(std::int64_t hours) {
    // Fewer than 256,204,778 hours either way keep the product below within a signed 64-bit
    // integer, whose overflow would be undefined.
    constexpr auto hour_limit = static_cast<std::int64_t>(file_time_limit / ticks_per_hour);
    if (hours <= -hour_limit || hours >= hour_limit) {
        return false;
    }
    // Unsigned arithmetic wraps: a move before 1601 lands beyond the limit and is refused.
    const auto ticks = hours * static_cast<std::int64_t>(ticks_per_hour);
    return from_file_time(m_file_time + static_cast<FileTime>(ticks));
}

double DateTime::seconds() const {
    return m_fields.second + m_fields.millisecond * 0.001;
}

bool earlier(const DateTime& a, const DateTime& b) {
    return a.file_time() < b.file_time();
}

// The locale's own way of writing a two-digit day with the full month's name: "05. März",
// "05 марта", "March 05".
std::u16string day_month_text(const DateTime& date, std::string_view locale) {
    const icu::Locale chosen = time_locale(locale);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(chosen, status));
    if (U_FAILURE(status)) {
        return {};
    }
    // ddMMMM names the parts wanted, not their order; the locale supplies order and punctuation.
    // ICU calls do nothing once status holds a failure, so the single check at the end covers both
    // steps.
    const icu::UnicodeString pattern = patterns->getBestPattern(u"ddMMMM", status);
    icu::SimpleDateFormat format(pattern, chosen, status);
    return U_SUCCESS(status) ? format_local(format, date) : std::u16string();
}

// Takes 19850412, 1985-04-12, --0412 or --04-12, each with or without a time after the T. A value
// that does not read as such a date comes back unchanged, time included.
std::u16string card_date_text(std::u16string_view value, std::string_view locale) {
    std::u16string digits;
    const std::u16string_view date = value.substr(0, value.find(u'T'));
    const bool yearless = date.starts_with(u"--");
    for (const char16_t unit : date.substr(yearless ? 2 : 0)) {
        if (unit >= u'0' && unit <= u'9') {
            digits.push_back(unit);
        } else if (unit != u'-') {
            return std::u16string(value);
        }
    }
    // Reads without testing the length, so the condition below checks the digit count before it
    // calls this. For 19850412 it gives 1985, 4 and 12.
    const auto number = [&](std::size_t at, std::size_t length) {
        std::uint16_t result = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            result = static_cast<std::uint16_t>(result * 10 + (digits[i] - u'0'));
        }
        return result;
    };
    DateTime day;
    // A leap year, so that the 29th of February has a day to stand on.
    if (yearless ? digits.size() != 4 || !day.set_date(2000, number(0, 2), number(2, 2))
                 : digits.size() != 8 || !day.set_date(number(0, 4), number(4, 2), number(6, 2))) {
        return std::u16string(value);
    }
    if (yearless) {
        return day_month_text(day, locale);
    }
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kLong, time_locale(locale)));
    return format ? format_local(*format, day) : std::u16string(value);
}

std::u16string time_text(const DateTime& time, std::string_view locale) {
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, time_locale(locale)));
    return format ? format_local(*format, time) : std::u16string();
}

std::u16string duration_text(std::int32_t seconds) {
    // A call cannot last less than nothing; a clock that went back shows as no time.
    const auto total = static_cast<unsigned>(std::max(seconds, 0));
    // Hours appear only when there are some, and without padding: 65 seconds give "01:05", 3725
    // give "1:02:05".
    std::u16string text;
    if (total / 3600 != 0) {
        text = platform::to_decimal(total / 3600) + u":";
    }
    return text + padded(total / 60 % 60, 2) + u":" + padded(total % 60, 2);
}

// 5 March 2024, 09:07:00 and 50 milliseconds gives "2024 03 05 09 07 00.050"; on a whole second
// the fraction is left out.
std::u16string log_text(const DateTime& date_time) {
    const CalendarFields& f = date_time.fields();
    std::u16string text = platform::to_decimal(f.year);
    for (const unsigned part : {f.month, f.day, f.hour, f.minute, f.second}) {
        text += u" " + padded(part, 2);
    }
    if (f.millisecond != 0) {
        text += u"." + padded(f.millisecond, 3);
    }
    return text;
}

std::u16string call_time_text(const DateTime& start, std::string_view locale) {
    // start has to be local time, since it is measured against the local clock.
    return call_time_text(start, DateTime::now(), locale);
}

std::u16string call_time_text(const DateTime& start, const DateTime& now, std::string_view locale) {
    // The start of the current day divides the two forms: at 00:10, a call from 23:50 is shown by
    // its date though only twenty minutes old, and one from exactly midnight by its time.
    DateTime midnight = now;
    midnight.set_time(0, 0, 0.0);
    return earlier(start, midnight) ? day_month_text(start, locale) : time_text(start, locale);
}

} // namespace pelicardia
