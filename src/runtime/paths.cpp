/*
 * Takes paths apart, joins them, expands a leading macro and compares them, all as text without
 * looking at the disk. The splitting functions build on last_separator, so they agree on where a
 * folder ends. The program's own location is split once, on first use, and then serves both the
 * app_ functions and the macros that call them. canonical_path combines expansion, separator
 * change and lower case into the form that same_path compares.
 */
#include "runtime/paths.h"

#include "platform/folders.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pelicardia {

namespace {

// The device's buffer for the program file's name held 1024 characters with its terminator.
constexpr std::size_t longest_program_name = 1023;

bool is_separator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

std::size_t last_separator(std::u16string_view path) {
    return path.find_last_of(u"\\/");
}

const ProgramLocation& program_location() {
    // The initializer runs on the first call, and other threads wait for it. Code reached from it,
    // such as the fatal error in locate_program, must not call back here: entering a static's
    // initialization again is undefined.
    static const ProgramLocation location = locate_program(platform::executable_path());
    return location;
}

using platform::SpecialFolder;

struct Macro {
    std::u16string_view name;
    // A function rather than a text, so the table can be constexpr and a folder is looked up when
    // its macro is used.
    std::u16string (*replacement)();
};

// The closing "%" keeps any name from being the beginning of another, so the order of the entries
// does not matter.
constexpr std::array<Macro, 9> macros{{
    {u"%app_full_name%", [] { return app_full_name(); }},
    {u"%app_path%", [] { return app_path(); }},
    {u"%app_name%", [] { return app_name(); }},
    {u"%my_documents%", [] { return platform::special_folder(SpecialFolder::personal); }},
    {u"%windows%", [] { return platform::special_folder(SpecialFolder::windows); }},
    {u"%startup%", [] { return platform::special_folder(SpecialFolder::startup); }},
    {u"%programs%", [] { return platform::special_folder(SpecialFolder::programs); }},
    {u"%start_menu%", [] { return platform::special_folder(SpecialFolder::start_menu); }},
    {u"%program_files%", [] { return platform::special_folder(SpecialFolder::program_files); }},
}};

} // namespace

ProgramLocation locate_program(std::u16string full_name) {
    if (full_name.size() > longest_program_name) {
        fatal_error(u"get_app_path()", u"path is more then MAX_PATH long");
    }
    ProgramLocation location;
    // "/opt/tool/app" gives the path "/opt/tool" and the name "app"; for "/app" the path is empty.
    location.path = strip_trailing_separator(directory_part(full_name));
    location.name = file_name_part(full_name);
    // Moved last, since both parts above are cut from it.
    location.full_name = std::move(full_name);
    return location;
}

const std::u16string& app_full_name() {
    return program_location().full_name;
}

const std::u16string& app_path() {
    return program_location().path;
}

const std::u16string& app_name() {
    return program_location().name;
}

std::u16string expand_path(std::u16string_view path) {
    std::u16string result;
    for (const Macro& macro : macros) {
        // The match is case-sensitive. "%app_path%/a/b" becomes the program's folder followed by
        // "\a\b"; a macro further along the path stays as text.
        if (path.starts_with(macro.name)) {
            result = macro.replacement();
            path.remove_prefix(macro.name.size());
            break;
        }
    }
    for (const char16_t unit : path) {
        result += is_separator(unit) ? u'\\' : unit;
    }
    return result;
}

// Together with file_name_part it gives back the whole path: "a/b" splits into "a/" and "b", a
// bare "b" into "" and "b".
std::u16string directory_part(std::u16string_view path) {
    const std::size_t separator = last_separator(path);
    return separator == std::u16string_view::npos ? std::u16string()
                                                  : std::u16string(path.substr(0, separator + 1));
}

std::u16string file_name_part(std::u16string_view path) {
    const std::size_t separator = last_separator(path);
    return std::u16string(separator == std::u16string_view::npos ? path
                                                                 : path.substr(separator + 1));
}

std::optional<std::size_t> extension_position(std::u16string_view path) {
    const std::size_t dot = path.rfind(u'.');
    const std::size_t separator = last_separator(path);
    // A dot in a folder's name does not count: "a.b/c" has no extension, while "a.b/c.d" gives 5.
    // A leading dot does count, so ".x" gives 0 and strip_extension leaves nothing.
    if (dot == std::u16string_view::npos ||
        (separator != std::u16string_view::npos && dot < separator)) {
        return std::nullopt;
    }
    return dot;
}

std::u16string strip_extension(std::u16string_view path) {
    const std::optional<std::size_t> dot = extension_position(path);
    return std::u16string(dot ? path.substr(0, *dot) : path);
}

std::u16string file_title(std::u16string_view path) {
    return strip_extension(file_name_part(path));
}

std::u16string strip_trailing_separator(std::u16string_view path) {
    // Takes off one separator at most, and turns a lone "/" into an empty path.
    if (!path.empty() && is_separator(path.back())) {
        path.remove_suffix(1);
    }
    return std::u16string(path);
}

std::u16string parent_directory(std::u16string_view path) {
    // Without the stripping, "a/b/" would yield itself; this way it yields "a/", just as "a/b"
    // does.
    return directory_part(strip_trailing_separator(path));
}

std::u16string join_path(std::u16string_view directory, std::u16string_view name) {
    // An empty directory must not add a separator, which would turn a relative name into a rooted
    // one.
    if (directory.empty()) {
        return std::u16string(name);
    }
    return strip_trailing_separator(directory) + u"\\" + std::u16string(name);
}

// A macro's replacement keeps the system's "/" while the rest of the path gets "\", so both
// count as the same separator here.
std::u16string canonical_path(std::u16string_view path) {
    std::u16string expanded = expand_path(path);
    std::replace(expanded.begin(), expanded.end(), u'/', u'\\');
    return platform::to_lower(strip_trailing_separator(expanded));
}

bool same_path(std::u16string_view a, std::u16string_view b) {
    // Only the text counts: "a/./b" and "a/b" are different paths here.
    return canonical_path(a) == canonical_path(b);
}

} // namespace pelicardia
