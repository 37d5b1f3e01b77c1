#include "platform/named_mutex.h"

#include "platform/runtime_folder.h"
#include "platform/text.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace pelicardia::platform {

namespace {

bool is_safe_character(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

// Letters, digits, "-" and "_" stay; every other byte of the UTF-8 form becomes "%" and two hex
// digits, so that no name reaches outside the folder and distinct names stay distinct.
std::string lock_file_name(std::u16string_view name) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string result;
    for (const unsigned char byte : utf16_to_utf8(name)) {
        if (is_safe_character(byte)) {
            result += static_cast<char>(byte);
        } else {
            result += '%';
            result += hex_digits[byte >> 4];
            result += hex_digits[byte & 0x0F];
        }
    }
    return result + ".lock";
}

} // namespace

std::unique_ptr<NamedMutex> NamedMutex::create(std::u16string_view name) {
    const std::string folder = runtime_folder();
    if (folder.empty() || name.empty()) {
        return nullptr;
    }
    const std::string path = folder + "/" + lock_file_name(name);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        return nullptr;
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(descriptor));
}

NamedMutex::~NamedMutex() {
    // Closing the only descriptor of the open file releases a held lock.
    ::close(m_descriptor);
}

void NamedMutex::wait() {
    while (::flock(m_descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void NamedMutex::release() {
    ::flock(m_descriptor, LOCK_UN);
}

} // namespace pelicardia::platform
