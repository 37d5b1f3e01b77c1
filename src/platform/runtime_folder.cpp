/*
 * Creates the folder first and checks it afterwards, so one that already existed must pass the
 * same test as a new one.
 */
#include "platform/runtime_folder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicardia::platform {

namespace {

constexpr mode_t private_mode = 0700;

bool is_private_folder(const std::string& path) {
    // lstat does not follow a symbolic link, so a link to a folder is refused.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    // The mask includes the set-id and sticky bits: mode 01700 does not pass.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 07777) == private_mode;
}

} // namespace

std::string make_private_folder(const std::string& path) {
    if (::mkdir(path.c_str(), private_mode) != 0 && errno != EEXIST) {
        return {};
    }
    return is_private_folder(path) ? path : std::string();
}

std::string runtime_folder() {
    const char* session = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty value is no runtime folder at all.
    if (session != nullptr && session[0] == '/') {
        return make_private_folder(std::string(session) + "/pelicardia");
    }
    return make_private_folder("/tmp/pelicardia-" + std::to_string(::geteuid()));
}

} // namespace pelicardia::platform
