#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia::platform {

// Paths cross to the system as UTF-8 with every "\" turned into "/".
std::string to_system_path(std::u16string_view path);

// The folder part of a system path: "." for a bare name, "/" for one in the root.
std::string folder_of(const std::string& path);

// The device's file system ignored case, and the program's data files are named that way
// (english.lng and English.lng are one file). A path that exists as written is returned as it is;
// otherwise each component that does not exist is replaced by a case-insensitive match in its
// folder, and components without a match stay as written, so a file about to be created keeps
// its folder's spelling and reuses an existing file of the same name.
std::u16string resolve_path_case(std::u16string_view path);

enum class FileAccess {
    read,           // the file must exist
    write_truncate, // created or emptied
    write,          // created or kept as it is
    read_write,     // created or kept as it is
};

enum class Symlinks { follow, refuse };

enum class SeekOrigin { begin, current, end };

// An open file descriptor, closed by the destructor.
class FileHandle {
public:
    FileHandle(std::u16string_view path, FileAccess access, Symlinks links);
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool is_open() const { return m_fd >= 0; }
    void close();

    // One system call each; -1 on failure.
    std::int64_t read(void* buffer, std::size_t count);
    std::int64_t write(const void* buffer, std::size_t count);
    std::int64_t seek(std::int64_t offset, SeekOrigin origin); // the new position
    std::int64_t position() const;
    std::int64_t size() const;
    bool sync();

private:
    int m_fd = -1;
};

// What tells a changed file from an unchanged one without reading it.
struct FileStamp {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> file_stamp(std::u16string_view path);

std::optional<std::string> read_file(std::u16string_view path);

// A file's bytes mapped read-only: pages are read only as they are touched, and a mapping that
// every reader shares counts once in the process's memory. Empty when the file cannot be mapped.
class MappedFile {
public:
    explicit MappedFile(std::u16string_view path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(m_data), m_size}; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

// Creates the missing folders of path, each with mode 0700. True when path is a folder after.
bool create_folders(std::u16string_view path);

// Replaces the file's content so that a crash leaves either the old or the new file: a temporary
// file in the same folder is written, synced and renamed over it. An existing file's permissions
// are kept; a symbolic link stays and its target is replaced. On failure the old file is
// untouched.
bool replace_file(std::u16string_view path, std::string_view bytes);

enum class ReplaceResult {
    replaced,
    changed,       // the file no longer held the expected bytes
    no_space,      // the disk or the file size limit is full
    no_permission, // the folder may not be written
    failed,        // gone, or any other error
};

// A turn at replacing one file: while it lives, other turns at the same file, in this process or
// another, wait (an exclusive flock of the file in place, which other programs may take too). A
// writer that reads the file, changes it and replaces it within one turn sees no other writer
// that takes turns come between; the check in replace catches those that do not.
class FileTurn {
public:
    explicit FileTurn(std::u16string_view path);
    ~FileTurn();
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;

    // Replaces the file like replace_file, but only while it still holds the expected bytes
    // (changed otherwise, and the other writer's file stays). The check is made as the new file
    // takes the old one's place, so that a change that lands while the new file is written and
    // synced is never overwritten. One replacement a turn: the lock stays with the old file.
    ReplaceResult replace(std::string_view bytes, std::string_view expected);

private:
    const std::u16string m_path;
    const std::string m_target; // a link's target
    int m_fd = -1;              // the locked file, or -1 when there is none
};

// Removes what replacements killed while writing left in the folder: their hidden temporary
// files older than age (younger ones may be another instance's save in progress).
void remove_stale_temporaries(std::u16string_view folder, std::chrono::seconds age);

// For tests: a call with the temporary file's name while a replacement has written it and not
// yet synced and renamed it, and once more when a turn's replacement has swapped it in, with the
// old file under that name and not yet removed; null for none.
void set_replace_pause(void (*pause)(const std::string& temporary));

// Removes one file (a folder is never removed); false when there was nothing to remove or it
// could not be removed.
bool remove_file(std::u16string_view path);

// Renames a file within its file system, replacing a file of the new name; false when it could
// not be renamed.
bool move_file(std::u16string_view from, std::u16string_view to);

// True when the folder exists and its entries can be listed.
bool is_readable_folder(std::u16string_view folder);

// True when the file exists and is marked read-only (no write permission for anyone) or this
// process may not write it.
bool is_read_only_file(std::u16string_view path);

// True when the folder exists and this process may create files in it.
bool is_writable_folder(std::u16string_view folder);

// Names of the regular files in folder that match pattern ("*" any run, "?" any one character)
// without regard to case, sorted by name so that every run sees the same order.
std::vector<std::u16string> find_files(std::u16string_view folder, std::u16string_view pattern);

} // namespace pelicardia::platform
