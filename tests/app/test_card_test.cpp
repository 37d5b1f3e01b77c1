// The demo test card, shot by a scripted run of the real program, against its reference
// picture. After an intended change of the card, write the reference anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_app --gtest_filter='TestCard.*'
// and look at tests/reference/test_card.png before committing it.

#include "app/script.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "support/child_process.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace pelicardia {
namespace {

const std::filesystem::path reference =
    std::filesystem::path(PELICARDIA_SOURCE_DIR) / "tests" / "reference" / "test_card.png";

// Same pixels dimmed to a quarter, different ones red.
std::unique_ptr<PixelSurface> difference(const PixelSurface& expected, const PixelSurface& actual,
                                         int& count) {
    std::unique_ptr<PixelSurface> diff = create_memory_surface({actual.width(), actual.height()});
    count = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const Pixel pixel = actual.row(y)[x];
            const bool same =
                y < expected.height() && x < expected.width() && expected.row(y)[x] == pixel;
            count += same ? 0 : 1;
            diff->row(y)[x] = same ? quarter(pixel) : 0xF800;
        }
    }
    return diff;
}

TEST(TestCard, AScriptedShotMatchesTheReference) {
    const testing::TemporaryFolder folder;
    const std::filesystem::path shot = folder / "card.png";
    std::ofstream(folder / "card.script") << "# a tap, a press held down, keys and text\n"
                                             "tap 120 200\n"
                                             "down 60 100\n"
                                             "key SOFT_LEFT\n"
                                             "text Hi!\n"
                                             "wait 0.5\n"
                                             "shot "
                                          << shot.string() << "\nquit\n";
    testing::ChildProcess program(PELICARDIA_EXE, {},
                                  {"PELICARDIA_DISPLAY=headless", "PELICARDIA_SCREEN=240x320",
                                   "PELICARDIA_SCRIPT=" + (folder / "card.script").string()});
    ASSERT_EQ(program.wait(), 0);
    const std::unique_ptr<PixelSurface> actual = read_png(shot.u16string());
    ASSERT_NE(actual, nullptr) << "the shot was not written";

    const char* update = std::getenv("PELICARDIA_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::copy_file(shot, reference,
                                   std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << reference;
    }
    const std::unique_ptr<PixelSurface> expected = read_png(reference.u16string());
    ASSERT_NE(expected, nullptr) << "no reference picture at " << reference;
    int count = 0;
    const std::unique_ptr<PixelSurface> diff = difference(*expected, *actual, count);
    const bool same_size =
        expected->width() == actual->width() && expected->height() == actual->height();
    if (same_size && count == 0) {
        return;
    }
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::copy_file(shot, here / "test_card.actual.png",
                               std::filesystem::copy_options::overwrite_existing);
    write_png(*diff, (here / "test_card.diff.png").u16string());
    ADD_FAILURE() << count << " pixels differ (sizes " << expected->width() << "x"
                  << expected->height() << " and " << actual->width() << "x" << actual->height()
                  << "); see " << (here / "test_card.actual.png") << " and "
                  << (here / "test_card.diff.png");
}

TEST(TestCard, ABadScriptEndsTheProgramWithItsExitCode) {
    const testing::TemporaryFolder folder;
    std::ofstream(folder / "bad.script") << "tap 1 2\nswipe 3 4\n";
    testing::ChildProcess program(
        PELICARDIA_EXE, {},
        {"PELICARDIA_DISPLAY=headless", "PELICARDIA_SCRIPT=" + (folder / "bad.script").string()});
    EXPECT_EQ(program.wait(), bad_script_exit_code);
}

} // namespace
} // namespace pelicardia
