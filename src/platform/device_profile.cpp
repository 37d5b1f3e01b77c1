/*
 * Builds a device profile from environment variables. Each setting starts at the default in the
 * struct and is overwritten only by a value that parses, so a bad setting never stops the start.
 * The small readers share environment(), which hands out views, and the profile keeps its own
 * copies of what they show.
 */
#include "platform/device_profile.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace pelicardia::platform {

namespace {

// Unset and empty look the same to callers. The view points into the environment itself, so it
// must be used or copied before the variable changes.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<int> parse_number(std::string_view text, int most) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The digit test refuses a leading minus sign, and the end test refuses trailing text: "96dpi"
    // stops at the d and gives nullopt. The empty test comes first because text[0] needs a
    // character.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(text[0] >= '0' && text[0] <= '9') || number < 1 || number > most) {
        return std::nullopt;
    }
    return number;
}

void read_screen(DeviceProfile& profile) {
    const std::string_view text = environment("PELICARDIA_SCREEN");
    profile.screen_auto = text == "auto";
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        return;
    }
    // "480x800" splits at index 3 into 480 and 800. In "480x800x2" the second part is "800x2",
    // which does not parse, so both defaults stay.
    const std::optional<int> width = parse_number(text.substr(0, cross), 8192);
    const std::optional<int> height = parse_number(text.substr(cross + 1), 8192);
    if (width && height) {
        profile.screen_width = *width;
        profile.screen_height = *height;
    }
}

DisplayKind read_display() {
    const std::string_view chosen = environment("PELICARDIA_DISPLAY");
    if (chosen == "sdl") {
        return DisplayKind::sdl;
    }
    if (chosen == "headless") {
        return DisplayKind::headless;
    }
    const bool reachable =
        !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
    return reachable ? DisplayKind::sdl : DisplayKind::headless;
}

std::u16string path_or(const char* variable, std::u16string_view below_data_home) {
    const std::string_view value = environment(variable);
    if (!value.empty()) {
        return utf8_to_utf16(value);
    }
    const std::u16string base = data_home();
    // An empty base stays empty; appending to it would give a path at the file system's root.
    return base.empty() ? base : base + std::u16string(below_data_home);
}

} // namespace

DeviceProfile read_device_profile() {
    DeviceProfile profile;
    read_screen(profile);
    profile.dpi = parse_number(environment("PELICARDIA_DPI"), 2000).value_or(profile.dpi);
    profile.keypad = environment("PELICARDIA_KEYPAD") == "1";
    profile.display = read_display();
    profile.contacts_folder = path_or("PELICARDIA_CONTACTS", u"/pelicardia/contacts/");
    profile.contacts_given = !environment("PELICARDIA_CONTACTS").empty();
    profile.calls_database = path_or("PELICARDIA_CALLS", u"/calls/records.db");
    const std::string_view opener = environment("PELICARDIA_OPENER");
    if (!opener.empty()) {
        profile.opener = utf8_to_utf16(opener);
    }
    profile.zoom = parse_number(environment("PELICARDIA_ZOOM"), 16).value_or(profile.zoom);
    profile.script = std::string(environment("PELICARDIA_SCRIPT"));
    return profile;
}

} // namespace pelicardia::platform
