#pragma once

#include <string>

namespace pelicardia::platform {

// The per-user folder for lock files and sockets: $XDG_RUNTIME_DIR/pelicardia, or
// /tmp/pelicardia-<uid> where the session has no runtime folder. Created when missing; empty
// when it cannot be made or is not private to this user.
std::string runtime_folder();

// Creates the folder (mode 0700) when missing and returns it when it is a real directory of this
// user with mode 0700; empty otherwise.
std::string make_private_folder(const std::string& path);

} // namespace pelicardia::platform
