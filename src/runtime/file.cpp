/*
 * Wraps a platform file handle so that failures show up as zero or false, and reads whole texts as
 * either narrow bytes or UTF-16. Opening expands the path, settles its letter case and picks the
 * access from the mode. The text readers work on any InputStream, and tell the two encodings apart
 * by the first two bytes.
 */
#include "runtime/file.h"

#include "platform/text.h"
#include "runtime/paths.h"

#include <algorithm>
#include <utility>

namespace pelicardia {

namespace {

platform::FileAccess access_for(FileMode mode) {
    switch (mode) {
    case FileMode::read:
        return platform::FileAccess::read;
    case FileMode::write:
        return platform::FileAccess::write_truncate;
    case FileMode::append:
        // Opened without truncation to keep the existing content; the constructor then moves to
        // the end.
        return platform::FileAccess::write;
    case FileMode::read_write:
        return platform::FileAccess::read_write;
    }
    return platform::FileAccess::read;
}

std::size_t transferred(std::int64_t result) {
    // Errors and end of file both become 0, so callers cannot tell them apart by the count.
    return result > 0 ? static_cast<std::size_t>(result) : 0;
}

} // namespace

File::File(std::u16string_view path, FileMode mode, platform::Symlinks links)
    : m_handle(platform::resolve_path_case(expand_path(path)), access_for(mode), links) {
    // If the end cannot be reached the file is closed, as writing from the start would overwrite
    // what is there. The caller sees this through is_open().
    if (mode == FileMode::append && m_handle.is_open() &&
        m_handle.seek(0, platform::SeekOrigin::end) < 0) {
        m_handle.close();
    }
}

std::size_t File::read(void* buffer, std::size_t count) {
    if (!is_open() || count == 0) {
        return 0;
    }
    return transferred(m_handle.read(buffer, count));
}

std::size_t File::write(const void* buffer, std::size_t count) {
    if (!is_open() || count == 0) {
        return 0;
    }
    return transferred(m_handle.write(buffer, count));
}

std::int64_t File::skip(std::int64_t count) {
    if (!is_open() || count == 0) {
        return 0;
    }
    // Taken before the seek so that the distance really moved can be returned: from position 100,
    // a skip of -30 gives -30. If either call fails the result is 0.
    const std::int64_t old_position = m_handle.position();
    const std::int64_t new_position = m_handle.seek(count, platform::SeekOrigin::current);
    return old_position >= 0 && new_position >= 0 ? new_position - old_position : 0;
}

bool File::is_open() const {
    return m_handle.is_open();
}

std::uint64_t File::size() const {
    if (!is_open()) {
        return 0;
    }
    const std::int64_t bytes = m_handle.size();
    return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

bool File::seek(std::uint64_t position) {
    // Offset 0 is a valid result, so only a negative value counts as failure.
    return is_open() &&
           m_handle.seek(static_cast<std::int64_t>(position), platform::SeekOrigin::begin) >= 0;
}

std::uint64_t File::tell() const {
    if (!is_open()) {
        return 0;
    }
    const std::int64_t position = m_handle.position();
    return position > 0 ? static_cast<std::uint64_t>(position) : 0;
}

bool File::flush() {
    return is_open() && m_handle.sync();
}

bool read_text(InputStream& stream, std::string& narrow, std::u16string& wide,
               std::size_t maximum) {
    const std::uint64_t size = stream.size();
    const std::uint64_t position = stream.tell();
    // Size 10 at position 4 with a maximum of 100 gives 6 bytes. The comparison keeps the unsigned
    // subtraction from wrapping when the position is past the end.
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>(maximum, size > position ? size - position : 0));
    std::string bytes(count, '\0');
    // An odd count cannot be whole UTF-16 units, so it is read as narrow text without looking for
    // a mark. A count of 0 also comes here and leaves narrow empty.
    if (count % 2 != 0 || count < 2) {
        if (stream.read(bytes.data(), count) == count) {
            narrow = std::move(bytes);
        }
        return false;
    }
    if (stream.read(bytes.data(), 2) < 2) {
        return false;
    }
    // FF FE is the byte order mark of little-endian UTF-16.
    const bool is_wide = bytes[0] == '\xFF' && bytes[1] == '\xFE';
    // On a short read neither output is changed, though the result still tells which encoding was
    // found.
    if (stream.read(bytes.data() + 2, count - 2) != count - 2) {
        return is_wide;
    }
    if (is_wide) {
        // The mark is dropped here, while narrow text keeps its first two bytes because they are
        // content.
        wide = platform::from_utf16le(std::string_view(bytes).substr(2));
    } else {
        narrow = std::move(bytes);
    }
    return is_wide;
}

std::u16string read_text_wide(InputStream& stream, std::size_t maximum) {
    std::string narrow;
    std::u16string wide;
    // Both strings start empty, so a failed read gives an empty result. Text without the mark is
    // taken as UTF-8.
    if (read_text(stream, narrow, wide, maximum)) {
        return wide;
    }
    return platform::utf8_to_utf16(narrow);
}

} // namespace pelicardia
