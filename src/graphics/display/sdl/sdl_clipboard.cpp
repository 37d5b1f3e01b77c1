#include "graphics/display/sdl/sdl_clipboard.h"

#include "platform/text.h"

#include <SDL_clipboard.h>
#include <SDL_stdinc.h>

#include <string>

namespace pelicardia {

SdlClipboard::SdlClipboard() {
    platform::install_clipboard(this);
}

SdlClipboard::~SdlClipboard() {
    platform::install_clipboard(nullptr);
}

std::u16string SdlClipboard::text() const {
    // SDL hands out an empty string, never null, when there is no text; it must be freed.
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return {};
    }
    std::u16string result = platform::utf8_to_utf16(text);
    SDL_free(text);
    return result;
}

void SdlClipboard::set_text(std::u16string_view text) {
    SDL_SetClipboardText(platform::utf16_to_utf8(text).c_str());
}

} // namespace pelicardia
