#pragma once

#include <string>
#include <string_view>

namespace pelicardia::platform {

// A shared module loaded while the program runs, its symbols resolved at once. Closing it keeps
// its code mapped, since objects it made may outlive the handle.
class SharedModule {
public:
    // path: absolute.
    explicit SharedModule(const std::string& path);
    // The module of that file name in the running executable's folder; never one found through
    // the library path or the current folder.
    static SharedModule beside_executable(std::string_view file_name);
    ~SharedModule();
    SharedModule(SharedModule&& other) noexcept;
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;

    bool is_open() const { return m_handle != nullptr; }
    // Why the module did not open or the last symbol was not found.
    const std::string& error() const { return m_error; }

    // The exported function of that name, or nullptr when the module lacks it.
    template <typename Function>
    Function* function(const char* name) {
        return reinterpret_cast<Function*>(address_of(name));
    }

private:
    void* address_of(const char* name);

    void* m_handle;
    std::string m_error;
};

} // namespace pelicardia::platform
