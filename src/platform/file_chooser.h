#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelicardia::platform {

// The desktop's file chooser portal (org.freedesktop.portal.FileChooser) on the session bus.

// True when a portal answers there with its file chooser; asks the bus each time.
bool file_chooser_available();

// Lets the user choose vCard files, several at once, and waits for the choice. The chosen
// files' paths; none when the user cancelled, the portal failed or chose no local file.
std::vector<std::u16string> choose_vcard_files(std::u16string_view title);

} // namespace pelicardia::platform
