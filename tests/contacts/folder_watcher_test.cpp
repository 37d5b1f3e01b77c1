/*
 * Tests that a folder watcher merges a burst of file changes into one callback, stays silent once
 * destroyed and reports a folder it cannot watch. The callbacks add to a counter in the fixture,
 * which the tests poll because calls arrive some time after the change.
 */
#include "contacts/services/folder_watcher.h"

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace pelicardia {
namespace {

class FolderWatcherTest : public ::testing::Test {
protected:
    // Waits for the callback to have come count times in all.
    bool calls_reach(int count) {
        // Accepts more calls than asked for, so a test must compare the exact count itself.
        return testing::eventually([&] { return m_calls.load() >= count; });
    }

    testing::TemporaryFolder m_folder;
    std::atomic<int> m_calls{0};
};

TEST_F(FolderWatcherTest, ABurstOfChangesGivesOneCall) {
    FolderWatcher watcher(m_folder.file(""), [this] { ++m_calls; });
    ASSERT_TRUE(watcher.is_watching());
    for (int i = 0; i < 20; ++i) {
        testing::write_bytes(m_folder / "card.vcf.tmp", std::string(i * 100, 'x'));
        std::filesystem::rename(m_folder / "card.vcf.tmp", m_folder / "card.vcf");
    }
    std::filesystem::remove(m_folder / "card.vcf");
    // The next change has to wait for this call, or it would join the burst and prove nothing.
    ASSERT_TRUE(calls_reach(1));
    // A later change comes as the very next call: the burst gave no second one.
    testing::write_bytes(m_folder / "other.vcf", "x");
    ASSERT_TRUE(calls_reach(2));
    EXPECT_EQ(m_calls.load(), 2);
}

TEST_F(FolderWatcherTest, StopsWhileChangesAreStillSettling) {
    {
        // The inner scope destroys the watcher right after the change, before the change has
        // settled into a call.
        FolderWatcher watcher(m_folder.file(""), [this] { ++m_calls; });
        testing::write_bytes(m_folder / "card.vcf", "x");
    }
    EXPECT_EQ(m_calls.load(), 0);
}

TEST_F(FolderWatcherTest, AFolderThatIsNotThereIsNotWatched) {
    FolderWatcher watcher(m_folder.file("missing"), [this] { ++m_calls; });
    EXPECT_FALSE(watcher.is_watching());
}

} // namespace
} // namespace pelicardia
