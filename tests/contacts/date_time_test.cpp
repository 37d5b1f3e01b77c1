/*
 * Checks how moments are kept, shifted and written out as text: DateTime itself, then the
 * functions that turn it into log lines, days, times of day and call times. Moments are built with
 * at() and compared by their file time, a count of 100-nanosecond steps, or by their text. The
 * tests of locales and time zones change variables of the process through Environment, so the
 * variables have to be set before the call under test reads them.
 */
#include "contacts/date_time.h"

#include "platform/text.h"

#include "support/environment.h"

#include <gtest/gtest.h>

#include <ctime>

namespace pelicardia {
namespace {

// Both setters must accept their values. A refusal fails the test, but the function still returns
// what it has, since EXPECT does not leave it. The seconds carry the fraction: 9.25 means nine
// seconds and 250 milliseconds.
DateTime at(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour = 0,
            std::uint16_t minute = 0, double seconds = 0.0) {
    DateTime result;
    EXPECT_TRUE(result.set_date(year, month, day));
    EXPECT_TRUE(result.set_time(hour, minute, seconds));
    return result;
}

using testing::Environment;

// An empty variable counts as unset.
void set_locale(Environment& environment, const char* all, const char* time, const char* lang) {
    // By the POSIX rules LC_ALL outranks LC_TIME, which outranks LANG. All three are set together
    // so that no value of the machine or of an earlier call can win.
    environment.set("LC_ALL", all);
    environment.set("LC_TIME", time);
    environment.set("LANG", lang);
}

TEST(DateTime, StartsAtTheFirstFileTime) {
    const DateTime blank;
    EXPECT_EQ(blank.file_time(), 0u);
    EXPECT_EQ(log_text(blank), u"1601 01 01 00 00 00");
    // Days of the week count from Sunday as 0, which makes Friday 5 in the next test.
    EXPECT_EQ(blank.fields().day_of_week, 1); // a Monday
}

TEST(DateTime, CalendarAndFileTimeStayInStep) {
    const DateTime date = at(2007, 10, 12, 14, 5, 9.25);
    // The last seven digits, 2500000, are the quarter second of 9.25. A quarter has an exact
    // binary form, so the whole number can be compared.
    EXPECT_EQ(date.file_time(), 128366715092500000u);
    EXPECT_EQ(date.fields().day_of_week, 5); // a Friday

    DateTime back;
    ASSERT_TRUE(back.from_file_time(date.file_time()));
    EXPECT_EQ(log_text(back), u"2007 10 12 14 05 09.250");
    EXPECT_EQ(back.fields().day_of_week, 5);
}

TEST(DateTime, RefusedConversionsChangeNothing) {
    DateTime date = at(2001, 2, 28, 8, 30);
    const FileTime before = date.file_time();

    // The same value goes through all the refusals and is compared only afterwards, so a single
    // call that changed it halfway, for example the year but not the day, would show.
    EXPECT_FALSE(date.set_date(2001, 2, 29));
    EXPECT_FALSE(date.set_date(2001, 13, 1));
    EXPECT_FALSE(date.set_date(1600, 12, 31));
    EXPECT_FALSE(date.set_time(24, 0, 0.0));
    EXPECT_FALSE(date.set_time(8, 60, 0.0));
    EXPECT_FALSE(date.set_time(8, 30, 60.0));
    EXPECT_FALSE(date.set_time(8, 30, -1.0));
    EXPECT_FALSE(date.from_file_time(FileTime{1} << 63));
    // An hour is 36,000,000,000 steps, so this shift is about 1.08e20 steps, more than 64 bits
    // hold. It must be refused, not wrapped round to some other valid time.
    EXPECT_FALSE(date.add_hours(-3'000'000'000));
    // This shift of 146,766 days fits the arithmetic, but the date is only 146,155 days after the
    // first file time, so the result would lie before it.
    EXPECT_FALSE(date.add_hours(-24 * 366 * 401));

    EXPECT_EQ(date.file_time(), before);
    EXPECT_EQ(log_text(date), u"2001 02 28 08 30 00");
    // 2000 divides by 400 and so is a leap year, unlike 2001 above. The value still takes a valid
    // date after the refusals.
    EXPECT_TRUE(date.set_date(2000, 2, 29));
}

TEST(DateTime, SetTimeTruncatesTheMilliseconds) {
    DateTime date;
    // 9.9996 seconds are 9999.6 milliseconds, cut to 9999. Rounding would give 10000 and need a
    // carry into the second.
    ASSERT_TRUE(date.set_time(10, 15, 9.9996));
    EXPECT_EQ(date.fields().second, 9);
    EXPECT_EQ(date.fields().millisecond, 999);
    EXPECT_DOUBLE_EQ(date.seconds(), 9.999);
}

TEST(DateTime, AddHoursMovesTheDate) {
    DateTime date = at(2024, 3, 1, 1, 0);
    ASSERT_TRUE(date.add_hours(-2));
    EXPECT_EQ(log_text(date), u"2024 02 29 23 00 00");
    EXPECT_EQ(date.fields().day_of_week, 4); // a Thursday
    // From 29 February 2024, 365 days lead to 28 February 2025 and the 366th to 1 March.
    ASSERT_TRUE(date.add_hours(24 * 366));
    EXPECT_EQ(log_text(date), u"2025 03 01 23 00 00");
}

TEST(DateTime, EarlierComparesInstants) {
    const DateTime morning = at(2024, 5, 1, 9, 0);
    const DateTime evening = at(2024, 5, 1, 21, 0);
    EXPECT_TRUE(earlier(morning, evening));
    EXPECT_FALSE(earlier(evening, morning));
    // The comparison is strict: equal moments are not earlier than each other, as an ordering for
    // sorting requires.
    EXPECT_FALSE(earlier(morning, morning));
}

TEST(DurationText, WritesHoursOnlyWhenThereAreAny) {
    // The rows sit on both sides of the hour: 3599 is 59:59, while 3600 gains an hour without a
    // leading zero. 3725 is 3600 + 2 * 60 + 5. A negative length counts as zero.
    const struct {
        const char* name;
        std::int32_t seconds;
        const char16_t* text;
    } cases[] = {
        {"nothing", 0, u"00:00"},
        {"under a minute", 59, u"00:59"},
        {"a minute and five", 65, u"01:05"},
        {"just under an hour", 3599, u"59:59"},
        {"one hour", 3600, u"1:00:00"},
        {"hour, minutes, seconds", 3725, u"1:02:05"},
        {"ten hours", 36000, u"10:00:00"},
        {"clock went back", -5, u"00:00"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(duration_text(row.seconds), row.text) << row.name;
    }
}

TEST(LogText, AddsMillisecondsOnlyWhenNotZero) {
    EXPECT_EQ(log_text(at(2007, 10, 12, 14, 5, 9.25)), u"2007 10 12 14 05 09.250");
    EXPECT_EQ(log_text(at(2007, 10, 12, 14, 5, 9.0)), u"2007 10 12 14 05 09");
    // 0.0625 seconds are 62.5 milliseconds exactly, so the text shows that the half is cut off and
    // not rounded up.
    EXPECT_EQ(log_text(at(2007, 10, 12, 14, 5, 9.0625)), u"2007 10 12 14 05 09.062");
}

TEST(DayMonthText, FollowsTheLocalesOwnPattern) {
    // The locale decides the order, the point after the day and the form of the month, but the day
    // has two digits in each row.
    const struct {
        const char* locale;
        const char16_t* text;
    } cases[] = {
        {"de_DE.UTF-8", u"05. M\u00e4rz"},
        {"en_GB.UTF-8", u"05 March"},
        {"en_US.UTF-8", u"March 05"},
        {"sv_SE.UTF-8", u"05 mars"},
        {"ru_RU.UTF-8", u"05 \u043c\u0430\u0440\u0442\u0430"}, // the month in the genitive
    };
    Environment environment;
    for (const auto& row : cases) {
        set_locale(environment, "", row.locale, "");
        EXPECT_EQ(day_month_text(at(2024, 3, 5)), row.text) << row.locale;
    }
}

TEST(DayMonthText, WritesEnglishWithoutALocale) {
    const struct {
        const char* name;
        const char* lang;
    } cases[] = {
        {"nothing set", ""},
        {"C", "C"},
        {"C with a code set", "C.UTF-8"},
        {"POSIX", "POSIX"},
    };
    Environment environment;
    for (const auto& row : cases) {
        // Only LANG varies, with the two variables that outrank it empty. The fallback has the
        // month first, as in en_US.
        set_locale(environment, "", "", row.lang);
        EXPECT_EQ(day_month_text(at(2024, 3, 5)), u"March 05") << row.name;
    }
}

// The forms of BDAY and ANNIVERSARY that vCard 3.0 and 4.0 allow, in the language's locale.
TEST(CardDateText, WritesTheFormsOfACardsDatesInTheLocale) {
    // The rows cover dates with and without dashes, with a time, and without a year, where 29
    // February has to pass though no year confirms it. Text that gives no full day, such as month
    // 13 or a bare year and month, comes back unchanged.
    const struct {
        const char* value;
        const char* locale;
        std::u16string text;
    } cases[] = {
        {"1985-04-12", "en_US", u"April 12, 1985"},
        {"19850412", "de_DE", u"12. April 1985"},
        {"1985-04-12T00:00:00Z", "ru_RU",
         u"12 \u0430\u043f\u0440\u0435\u043b\u044f 1985\u202f\u0433."},
        {"--0412", "en_US", u"April 12"},
        {"--02-29", "de_DE", u"29. Februar"},
        {"circa 1800", "en_US", u"circa 1800"},
        {"1985-13-40", "en_US", u"1985-13-40"},
        {"1985-04", "en_US", u"1985-04"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(card_date_text(platform::utf8_to_utf16(row.value), row.locale), row.text)
            << row.value << " in " << row.locale;
    }
}

// The program's language names a locale, which the environment's does not change.
TEST(CallTimeText, ANamedLocaleComesBeforeTheUsersOwn) {
    Environment environment;
    // LC_ALL is the strongest variable, so the German and Russian results below can only come from
    // the named locale.
    set_locale(environment, "en_US.UTF-8", "", "");
    const DateTime now = at(2024, 12, 20, 12, 0);
    const DateTime old_call = at(2024, 12, 12, 9, 30);
    const DateTime todays_call = at(2024, 12, 20, 9, 30);
    EXPECT_EQ(call_time_text(old_call, now, "de_DE"), u"12. Dezember");
    EXPECT_EQ(call_time_text(old_call, now, "ru_RU"),
              u"12 \u0434\u0435\u043a\u0430\u0431\u0440\u044f");
    EXPECT_EQ(call_time_text(old_call, now), u"December 12");
    EXPECT_EQ(call_time_text(todays_call, now, "de_DE"), u"09:30");
    EXPECT_EQ(call_time_text(todays_call, now), u"9:30\u202fAM");
}

TEST(TimeText, LeavesOutTheSeconds) {
    Environment environment;
    set_locale(environment, "", "de_DE.UTF-8", "");
    EXPECT_EQ(time_text(at(2024, 3, 5, 14, 5, 9.5)), u"14:05");
    // The second locale is set within the same test, so time_text() must not hold on to the one it
    // found at its first call.
    set_locale(environment, "", "en_US.UTF-8", "");
    EXPECT_EQ(time_text(at(2024, 3, 5, 14, 5, 9.5)), u"2:05\u202fPM");
}

TEST(CallTimeText, ShowsTheTimeFromMidnightOn) {
    Environment environment;
    set_locale(environment, "", "de_DE.UTF-8", "");
    // The dividing line is the midnight before now, not a span of 24 hours: one millisecond before
    // it gives the day, midnight itself the time. A start after now also gives the time, and a day
    // of another year is written without its year.
    const DateTime now = at(2024, 3, 10, 12, 0);
    const struct {
        const char* name;
        DateTime start;
        const char16_t* text;
    } cases[] = {
        {"yesterday 23:59", at(2024, 3, 9, 23, 59, 59.999), u"09. M\u00e4rz"},
        {"today 00:00", at(2024, 3, 10, 0, 0), u"00:00"},
        {"earlier today", at(2024, 3, 10, 11, 58), u"11:58"},
        {"in the future", at(2024, 3, 11, 8, 0), u"08:00"},
        {"a year ago", at(2023, 3, 10, 12, 0), u"10. M\u00e4rz"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(call_time_text(row.start, now), row.text) << row.name;
    }
}

// The same digits as at(), taken as UTC and handed over as the bare number that local_from_utc()
// expects.
FileTime utc(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
             std::uint16_t minute, double seconds = 0.0) {
    return at(year, month, day, hour, minute, seconds).file_time();
}

TEST(LocalFromUtc, AppliesTheZonesOffsetAcrossTheDate) {
    const struct {
        const char* name;
        const char* zone;
        FileTime utc;
        const char16_t* local;
    } cases[] = {
        {"half-hour zone", "Asia/Kolkata", utc(2024, 1, 15, 12, 0, 0.5),
         u"2024 01 15 17 30 00.500"},
        {"into the next day", "Asia/Kolkata", utc(2024, 1, 15, 20, 0), u"2024 01 16 01 30 00"},
        {"back into the day before", "America/New_York", utc(2024, 1, 15, 3, 0),
         u"2024 01 14 22 00 00"},
        {"summer time", "Europe/Berlin", utc(2024, 7, 15, 12, 0), u"2024 07 15 14 00 00"},
    };
    Environment environment;
    for (const auto& row : cases) {
        // The zone changes from row to row within one process, so the conversion has to follow TZ
        // each time.
        environment.set("TZ", row.zone);
        EXPECT_EQ(log_text(DateTime::local_from_utc(row.utc)), row.local) << row.name;
    }
}

TEST(LocalFromUtc, NowIsTheLocalTime) {
    Environment environment;
    environment.set("TZ", "Asia/Kolkata");
    const auto unix_utc = [] {
        const std::time_t seconds = std::time(nullptr);
        std::tm parts{};
        ::gmtime_r(&seconds, &parts);
        // std::tm counts years from 1900 and months from 0.
        return utc(static_cast<std::uint16_t>(parts.tm_year + 1900),
                   static_cast<std::uint16_t>(parts.tm_mon + 1),
                   static_cast<std::uint16_t>(parts.tm_mday),
                   static_cast<std::uint16_t>(parts.tm_hour),
                   static_cast<std::uint16_t>(parts.tm_min), parts.tm_sec);
    };
    const FileTime before = unix_utc();
    const DateTime now = DateTime::now();
    const FileTime after = unix_utc() + 10'000'000; // the clock reading above drops the fraction
    // India is 5 hours 30 minutes ahead of UTC all year, which is 19,800 seconds or
    // 198,000,000,000 steps.
    const FileTime half_past_five = (5 * 60 + 30) * 60 * FileTime{10'000'000};
    // The lower bound is cut to a whole second and may be equal; the upper one is a second later
    // and is never reached.
    EXPECT_GE(now.file_time(), before + half_past_five);
    EXPECT_LT(now.file_time(), after + half_past_five);
}

} // namespace
} // namespace pelicardia
