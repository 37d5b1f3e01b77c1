/*
 * Keeps registry values in a text file, parsed into sections of entries and held in one cache
 * shared by all threads. A query locks the cache, has current_document parse the file again if its
 * path or stamp differs, and copies out what find_value finds. A write changes a copy of the
 * document, renders it and replaces the file, and only then moves the copy into the cache, so a
 * failed write leaves the cached document as it was. Entries that still have their source text are
 * written from it, changed ones from their value. The cache's mutex must stay locked while the
 * document or a pointer into it is in use.
 */
#include "platform/registry.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"

#include <mutex>
#include <utility>
#include <vector>

namespace pelicardia::platform {

namespace {

// Both headers are accepted on reading, but render writes this one.
constexpr std::u16string_view file_header = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view old_file_header = u"REGEDIT4";

// A value line, or a line that was not understood and is written back as it was.
struct Entry {
    // When false, only text is meaningful, and find_value passes over the entry.
    bool is_value = false;
    // Empty for a key's default value, which the file writes as @.
    std::u16string name;
    RegistryValue value;
    std::u16string text; // the lines as read; empty once the value was changed
};

// One key line with the lines below it, in file order. The same key may head several sections;
// they are not merged.
struct Section {
    std::u16string key; // empty for the lines before the first key
    std::vector<Entry> entries;
};

using Document = std::vector<Section>;

std::u16string_view root_name(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::classes_root:
        return u"HKEY_CLASSES_ROOT";
    case RegistryRoot::local_machine:
        return u"HKEY_LOCAL_MACHINE";
    case RegistryRoot::users:
        return u"HKEY_USERS";
    case RegistryRoot::current_user:
        return u"HKEY_CURRENT_USER";
    }
    // Reached only by a number outside the enumerators.
    return {};
}

// current_user with "A\B" gives "HKEY_CURRENT_USER\A\B". An empty subkey means the root itself and
// adds no trailing backslash, so the result can be compared with a key line as it stands.
std::u16string key_path(RegistryRoot root, std::u16string_view subkey) {
    std::u16string path(root_name(root));
    if (!subkey.empty()) {
        path += u'\\';
        path += subkey;
    }
    return path;
}

// The result is a view into text, so that text must outlive it.
std::u16string_view trim(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

std::u16string decode(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) {
        return from_utf16le(bytes.substr(2));
    }
    // The mark has to go, because trim would leave it in front of the header and is_header would
    // then not match.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    return utf8_to_utf16(bytes);
}

// Lines end in LF, CR LF, CR CR LF (as some editors save CR LF files again) or a CR alone.
std::vector<std::u16string> split_lines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of(u"\r\n", start);
        // Without a further line end, end is npos and substr cuts the count down to what is left.
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::u16string_view::npos) {
            break;
        }
        std::size_t next = end + 1;
        if (text[end] == u'\r') {
            if (text.substr(next).starts_with(u"\n")) {
                next += 1;
            } else if (text.substr(next).starts_with(u"\r\n")) {
                // "a\r\r\nb" gives the two lines "a" and "b"; stepping by one here would put an
                // empty line between them.
                next += 2;
            }
        }
        start = next;
    }
    return lines;
}

// A "quoted" text with \\ and \" escapes; position moves past the closing quote.
std::optional<std::u16string> parse_quoted(std::u16string_view line, std::size_t& position) {
    // On failure position stays where it was.
    if (position >= line.size() || line[position] != u'"') {
        return std::nullopt;
    }
    std::u16string text;
    for (std::size_t i = position + 1; i < line.size(); ++i) {
        if (line[i] == u'"') {
            position = i + 1;
            return text;
        }
        // A backslash before any other character is an ordinary one, so \n in a file stays two
        // characters.
        if (line[i] == u'\\' && i + 1 < line.size() &&
            (line[i + 1] == u'\\' || line[i + 1] == u'"')) {
            ++i;
        }
        text.push_back(line[i]);
    }
    return std::nullopt;
}

// Both callers allow at most 8 digits, so number cannot overflow its 32 bits. "1f" gives 1 * 16 +
// 15 = 31.
std::optional<std::uint32_t> parse_hex(std::u16string_view digits, std::size_t most) {
    if (digits.empty() || digits.size() > most) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (const char16_t digit : digits) {
        const char16_t lower = to_lower(digit);
        if (lower >= u'0' && lower <= u'9') {
            number = number * 16 + (lower - u'0');
        } else if (lower >= u'a' && lower <= u'f') {
            number = number * 16 + (lower - u'a' + 10);
        } else {
            return std::nullopt;
        }
    }
    return number;
}

