/*
 * Chooses between the installed clipboard and the process's own at each call of clipboard(), so a
 * reference taken earlier does not follow a later install, nor does the text.
 */
#include "platform/clipboard.h"

namespace pelicardia::platform {

namespace {

class ProcessClipboard final : public Clipboard {
public:
    std::u16string text() const override { return m_text; }
    void set_text(std::u16string_view text) override { m_text = text; }

private:
    std::u16string m_text;
};

ProcessClipboard process_clipboard;
Clipboard* installed = nullptr;

} // namespace

Clipboard& clipboard() {
    return installed ? *installed : process_clipboard;
}

void install_clipboard(Clipboard* clipboard) {
    installed = clipboard;
}

} // namespace pelicardia::platform
