/*
 * Checks the file functions of the platform layer against real files in a temporary folder: path
 * conversion, lookup without regard to case, replacement, stamps, folders and whole-file reads.
 * Much of it concerns replacement, where new content goes to a temporary file that is then renamed
 * over the old one. The tests therefore look at the content and also at what else is in the folder
 * afterwards. FileTurn adds exclusive access and a comparison with the expected bytes to the same
 * replacement.
 */
#include "platform/files.h"

#include "platform/text.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pelicardia::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

class FilesTest : public ::testing::Test {
protected:
    // The functions under test take UTF-16 paths, while the helpers that prepare and inspect files
    // take the form file() gives.
    std::u16string path(const std::string& name) const {
        return utf8_to_utf16((m_folder / name).string());
    }
    fs::path file(const std::string& name) const { return m_folder / name; }
    // Counts hidden entries too, so a temporary file left behind shows up in the number.
    static long entries(const fs::path& folder) {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    }

    testing::TemporaryFolder m_folder;
};

TEST_F(FilesTest, SystemPathsUseForwardSlashesAndUtf8) {
    // Backslashes become slashes, the slash already there stays, and U+00EB turns into the two
    // bytes C3 AB.
    EXPECT_EQ(to_system_path(u"\\a\\Zo\u00EB/b"), "/a/Zo\xC3\xAB/b");
}

// Both paths are relative to the temporary folder.
struct CaseRow {
    const char* name;
    std::string asked;
    std::string found;
};

TEST_F(FilesTest, ResolvesEachMissingComponentWithoutRegardToCase) {
    write_bytes(file("Data/English.lng"), "x");
    write_bytes(file("Data/\xC3\x84pfel.lng"), "x"); // Äpfel
    // Two names that differ only in case, which needs a file system that tells them apart. "a.TXT"
    // is neither of them exactly, and "A.txt" is chosen because 'A' (0x41) sorts before 'a'
    // (0x61).
    write_bytes(file("Twice/a.txt"), "x");
    write_bytes(file("Twice/A.txt"), "x");
    const CaseRow rows[] = {
        {"as written", "Data/English.lng", "Data/English.lng"},
        {"file in other case", "Data/english.lng", "Data/English.lng"},
        {"folder and file in other case", "DATA/ENGLISH.LNG", "Data/English.lng"},
        {"beyond ASCII", "data/\xC3\xA4PFEL.lng", "Data/\xC3\x84pfel.lng"},
        {"new file keeps the folder's spelling", "data/new.txt", "Data/new.txt"},
        {"missing components stay as written", "data/Missing/x.txt", "Data/Missing/x.txt"},
        {"several matches: the smallest name", "twice/a.TXT", "Twice/A.txt"},
    };
    for (const CaseRow& row : rows) {
        // Components are corrected from the left until one has no match: in data/Missing/x.txt the
        // first becomes Data and the rest stays as asked.
        EXPECT_EQ(resolve_path_case(path(row.asked)), path(row.found)) << row.name;
    }
}

TEST_F(FilesTest, ResolvingLeavesAPlantedSymlinkAsItIs) {
    write_bytes(file("victim"), "keep");
    fs::create_symlink(file("victim"), file("link"));
    // The link's own path comes back and not its target's, so the open that follows can still see
    // that it is a link.
    EXPECT_EQ(resolve_path_case(path("link")), path("link"));
    // Truncating access would empty the target if the link were followed, so the untouched content
    // shows that the refusal came before any damage.
    FileHandle refused(path("link"), FileAccess::write_truncate, Symlinks::refuse);
    EXPECT_FALSE(refused.is_open());
    EXPECT_EQ(read_bytes(file("victim")), "keep");
    FileHandle followed(path("link"), FileAccess::read, Symlinks::follow);
    EXPECT_TRUE(followed.is_open());
}

