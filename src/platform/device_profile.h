#pragma once

#include <string>
#include <string_view>

namespace pelicardia::platform {

enum class DisplayKind { sdl, headless };

// The device that this run stands in for. These are settings of the platform, taken from the
// environment; the program itself keeps only its registry values.
struct DeviceProfile {
    int screen_width = 480;  // PELICARDIA_SCREEN=WxH
    int screen_height = 800; //
    // PELICARDIA_SCREEN=auto, as on a phone: the screen is the display's usable area, where the
    // display can tell it, and the window fills the display.
    bool screen_auto = false;
    int dpi = 96;        // PELICARDIA_DPI
    bool keypad = false; // PELICARDIA_KEYPAD=1: keys only, no touch screen
    // PELICARDIA_DISPLAY=sdl|headless; by default sdl when DISPLAY or WAYLAND_DISPLAY is set.
    DisplayKind display = DisplayKind::headless;
    // PELICARDIA_CONTACTS, default $XDG_DATA_HOME/pelicardia/contacts/
    std::u16string contacts_folder;
    bool contacts_given = false; // PELICARDIA_CONTACTS is set
    // PELICARDIA_CALLS, default $XDG_DATA_HOME/calls/records.db (GNOME Calls)
    std::u16string calls_database;
    // PELICARDIA_OPENER: one program, looked up on PATH, given the URI or file as its argument.
    std::u16string opener = u"xdg-open";
    // PELICARDIA_ZOOM: the window's integer enlargement at start, as far as it fits the desktop;
    // 0 takes the largest that fits.
    int zoom = 0;
    // PELICARDIA_SCRIPT: a file of input steps that drive this run; empty for none.
    std::string script;

    // The platform type string that the device reported.
    std::u16string_view platform_type() const { return keypad ? u"SmartPhone" : u"PocketPC"; }
};

// Reads the environment anew on every call. A value that is unset, empty or not understood
// gives the default: numbers must be plain decimal and in range (sizes 1..8192, dpi 1..2000,
// zoom 1..16).
DeviceProfile read_device_profile();

} // namespace pelicardia::platform
