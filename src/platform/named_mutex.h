#pragma once

#include <memory>
#include <string_view>

namespace pelicardia::platform {

// A mutex that processes of this user share by name: a lock file in the runtime folder, held
// with flock(). Two NamedMutex objects of one name exclude each other also within a process.
class NamedMutex {
public:
    // Opens the lock file of that name, creating it when missing; nullptr when it cannot.
    static std::unique_ptr<NamedMutex> create(std::u16string_view name);

    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    ~NamedMutex(); // releases the lock if held and closes the file

    // Blocks until the lock is held, without a time limit.
    void wait();
    void release();

private:
    explicit NamedMutex(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor;
};

} // namespace pelicardia::platform
