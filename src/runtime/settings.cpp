#include "runtime/settings.h"

#include "platform/registry.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace pelicardia {

namespace {

using platform::RegistryRoot;
using platform::RegistryValue;

struct Key {
    RegistryRoot root;
    std::u16string_view subkey;
};

constexpr std::array<std::pair<std::u16string_view, RegistryRoot>, 4> roots{{
    {u"HKEY_CLASSES_ROOT", RegistryRoot::classes_root},
    {u"HKEY_LOCAL_MACHINE", RegistryRoot::local_machine},
    {u"HKEY_USERS", RegistryRoot::users},
    {u"HKEY_CURRENT_USER", RegistryRoot::current_user},
}};

std::optional<Key> split_key_path(std::u16string_view path) {
    for (const auto& [prefix, root] : roots) {
        if (path.starts_with(prefix)) {
            // The character after the prefix separates it from the subkey, whatever it is.
            const std::size_t subkey = std::min(path.size(), prefix.size() + 1);
            return Key{root, path.substr(subkey)};
        }
    }
    return std::nullopt;
}

std::optional<RegistryValue> query(std::u16string_view key_path, std::u16string_view value_name) {
    const std::optional<Key> key = split_key_path(key_path);
    return key ? platform::registry_query(key->root, key->subkey, value_name) : std::nullopt;
}

bool set(std::u16string_view key_path, std::u16string_view value_name, const RegistryValue& value) {
    const std::optional<Key> key = split_key_path(key_path);
    return key && platform::registry_set(key->root, key->subkey, value_name, value);
}

} // namespace

// Both reads follow the device's two-step query: first with a one-byte buffer, which succeeds
// outright only for a value of at most one byte; a longer value is read only when its type fits.

bool reg_read_string(std::u16string_view key_path, std::u16string_view value_name,
                     std::u16string& value) {
    const std::optional<RegistryValue> stored = query(key_path, value_name);
    if (!stored) {
        return false;
    }
    if (stored->bytes.size() <= 1) {
        value.clear();
        return true;
    }
    if (stored->type != platform::REG_SZ) {
        return false;
    }
    const std::u16string text = platform::from_utf16le(stored->bytes);
    value = text.substr(0, text.find(u'\0'));
    return true;
}

bool reg_read_number(std::u16string_view key_path, std::u16string_view value_name,
                     std::uint32_t& value) {
    const std::optional<RegistryValue> stored = query(key_path, value_name);
    if (!stored || stored->bytes.size() <= 1 || stored->type != platform::REG_DWORD ||
        stored->bytes.size() > sizeof value) {
        return false;
    }
    // A shorter number fills only the low bytes, as the system copied it into the variable.
    for (std::size_t i = 0; i < stored->bytes.size(); ++i) {
        const std::uint32_t byte = static_cast<unsigned char>(stored->bytes[i]);
        value = (value & ~(0xFFu << (8 * i))) | (byte << (8 * i));
    }
    return true;
}

bool reg_write_string(std::u16string_view key_path, std::u16string_view value_name,
                      std::u16string_view value) {
    return set(key_path, value_name, platform::registry_string(value));
}

bool reg_write_number(std::u16string_view key_path, std::u16string_view value_name,
                      std::uint32_t value) {
    return set(key_path, value_name, platform::registry_number(value));
}

} // namespace pelicardia
