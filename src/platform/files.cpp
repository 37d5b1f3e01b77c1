/*
 * Wraps the POSIX file calls for callers with UTF-16 paths, which go through to_system_path before
 * the system sees them. A file is replaced by writing and syncing a hidden temporary next to it,
 * renaming that into place and then syncing the folder, so readers find either the old content or
 * the new, never half of it. FileTurn adds a lock, held from construction to destruction, and a
 * comparison with the bytes the caller expects to replace. Failed system calls come back as false,
 * nullopt, -1 or a ReplaceResult, and some callers here read errno right afterwards.
 */
#include "platform/files.h"

#include "platform/text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pelicardia::platform {

// Both separators are accepted: "cards\a.vcf" becomes "cards/a.vcf". A file whose name really
// contains a backslash therefore cannot be reached.
std::string to_system_path(std::u16string_view path) {
    std::u16string slashed(path);
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    return utf16_to_utf8(slashed);
}

// Always gives a folder that can be opened: "a.vcf" gives ".", "/a.vcf" gives "/" and "b/a.vcf"
// gives "b".
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

Directory open_directory(const std::string& folder) {
    return Directory(::opendir(folder.empty() ? "." : folder.c_str()));
}

bool is_dot_entry(std::string_view name) {
    return name == "." || name == "..";
}

// Looks at the entry itself, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// An empty folder adds no slash, which would turn a relative name into an absolute path.
std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

// Of several names that differ only in case the smallest wins, so every run picks the same one.
std::optional<std::string> find_case_match(const std::string& folder, std::string_view name) {
    const Directory directory = open_directory(folder);
    if (!directory) {
        return std::nullopt;
    }
    // Both sides are lowered as UTF-16, so letters beyond ASCII are compared by to_lower as well.
    const std::u16string wanted = to_lower(utf8_to_utf16(name));
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view candidate = entry->d_name;
        if (is_dot_entry(candidate) || to_lower(utf8_to_utf16(candidate)) != wanted) {
            continue;
        }
        if (!best || candidate < *best) {
            best = std::string(candidate);
        }
    }
    return best;
}

// Works from left to right, because each folder must have its real name before the next one can be
// searched in it. With "Cards/a.vcf" on disk, "cards/A.vcf" first becomes "Cards" and then
// "Cards/a.vcf". The exact spelling wins where it exists. After the first component without a
// match the rest is appended as written, since nothing can exist below it.
std::string resolve_components(const std::string& path) {
    std::string resolved = path.starts_with('/') ? "/" : "";
    bool found_all = true;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        end = end == std::string::npos ? path.size() : end;
        const std::string_view component = std::string_view(path).substr(start, end - start);
        start = end + 1;
        // Doubled slashes and the leading one give empty components, which are dropped.
        if (component.empty()) {
            continue;
        }
        const std::string as_written = join(resolved, component);
        if (found_all && !exists(as_written)) {
            const std::optional<std::string> match = find_case_match(resolved, component);
            found_all = match.has_value();
            resolved = found_all ? join(resolved, *match) : as_written;
        } else {
            resolved = as_written;
        }
    }
    // The loop loses a closing slash, so it is put back for callers that append a file name to the
    // folder.
    return path.ends_with('/') && !resolved.ends_with('/') ? resolved + "/" : resolved;
}

int open_flags(FileAccess access, Symlinks links) {
    // Close-on-exec keeps the descriptor out of started programs. O_NOFOLLOW refuses a link only
    // as the last component; links among the folders are still followed.
    int flags = O_CLOEXEC | (links == Symlinks::refuse ? O_NOFOLLOW : 0);
    switch (access) {
    case FileAccess::read:
        return flags | O_RDONLY;
    case FileAccess::write_truncate:
        return flags | O_WRONLY | O_CREAT | O_TRUNC;
    case FileAccess::write:
        return flags | O_WRONLY | O_CREAT;
    case FileAccess::read_write:
        return flags | O_RDWR | O_CREAT;
    }
    return flags | O_RDONLY;
}

int whence(SeekOrigin origin) {
    switch (origin) {
    case SeekOrigin::begin:
        return SEEK_SET;
    case SeekOrigin::current:
        return SEEK_CUR;
    case SeekOrigin::end:
        return SEEK_END;
    }
    return SEEK_SET;
}

