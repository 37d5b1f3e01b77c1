#include "skin/language_menu.h"

#include "platform/text.h"
#include "runtime/paths.h"
#include "skin/menu_item.h"
#include "skin/skin.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pelicardia {

namespace {

constexpr std::u16string_view language_key = u"Language";

} // namespace

void build_language_menu(Skin& skin, MenuItem& menu) {
    skin.list_language_files();
    MenuItem languages{std::u16string(language_key), skin.translate(language_key)};
    // File names match whatever their case, as the fall-back to English names its file.
    const std::u16string current =
        platform::to_lower(file_title(skin.language().language().file_path()));
    for (const std::u16string& path : skin.language().language_files()) {
        const std::u16string title = file_title(path);
        languages.add_item(
            MenuItem(path, skin.translate(title), platform::to_lower(title) == current));
    }
    // A single other language gets no menu of its own.
    if (languages.items().count() >= 3) {
        menu.add_item(languages);
    }
}

void select_language_by_command(Skin& skin, std::u16string_view command) {
    const std::vector<std::u16string>& files = skin.language().language_files();
    const auto found = std::find(files.begin(), files.end(), command);
    if (found == files.end()) {
        return;
    }
    // The path is copied: loading may list the language files again.
    skin.load_language(std::u16string(*found));
    if (SkinReloader* reloader = skin.reloader()) {
        reloader->reload_forms_using(skin);
    }
}

} // namespace pelicardia
