/*
 * Runs ThumbnailCache with a read function of the fixture in place of a real photo decoder. A find
 * that misses starts a read on a worker thread, and its result reaches the cache when settle lets
 * the scheduler process it on the test's thread. What the worker records is shared under m_mutex,
 * while m_ready is filled by the listener call. A semaphore can hold the worker inside a read, so
 * that a test can ask for more or change a contact meanwhile.
 */
#include "screens/thumbnail_cache.h"

#include "contacts/document.h"
#include "contacts/services/photo_decoder.h"
#include "graphics/render_surface.h"
#include "platform/message_queue.h"
#include "runtime/active_scheduler.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

constexpr Point thumb{10, 10};
// A 10 x 10 thumbnail with its bookkeeping takes a little over 200 bytes.
constexpr std::size_t three_thumbnails = 3 * (10 * 10 * 2 + 128);

// The tests look at the size of a picture and not at its pixels, so the surface is left as
// created.
SharedRef<Picture> picture_of(Point size) {
    return SharedRef<Picture>(std::make_unique<PhotoPicture>(create_memory_surface(size)));
}

class ThumbnailCacheTest : public ::testing::Test, public ThumbnailListener {
protected:
    // Reset by hand because members die in reverse order: the mutex, the vectors and the gate are
    // declared after the cache and would be gone before it, although its read function uses them.
    // The scheduler follows the cache and the document, and the queue is emptied last.
    ~ThumbnailCacheTest() override {
        m_cache.reset();
        m_document.reset();
        m_scheduler.reset();
        platform::reset_message_queue();
    }

    void on_thumbnail_ready(ContactId id) override { m_ready.push_back(id); }

    // Contacts with an even id have a photo; every read is recorded with its thread.
    SharedRef<Picture> read(ContactId id, Point size) {
        {
            // The lock ends before the wait at the gate; held across it, reads() would block the
            // test while the worker waits.
            const std::lock_guard lock(m_mutex);
            m_reads.push_back(id);
            m_threads.push_back(std::this_thread::get_id());
        }
        if (m_gate_closed) {
            // Takes one permit for each read, so release(n) lets n reads through.
            m_gate.acquire();
        }
        // An empty reference stands for a contact without a photo.
        return id % 2 == 0 ? picture_of(size) : SharedRef<Picture>();
    }
    ThumbnailCache& make_cache(std::size_t budget) {
        m_cache = std::make_unique<ThumbnailCache>(
            [this](ContactId id, Point size, std::stop_token) { return read(id, size); }, budget);
        m_cache->add_listener(*this);
        return *m_cache;
    }
    // Runs the completions that arrive until nothing is on its way.
    void settle() {
        // There is no time limit: with the gate closed, the permits for all expected reads must be
        // released first, or this loops for ever.
        while (m_cache->is_loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_scheduler->process_actives();
        }
    }
    std::vector<ContactId> reads() {
        // Copied under the lock, as a worker may be appending.
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }

    testing::TemporaryFolder m_folder;
    std::unique_ptr<CActiveScheduler> m_scheduler =
        std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
    std::unique_ptr<Document> m_document = std::make_unique<Document>(DocumentFiles{
        m_folder.file("contacts"), m_folder.file("records.db"), m_folder.file("fav.xml"), u""});
    std::unique_ptr<ThumbnailCache> m_cache;
    std::mutex m_mutex;
    std::vector<ContactId> m_reads;
    std::vector<std::thread::id> m_threads;
    std::vector<ContactId> m_ready;
    // To be set before the first find, because the worker reads it without the lock.
    bool m_gate_closed = false;
    std::counting_semaphore<16> m_gate{0};
};

TEST_F(ThumbnailCacheTest, AMissIsDecodedOnAWorkerAndToldOnTheMainThread) {
    ThumbnailCache& cache = make_cache(three_thumbnails);
    EXPECT_EQ(cache.find(2, thumb), nullptr) << "not ready at once";
    EXPECT_TRUE(cache.is_loading());
    EXPECT_TRUE(m_ready.empty()) << "only through the scheduler";
    settle();
    EXPECT_EQ(m_ready, std::vector<ContactId>{2});
    const Picture* photo = cache.find(2, thumb);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->size(), thumb);
    EXPECT_NE(m_threads.at(0), std::this_thread::get_id());
    EXPECT_EQ(reads(), std::vector<ContactId>{2}) << "a hit reads nothing";
}

