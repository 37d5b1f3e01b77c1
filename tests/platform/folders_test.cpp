/*
 * Checks where the platform layer finds its folders: the XDG base folders, the running program,
 * the special folders of the device and the user's documents and downloads. HOME is moved into a
 * temporary folder for each test, so the expected paths can be built from that folder. The tests
 * then change variables or user-dirs.dirs between calls and expect the next call to follow, so a
 * folder must not be remembered from an earlier one.
 */
#include "platform/folders.h"

#include "platform/text.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace pelicardia::platform {
namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
protected:
    // The old HOME is read in the initialiser, before the body replaces it.
    FoldersTest() : m_home(std::getenv("HOME") ? std::getenv("HOME") : "") {
        ::setenv("HOME", (m_folder / "home").c_str(), 1);
    }
    ~FoldersTest() override { ::setenv("HOME", m_home.c_str(), 1); }

    std::u16string under(const std::string& name) const {
        return utf8_to_utf16((m_folder / name).string());
    }

    testing::TemporaryFolder m_folder;
    std::string m_home;
};

// Ties a variable to the function that reads it and to the default, given relative to the
// temporary folder.
struct BaseRow {
    const char* variable;
    std::function<std::u16string()> folder;
    const char* default_below_home;
};

TEST_F(FoldersTest, BaseFoldersComeFromTheEnvironmentWithTheirDefaults) {
    const BaseRow rows[] = {
        {"XDG_CONFIG_HOME", config_home, "home/.config"},
        {"XDG_STATE_HOME", state_home, "home/.local/state"},
        {"XDG_DATA_HOME", data_home, "home/.local/share"},
    };
    // Each row goes through three states: an absolute path is used as it is, while a relative one
    // and an unset variable both give the default below HOME. The variable is then set back to the
    // path it started with.
    for (const BaseRow& row : rows) {
        EXPECT_EQ(row.folder(), under(row.variable)) << row.variable;
        ::setenv(row.variable, "relative/path", 1);
        EXPECT_EQ(row.folder(), under(row.default_below_home)) << row.variable << " relative";
        ::unsetenv(row.variable);
        EXPECT_EQ(row.folder(), under(row.default_below_home)) << row.variable << " unset";
        ::setenv(row.variable, (m_folder / row.variable).c_str(), 1);
    }
}

TEST_F(FoldersTest, ExecutableIsThisTestProgram) {
    const std::u16string path = executable_path();
    EXPECT_TRUE(path.starts_with(u"/"));
    // Bound to the name of the test program, so renaming that means changing this too.
    EXPECT_TRUE(path.ends_with(u"/test_platform"));
    EXPECT_TRUE(fs::is_regular_file(utf16_to_utf8(path)));
}

TEST_F(FoldersTest, SpecialFoldersStandForTheirLinuxCounterparts) {
    const std::u16string exe = executable_path();
    // Two levels up from the program file: for /opt/x/bin/test_platform this is /opt/x.
    const std::u16string above =
        fs::path(utf16_to_utf8(exe)).parent_path().parent_path().u16string();
    EXPECT_EQ(special_folder(SpecialFolder::startup), under("XDG_CONFIG_HOME/autostart"));
    EXPECT_EQ(special_folder(SpecialFolder::programs), under("XDG_DATA_HOME/applications"));
    EXPECT_EQ(special_folder(SpecialFolder::start_menu), under("XDG_DATA_HOME/applications"));
    EXPECT_EQ(special_folder(SpecialFolder::windows), u"/etc");
    EXPECT_EQ(special_folder(SpecialFolder::program_files), above);
}

TEST_F(FoldersTest, DocumentsFollowTheUserFolders) {
    ::unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(special_folder(SpecialFolder::personal), under("home"));
    ::setenv("XDG_DOCUMENTS_DIR", "/srv/papers", 1);
    // The variable counts while there is no user-dirs.dirs. It stays set below, so the
    // expectations after the file is written also show that the file wins over it.
    EXPECT_EQ(special_folder(SpecialFolder::personal), u"/srv/papers");
    testing::write_bytes(m_folder / "XDG_CONFIG_HOME/user-dirs.dirs",
                         "# written by xdg-user-dirs-update\n"
                         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"\n");
    // $HOME is expanded, the slash at the end is dropped, and the comment and the desktop entry
    // are passed over.
    EXPECT_EQ(special_folder(SpecialFolder::personal), under("home/Dokumente"));
    testing::write_bytes(m_folder / "XDG_CONFIG_HOME/user-dirs.dirs",
                         "XDG_DOCUMENTS_DIR=\"/data/Docs\"\n");
    EXPECT_EQ(special_folder(SpecialFolder::personal), u"/data/Docs");
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(FoldersTest, DownloadsFollowTheUserFoldersApartFromDocuments) {
    ::unsetenv("XDG_DOWNLOAD_DIR");
    // With neither a variable nor an entry, downloads fall back to the home folder, as documents
    // do.
    EXPECT_EQ(download_folder(), under("home"));
    testing::write_bytes(m_folder / "XDG_CONFIG_HOME/user-dirs.dirs",
                         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads/\"\n");
    // Both entries are in one file, so each lookup has to pick its own key and not the first
    // folder it meets.
    EXPECT_EQ(download_folder(), under("home/Downloads"));
    EXPECT_EQ(special_folder(SpecialFolder::personal), under("home/Dokumente"));
}

} // namespace
} // namespace pelicardia::platform
