// The demo test card, shot by a scripted run of the real program, against its reference
// picture. After an intended change of the card, write the reference anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_app --gtest_filter='TestCard.*'
// and look at tests/reference/test_card.png before committing it.

#include "app/script.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "support/child_process.h"
#include "support/reference_picture.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace pelicardia {
namespace {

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

    testing::expect_reference(*actual, "test_card");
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