TEST_F(ThumbnailCacheTest, AContactWithoutAPhotoIsReadOnce) {
    ThumbnailCache& cache = make_cache(three_thumbnails);
    cache.find(3, thumb);
    settle();
    // The empty answer is kept as well, so this second find starts no read.
    EXPECT_EQ(cache.find(3, thumb), nullptr);
    EXPECT_FALSE(cache.is_loading());
    EXPECT_EQ(reads(), std::vector<ContactId>{3});
    EXPECT_TRUE(m_ready.empty()) << "its row shows the initials as it did";
}

TEST_F(ThumbnailCacheTest, TheRowsAskedForLastAreDecodedFirst) {
    ThumbnailCache& cache = make_cache(three_thumbnails);
    m_gate_closed = true;
    // The first find sets the worker on 2, where the gate holds it; 4, 6 and 8 wait meanwhile.
    for (ContactId id = 2; id <= 8; id += 2) {
        cache.find(id, thumb);
    }
    // Moves the waiting 4 to the front instead of adding it twice. The newest go first, so 4, 8
    // and 6 follow 2, and four permits are enough.
    cache.find(4, thumb); // scrolled back to it
    m_gate.release(4);
    settle();
    EXPECT_EQ(reads(), (std::vector<ContactId>{2, 4, 8, 6}));
}

TEST_F(ThumbnailCacheTest, MemoryStaysWithinTheBudgetDroppingTheLeastRecentlyDrawn) {
    ThumbnailCache& cache = make_cache(three_thumbnails);
    // Settling after each find fixes the age order as 2, 4, 6. The budget is 3 * (200 + 128) = 984
    // bytes, so a fourth thumbnail exceeds it once an entry takes more than 246 bytes.
    for (ContactId id : {2, 4, 6}) {
        cache.find(id, thumb);
        settle();
    }
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_NE(cache.find(2, thumb), nullptr) << "drawn again, so 4 is now the oldest";
    cache.find(8, thumb);
    settle();
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_NE(cache.find(2, thumb), nullptr);
    EXPECT_NE(cache.find(6, thumb), nullptr);
    EXPECT_NE(cache.find(8, thumb), nullptr);
    // Asked last, since this miss starts a decode that changes what the cache holds.
    EXPECT_EQ(cache.find(4, thumb), nullptr) << "dropped, and asked for again";
    EXPECT_TRUE(cache.is_loading());
}

TEST_F(ThumbnailCacheTest, EachSizeIsAThumbnailOfItsOwn) {
    ThumbnailCache& cache = make_cache(three_thumbnails);
    cache.find(2, thumb);
    settle();
    // The same contact at another size is a miss, so the size belongs to the key.
    EXPECT_EQ(cache.find(2, {5, 5}), nullptr);
    settle();
    ASSERT_NE(cache.find(2, {5, 5}), nullptr);
    EXPECT_EQ(cache.find(2, {5, 5})->size(), (Point{5, 5}));
}

TEST_F(ThumbnailCacheTest, AChangedContactMakesEveryThumbnailBeReadAgain) {
    ThumbnailCache& cache = make_cache(three_thumbnails);
    cache.find(2, thumb);
    settle();
    cache.on_document_refresh({.list = true});
    EXPECT_NE(cache.find(2, thumb), nullptr) << "the list's order alone changed";
    cache.on_document_refresh({.contact = true});
    EXPECT_EQ(cache.find(2, thumb), nullptr);
    settle();
    EXPECT_NE(cache.find(2, thumb), nullptr);
    EXPECT_EQ(reads(), (std::vector<ContactId>{2, 2}));
}

TEST_F(ThumbnailCacheTest, ADecodeThatBeganBeforeAChangeIsReadAgain) {
    ThumbnailCache& cache = make_cache(three_thumbnails);
    m_gate_closed = true;
    cache.find(2, thumb);
    cache.on_document_refresh({.contact = true});
    // One permit is for the read the change has outdated, the other for its repetition. The
    // outdated result is not announced.
    m_gate.release(2);
    settle();
    EXPECT_EQ(reads(), (std::vector<ContactId>{2, 2}));
    EXPECT_EQ(m_ready, std::vector<ContactId>{2}) << "told once, of the fresh one";
    EXPECT_NE(cache.find(2, thumb), nullptr);
}

} // namespace
} // namespace pelicardia
