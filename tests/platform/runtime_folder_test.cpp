/*
 * Checks where runtime_folder places its folder and what make_private_folder turns down. Both
 * answer with the path on success and with an empty string on refusal, so the tests compare
 * strings and then look at the mode on disk. Each test first arranges the environment or puts
 * something at the path, and then asks. The refusal cases run as one parameterised test whose rows
 * differ in what they place.
 */
#include "platform/runtime_folder.h"

#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicardia::platform {
namespace {

namespace fs = std::filesystem;

// lstat describes the path itself and not the target of a link. The mask drops the file type but
// keeps the set-id and sticky bits, so comparing with 0700 rules those out as well.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // A null value removes the variable, which is not the same as setting it to empty. The old
    // text is copied because the pointer from getenv may not survive the change.
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        // A variable that was absent before is removed again instead of being left empty.
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(RuntimeFolder, LiesInTheSessionRuntimeFolderAndIsPrivate) {
    const testing::TemporaryFolder folder;
    const std::string expected = (folder / "XDG_RUNTIME_DIR" / "pelicardia").string();
    EXPECT_EQ(runtime_folder(), expected);
    EXPECT_EQ(mode_of(expected), 0700u);
    // Asking again finds the folder that is there.
    EXPECT_EQ(runtime_folder(), expected);
}

TEST(RuntimeFolder, FallsBackToAFolderOfThisUserInTmp) {
    // /tmp is shared by all users, so the user id in the name keeps their folders apart.
    const std::string expected = "/tmp/pelicardia-" + std::to_string(::geteuid());
    // Unset, empty and relative values all count as having no session folder. The cast gives the
    // list one element type, as a bare nullptr next to string literals would not compile.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
        const ScopedVariable unset("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(runtime_folder(), expected) << (value ? value : "unset");
        EXPECT_EQ(mode_of(expected), 0700u);
    }
}

TEST(RuntimeFolder, IsEmptyWhenTheFolderIsNotPrivate) {
    const testing::TemporaryFolder folder;
    // The folder exists with the wrong mode before the call. It is refused, not quietly tightened
    // to 0700.
    fs::create_directory(folder / "XDG_RUNTIME_DIR" / "pelicardia");
    ::chmod((folder / "XDG_RUNTIME_DIR" / "pelicardia").c_str(), 0755);
    EXPECT_EQ(runtime_folder(), "");
}

// One row of the refusal test. The function puts something at path; elsewhere is a ready private
// directory that a link can point to. Lambdas without captures convert to this plain function
// pointer.
struct PlacedThing {
    const char* name;
    void (*place)(const fs::path& path, const fs::path& elsewhere);
};

// Listed by its name, not its bytes.
void PrintTo(const PlacedThing& row, std::ostream* out) {
    *out << row.name;
}

class PrivateFolderRefusal : public ::testing::TestWithParam<PlacedThing> {};

TEST_P(PrivateFolderRefusal, RefusesWhatIsNotAPrivateDirectoryOfThisUser) {
    const testing::TemporaryFolder folder;
    const fs::path path = folder / "runtime";
    // This directory gets the mode and owner that would be accepted, so in the symlink row the
    // link alone can be the reason for refusal.
    fs::create_directory(folder / "elsewhere");
    ::chmod((folder / "elsewhere").c_str(), 0700);
    GetParam().place(path, folder / "elsewhere");
    EXPECT_EQ(make_private_folder(path.string()), "");
}

// The last argument turns each row's name into the name of its test, which is why the names are
// single words without spaces.
INSTANTIATE_TEST_SUITE_P(Things, PrivateFolderRefusal,
                         ::testing::Values(PlacedThing{"OpenDirectory",
                                                       [](const fs::path& path, const fs::path&) {
                                                           fs::create_directory(path);
                                                           ::chmod(path.c_str(), 0755);
                                                       }},
                                           PlacedThing{
                                               "SymlinkToAPrivateDirectory",
                                               [](const fs::path& path, const fs::path& elsewhere) {
                                                   fs::create_directory_symlink(elsewhere, path);
                                               }},
                                           PlacedThing{"RegularFile",
                                                       [](const fs::path& path, const fs::path&) {
                                                           // The unnamed stream closes the file at the end of
                                                           // this statement. The file then gets mode 0700, so
                                                           // only its type is wrong.
                                                           std::ofstream(path) << "x";
                                                           ::chmod(path.c_str(), 0700);
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFolder, RefusesADirectoryOfAnotherUser) {
    // Changing the owner needs root, so other users skip the test instead of failing it.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const testing::TemporaryFolder folder;
    const fs::path path = folder / "runtime";
    fs::create_directory(path);
    ::chmod(path.c_str(), 0700);
    // The mode is already 0700, which leaves the foreign owner as the only fault.
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    EXPECT_EQ(make_private_folder(path.string()), "");
}

TEST(PrivateFolder, CreatesAMissingFolderWithMode0700) {
    const testing::TemporaryFolder folder;
    const std::string path = (folder / "runtime").string();
    EXPECT_EQ(make_private_folder(path), path);
    EXPECT_EQ(mode_of(path), 0700u);
}

} // namespace
} // namespace pelicardia::platform
