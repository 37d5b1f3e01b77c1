/*
 * Works out where a list of favorites is stored, and reads and writes that list as a small XML
 * file. The two path functions choose a path and create the user folder it needs, while reading
 * and writing take whatever path they are given. Ids travel as decimal text and come back through
 * parse_contact_id; keys are UTF-8 in memory and UTF-16 in the XML. The functions share no state.
 */
#include "contacts/favorites.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "skin/xml.h"

#include <cstdint>
#include <limits>
#include <string>

namespace pelicardia {

namespace {

constexpr std::u16string_view root_name = u"fs";
constexpr std::u16string_view favorite_name = u"f";
constexpr std::u16string_view id_name = u"id";
constexpr std::u16string_view key_name = u"key";

bool is_space(char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

bool is_digit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

} // namespace

std::optional<ContactId> parse_contact_id(std::u16string_view text) {
    std::size_t position = 0;
    while (position < text.size() && is_space(text[position])) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
        negative = text[position] == u'-';
        ++position;
    }
    if (position == text.size() || !is_digit(text[position])) {
        return std::nullopt;
    }
    // One above the largest id, 2147483648, because the lowest id has that magnitude.
    // "-2147483648" is therefore accepted, while the same digits without the minus pass the loop
    // and are refused by the check after it.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<ContactId>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; position < text.size() && is_digit(text[position]); ++position) {
        magnitude = magnitude * 10 + (text[position] - u'0');
        // Tested after each digit, so the 64-bit magnitude stays far from overflow however long
        // the run of digits is.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<ContactId>::max()) {
        return std::nullopt;
    }
    return static_cast<ContactId>(value);
}

std::u16string default_favorites_file(std::u16string_view program_folder) {
    const std::u16string data_home = platform::data_home();
    // Without a data folder the program's own file is the one choice left; it is returned with its
    // %app_path% placeholder still in place.
    if (data_home.empty()) {
        return std::u16string(favorites_file);
    }
    const std::u16string own_folder = data_home + u"/pelicardia";
    std::u16string own_file = own_folder + u"/favorites.xml";
    // The user's file wins once it exists, even if the program folder is writable, so a later
    // change of permissions does not switch away from it.
    if (!platform::file_stamp(own_file) && platform::is_writable_folder(program_folder)) {
        return std::u16string(favorites_file);
    }
    platform::create_folders(own_folder);
    return own_file;
}

// FNV-1a: a name that stays the same for a path on every build.
std::u16string folder_favorites_file(std::u16string_view contacts_folder) {
    std::u16string_view folder = contacts_folder;
    // "/a/b/" and "/a/b" must hash to the same name; the size test keeps the root "/" from
    // becoming empty.
    while (folder.size() > 1 && folder.ends_with(u'/')) {
        folder.remove_suffix(1);
    }
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char byte : platform::utf16_to_utf8(folder)) {
        // Without the cast, a byte above 0x7F would be sign-extended where char is signed, and the
        // name would differ between platforms.
        hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
    }
    static constexpr char16_t hex[] = u"0123456789abcdef";
    std::u16string name;
    // Highest four bits first, leading zeros kept, so the name has 16 digits for every hash.
    for (int shift = 60; shift >= 0; shift -= 4) {
        name.push_back(hex[(hash >> shift) & 0x0F]);
    }
    const std::u16string own_folder = platform::data_home() + u"/pelicardia/favorites";
    platform::create_folders(own_folder);
    return own_folder + u"/" + name + u".xml";
}

std::vector<FavoriteRef> read_favorites(std::u16string_view path) {
    std::vector<FavoriteRef> favorites;
    const XmlNode root = xml_find_child(xml_load(path), root_name);
    for (int index = 0; index < xml_child_count(root); ++index) {
        const XmlNode child = xml_child_at(root, index);
        std::u16string text;
        if (!xml_get_attribute(child, id_name, text)) {
            continue;
        }
        if (const std::optional<ContactId> id = parse_contact_id(text)) {
            std::u16string key;
            // The result is ignored on purpose of the older format: an entry with an id but no key
            // still counts.
            xml_get_attribute(child, key_name, key);
            favorites.push_back({*id, platform::utf16_to_utf8(key)});
        }
    }
    return favorites;
}

bool write_favorites(std::u16string_view path, const std::vector<FavoriteRef>& favorites) {
    const XmlNode document = xml_new_document();
    const XmlNode root = xml_append_element(document, root_name);
    for (const FavoriteRef& favorite : favorites) {
        const XmlNode element = xml_append_element(root, favorite_name);
        xml_set_attribute(element, id_name, platform::to_decimal(favorite.id));
        // An entry known by its id alone is written without the attribute, in the form older files
        // have.
        if (!favorite.key.empty()) {
            xml_set_attribute(element, key_name, platform::utf8_to_utf16(favorite.key));
        }
    }
    return xml_save(document, path);
}

} // namespace pelicardia
