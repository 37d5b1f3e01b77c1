#pragma once

#include <string>

namespace pelicardia::platform {

// The running program's file as the system reports it; empty when it cannot tell.
std::u16string executable_path();

// The per-user base folders of the XDG layout, read from the environment on every call so that
// tests can move them. A variable that is unset, empty or not an absolute path gives its default
// below the home folder; that default is empty when the home folder is unknown.
std::u16string config_home(); // $XDG_CONFIG_HOME, default ~/.config
std::u16string state_home();  // $XDG_STATE_HOME, default ~/.local/state
std::u16string data_home();   // $XDG_DATA_HOME, default ~/.local/share

// The device's special folders, numbered as there.
enum class SpecialFolder {
    programs = 2,
    personal = 5,
    startup = 7,
    start_menu = 11,
    windows = 36,
    program_files = 38,
};

// The nearest Linux counterparts, without a trailing separator:
// - personal documents: XDG_DOCUMENTS_DIR of user-dirs.dirs or of the environment, else home;
// - start-up programs: $XDG_CONFIG_HOME/autostart, where desktops start programs at log-in;
// - programs menu and start menu: $XDG_DATA_HOME/applications, the user's menu entries;
// - program files: the folder above the executable's folder (/usr for /usr/bin/pelicardia);
// - Windows folder: /etc, the system's own configuration.
// Empty when the folder cannot be told.
std::u16string special_folder(SpecialFolder folder);

// Where files given to the user go: XDG_DOWNLOAD_DIR of user-dirs.dirs or of the environment,
// else home; without a trailing separator.
std::u16string download_folder();

} // namespace pelicardia::platform
