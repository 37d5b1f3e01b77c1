#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia {

// The program's three settings.
inline constexpr std::u16string_view zarn_key = u"HKEY_CURRENT_USER\\Software\\ZARN";
inline constexpr std::u16string_view log_value = u"Log"; // non-zero: the log goes to its file
inline constexpr std::u16string_view program_key = u"HKEY_CURRENT_USER\\Software\\ZARN\\Pelicardia";
inline constexpr std::u16string_view language_value = u"Language"; // title of the language file
inline constexpr std::u16string_view sorting_value = u"Sorting";   // the contact sorting mode
inline constexpr std::uint32_t default_sorting = 1;

// Registry values addressed by a full key path: "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE",
// "HKEY_USERS" or "HKEY_CURRENT_USER", one separator character, then the subkey. A path with any
// other beginning fails. A failed read leaves value untouched, so its initial value is the
// default. Reads do not create a missing key: nothing is written unless the program sets a value.
bool reg_read_string(std::u16string_view key_path, std::u16string_view value_name,
                     std::u16string& value);
bool reg_read_number(std::u16string_view key_path, std::u16string_view value_name,
                     std::uint32_t& value);
bool reg_write_string(std::u16string_view key_path, std::u16string_view value_name,
                      std::u16string_view value);
bool reg_write_number(std::u16string_view key_path, std::u16string_view value_name,
                      std::uint32_t value);

} // namespace pelicardia
