/*
 * Wraps a dlopen handle and turns loader failures into a kept message. A null handle stands for
 * both a failed open and a moved-from object, and lookups and the destructor test for it.
 */
#include "platform/shared_module.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <dlfcn.h>

#include <utility>

namespace pelicardia::platform {

namespace {

// dlerror may have no message, and building a string from null is not allowed.
std::string last_error(std::string_view fallback) {
    const char* error = ::dlerror();
    return error ? error : std::string(fallback);
}

} // namespace

// A path without a folder would have the loader search the library path.
SharedModule::SharedModule(const std::string& path) : m_handle(nullptr) {
    if (!path.starts_with('/')) {
        m_error = "'" + path + "' is not an absolute path";
        return;
    }
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        m_error = last_error(path + ": cannot be opened");
    }
}

SharedModule SharedModule::beside_executable(std::string_view file_name) {
    const std::string executable = utf16_to_utf8(executable_path());
    const std::size_t slash = executable.rfind('/');
    // Without a slash the bare name is passed on, and the constructor refuses it with an error.
    return SharedModule(slash == std::string::npos
                            ? std::string(file_name)
                            : executable.substr(0, slash + 1) + std::string(file_name));
}

SharedModule::~SharedModule() {
    if (m_handle) {
        ::dlclose(m_handle);
    }
}

// The source is left with a null handle, so only one object closes the module.
SharedModule::SharedModule(SharedModule&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

void* SharedModule::address_of(const char* name) {
    if (!m_handle) {
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (!address) {
        // A later successful lookup does not clear this message.
        m_error = last_error(std::string(name) + ": not found");
    }
    return address;
}

} // namespace pelicardia::platform
