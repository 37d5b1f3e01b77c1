/*
 * Judges the named mutex from outside: is_held asks the kernel whether the lock file in the
 * runtime folder is locked, so a test does not have to take the mutex's word for it. Tests that
 * lock go through create, a check of the result, wait, and then release or destruction. The
 * fixture's temporary folder supplies XDG_RUNTIME_DIR, so the lock files land in a directory of
 * the test's own.
 */
#include "platform/named_mutex.h"

#include "platform/runtime_folder.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pelicardia::platform {
namespace {

namespace fs = std::filesystem;

class NamedMutexTest : public ::testing::Test {
protected:
    // Whether some open file holds the lock file of that name, asked without waiting.
    bool is_held(const std::string& file_name) const {
        const int probe = ::open((runtime_folder() + "/" + file_name).c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(probe, 0) << file_name;
        // flock ties a lock to one opening of the file, so this probe conflicts with a mutex held
        // in the same process too. If the lock is free, the probe takes it and the close gives it
        // back. errno has to be read before close can change it.
        const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(probe);
        return held;
    }

    testing::TemporaryFolder m_folder;
};

TEST_F(NamedMutexTest, WaitHoldsTheLockUntilRelease) {
    const auto mutex = NamedMutex::create(u"LacquerClass_Pelicardia");
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(is_held("LacquerClass_Pelicardia.lock"));
    mutex->wait();
    EXPECT_TRUE(is_held("LacquerClass_Pelicardia.lock"));
    mutex->release();
    EXPECT_FALSE(is_held("LacquerClass_Pelicardia.lock"));
}

TEST_F(NamedMutexTest, DestroyingAHeldMutexReleasesIt) {
    auto mutex = NamedMutex::create(u"Startup");
    ASSERT_TRUE(mutex);
    mutex->wait();
    mutex.reset();
    EXPECT_FALSE(is_held("Startup.lock"));
}

TEST_F(NamedMutexTest, ASecondOpeningOfTheNameWaitsForTheFirst) {
    const auto first = NamedMutex::create(u"Startup");
    const auto second = NamedMutex::create(u"Startup");
    ASSERT_TRUE(first && second);
    first->wait();
    // Atomic because the waiter writes it while this thread reads it.
    std::atomic<bool> second_holds = false;
    std::thread waiter([&] {
        second->wait();
        second_holds = true;
    });
    EXPECT_FALSE(second_holds);
    first->release();
    // After join the second wait has returned, so the lock seen below is the second mutex's.
    waiter.join();
    EXPECT_TRUE(second_holds);
    EXPECT_TRUE(is_held("Startup.lock"));
}

TEST_F(NamedMutexTest, NamesStayInsideTheRuntimeFolderAndDistinct) {
    const auto escaping = NamedMutex::create(u"../escape");
    // Were a space replaced by an underscore, these two names would share one lock file. Escaped,
    // the first becomes a%20b and the second stays a_b.
    const auto spaced = NamedMutex::create(u"a b");
    const auto underscored = NamedMutex::create(u"a_b");
    ASSERT_TRUE(escaping && spaced && underscored);
    EXPECT_FALSE(fs::exists(m_folder / "XDG_RUNTIME_DIR" / "escape.lock"));
    // Dots and slashes are escaped as well: "../" turns into %2E%2E%2F, which is a plain file
    // name.
    EXPECT_TRUE(fs::exists(fs::path(runtime_folder()) / "%2E%2E%2Fescape.lock"));
    spaced->wait();
    EXPECT_TRUE(is_held("a%20b.lock"));
    EXPECT_FALSE(is_held("a_b.lock"));
}

TEST_F(NamedMutexTest, CannotBeHadWithoutAPrivateRuntimeFolder) {
    fs::create_directory(m_folder / "XDG_RUNTIME_DIR" / "pelicardia");
    ::chmod((m_folder / "XDG_RUNTIME_DIR" / "pelicardia").c_str(), 0777);
    EXPECT_FALSE(NamedMutex::create(u"Startup"));
}

TEST_F(NamedMutexTest, AnEmptyNameIsNoName) {
    EXPECT_FALSE(NamedMutex::create(u""));
}

} // namespace
} // namespace pelicardia::platform
