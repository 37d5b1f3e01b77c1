#include "platform/folder_watch.h"

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace pelicardia::platform {
namespace {

constexpr std::chrono::milliseconds quiet_period{200};

class FolderWatchTest : public ::testing::Test {
protected:
    // Waits for the callback to have come count times in all.
    bool calls_reach(int count) {
        return testing::eventually([&] { return m_calls.load() >= count; });
    }

    testing::TemporaryFolder m_folder;
    std::atomic<int> m_calls{0};
};

TEST_F(FolderWatchTest, ABurstOfChangesGivesOneCall) {
    FolderWatch watch(m_folder.file(""), quiet_period, [this] { ++m_calls; });
    ASSERT_TRUE(watch.is_watching());
    for (int i = 0; i < 20; ++i) {
        testing::write_bytes(m_folder / "card.vcf.tmp", std::string(i * 100, 'x'));
        std::filesystem::rename(m_folder / "card.vcf.tmp", m_folder / "card.vcf");
    }
    std::filesystem::remove(m_folder / "card.vcf");
    ASSERT_TRUE(calls_reach(1));
    // A later change comes as the very next call: the burst gave no second one.
    testing::write_bytes(m_folder / "other.vcf", "x");
    ASSERT_TRUE(calls_reach(2));
    EXPECT_EQ(m_calls.load(), 2);
}

// A writer that never pauses as long as the quiet period: the calls still come while it writes.
TEST_F(FolderWatchTest, ChangesThatNeverPauseStillGiveCalls) {
    FolderWatch watch(m_folder.file(""), quiet_period, [this] { ++m_calls; });
    ASSERT_TRUE(watch.is_watching());
    for (int i = 0; i < 100; ++i) {
        testing::write_bytes(m_folder / "card.vcf", std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_GE(m_calls.load(), 2);
}

// Scripted runs hold their time while a change settles: it must show from the write itself.
TEST_F(FolderWatchTest, SettlesFromTheChangeUntilItsCallHasReturned) {
    std::atomic<bool> settling_during_call = false;
    const FolderWatch* watching = nullptr;
    FolderWatch watch(m_folder.file(""), quiet_period, [&] {
        settling_during_call = watching->is_settling();
        ++m_calls;
    });
    watching = &watch;
    EXPECT_FALSE(watch.is_settling());
    testing::write_bytes(m_folder / "card.vcf", "x");
    EXPECT_TRUE(watch.is_settling());
    ASSERT_TRUE(calls_reach(1));
    EXPECT_TRUE(settling_during_call.load());
    EXPECT_TRUE(testing::eventually([&] { return !watch.is_settling(); }));
}

TEST_F(FolderWatchTest, AFirstLookIsOneCallAtOnceThatSettlesFromTheStart) {
    std::atomic<bool> release = false;
    FolderWatch watch(
        m_folder.file(""), quiet_period,
        [this, &release] {
            ++m_calls;
            testing::eventually([&] { return release.load(); });
        },
        FolderWatch::Start::with_first_look);
    EXPECT_TRUE(watch.is_settling()) << "settling before the first call has even begun";
    ASSERT_TRUE(calls_reach(1));
    EXPECT_TRUE(watch.is_settling());
    release = true;
    EXPECT_TRUE(testing::eventually([&] { return !watch.is_settling(); }));
    testing::write_bytes(m_folder / "card.vcf", "x");
    ASSERT_TRUE(calls_reach(2)) << "changes still come after it";
}

TEST_F(FolderWatchTest, StopsWhileChangesAreStillSettling) {
    {
        FolderWatch watch(m_folder.file(""), quiet_period, [this] { ++m_calls; });
        testing::write_bytes(m_folder / "card.vcf", "x");
    }
    EXPECT_EQ(m_calls.load(), 0);
}

// The folder's parent is watched for the folder's name alone: its other entries give no call,
// and the folder that takes the name is the one watched from then on.
TEST_F(FolderWatchTest, FollowsTheFolderThatTakesItsName) {
    const std::filesystem::path cards = m_folder / "cards";
    std::filesystem::create_directories(cards);
    FolderWatch watch((cards / "").u16string(), quiet_period, [this] { ++m_calls; });
    ASSERT_TRUE(watch.is_watching());
    // Time for a call that should not come.
    const auto no_call_yet = [] { std::this_thread::sleep_for(quiet_period * 3); };
    testing::write_bytes(m_folder / "ids", "x");
    std::filesystem::create_directories(m_folder / "photos");
    no_call_yet();
    EXPECT_EQ(m_calls.load(), 0) << "the parent's other entries";

    std::filesystem::rename(cards, m_folder / "aside");
    ASSERT_TRUE(calls_reach(1));
    std::filesystem::create_directories(cards);
    ASSERT_TRUE(calls_reach(2));
    testing::write_bytes(m_folder / "aside" / "card.vcf", "y");
    no_call_yet();
    EXPECT_EQ(m_calls.load(), 2) << "the folder that left the name";
    testing::write_bytes(cards / "card.vcf", "x");
    EXPECT_TRUE(calls_reach(3)) << "the folder that took the name";
}

TEST_F(FolderWatchTest, AFolderThatIsNotThereIsNotWatched) {
    FolderWatch watch(m_folder.file("missing"), quiet_period, [this] { ++m_calls; });
    EXPECT_FALSE(watch.is_watching());
}

} // namespace
} // namespace pelicardia::platform
