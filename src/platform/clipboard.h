#pragma once

#include <string>
#include <string_view>

namespace pelicardia::platform {

// The text of the system clipboard. Until a display adapter installs the desktop's clipboard,
// the process keeps one of its own, as a device without one would.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empty when the clipboard holds no text.
    virtual std::u16string text() const = 0;
    virtual void set_text(std::u16string_view text) = 0;
};

// The installed clipboard; the process's own unless one was installed. Installing nullptr puts
// the process's own back. The installed clipboard must outlive its use.
Clipboard& clipboard();
void install_clipboard(Clipboard* clipboard);

} // namespace pelicardia::platform
