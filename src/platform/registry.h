#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelicardia::platform {

// The registry is one per-user file, $XDG_CONFIG_HOME/pelicardia/registry.reg, in the text layout
// that regedit exports ("Windows Registry Editor Version 5.00", [key] lines, "name"=data lines),
// so that it can be read and edited by hand.
//
// - Read as UTF-8, or as UTF-16LE when it starts with a byte order mark; written as UTF-8.
// - Keys and value names are matched without regard to case; where a file names a value twice,
//   the last one counts, as an import would have it.
// - Lines that are not understood (comments, deletions, malformed lines) are skipped when reading
//   and kept verbatim when the file is rewritten; so are the values that were not changed.
// - Every write replaces the file atomically.
// - The parsed file is kept and read again only when its inode, size or modification time
//   changed, so a query costs one stat while nobody edits the file. An edit that keeps all three
//   (possible only within one tick of the file system's clock) goes unseen until the next change.

enum class RegistryRoot { classes_root, local_machine, users, current_user };

// Value types, numbered as on the device.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

struct RegistryValue {
    std::uint32_t type = REG_NONE;
    std::string bytes; // REG_SZ: UTF-16LE with its terminator; REG_DWORD: 4 bytes, low first
    bool operator==(const RegistryValue&) const = default;
};

// A REG_SZ of the text with its terminator; a REG_DWORD.
RegistryValue registry_string(std::u16string_view text);
RegistryValue registry_number(std::uint32_t number);

// The file's path, from the environment of this moment; empty when there is no home folder.
std::u16string registry_file_path();

// Missing file, key or value: nullopt. A query never writes the file.
std::optional<RegistryValue> registry_query(RegistryRoot root, std::u16string_view subkey,
                                            std::u16string_view name);

// Creates the key when needed. False when the file could not be replaced, or when the key or
// the name holds a line break or NUL, which the file cannot carry.
bool registry_set(RegistryRoot root, std::u16string_view subkey, std::u16string_view name,
                  const RegistryValue& value);

} // namespace pelicardia::platform
