/*
 * Checks how a program's file name is split into folder and name, how macros in a path are
 * expanded, and how the small path helpers take paths apart. Where there are many cases they are
 * rows of a table, run in one loop that prints the row's name on a mismatch. Expected values that
 * depend on where the test program lies are built from app_path() and app_name() at run time. The
 * case that ends in a fatal error runs in a child process.
 */
#include "runtime/paths.h"

#include "platform/text.h"
#include "runtime/fatal_error.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelicardia {
namespace {

TEST(ProgramLocation, SplitsTheProgramFile) {
    // The folder comes back without its trailing separator, unlike the result of directory_part
    // further down, which keeps it.
    const ProgramLocation location = locate_program(u"/opt/zarn/bin/pelicardia");
    EXPECT_EQ(location.full_name, u"/opt/zarn/bin/pelicardia");
    EXPECT_EQ(location.path, u"/opt/zarn/bin");
    EXPECT_EQ(location.name, u"pelicardia");
    // A backslash separates as well as a slash, and the name keeps its capital letters.
    EXPECT_EQ(locate_program(u"\\Windows\\Pelicardia.exe").name, u"Pelicardia.exe");
}

TEST(ProgramLocation, IsThisTestProgram) {
    EXPECT_EQ(app_name(), u"test_runtime");
    EXPECT_EQ(app_full_name(), app_path() + u"/" + app_name());
}

TEST(ProgramLocation, ANameOf1024CharactersIsFatal) {
    // One slash and 1022 letters make 1023 characters, the longest name that passes; the letter
    // added below makes it 1024.
    const std::u16string longest = u"/" + std::u16string(1022, u'a');
    EXPECT_EQ(locate_program(longest).name.size(), 1022u);
    // The statement runs in a child process, so its exit does not end the test program. The
    // message is a regular expression matched against standard error, hence the escaped
    // parentheses.
    EXPECT_EXIT(locate_program(longest + u"a"), ::testing::ExitedWithCode(fatal_exit_code),
                "Gluck: path is more then MAX_PATH long @ get_app_path\\(\\)");
}

struct ExpandRow {
    const char* name;
    std::u16string path;
    std::u16string expanded;
};

TEST(ExpandPath, ReplacesOneMacroAtTheBeginningAndTurnsSlashes) {
    // Only slashes of the given path are turned. The text that a macro stands for keeps its own,
    // so "%windows%/hosts" becomes "/etc\\hosts" with one separator of either kind.
    const ExpandRow rows[] = {
        {"app path alone", u"%app_path%", app_path()},
        {"app path and a slash", u"%app_path%/", app_path() + u"\\"},
        {"skin file", u"%app_path%/skins/default/default.skin",
         app_path() + u"\\skins\\default\\default.skin"},
        {"macro not at the beginning", u"x/%app_path%", u"x\\%app_path%"},
        {"only one macro", u"%app_path%%app_name%", app_path() + u"%app_name%"},
        {"macros match case", u"%APP_PATH%/a", u"%APP_PATH%\\a"},
        {"unknown macro", u"%nowhere%/a", u"%nowhere%\\a"},
        {"app name", u"%app_name%.txt", app_name() + u".txt"},
        {"app full name", u"%app_full_name%", app_full_name()},
        {"windows folder", u"%windows%/hosts", u"/etc\\hosts"},
        {"no macro", u"/a\\b/c", u"\\a\\b\\c"},
    };
    for (const ExpandRow& row : rows) {
        EXPECT_EQ(expand_path(row.path), row.expanded) << row.name;
    }
}

TEST(ExpandPath, LooksUpSpecialFoldersEachTime) {
    testing::TemporaryFolder folder;
    const std::u16string config = platform::utf8_to_utf16((folder / "XDG_CONFIG_HOME").string());
    EXPECT_EQ(expand_path(u"%startup%/x.desktop"), config + u"/autostart\\x.desktop");
    // Written after the first expansion, so the next check fails if the user's folders were read
    // once at the start and kept.
    testing::write_bytes(folder / "XDG_CONFIG_HOME/user-dirs.dirs",
                         "XDG_DOCUMENTS_DIR=\"/srv/documents\"\n");
    EXPECT_EQ(expand_path(u"%my_documents%/a"), u"/srv/documents\\a");
}

struct HelperRow {
    const char* name;
    // A std::function, so that plain functions and the lambda for join_path fit in one table.
    std::function<std::u16string(std::u16string_view)> helper;
    std::u16string path;
    std::u16string result;
};

TEST(PathHelpers, SplitAndJoin) {
    const auto join_b = [](std::u16string_view directory) { return join_path(directory, u"b"); };
    const HelperRow rows[] = {
        {"directory part", directory_part, u"\\a\\b.c", u"\\a\\"},
        {"directory part with both separators", directory_part, u"a/b\\c", u"a/b\\"},
        {"directory part without separator", directory_part, u"b.c", u""},
        {"file name part", file_name_part, u"\\a/b.c", u"b.c"},
        {"file name part without separator", file_name_part, u"b.c", u"b.c"},
        {"file name part of a folder", file_name_part, u"\\a\\", u""},
        {"strip extension", strip_extension, u"\\a\\b.c.d", u"\\a\\b.c"},
        {"dot only in a directory name", strip_extension, u"\\a.b\\c", u"\\a.b\\c"},
        {"no extension", strip_extension, u"abc", u"abc"},
        {"file title", file_title, u"%app_path%/english.lng", u"english"},
        {"trailing backslash", strip_trailing_separator, u"\\A\\", u"\\A"},
        {"trailing slash", strip_trailing_separator, u"\\A/", u"\\A"},
        {"only one separator", strip_trailing_separator, u"\\A\\\\", u"\\A\\"},
        {"no trailing separator", strip_trailing_separator, u"\\A", u"\\A"},
        {"parent of a folder", parent_directory, u"\\a\\b\\", u"\\a\\"},
        {"parent of a file", parent_directory, u"\\a\\b", u"\\a\\"},
        {"join after a separator", join_b, u"\\A\\", u"\\A\\b"},
        {"join", join_b, u"\\A", u"\\A\\b"},
        {"join to nothing", join_b, u"", u"b"},
        {"canonical", canonical_path, u"\\Skins\\Default/", u"\\skins\\default"},
    };
    for (const HelperRow& row : rows) {
        EXPECT_EQ(row.helper(row.path), row.result) << row.name;
    }
}

TEST(PathHelpers, ExtensionPosition) {
    // The result is the index of the last dot itself: in "a\\b.c" the dot stands at 3, after a,
    // the separator and b.
    EXPECT_EQ(extension_position(u"a\\b.c"), 3u);
    EXPECT_EQ(extension_position(u"b.c.d"), 3u);
    // The dot comes before the last separator and so belongs to a folder's name.
    EXPECT_EQ(extension_position(u"a.b/c"), std::nullopt);
    EXPECT_EQ(extension_position(u"abc"), std::nullopt);
}

TEST(PathHelpers, SamePathIgnoresCaseMacrosAndATrailingSeparator) {
    EXPECT_TRUE(same_path(u"%app_path%/Skins/", app_path() + u"\\skins"));
    EXPECT_TRUE(same_path(u"/a/B", u"\\A\\b\\"));
    EXPECT_FALSE(same_path(u"%app_path%/skins/default", app_path() + u"\\skins"));
}

} // namespace
} // namespace pelicardia
