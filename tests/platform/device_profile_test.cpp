/*
 * Checks how read_device_profile turns environment variables into a DeviceProfile, and which
 * defaults stand in for absent or malformed values. The fixture clears the variables before each
 * test, so the defaults can be seen on their own. The table then sets the variables of one row,
 * reads a fresh profile and clears them again. The environment belongs to the whole process, so
 * the rows have to run one after the other.
 */
#include "platform/device_profile.h"

#include "platform/text.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace pelicardia::platform {
namespace {

// Every variable a test here sets must be listed, or it would outlast the test and a caller's
// value would leak in. The last two are not the program's own, but they decide which display is
// chosen by default.
constexpr const char* variables[] = {
    "PELICARDIA_SCREEN",  "PELICARDIA_DPI",      "PELICARDIA_KEYPAD",
    "PELICARDIA_DISPLAY", "PELICARDIA_CONTACTS", "PELICARDIA_CALLS",
    "PELICARDIA_OPENER",  "PELICARDIA_ZOOM",     "DISPLAY",
    "WAYLAND_DISPLAY",
};

// Clears the variables for the test and puts the caller's values back afterwards.
class DeviceProfileTest : public ::testing::Test {
protected:
    DeviceProfileTest() {
        for (const char* name : variables) {
            // Only variables that are set get saved, so one that was unset does not come back as
            // an empty string. The value is copied into the map before unsetenv, after which the
            // pointer from getenv may no longer be used.
            if (const char* value = std::getenv(name)) {
                m_saved[name] = value;
            }
            ::unsetenv(name);
        }
    }
    ~DeviceProfileTest() override {
        // Clearing comes first, since a variable that a test set may have had no value before and
        // would not be overwritten below.
        for (const char* name : variables) {
            ::unsetenv(name);
        }
        for (const auto& [name, value] : m_saved) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

    // The default contact and call paths are expected below this folder, so XDG_DATA_HOME has to
    // point at it while the profile is read.
    std::u16string data_home() const {
        return utf8_to_utf16((m_folder / "XDG_DATA_HOME").string());
    }

    testing::TemporaryFolder m_folder;
    std::map<std::string, std::string> m_saved;
};

TEST_F(DeviceProfileTest, DefaultsStandForATouchPhone) {
    const DeviceProfile profile = read_device_profile();
    EXPECT_EQ(profile.screen_width, 480);
    EXPECT_EQ(profile.screen_height, 800);
    EXPECT_FALSE(profile.screen_auto);
    EXPECT_EQ(profile.dpi, 96);
    EXPECT_FALSE(profile.keypad);
    EXPECT_EQ(profile.platform_type(), u"PocketPC");
    // The fixture has removed both display variables, so there is no display to reach.
    EXPECT_EQ(profile.display, DisplayKind::headless);
    // The contacts folder ends in a slash, which the path of the call database, a file, does not.
    EXPECT_EQ(profile.contacts_folder, data_home() + u"/pelicardia/contacts/");
    EXPECT_EQ(profile.calls_database, data_home() + u"/calls/records.db");
    EXPECT_EQ(profile.opener, u"xdg-open");
    EXPECT_EQ(profile.zoom, 0) << "the largest that fits";
}

// A row brings its own predicate, so it can test just the fields its variables touch.
struct ProfileRow {
    const char* name;
    std::map<std::string, std::string> environment;
    std::function<bool(const DeviceProfile&)> holds;
};

TEST_F(DeviceProfileTest, ReadsEachSettingAndFallsBackOnBadValues) {
    using P = const DeviceProfile&;
    // A value is taken whole or not at all. "240x" has a usable width, yet both sides return to
    // 480 by 800, and "192dpi" is not read as 192. "auto" sets its flag and leaves the default
    // size in place. A display chosen by name wins over DISPLAY, and a zoom of 100 falls back to
    // 0.
    const ProfileRow rows[] = {
        {"screen",
         {{"PELICARDIA_SCREEN", "240x320"}},
         [](P p) { return p.screen_width == 240 && p.screen_height == 320; }},
        {"screen of the display",
         {{"PELICARDIA_SCREEN", "auto"}},
         [](P p) { return p.screen_auto && p.screen_width == 480 && p.screen_height == 800; }},
        {"screen without height",
         {{"PELICARDIA_SCREEN", "240x"}},
         [](P p) { return p.screen_width == 480 && p.screen_height == 800; }},
        {"negative screen",
         {{"PELICARDIA_SCREEN", "-240x320"}},
         [](P p) { return p.screen_width == 480 && p.screen_height == 800; }},
        {"huge screen",
         {{"PELICARDIA_SCREEN", "99999x320"}},
         [](P p) { return p.screen_width == 480 && p.screen_height == 800; }},
        {"dpi", {{"PELICARDIA_DPI", "192"}}, [](P p) { return p.dpi == 192; }},
        {"dpi with a unit", {{"PELICARDIA_DPI", "192dpi"}}, [](P p) { return p.dpi == 96; }},
        {"zero dpi", {{"PELICARDIA_DPI", "0"}}, [](P p) { return p.dpi == 96; }},
        {"keypad",
         {{"PELICARDIA_KEYPAD", "1"}},
         [](P p) { return p.keypad && p.platform_type() == u"SmartPhone"; }},
        {"keypad off", {{"PELICARDIA_KEYPAD", "0"}}, [](P p) { return !p.keypad; }},
        {"keypad not understood", {{"PELICARDIA_KEYPAD", "yes"}}, [](P p) { return !p.keypad; }},
        {"display reachable",
         {{"WAYLAND_DISPLAY", "wayland-0"}},
         [](P p) { return p.display == DisplayKind::sdl; }},
        {"X display reachable",
         {{"DISPLAY", ":0"}},
         [](P p) { return p.display == DisplayKind::sdl; }},
        {"headless chosen",
         {{"DISPLAY", ":0"}, {"PELICARDIA_DISPLAY", "headless"}},
         [](P p) { return p.display == DisplayKind::headless; }},
        {"sdl chosen",
         {{"PELICARDIA_DISPLAY", "sdl"}},
         [](P p) { return p.display == DisplayKind::sdl; }},
        {"unknown display",
         {{"PELICARDIA_DISPLAY", "fbdev"}},
         [](P p) { return p.display == DisplayKind::headless; }},
        {"contacts",
         {{"PELICARDIA_CONTACTS", "/srv/cards/"}},
         [](P p) { return p.contacts_folder == u"/srv/cards/"; }},
        {"calls",
         {{"PELICARDIA_CALLS", "/srv/calls.db"}},
         [](P p) { return p.calls_database == u"/srv/calls.db"; }},
        {"opener",
         {{"PELICARDIA_OPENER", "/usr/bin/gio open"}},
         [](P p) { return p.opener == u"/usr/bin/gio open"; }},
        {"zoom", {{"PELICARDIA_ZOOM", "3"}}, [](P p) { return p.zoom == 3; }},
        {"zoom too large", {{"PELICARDIA_ZOOM", "100"}}, [](P p) { return p.zoom == 0; }},
    };
    for (const ProfileRow& row : rows) {
        for (const auto& [name, value] : row.environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // An expectation that fails does not end the loop, so the row's variables are still
        // removed and the rows after it start clean.
        EXPECT_TRUE(row.holds(read_device_profile())) << row.name;
        for (const auto& [name, value] : row.environment) {
            ::unsetenv(name.c_str());
        }
    }
}

} // namespace
} // namespace pelicardia::platform