TEST_F(FilesTest, FindsRegularFilesByPatternWithoutRegardToCase) {
    for (const char* name :
         {"english.lng", "Deutsch.LNG", "notes.lng.bak", "lng", "\xC3\x84.lng"}) {
        write_bytes(file(std::string("lang/") + name), "x");
    }
    // Fits the pattern by name, but is a folder and must not be listed.
    fs::create_directories(file("lang/folder.lng"));
    // Names come sorted by character value, with capitals before small letters: 'D', 'e', then
    // U+00C4. "lng" has no dot and "notes.lng.bak" goes on after the ending, so neither fits.
    EXPECT_EQ(find_files(path("lang"), u"*.lng"),
              (std::vector<std::u16string>{u"Deutsch.LNG", u"english.lng", u"\u00C4.lng"}));
    // The question mark stands for one character, and U+00C4 takes two bytes in UTF-8, so matching
    // may not count bytes.
    EXPECT_EQ(find_files(path("lang"), u"?.LNG"), (std::vector<std::u16string>{u"\u00C4.lng"}));
    // The three from before and "notes.lng.bak".
    EXPECT_EQ(find_files(path("lang"), u"*.lng*").size(), 4u);
    EXPECT_TRUE(find_files(path("missing"), u"*").empty());
}

TEST_F(FilesTest, ReplacingWritesTheNewContentAndKeepsPermissions) {
    // Mode 0640. The renamed file is a new one with a mode of its own, so the old mode has to be
    // carried over.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    write_bytes(file("work/settings"), "old content");
    fs::permissions(file("work/settings"), mode);
    ASSERT_TRUE(replace_file(path("work/settings"), "new"));
    EXPECT_EQ(read_bytes(file("work/settings")), "new");
    EXPECT_EQ(fs::status(file("work/settings")).permissions() & fs::perms::all, mode);
    EXPECT_EQ(entries(file("work")), 1); // no temporary file is left
}

TEST_F(FilesTest, AnUnchangedReplacementGoesOnlyOverTheExpectedBytes) {
    write_bytes(file("work/card"), "theirs");
    // The second argument is what the file must still hold. The turn is a temporary that ends with
    // the statement; kept in a variable, it would make the next turn at this file wait for it.
    EXPECT_EQ(FileTurn(path("work/card")).replace("ours", "what we read"), ReplaceResult::changed);
    EXPECT_EQ(read_bytes(file("work/card")), "theirs");
    EXPECT_EQ(FileTurn(path("work/card")).replace("ours", "theirs"), ReplaceResult::replaced);
    EXPECT_EQ(read_bytes(file("work/card")), "ours");
    EXPECT_EQ(entries(file("work")), 1);
    // A missing file does not hold the expected bytes either, and the count below shows that it is
    // not created.
    EXPECT_EQ(FileTurn(path("work/gone")).replace("ours", "theirs"), ReplaceResult::changed);
    EXPECT_EQ(entries(file("work")), 1);
}

// A second turn waits for the first, also in another thread, and then has the file the first
// put in place.
TEST_F(FilesTest, TurnsAtOneFileWaitForEachOther) {
    write_bytes(file("work/card"), "one");
    // Held in an optional so that the turn can be ended before the join.
    std::optional<FileTurn> first(std::in_place, path("work/card"));
    std::atomic<bool> second_has_its_turn = false;
    // Needs no atomic, as it is read only after the join.
    ReplaceResult second_result = ReplaceResult::failed;
    std::thread second([&] {
        FileTurn turn(path("work/card"));
        second_has_its_turn = true;
        // Expects "two", which the file holds only after the first turn has replaced "one".
        second_result = turn.replace("three", "two");
    });
    // Gives the second thread time to ask for its turn. A thread that is slow to start can only
    // let the check below pass, never make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(second_has_its_turn.load());
    EXPECT_EQ(first->replace("two", "one"), ReplaceResult::replaced);
    // Must come before the join: the second thread waits for this turn, and the join waits for
    // that thread.
    first.reset();
    second.join();
    EXPECT_EQ(second_result, ReplaceResult::replaced);
    EXPECT_EQ(read_bytes(file("work/card")), "three");
}

// What a replacement killed in the middle leaves: seen from the pause between write and rename.
struct Leftover {
    std::string name;
    mode_t mode = 0;
};
// Filled by look_at_temporary during the pause and read after replace_file has returned.
Leftover leftover;

