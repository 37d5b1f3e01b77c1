#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelicardia {

// Where the program file lies, computed once.
struct ProgramLocation {
    std::u16string full_name; // the program file's full path
    std::u16string path;      // its folder, without a trailing separator
    std::u16string name;      // its file name with any extension
};

// Splits a program file's full name; one of 1024 characters or more is a fatal error.
ProgramLocation locate_program(std::u16string full_name);

const std::u16string& app_full_name();
const std::u16string& app_path();
const std::u16string& app_name();

// Replaces one path macro at the very beginning ("%app_path%", "%my_documents%", ...) and turns
// every "/" after it into "\"; separators inside the replacement stay as they are.
std::u16string expand_path(std::u16string_view path);

// Splitting and joining; both "\" and "/" separate.
std::u16string directory_part(std::u16string_view path); // up to and including the last separator
std::u16string file_name_part(std::u16string_view path);
std::optional<std::size_t> extension_position(std::u16string_view path); // of the last "."
std::u16string strip_extension(std::u16string_view path);
std::u16string file_title(std::u16string_view path); // file name without extension
std::u16string strip_trailing_separator(std::u16string_view path);
std::u16string parent_directory(std::u16string_view path);
std::u16string join_path(std::u16string_view directory, std::u16string_view name);

// Expanded, with "\" for every separator, without a trailing one, in lower case.
std::u16string canonical_path(std::u16string_view path);
bool same_path(std::u16string_view a, std::u16string_view b);

} // namespace pelicardia
