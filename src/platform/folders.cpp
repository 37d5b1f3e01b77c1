/*
 * Finds the user's and the system's folders from the environment, the password database,
 * user-dirs.dirs and /proc, asking afresh on each call. The base folders take one XDG variable
 * each and fall back to a place below home. The user's folders come from user-dirs.dirs, which
 * itself lies below the configuration base, so moving that base moves them too. Paths are worked
 * on as UTF-8 and become UTF-16 on return, and an empty string stands for a folder that cannot be
 * told.
 */
#include "platform/folders.h"

#include "platform/files.h"
#include "platform/text.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace pelicardia::platform {

namespace {

std::string environment(const char* name) {
    // A std::string must not be built from null, so an unset variable reads as empty and callers
    // cannot tell the two apart.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string home() {
    std::string folder = environment("HOME");
    if (!folder.empty()) {
        return folder;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The call also returns 0 when no entry has this user id, and then leaves found null. pw_dir
    // points into buffer, so it is copied before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        folder = found->pw_dir;
    }
    return folder;
}

std::u16string base_folder(const char* variable, std::string_view below_home) {
    const std::string value = environment(variable);
    if (value.starts_with('/')) {
        return utf8_to_utf16(value);
    }
    const std::string folder = home();
    return folder.empty() ? std::u16string()
                          : utf8_to_utf16(folder + "/" + std::string(below_home));
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// user-dirs.dirs holds shell assignments such as XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash gives way to the character after it, so a\"b becomes a"b; a lone one at the
        // end is kept.
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        result.push_back(value[i]);
    }
    return result;
}

std::optional<std::string> user_dirs_entry(std::string_view name) {
    const std::optional<std::string> content = read_file(config_home() + u"/user-dirs.dirs");
    if (!content) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    std::string_view rest = *content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The "=" must follow the name directly, which keeps a longer name with the same beginning
        // from matching. The loop goes on after a match, so the last assignment wins, as in a
        // shell.
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=') {
            found = unquote(line.substr(name.size() + 1));
        }
    }
    return found;
}

std::string expand_home(const std::string& value) {
    if (value == "$HOME" || value.starts_with("$HOME/")) {
        // 5 is the length of "$HOME". "$HOMEWORK" does not pass the test above and stays as it is.
        return home() + value.substr(5);
    }
    return value;
}

// A folder of user-dirs.dirs, else of the environment, else home.
std::u16string user_folder(const std::string& name) {
    std::string folder = expand_home(user_dirs_entry(name).value_or(""));
    if (!folder.starts_with('/')) {
        folder = environment(name.c_str());
    }
    if (!folder.starts_with('/')) {
        folder = home();
    }
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    return utf8_to_utf16(folder);
}

std::u16string documents_folder() {
    return user_folder("XDG_DOCUMENTS_DIR");
}

std::u16string folder_above_executable() {
    const std::u16string path = executable_path();
    const std::size_t own_folder = path.rfind(u'/');
    // For /usr/bin/pelicardia the slashes are found at 8 and then 4, giving /usr. A slash at 0
    // means the program lies in the root, with no folder above its own.
    if (own_folder == std::u16string::npos || own_folder == 0) {
        return {};
    }
    const std::size_t above = path.rfind(u'/', own_folder - 1);
    if (above == std::u16string::npos) {
        return {};
    }
    return above == 0 ? u"/" : path.substr(0, above);
}

std::u16string below(const std::u16string& base, std::u16string_view name) {
    // Joining a name to an empty base would give a path in the root, so the empty base is returned
    // instead.
    return base.empty() ? base : base + u"/" + std::u16string(name);
}

} // namespace

std::u16string executable_path() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long path without an error and adds no terminating zero. A completely
        // filled buffer may therefore hold a cut path, and the call is repeated with twice the
        // room.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return utf8_to_utf16(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string config_home() {
    return base_folder("XDG_CONFIG_HOME", ".config");
}

std::u16string state_home() {
    return base_folder("XDG_STATE_HOME", ".local/state");
}

std::u16string data_home() {
    return base_folder("XDG_DATA_HOME", ".local/share");
}

std::u16string special_folder(SpecialFolder folder) {
    switch (folder) {
    case SpecialFolder::personal:
        return documents_folder();
    case SpecialFolder::startup:
        return below(config_home(), u"autostart");
    case SpecialFolder::programs:
    case SpecialFolder::start_menu:
        return below(data_home(), u"applications");
    case SpecialFolder::program_files:
        return folder_above_executable();
    case SpecialFolder::windows:
        return u"/etc";
    }
    return {};
}

std::u16string download_folder() {
    return user_folder("XDG_DOWNLOAD_DIR");
}

} // namespace pelicardia::platform
