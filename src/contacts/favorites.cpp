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
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<ContactId>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; position < text.size() && is_digit(text[position]); ++position) {
        magnitude = magnitude * 10 + (text[position] - u'0');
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
    if (data_home.empty()) {
        return std::u16string(favorites_file);
    }
    const std::u16string own_folder = data_home + u"/pelicardia";
    std::u16string own_file = own_folder + u"/favorites.xml";
    if (!platform::file_stamp(own_file) && platform::is_writable_folder(program_folder)) {
        return std::u16string(favorites_file);
    }
    platform::create_folders(own_folder);
    return own_file;
}

std::vector<ContactId> read_favorites(std::u16string_view path) {
    std::vector<ContactId> ids;
    const XmlNode root = xml_find_child(xml_load(path), root_name);
    for (int index = 0; index < xml_child_count(root); ++index) {
        std::u16string text;
        if (!xml_get_attribute(xml_child_at(root, index), id_name, text)) {
            continue;
        }
        if (const std::optional<ContactId> id = parse_contact_id(text)) {
            ids.push_back(*id);
        }
    }
    return ids;
}

bool write_favorites(std::u16string_view path, const std::vector<ContactId>& ids) {
    const XmlNode document = xml_new_document();
    const XmlNode root = xml_append_element(document, root_name);
    for (const ContactId id : ids) {
        xml_set_attribute(xml_append_element(root, favorite_name), id_name,
                          platform::to_decimal(id));
    }
    return xml_save(document, path);
}

} // namespace pelicardia
