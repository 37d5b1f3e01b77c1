// The contacts folder replaced while the program runs, by two renames and then by removing it
// and making it again: each time the list shows what a program started on the new folder shows.

#include "main_screen_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pelicardia::testing {
namespace {

namespace fs = std::filesystem;

class FolderReplaced : public MainScreenRun {
protected:
    // The main form of a program started on the folder as it is now.
    std::unique_ptr<PixelSurface> fresh_main_form(const std::string& name) {
        Script script;
        script.wait(0.5).shot(shot(name)).quit();
        EXPECT_EQ(run(script), 0);
        return read_shot(name);
    }

    // A copy of the folder without its first card by last name, with one that sorts first.
    static void fill(const fs::path& folder, const fs::path& from, const std::string& added) {
        fs::copy(from, folder);
        fs::remove(folder / "40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf");
        write_bytes(folder / (added + ".vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + added +
                                                   "\r\nFN:Anton " + added + "\r\nN:" + added +
                                                   ";Anton;;;\r\nEND:VCARD\r\n");
    }
};

TEST_F(FolderReplaced, TheListFollowsTheNewFolderBothWays) {
    const fs::path contacts = contacts_folder();
    const fs::path renamed = m_folder / "renamed";
    const fs::path aside = m_folder / "aside";
    const fs::path kept = m_folder / "kept";
    const fs::path swapped = m_folder / "swapped";
    const fs::path remade = m_folder / "remade";
    Script script;
    script.wait(0.5).shot(shot("before")).hold(swapped).wait(1.0).shot(shot("swapped"));
    script.hold(remade).wait(1.0).shot(shot("remade"));
    const auto program = start(script.quit());
    ASSERT_TRUE(eventually([&] { return fs::exists(shot("before")); }));

    fill(renamed, contacts, "Aaberg");
    fs::rename(contacts, aside);
    fs::rename(renamed, contacts);
    write_bytes(swapped, "");
    ASSERT_TRUE(eventually([&] { return fs::exists(shot("swapped")); }));

    fs::copy(contacts, kept);
    fs::remove_all(contacts);
    fill(contacts, aside, "Aabel");
    write_bytes(remade, "");
    ASSERT_EQ(program->wait(std::chrono::seconds(90)), 0);

    const auto remade_fresh = fresh_main_form("remade fresh");
    fs::remove_all(contacts);
    fs::rename(kept, contacts);
    const auto swapped_fresh = fresh_main_form("swapped fresh");
    const auto before = read_shot("before");
    const auto swapped_shot = read_shot("swapped");
    const auto remade_shot = read_shot("remade");
    ASSERT_TRUE(before && swapped_shot && remade_shot && remade_fresh && swapped_fresh);
    EXPECT_GT(pixels_changed(*before, *swapped_shot, contact_list()), 0) << "the list changed";
    EXPECT_EQ(pixels_changed(*swapped_fresh, *swapped_shot, contact_list()), 0)
        << "the list after two renames is the new folder's";
    EXPECT_GT(pixels_changed(*swapped_shot, *remade_shot, contact_list()), 0);
    EXPECT_EQ(pixels_changed(*remade_fresh, *remade_shot, contact_list()), 0)
        << "the list after the folder was made again is the new folder's";
}

} // namespace
} // namespace pelicardia::testing
