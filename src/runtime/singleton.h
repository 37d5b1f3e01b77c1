#pragma once

#include "runtime/fatal_error.h"

namespace pelicardia {

// Lets at most one object of T exist at a time and makes it reachable process-wide. T derives
// from Singleton<T>; a second construction while one exists ends the program.
template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static bool exists() { return s_instance != nullptr; }
    // Only while one exists.
    static T& instance() { return static_cast<T&>(*s_instance); }

protected:
    Singleton() {
        if (s_instance != nullptr) {
            fatal_error(u"Singleton::Singleton()", u"Singleton is already instantiated");
        }
        s_instance = this;
    }
    ~Singleton() { s_instance = nullptr; }

private:
    // The base, not T: while this constructor runs the object is not a T yet.
    static inline Singleton* s_instance = nullptr;
};

} // namespace pelicardia
