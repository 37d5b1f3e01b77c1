/*
 * Checks which environment variable names the locale for times, and how far a time zone is from
 * UTC at a given instant. Both tests walk a table, set the environment for each row and compare
 * one function's result, so the functions have to follow changes made while the process runs.
 */
#include "platform/locale.h"

#include "support/environment.h"

#include <gtest/gtest.h>

namespace pelicardia::platform {
namespace {

TEST(TimeLocaleName, TakesAllThenTimeThenLang) {
    const struct {
        const char* name;
        const char* all;
        const char* time;
        const char* lang;
        const char* chosen;
    } cases[] = {
        {"LC_ALL wins", "de_DE.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8"},
        {"LC_TIME before LANG", "", "en_US.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"},
        {"empty values are skipped", "", "", "fr_FR.UTF-8", "fr_FR.UTF-8"},
        {"nothing set", "", "", "", ""},
    };
    testing::Environment environment;
    for (const auto& row : cases) {
        // Unused variables are set to an empty string, so the rows test that empty values are
        // passed over.
        environment.set("LC_ALL", row.all);
        environment.set("LC_TIME", row.time);
        environment.set("LANG", row.lang);
        EXPECT_EQ(time_locale_name(), row.chosen) << row.name;
    }
}

TEST(UtcOffset, IsTheOneInForceAtEachInstant) {
    // Offsets are seconds to add to UTC, negative in the west. The rows 1711846799 and 1711846800
    // are one second apart and pin the exact jump from 3600 to 7200.
    const struct {
        const char* name;
        const char* zone;
        std::int64_t unix_seconds;
        std::int64_t offset;
    } cases[] = {
        {"half-hour zone", "Asia/Kolkata", 1705320000, 5 * 3600 + 1800},   // 2024-01-15 12:00
        {"winter", "Europe/Berlin", 1705320000, 3600},                     // 2024-01-15 12:00
        {"summer", "Europe/Berlin", 1721044800, 7200},                     // 2024-07-15 12:00
        {"last second of winter time", "Europe/Berlin", 1711846799, 3600}, // 2024-03-31 00:59:59
        {"first second of summer time", "Europe/Berlin", 1711846800, 7200},
        {"back to winter time", "Europe/Berlin", 1729990800, 3600}, // 2024-10-27 01:00
        {"west of Greenwich", "America/New_York", 1705320000, -5 * 3600},
        {"UTC", "UTC", 1705320000, 0},
    };
    testing::Environment environment;
    for (const auto& row : cases) {
        environment.set("TZ", row.zone);
        EXPECT_EQ(utc_offset_seconds(row.unix_seconds), row.offset) << row.name;
    }
}

} // namespace
} // namespace pelicardia::platform