// Empty items are skipped, which lets a list end in a comma: "01,,0a," gives the two bytes 01 and
// 0a. An empty list is a valid value of no bytes, while one bad item rejects the whole list.
std::optional<std::string> parse_hex_bytes(std::u16string_view list) {
    std::string bytes;
    while (!list.empty()) {
        const std::size_t comma = list.find(u',');
        const std::u16string_view token = trim(list.substr(0, comma));
        // The last item needs its own case: npos + 1 wraps to 0, so the list would never get
        // shorter.
        list = comma == std::u16string_view::npos ? std::u16string_view() : list.substr(comma + 1);
        if (token.empty()) {
            continue;
        }
        const std::optional<std::uint32_t> byte = parse_hex(token, 2);
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

// Expects data without leading blanks and with its prefix in lower case. With nullopt the caller
// keeps the line as text instead of a value.
std::optional<RegistryValue> parse_data(std::u16string_view data) {
    if (data.starts_with(u'"')) {
        std::size_t end = 0;
        const std::optional<std::u16string> text = parse_quoted(data, end);
        // Anything but blanks after the closing quote makes the line malformed, so it is kept as
        // read and not cut short.
        if (!text || !trim(data.substr(end)).empty()) {
            return std::nullopt;
        }
        return registry_string(*text);
    }
    if (data.starts_with(u"dword:")) {
        const std::optional<std::uint32_t> number = parse_hex(trim(data.substr(6)), 8);
        if (!number) {
            return std::nullopt;
        }
        return registry_number(*number);
    }
    std::optional<std::uint32_t> type;
    std::size_t list_start = 0;
    if (data.starts_with(u"hex:")) {
        type = REG_BINARY;
        list_start = 4;
    } else if (data.starts_with(u"hex(")) {
        const std::size_t close = data.find(u"):");
        if (close != std::u16string_view::npos) {
            // The type is itself hexadecimal. For "hex(b):01" close is 5, the digits are "b", the
            // type is 11 and the list starts at 7. Bad digits leave type empty, which is refused
            // below.
            type = parse_hex(data.substr(4, close - 4), 8);
            list_start = close + 2;
        }
    }
    if (!type) {
        return std::nullopt;
    }
    std::optional<std::string> bytes = parse_hex_bytes(data.substr(list_start));
    if (!bytes) {
        return std::nullopt;
    }
    return RegistryValue{*type, std::move(*bytes)};
}

// A line that can only go on hex data: digits, commas and blanks, perhaps continued again.
bool is_hex_continuation(std::u16string_view line) {
    const std::u16string_view data = trim(line);
    return !data.empty() &&
           data.find_first_not_of(u"0123456789abcdefABCDEF, \t\\") == std::u16string_view::npos;
}

// Hex data may go on over following lines, each but the last ending in a backslash. A line that
// is no hex data ends the value even after a backslash (which then counts for nothing), so that
// a value written below a dangling one is never taken for part of it.
std::u16string join_continued(const std::vector<std::u16string>& lines, std::size_t& index,
                              std::u16string_view data, std::u16string& text) {
    // index ends on the last line taken, so that the loop in parse goes on after it. text collects
    // the same lines untouched for writing back. "hex:01,\" followed by "  02" returns
    // "hex:01,02".
    std::u16string joined(trim(data));
    while (joined.ends_with(u'\\') && index + 1 < lines.size() &&
           is_hex_continuation(lines[index + 1])) {
        joined.pop_back();
        ++index;
        joined += trim(lines[index]);
        text += u'\n';
        text += lines[index];
    }
    if (joined.ends_with(u'\\')) {
        joined.pop_back();
    }
    return joined;
}

// Starts from an entry that holds just the raw line and turns it into a value only once name,
// equals sign and data have all been understood. Each early return therefore still keeps the line.
Entry parse_entry(const std::vector<std::u16string>& lines, std::size_t& index) {
    Entry entry;
    entry.text = lines[index];
    const std::u16string_view line = trim(lines[index]);
    std::size_t position = 0;
    std::optional<std::u16string> name;
    if (line.starts_with(u'@')) {
        name = std::u16string();
        position = 1;
    } else {
        name = parse_quoted(line, position);
    }
    // The equals sign must directly follow the name; position is just past the closing quote or
    // the @.
    if (!name || position >= line.size() || line[position] != u'=') {
        return entry;
    }
    std::u16string_view data = line.substr(position + 1);
    // Declared outside the branch because data becomes a view of it and is still read by
    // parse_data.
    std::u16string joined;
    if (data.starts_with(u"hex")) {
        // This also adds the continuation lines to entry.text, so they are kept even if the data
        // then proves malformed.
        joined = join_continued(lines, index, data, entry.text);
        data = joined;
    }
    if (std::optional<RegistryValue> value = parse_data(data)) {
        entry.is_value = true;
        entry.name = std::move(*name);
        entry.value = std::move(*value);
    }
    return entry;
}

bool is_header(std::u16string_view line) {
    return line == file_header || line == old_file_header;
}

// The document starts with one section without a key, so back() is valid before any key line is
// seen. Blank lines are dropped; render puts its own before each key.
Document parse(std::u16string_view text) {
    Document document(1);
    const std::vector<std::u16string> lines = split_lines(text);
    bool first = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::u16string_view line = trim(lines[index]);
        if (line.empty()) {
            continue;
        }
        // The flag falls at the first line that is not blank, whatever it holds, so a header is
        // recognised only there. It is not stored, since render writes one itself.
        if (std::exchange(first, false) && is_header(line)) {
            continue;
        }
        // "[]" is too short and stays a plain line, which reserves the empty key for the leading
        // section. "[-HKEY_USERS\A]" becomes a section whose key starts with a minus; no key_path
        // result equals it, so its entries are never found but are written back.
        if (line.size() > 2 && line.starts_with(u'[') && line.ends_with(u']')) {
            document.push_back({std::u16string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        document.back().entries.push_back(parse_entry(lines, index));
    }
    return document;
}

// The reverse of parse_quoted: a"b becomes "a\"b", and each backslash is doubled.
std::u16string quote(std::u16string_view text) {
    std::u16string quoted = u"\"";
    for (const char16_t unit : text) {
        if (unit == u'\\' || unit == u'"') {
            quoted += u'\\';
        }
        quoted += unit;
    }
    return quoted + u'"';
}

// Text with a line break or a NUL could not be read back from one line.
bool fits_on_a_line(std::u16string_view text) {
    // The length 3 is given because the set starts with NUL; taken as a plain C string it would be
    // empty.
    return text.find_first_of(std::u16string_view(u"\0\r\n", 3)) == std::u16string_view::npos;
}

// A string that the quoted form carries unchanged: terminated once at its end, on one line.
std::optional<std::u16string> plain_string(const RegistryValue& value) {
    // An even size of at least 2 guarantees one whole unit, which back() below needs.
    if (value.type != REG_SZ || value.bytes.size() < 2 || value.bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text = from_utf16le(value.bytes);
    if (text.back() != u'\0') {
        return std::nullopt;
    }
    text.pop_back();
    // A second NUL, at the end or in the middle, is still in text here and sends the value to the
    // hex form.
    return fits_on_a_line(text) ? std::optional(text) : std::nullopt;
}

// width is a minimum and cuts nothing off: 10 with width 2 gives "0a", 300 with width 2 gives
// "12c". The loop runs at least once, so 0 gives a digit too.
std::u16string hex_digits(std::uint32_t number, int width) {
    constexpr std::u16string_view digits = u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), digits[number % 16]);
        number /= 16;
    } while (number != 0 || static_cast<int>(text.size()) < width);
    return text;
}

// Uses the readable forms only where parse_data gives back the same type and bytes. Everything
// else goes out as hex, such as a REG_DWORD that is not 4 bytes long.
std::u16string render_data(const RegistryValue& value) {
    if (const std::optional<std::u16string> text = plain_string(value)) {
        return quote(*text);
    }
    if (value.type == REG_DWORD && value.bytes.size() == 4) {
        std::uint32_t number = 0;
        // The lowest byte is stored first, so reading starts at the last one: 10 00 00 00 becomes
        // dword:00000010.
        for (int i = 3; i >= 0; --i) {
            number = (number << 8) | static_cast<unsigned char>(value.bytes[i]);
        }
        return u"dword:" + hex_digits(number, 8);
    }
    std::u16string data =
        value.type == REG_BINARY ? u"hex:" : u"hex(" + hex_digits(value.type, 1) + u"):";
    for (std::size_t i = 0; i < value.bytes.size(); ++i) {
        if (i != 0) {
            data += u',';
        }
        data += hex_digits(static_cast<unsigned char>(value.bytes[i]), 2);
    }
    return data;
}

std::u16string render_entry(const Entry& entry) {
    if (!entry.text.empty()) {
        return entry.text;
    }
    return (entry.name.empty() ? u"@" : quote(entry.name)) + u"=" + render_data(entry.value);
}

// Lines of the leading section follow the header directly, as they have no key line. Line ends
// become LF, whatever the file had before.
std::string render(const Document& document) {
    std::u16string text(file_header);
    text += u'\n';
    for (const Section& section : document) {
        if (!section.key.empty()) {
            text += u"\n[" + section.key + u"]\n";
        }
        for (const Entry& entry : section.entries) {
            text += render_entry(entry) + u'\n';
        }
    }
    return utf16_to_utf8(text);
}

// Lowering works unit by unit and keeps the length, so names of different sizes can be ruled out
// first.
bool same_name(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && to_lower(a) == to_lower(b);
}

// Takes the last section of that key, so a value added there comes after all others of the key.
// The pointer is good only until the document grows.
Section* find_section(Document& document, std::u16string_view key) {
    Section* found = nullptr;
    for (Section& section : document) {
        if (!section.key.empty() && same_name(section.key, key)) {
            found = &section;
        }
    }
    return found;
}

// Looks through every section of the key and lets a later match replace an earlier one, which
// makes the last duplicate count.
Entry* find_value(Document& document, std::u16string_view key, std::u16string_view name) {
    Entry* found = nullptr;
    for (Section& section : document) {
        if (section.key.empty() || !same_name(section.key, key)) {
            continue;
        }
        for (Entry& entry : section.entries) {
            if (entry.is_value && same_name(entry.name, name)) {
                found = &entry;
            }
        }
    }
    return found;
}

// Changes the very entry that a query would return, so the new value takes effect even where
// earlier duplicates remain.
void set_value(Document& document, const std::u16string& key, std::u16string_view name,
               const RegistryValue& value) {
    if (Entry* entry = find_value(document, key, name)) {
        entry->value = value;
        // Without this render_entry would write the old line again.
        entry->text.clear();
        return;
    }
    Section* section = find_section(document, key);
    if (!section) {
        section = &document.emplace_back(Section{key, {}});
    }
    section->entries.push_back(Entry{true, std::u16string(name), value, {}});
}

// mutex guards all the other fields. An empty stamp is remembered as well, so a file without one
// is not parsed again on each query.
struct Cache {
    std::mutex mutex;
    bool loaded = false;
    std::u16string path;
    std::optional<FileStamp> stamp;
    Document document;
};

// Never destroyed: another thread may still log while the process exits.
Cache& cache() {
    static Cache* const instance = new Cache;
    return *instance;
}

// The caller holds the mutex, and the returned reference may be used only while it does.
Document& current_document(Cache& cache, const std::u16string& path) {
    // Taken before the file is read: if the file changes in between, the older stamp is stored and
    // the next call reads again.
    std::optional<FileStamp> stamp = file_stamp(path);
    if (cache.loaded && cache.path == path && cache.stamp == stamp) {
        return cache.document;
    }
    const std::string content = stamp ? read_file(path).value_or("") : "";
    cache.document = parse(decode(content));
    cache.loaded = true;
    cache.path = path;
    cache.stamp = stamp;
    return cache.document;
}

// An empty base is passed on, since adding to it would name a folder at the file system's root.
std::u16string registry_folder() {
    const std::u16string base = config_home();
    return base.empty() ? base : base + u"/pelicardia";
}

} // namespace

// "A" becomes the bytes 41 00 00 00.
RegistryValue registry_string(std::u16string_view text) {
    std::u16string terminated(text);
    terminated += u'\0';
    return {REG_SZ, to_utf16le(terminated)};
}

// 0x12345678 becomes the bytes 78 56 34 12.
RegistryValue registry_number(std::uint32_t number) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    }
    return {REG_DWORD, bytes};
}

