#pragma once

#include "graphics/display/display.h"
#include "platform/text.h"
#include "skin/format/skin_description.h"
#include "skin/format/skin_writer.h"
#include "skin/skin.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia::testing {

// The test skin that the build compiles, with its bin/ folder of bitmaps beside it.
inline std::filesystem::path test_skin_path() {
    return PELICARDIA_TEST_SKIN;
}

inline ScreenInfo screen(std::int32_t width, std::int32_t height, int dpi) {
    return ScreenInfo{{width, height}, dpi};
}

inline std::vector<std::uint8_t> skin_bytes(const SkinDescription& skin) {
    std::vector<std::uint8_t> bytes;
    const std::optional<SkinWriteError> error = write_skin(skin, bytes);
    EXPECT_FALSE(error) << error->line << ": " << error->message;
    return bytes;
}

// Writes the bytes as folder/skins/name.skin beside a copy of the test skin's bitmaps, and
// returns its path.
inline std::u16string write_skin_file(const TemporaryFolder& folder, std::string_view name,
                                      const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path skins = folder / "skins";
    std::filesystem::create_directories(skins);
    std::filesystem::copy(test_skin_path().parent_path() / "bin", skins / "bin",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::skip_existing);
    const std::filesystem::path path = skins / (std::string(name) + ".skin");
    write_bytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path.u16string();
}

inline std::string narrow(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

// The rectangle of a control of the form: not empty, and inside a form of size bounds.
inline void expect_inside(const Skin& skin, std::u16string_view form, std::u16string_view control,
                          Point bounds) {
    SCOPED_TRACE(narrow(control));
    const Point position = skin.get_point(form, control, u"Position", {-1, -1});
    const Point size = skin.get_point(form, control, u"Size", {});
    EXPECT_GE(position.x, 0);
    EXPECT_GE(position.y, 0);
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);
    EXPECT_LE(position.x + size.x, bounds.x);
    EXPECT_LE(position.y + size.y, bounds.y);
}

// The line that fatal_error writes to standard error.
inline std::string gluck(std::u16string_view message, std::string_view place) {
    return "Gluck: " + narrow(message) + " @ " + std::string(place);
}

} // namespace pelicardia::testing
