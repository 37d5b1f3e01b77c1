#pragma once

// The matcher of phone numbers is a module of its own, so that only a program that matches a
// caller maps libphonenumber, protobuf and abseil. It uses nothing of the program.

namespace pelicardia {

enum class NumberComparison {
    same,       // the same number, exactly or by its national significant number
    different,  // both numbers parse, and they differ
    unreadable, // one of them does not parse
};

struct PhoneNumberModule {
    // Texts in UTF-8. The region's country calling code, 0 for a region the library does not
    // know.
    int (*country_code_of)(const char* region);
    NumberComparison (*compare)(const char* a, const char* b, const char* region);
};

inline constexpr char phone_number_module_file[] = "pelicardia-phonenumbers.so";
inline constexpr char phone_number_module_entry[] = "pelicardia_phone_number_module";

} // namespace pelicardia

extern "C" const pelicardia::PhoneNumberModule* pelicardia_phone_number_module();
