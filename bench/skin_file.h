#pragma once

// A skin written here for a benchmark, saved where the program reads skins from a path.

#include "skin/format/skin_description.h"
#include "skin/format/skin_writer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pelicardia::bench {

inline std::u16string save_skin(const SkinDescription& skin, const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    write_skin(skin, bytes);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.u16string();
}

} // namespace pelicardia::bench