void look_at_temporary(const std::string& temporary) {
    struct stat status {};
    ASSERT_EQ(::stat(temporary.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits.
    leftover = {fs::path(temporary).filename().string(), status.st_mode & 07777};
}

TEST_F(FilesTest, TheTemporaryFileIsHiddenAndNeverWiderThanTheFile) {
    write_bytes(file("work/card.vcf"), "private");
    fs::permissions(file("work/card.vcf"), fs::perms::owner_read | fs::perms::owner_write);
    const mode_t umask_before = ::umask(0); // the mode of the creation itself is seen
    set_replace_pause(look_at_temporary);
    const bool replaced = replace_file(path("work/card.vcf"), "new private");
    // The pause and the umask hold for the whole process, so both are put back before the first
    // ASSERT, which could leave the test early.
    set_replace_pause(nullptr);
    ::umask(umask_before);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(leftover.name.starts_with(".card.vcf.pelicardia-tmp-")) << leftover.name;
    EXPECT_EQ(leftover.mode, 0600u);
    EXPECT_EQ(entries(file("work")), 1);
}

TEST_F(FilesTest, OnlyTemporaryFilesOlderThanTheAgeAreRemoved) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // Only the first name meets all three conditions: a leading dot, the marker in the name and an
    // age of two minutes against a limit of one. The second is made fresh again below, the next
    // two lack the marker and the last lacks the dot.
    for (const char* name : {".a.vcf.pelicardia-tmp-7-0", ".b.vcf.pelicardia-tmp-7-1", ".hidden",
                             "a.vcf", "c.vcf.pelicardia-tmp-7-2"}) {
        write_bytes(file(std::string("work/") + name), "x");
        fs::last_write_time(file(std::string("work/") + name), old);
    }
    fs::last_write_time(file("work/.b.vcf.pelicardia-tmp-7-1"), fs::file_time_type::clock::now());
    remove_stale_temporaries(path("work"), std::chrono::seconds(60));
    EXPECT_FALSE(fs::exists(file("work/.a.vcf.pelicardia-tmp-7-0")));
    EXPECT_EQ(entries(file("work")), 4);
}

TEST_F(FilesTest, ALinkStaysALinkAndItsTargetIsReplaced) {
    write_bytes(file("real/card.vcf"), "old");
    fs::create_directories(file("work"));
    // A relative target counts from the link's own folder, work, and not from the current
    // directory.
    fs::create_symlink("../real/card.vcf", file("work/card.vcf"));
    ASSERT_TRUE(replace_file(path("work/card.vcf"), "new"));
    EXPECT_EQ(FileTurn(path("work/card.vcf")).replace("newer", "new"), ReplaceResult::replaced);
    EXPECT_TRUE(fs::is_symlink(file("work/card.vcf")));
    EXPECT_EQ(read_bytes(file("real/card.vcf")), "newer");
    // Both folders are counted, since a temporary file could be left beside the link or beside its
    // target.
    EXPECT_EQ(entries(file("work")), 1);
    EXPECT_EQ(entries(file("real")), 1);
}

TEST_F(FilesTest, AFailedReplacementLeavesNothingBehind) {
    // A file cannot be renamed over a folder, so this replacement has to fail and clean up after
    // itself.
    fs::create_directories(file("work/target/inner"));
    EXPECT_FALSE(replace_file(path("work/target"), "bytes"));
    EXPECT_TRUE(fs::is_directory(file("work/target/inner")));
    EXPECT_EQ(entries(file("work")), 1);
    // Missing parent folders are not created on the way.
    EXPECT_FALSE(replace_file(path("no/such/folder/file"), "bytes"));
}

TEST_F(FilesTest, StampChangesWhenTheFileIsReplaced) {
    EXPECT_FALSE(file_stamp(path("stamped")).has_value());
    write_bytes(file("stamped"), "one");
    const std::optional<FileStamp> before = file_stamp(path("stamped"));
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->size, 3);
    // Without a change in between, two stamps are equal; otherwise the difference after the
    // replacement would prove nothing.
    EXPECT_EQ(file_stamp(path("stamped")), before);
    ASSERT_TRUE(replace_file(path("stamped"), "two"));
    EXPECT_NE(file_stamp(path("stamped")), before); // same size, but a new inode
}