std::u16string registry_file_path() {
    const std::u16string folder = registry_folder();
    return folder.empty() ? folder : folder + u"/registry.reg";
}

std::optional<RegistryValue> registry_query(RegistryRoot root, std::u16string_view subkey,
                                            std::u16string_view name) {
    const std::u16string path = registry_file_path();
    if (path.empty()) {
        return std::nullopt;
    }
    Cache& state = cache();
    const std::lock_guard lock(state.mutex);
    const Entry* entry = find_value(current_document(state, path), key_path(root, subkey), name);
    // The value is copied while the lock is held, so no pointer into the cache leaves this
    // function.
    return entry ? std::optional(entry->value) : std::nullopt;
}

bool registry_set(RegistryRoot root, std::u16string_view subkey, std::u16string_view name,
                  const RegistryValue& value) {
    const std::u16string path = registry_file_path();
    // Only the key and the name need this check; a value with line breaks or NULs is written as
    // hex.
    if (path.empty() || !fits_on_a_line(subkey) || !fits_on_a_line(name)) {
        return false;
    }
    Cache& state = cache();
    const std::lock_guard lock(state.mutex);
    Document updated = current_document(state, path);
    set_value(updated, key_path(root, subkey), name, value);
    // The folder must exist before the file can be put into it.
    if (!create_folders(registry_folder()) || !replace_file(path, render(updated))) {
        return false;
    }
    state.document = std::move(updated);
    // With the new stamp the next query does not parse again what was just written.
    state.stamp = file_stamp(path);
    return true;
}

} // namespace pelicardia::platform
