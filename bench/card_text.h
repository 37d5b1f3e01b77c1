/*
 * Turns bytes into padded base64 text and splits long property lines into continuation lines, so
 * that binary data can be embedded in a card.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// Pieces of generated vCards that the benchmarks share.
namespace pelicardia::bench {

inline std::string base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // Missing bytes count as zero, and the cast keeps bytes above 0x7F from sign-extending
            // into the group.
            group = group << 8 | (j < count ? static_cast<std::uint8_t>(bytes[i + j]) : 0);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // A lone "M" gives "TQ==": count is 1, so two digits and two pads.
            text += j <= count ? digits[(group >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return text;
}

// Folded at 75 octets as vCard 3.0 asks; only used on ASCII.
inline std::string folded(const std::string& line) {
    std::string text = line.substr(0, 75);
    // Later pieces take 74 because their leading space is the 75th octet.
    for (std::size_t at = 75; at < line.size(); at += 74) {
        text += "\r\n " + line.substr(at, 74);
    }
    return text + "\r\n";
}

} // namespace pelicardia::bench
