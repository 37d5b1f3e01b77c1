/*
 * Compares a rendered surface with a stored PNG and reports the result through GoogleTest. The
 * environment variable is looked at first, so an update run never reads the old reference.
 * Otherwise the count of differing pixels and the two sizes together decide, and the pictures for
 * inspection are written only after a mismatch.
 */
#pragma once

// Pictures checked against tests/reference/<name>.png. With PELICARDIA_UPDATE_REFERENCES=1 the
// reference is written anew instead (look at it before committing it); a difference writes
// <name>.actual.png and <name>.diff.png into the current folder.

#include "graphics/geometry.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace pelicardia::testing {

// Same pixels dimmed to a quarter, different ones red; the number of different ones.
inline int compare_pictures(const PixelSurface& expected, const PixelSurface& actual,
                            PixelSurface& difference) {
    // Walks the area of actual, so difference must be at least that large. A pixel outside
    // expected counts as different, but rows or columns that only expected has are not counted.
    int count = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const Pixel pixel = actual.row(y)[x];
            const bool same =
                y < expected.height() && x < expected.width() && expected.row(y)[x] == pixel;
            count += same ? 0 : 1;
            difference.row(y)[x] = same ? quarter(pixel) : 0xF800;
        }
    }
    return count;
}

inline void expect_reference(const PixelSurface& actual, const std::string& name) {
    const std::filesystem::path reference =
        std::filesystem::path(PELICARDIA_SOURCE_DIR) / "tests" / "reference" / (name + ".png");
    const char* update = std::getenv("PELICARDIA_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1") {
        // Both macros return from this function only; the caller goes on. The skip keeps an update
        // run from looking like a passed comparison.
        ASSERT_TRUE(write_png(actual, reference.u16string()));
        GTEST_SKIP() << "wrote " << reference;
    }
    const std::unique_ptr<PixelSurface> expected = read_png(reference.u16string());
    ASSERT_NE(expected, nullptr) << "no reference picture at " << reference;
    const std::unique_ptr<PixelSurface> difference =
        create_memory_surface({actual.width(), actual.height()});
    const int count = compare_pictures(*expected, actual, *difference);
    // The sizes are needed too: an actual picture that equals the top 300 rows of a 320-row
    // reference has a count of 0.
    if (count == 0 && expected->width() == actual.width() &&
        expected->height() == actual.height()) {
        return;
    }
    const std::filesystem::path here = std::filesystem::current_path();
    write_png(actual, (here / (name + ".actual.png")).u16string());
    write_png(*difference, (here / (name + ".diff.png")).u16string());
    ADD_FAILURE() << count << " pixels differ from " << reference << "; see "
                  << (here / (name + ".actual.png")) << " and " << (here / (name + ".diff.png"));
}

} // namespace pelicardia::testing