// A write may take only part of the bytes, so the loop goes on with the rest. An interrupted call
// is repeated; any other error, or a write of nothing, is a failure.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Marks the temporary files of replacements; what a killed save left behind has it too.
constexpr std::string_view temporary_mark = ".pelicardia-tmp-";

// Called, when set, while a temporary file exists: once after its bytes are written and once after
// a swap, before the old file is deleted.
std::atomic<void (*)(const std::string&)> replace_pause{nullptr};

// A new hidden name next to the target, created with the given mode so that the copy is never
// readable by more than the file it replaces; O_EXCL makes sure no other writer's file is taken
// over.
int create_temporary(const std::string& target, mode_t mode, std::string& name) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // "cards/a.vcf" becomes "cards/.a.vcf", then the mark, the process id and a counter follow.
    // remove_stale_temporaries recognizes such files by the leading dot and the mark, so the two
    // must change together.
    const std::string hidden = target.substr(0, start) + "." + target.substr(start);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = hidden + std::string(temporary_mark) + std::to_string(::getpid()) + "-" +
               std::to_string(counter++);
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // Only a name already in use is worth another try; for other errors the caller gets -1
        // with errno still set.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Without this the rename itself may be lost in a crash.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool is_regular_file(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_REG) {
        return true;
    }
    // Some file systems do not report a type, and a link has to be followed to its target; both
    // need the stat below. Other types are settled without it.
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) {
        return false;
    }
    struct stat status {};
    return ::stat(join(folder, entry.d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool wildcard_match(std::u16string_view text, std::u16string_view pattern) {
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch the last star takes one character more and matching resumes behind it.
            // With "aab" and "*ab" the first a fits, the second a is not b, so the text goes back
            // to index 1 and "ab" then fits.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up; what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

// A path that exists, or is empty, comes back exactly as given, backslashes included. Only
// otherwise are the folders searched, and the result then has forward slashes.
std::u16string resolve_path_case(std::u16string_view path) {
    const std::string system_path = to_system_path(path);
    if (system_path.empty() || exists(system_path)) {
        return std::u16string(path);
    }
    return utf8_to_utf16(resolve_components(system_path));
}

// A failed open leaves a negative descriptor, which is_open must be asked about. The mode counts
// only when the file is created, and the umask reduces it.
FileHandle::FileHandle(std::u16string_view path, FileAccess access, Symlinks links)
    : m_fd(::open(to_system_path(path).c_str(), open_flags(access, links), 0666)) {}

FileHandle::~FileHandle() {
    close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept : m_fd(other.m_fd) {
    // The source gives up the descriptor, or both destructors would close it and the second might
    // hit a number already reused.
    other.m_fd = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test a self-assignment would close its own file.
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void FileHandle::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second close, including the destructor's, do nothing.
        m_fd = -1;
    }
}

// Passes on the system's result: fewer bytes than asked are possible, 0 is the end of the file and
// -1 leaves the reason in errno. Repeating an interrupted call is up to the caller, as read_file
// does.
std::int64_t FileHandle::read(void* buffer, std::size_t count) {
    return ::read(m_fd, buffer, count);
}

std::int64_t FileHandle::write(const void* buffer, std::size_t count) {
    return ::write(m_fd, buffer, count);
}

std::int64_t FileHandle::seek(std::int64_t offset, SeekOrigin origin) {
    return ::lseek(m_fd, offset, whence(origin));
}

std::int64_t FileHandle::position() const {
    return ::lseek(m_fd, 0, SEEK_CUR);
}

std::int64_t FileHandle::size() const {
    struct stat status {};
    return ::fstat(m_fd, &status) == 0 ? status.st_size : -1;
}

bool FileHandle::sync() {
    return ::fsync(m_fd) == 0;
}

MappedFile::MappedFile(std::u16string_view path) {
    const int fd = ::open(to_system_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    // An empty file is not mapped, since mmap refuses a length of zero; it then looks the same as
    // one that could not be opened.
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data != MAP_FAILED) {
            m_data = data;
            m_size = size;
        }
    }
    ::close(fd); // the mapping stays without it
}

MappedFile::~MappedFile() {
    if (m_data != nullptr) {
        ::munmap(m_data, m_size);
    }
}

// An empty file gives an empty string and a failure gives nullopt. A read that fails midway
// discards what came before, so a partial content is never returned.
std::optional<std::string> read_file(std::u16string_view path) {
    FileHandle file(path, FileAccess::read, Symlinks::follow);
    if (!file.is_open()) {
        return std::nullopt;
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        const std::int64_t count = file.read(buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

bool create_folders(std::u16string_view path) {
    const std::string folder = to_system_path(path);
    // Starts at index 1 to pass over the root's slash: "/a/b" makes "/a" here and "/a/b" after the
    // loop. The results of mkdir are not looked at, because a folder that exists is an error to
    // it; the stat at the end decides.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(folder.c_str(), 0700);
    struct stat status {};
    return !folder.empty() && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

namespace {

// A synced temporary file next to the target with the bytes and the target's permissions; its
// name, or nullopt when it could not be written (and nothing is left behind).
std::optional<std::string> write_temporary(const std::string& target, std::string_view bytes) {
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    std::string temporary;
    // Starts without the special bits and with whatever the umask leaves; the fchmod below sets
    // the old file's exact permissions once the bytes are in.
    const int fd = create_temporary(target, replacing ? old.st_mode & 0777 : 0666, temporary);
    if (fd < 0) {
        return std::nullopt;
    }
    bool written = write_all(fd, bytes);
    if (const auto pause = replace_pause.load()) {
        pause(temporary);
    }
    if (written && replacing) {
        written = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    written = written && ::fsync(fd) == 0;
    // Kept because close and unlink may overwrite errno, from which FileTurn::replace derives its
    // result.
    const int error = errno;
    // The close stands first in the condition so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temporary.c_str());
        errno = error;
        return std::nullopt;
    }
    return temporary;
}

// Sorts errno into what a user can act on: a full disk, quota or size limit, a missing permission
// or read-only file system, and the rest.
ReplaceResult failure_of(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ReplaceResult::no_space;
    case EACCES:
    case EPERM:
    case EROFS:
        return ReplaceResult::no_permission;
    default:
        return ReplaceResult::failed;
    }
}

// A link is replaced at its target, in the target's folder, so that it stays a link.
std::string final_target(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    // Copied first, because realpath allocated the buffer and it has to be freed here.
    std::string target = resolved;
    std::free(resolved);
    return target;
}

} // namespace

std::optional<FileStamp> file_stamp(std::u16string_view path) {
    struct stat status {};
    if (::stat(to_system_path(path).c_str(), &status) != 0) {
        return std::nullopt;
    }
    // Whole nanoseconds: 2 seconds and 5 nanoseconds give 2,000,000,005. The stat follows links,
    // so the stamp is that of the target.
    return FileStamp{status.st_ino, status.st_size,
                     status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

bool replace_file(std::u16string_view path, std::string_view bytes) {
    // The link is resolved first, so that the temporary file lands in the target's own folder; a
    // rename works only within one file system.
    const std::string target = final_target(to_system_path(path));
    const std::optional<std::string> temporary = write_temporary(target, bytes);
    if (!temporary) {
        return false;
    }
    if (::rename(temporary->c_str(), target.c_str()) != 0) {
        ::unlink(temporary->c_str());
        return false;
    }
    sync_folder(folder_of(target));
    return true;
}

// The lock is on the file in place; one that was replaced while we waited is locked again.
FileTurn::FileTurn(std::u16string_view path)
    : m_path(path), m_target(final_target(to_system_path(path))) {
    // A writer that held the lock may have renamed a new file into place, which leaves us with a
    // lock on a file that no longer has the name. Device and inode of the descriptor and of the
    // path are compared, and a difference means another round. When the file cannot be opened, the
    // loop ends with a negative descriptor and no lock is held.
    while ((m_fd = ::open(m_target.c_str(), O_RDONLY | O_CLOEXEC)) >= 0) {
        struct stat held {};
        struct stat now {};
        if (::flock(m_fd, LOCK_EX) == 0 && ::fstat(m_fd, &held) == 0 &&
            ::stat(m_target.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev) {
            return;
        }
        ::close(m_fd);
    }
}

// Closing the descriptor also releases the lock, so the next waiting writer goes on.
FileTurn::~FileTurn() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// The new file and the old one swap names in one step; the old one, now under the temporary
// name, shows whether it held the expected bytes, and when it did not it swaps back. Bytes, not
// stamps: a freed inode comes back at once, and times are only as fine as the kernel's tick.
ReplaceResult FileTurn::replace(std::string_view bytes, std::string_view expected) {
    const std::optional<std::string> temporary = write_temporary(m_target, bytes);
    if (!temporary) {
        // Relies on write_temporary having put back the errno of the step that failed; nothing may
        // come between the two.
        return failure_of(errno);
    }
    // Readers see the swapped-in file until it swaps back: a look first makes that rare.
    if (read_file(m_path) != expected) {
        ::unlink(temporary->c_str());
        // A file that is missing or unreadable counts as changed too, since nullopt equals no
        // expected bytes.
        return ReplaceResult::changed;
    }
    const char* swapped = temporary->c_str();
    if (::renameat2(AT_FDCWD, swapped, AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) != 0) {
        // A file system without the swap: the look above was as close to the rename as it gets.
        const bool fallback = errno == EINVAL || errno == ENOSYS;
        if (!fallback || ::rename(swapped, m_target.c_str()) != 0) {
            // Saved before the unlink, which may set errno itself.
            const int error = errno;
            ::unlink(swapped);
            return failure_of(error);
        }
    } else if (read_file(utf8_to_utf16(*temporary)) != expected) {
        ::renameat2(AT_FDCWD, swapped, AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE);
        ::unlink(swapped);
        return ReplaceResult::changed;
    } else {
        if (const auto pause = replace_pause.load()) {
            pause(*temporary);
        }
        ::unlink(swapped);
    }
    sync_folder(folder_of(m_target));
    return ReplaceResult::replaced;
}

void set_replace_pause(void (*pause)(const std::string& temporary)) {
    replace_pause = pause;
}

void remove_stale_temporaries(std::u16string_view folder, std::chrono::seconds age) {
    const std::string system_folder = to_system_path(folder);
    const Directory directory = open_directory(system_folder);
    if (!directory) {
        return;
    }
    // The age protects a save that is still running in another process: its temporary file is
    // young and stays.
    const auto oldest = std::chrono::system_clock::now() - age;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with('.') || name.find(temporary_mark) == std::string_view::npos) {
            continue;
        }
        const std::string path = join(system_folder, name);
        struct stat status {};
        // The lstat keeps links from being followed, so a link that happens to have such a name is
        // left alone.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            std::chrono::system_clock::from_time_t(status.st_mtime) < oldest) {
            ::unlink(path.c_str());
        }
    }
}

bool remove_file(std::u16string_view path) {
    return ::unlink(to_system_path(path).c_str()) == 0;
}

// An existing file at the destination is replaced. Moving to another file system fails, as nothing
// is copied.
bool move_file(std::u16string_view from, std::u16string_view to) {
    return ::rename(to_system_path(from).c_str(), to_system_path(to).c_str()) == 0;
}

bool is_readable_folder(std::u16string_view folder) {
    const std::string system_folder = to_system_path(folder);
    // Actually opens the folder rather than judging by its mode. The empty path is refused first,
    // because open_directory would take it for the current folder.
    return !system_folder.empty() && open_directory(system_folder) != nullptr;
}

bool is_read_only_file(std::u16string_view path) {
    const std::string system_path = to_system_path(path);
    struct stat status {};
    // The write bits are tested separately from access, which lets root write whatever the mode
    // says. A file that does not exist is not read-only.
    return ::stat(system_path.c_str(), &status) == 0 &&
           ((status.st_mode & 0222) == 0 || ::access(system_path.c_str(), W_OK) != 0);
}

bool is_writable_folder(std::u16string_view folder) {
    const std::string system_folder = to_system_path(folder);
    struct stat status {};
    // Creating or renaming an entry needs search permission on the folder as well as write
    // permission.
    return !system_folder.empty() && ::stat(system_folder.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode) && ::access(system_folder.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::u16string> find_files(std::u16string_view folder, std::u16string_view pattern) {
    const std::string system_folder = to_system_path(folder);
    const Directory directory = open_directory(system_folder);
    std::vector<std::u16string> names;
    if (!directory) {
        return names;
    }
    // Pattern and names are both lowered, so "*.vcf" also finds "A.VCF"; the names returned keep
    // their own spelling and carry no folder.
    const std::u16string lowered_pattern = to_lower(pattern);
    while (const dirent* entry = ::readdir(directory.get())) {
        if (is_dot_entry(entry->d_name) || !is_regular_file(system_folder, *entry)) {
            continue;
        }
        std::u16string name = utf8_to_utf16(entry->d_name);
        if (wildcard_match(to_lower(name), lowered_pattern)) {
            names.push_back(std::move(name));
        }
    }
    // The order in which readdir delivers entries is unspecified; sorting makes the result
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace pelicardia::platform