TEST_F(FilesTest, CreatesNestedPrivateFolders) {
    ASSERT_TRUE(create_folders(path("a/b/c")));
    // The folders in between must be private as well, not just the innermost one.
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
        EXPECT_EQ(fs::status(file(folder)).permissions() & fs::perms::all, fs::perms::owner_all)
            << folder;
    }
    // A folder that is already there counts as success, a file in its place does not.
    EXPECT_TRUE(create_folders(path("a/b/c")));
    write_bytes(file("plain"), "x");
    EXPECT_FALSE(create_folders(path("plain")));
}

TEST_F(FilesTest, RemovesFilesButNeverFolders) {
    write_bytes(file("work/card.vcf"), "x");
    fs::create_directories(file("work/empty"));
    EXPECT_TRUE(remove_file(path("work/card.vcf")));
    EXPECT_FALSE(fs::exists(file("work/card.vcf")));
    EXPECT_FALSE(remove_file(path("work/card.vcf")));
    // An empty folder is the telling case, because the standard remove functions would delete it.
    EXPECT_FALSE(remove_file(path("work/empty")));
    EXPECT_TRUE(fs::is_directory(file("work/empty")));
}

TEST_F(FilesTest, TellsAFolderThatCanBeListed) {
    fs::create_directories(file("open"));
    fs::create_directories(file("closed"));
    fs::permissions(file("closed"), fs::perms::none);
    write_bytes(file("plain"), "x");
    EXPECT_TRUE(is_readable_folder(path("open")));
    EXPECT_FALSE(is_readable_folder(path("plain")));
    EXPECT_FALSE(is_readable_folder(path("missing")));
    EXPECT_FALSE(is_readable_folder(u""));
    if (::geteuid() != 0) { // root lists every folder
        EXPECT_FALSE(is_readable_folder(path("closed")));
    }
    // Access is given back so that the folder can be cleaned up after the test.
    fs::permissions(file("closed"), fs::perms::owner_all);
}

TEST_F(FilesTest, TellsAFolderThatTakesNewFiles) {
    fs::create_directories(file("open"));
    fs::create_directories(file("locked"));
    // It can be listed and entered, but creating an entry takes the write permission, which is
    // missing.
    fs::permissions(file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    write_bytes(file("plain"), "x");
    EXPECT_TRUE(is_writable_folder(path("open")));
    EXPECT_FALSE(is_writable_folder(path("plain")));
    EXPECT_FALSE(is_writable_folder(path("missing")));
    EXPECT_FALSE(is_writable_folder(u""));
    if (::geteuid() != 0) { // root writes into every folder
        EXPECT_FALSE(is_writable_folder(path("locked")));
    }
    fs::permissions(file("locked"), fs::perms::owner_all);
}

TEST_F(FilesTest, ReadsAWholeFile) {
    // Large enough to span many pages, so a read that stops early would show.
    const std::string content(100000, 'z');
    write_bytes(file("big"), content);
    EXPECT_EQ(read_file(path("big")), content);
    EXPECT_FALSE(read_file(path("absent")).has_value());
}

TEST_F(FilesTest, MapsAWholeFileAndNothingForAMissingOrEmptyOne) {
    std::string content(100000, 'z');
    // A different last byte shows that the mapping reaches the very end.
    content[99999] = 'e';
    write_bytes(file("big"), content);
    write_bytes(file("empty"), "");
    const MappedFile big(path("big"));
    EXPECT_EQ(big.bytes(), content);
    // A mapping of length zero is an error to the system, so an empty file needs a path of its
    // own; the caller sees the same empty bytes as for a missing file.
    EXPECT_TRUE(MappedFile(path("empty")).bytes().empty());
    EXPECT_TRUE(MappedFile(path("absent")).bytes().empty());
}

} // namespace
} // namespace pelicardia::platform
