#pragma once

#include <string>

namespace pelicardia {

struct Contact;

// What a contact's avatar shows without a photo: the first character of the first and of the
// last name, or of the one name there is, else of the company; each a whole grapheme cluster
// (a letter with its marks, an emoji sequence) with its first letter in title case. Empty for
// a contact without any name.
std::u16string avatar_initials(const Contact& contact);

} // namespace pelicardia
