#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

namespace pelicardia {

// Shares one object among holders through a use count allocated beside it and changed only
// atomically, so that handles may be copied and released on any thread. The holder that
// brings the count to 0 destroys the object through its virtual destructor.
template <typename T>
class SharedRef {
public:
    SharedRef() = default;
    explicit SharedRef(std::unique_ptr<T> object)
        : m_object(object.release()),
          m_count(m_object != nullptr ? new std::atomic<std::int32_t>(1) : nullptr) {}

    SharedRef(const SharedRef& other) : m_object(other.m_object), m_count(other.m_count) {
        retain();
    }
    SharedRef(SharedRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)),
          m_count(std::exchange(other.m_count, nullptr)) {}

    // A handle to a derived class is a handle to its base, sharing the same count.
    template <typename U>
    requires std::convertible_to<U*, T*> SharedRef(const SharedRef<U>& other)
        : m_object(other.m_object), m_count(other.m_count) {
        retain();
    }

    ~SharedRef() { release(); }

    // Assigning a handle to the object already held changes nothing.
    SharedRef& operator=(const SharedRef& other) {
        if (other.m_object != m_object) {
            SharedRef copy(other);
            swap(copy);
        }
        return *this;
    }
    SharedRef& operator=(SharedRef&& other) noexcept {
        SharedRef moved(std::move(other));
        swap(moved);
        return *this;
    }

    T* get() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    std::int32_t use_count() const { return m_count != nullptr ? m_count->load() : 0; }

    void swap(SharedRef& other) noexcept {
        std::swap(m_object, other.m_object);
        std::swap(m_count, other.m_count);
    }

private:
    template <typename U>
    friend class SharedRef;

    void retain() {
        if (m_count != nullptr) {
            m_count->fetch_add(1);
        }
    }
    void release() {
        if (m_count != nullptr && m_count->fetch_sub(1) == 1) {
            delete m_object;
            delete m_count;
        }
    }

    T* m_object = nullptr;
    std::atomic<std::int32_t>* m_count = nullptr;
};

} // namespace pelicardia
