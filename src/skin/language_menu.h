#pragma once

#include <string_view>

namespace pelicardia {

class MenuItem;
class Skin;

// Adds to menu a "Language" submenu with one command per language file, its id the file's path
// as the skin lists it, its text the translated file title, the one in use checked. With fewer
// than two other languages there is no such submenu.
void build_language_menu(Skin& skin, MenuItem& menu);

// When command is the path of one of the skin's language files: loads that language and has
// every open form that uses the skin read it again, so that all texts change at once. Any other
// command changes nothing.
void select_language_by_command(Skin& skin, std::u16string_view command);

} // namespace pelicardia
