/*
 * Drives a PhotoQueue with a reader function that the tests can hold up, then checks which
 * contacts were read, in what order, and what the listener was told. Requests go in on the main
 * thread, the worker reads them, and photos come back when the scheduler runs. A gate and a
 * stop-waiting contact freeze the worker at known points, so orders can be compared exactly. The
 * reader's records are shared by both threads and are guarded by a mutex or atomic.
 */
#include "contacts/services/photo_queue.h"

#include "contacts/services/photo_decoder.h"
#include "graphics/render_surface.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

constexpr Point thumb{4, 4};

class PhotoQueueTest : public ::testing::Test, public PhotoQueueListener {
protected:
    // The queue goes first because its reader uses the mutex, the gate and the vectors, which are
    // declared after m_queue and would otherwise be destroyed before it.
    ~PhotoQueueTest() override {
        m_queue.reset();
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
    }

    void on_photo_loaded(const PhotoRequest& request, SharedRef<Picture> photo) override {
        m_told.push_back(request.id);
        m_threads.push_back(std::this_thread::get_id());
        m_photos.push_back(std::move(photo));
    }

    // Each read is recorded, then waits for the gate while it is closed; a read of a contact
    // with stop_reads waits for its stop instead.
    PhotoQueue& make_queue(std::size_t kept_requests = 16) {
        m_queue = std::make_unique<PhotoQueue>(
            [this](ContactId id, Point size, std::stop_token stop) {
                {
                    const std::lock_guard lock(m_mutex);
                    m_reads.push_back(id);
                }
                // m_waits_for_stop is a plain field that the worker reads, so a test sets it
                // before its first request.
                if (id == m_waits_for_stop) {
                    while (!stop.stop_requested()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                } else if (m_gate_closed) {
                    // A read waiting here does not look at its stop and is not freed by opening
                    // m_gate_closed. It needs a permit, so a test releases one for each read it
                    // has blocked.
                    m_gate.acquire();
                }
                // Counted before the picture is created and returned, so made() says how many
                // reads got this far, not what the queue has received.
                ++m_reads_done;
                return SharedRef<Picture>(
                    std::make_unique<PhotoPicture>(create_memory_surface(size)));
            },
            *this, kept_requests);
        return *m_queue;
    }
    std::vector<ContactId> reads() {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }
    // Waits, without running any completion, until the worker has made count photos.
    bool made(int count) {
        // Gives up after 5,000 sleeps of at least a millisecond. The final comparison is for
        // equality, so a read too many fails as well.
        for (int tries = 0; tries < 5000 && m_reads_done < count; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_reads_done == count;
    }
    void settle() {
        while (m_queue->is_loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_scheduler->process_actives();
        }
    }

    std::unique_ptr<CActiveScheduler> m_scheduler =
        std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
    std::unique_ptr<PhotoQueue> m_queue;
    std::mutex m_mutex;
    std::vector<ContactId> m_reads;
    std::atomic<int> m_reads_done = 0;
    std::atomic<bool> m_gate_closed = false;
    // Permits add up when released ahead of time, so release(3) lets three reads through whether
    // or not they have arrived yet.
    std::counting_semaphore<16> m_gate{0};
    ContactId m_waits_for_stop = -1;
    std::vector<ContactId> m_told;
    std::vector<std::thread::id> m_threads;
    std::vector<SharedRef<Picture>> m_photos;
};

// Request 1 is taken up at once and blocks at the gate while 2 and 3 queue behind it. The newest
// waiting request goes next, hence 1, 3, 2. No completion runs before settle(), which proves the
// worker moves on by itself.
TEST_F(PhotoQueueTest, TheWorkerGoesOnToTheNewestRequestWithoutTheMainThread) {
    PhotoQueue& queue = make_queue();
    m_gate_closed = true;
    for (ContactId id : {1, 2, 3}) {
        queue.want({id, thumb});
    }
    EXPECT_TRUE(queue.is_loading());
    m_gate.release(3);
    ASSERT_TRUE(made(3)) << "no completion ran, and the worker did not wait for one";
    EXPECT_EQ(reads(), (std::vector<ContactId>{1, 3, 2}));
    EXPECT_TRUE(m_told.empty()) << "only through the scheduler";
    settle();
    EXPECT_EQ(m_told, (std::vector<ContactId>{1, 3, 2}));
    EXPECT_EQ(m_threads.at(0), std::this_thread::get_id());
    EXPECT_EQ(m_photos.at(0)->size(), thumb);
    EXPECT_FALSE(queue.is_loading());
}

TEST_F(PhotoQueueTest, OnlyTheNewestRequestsWaitAndNoneIsReadTwice) {
    PhotoQueue& queue = make_queue(2);
    m_gate_closed = true;
    queue.want({1, thumb});
    // With room for two, 2 and 3 wait until 4 pushes out 2. The repeated 1 is being read and the
    // repeated 4 is already waiting, so neither adds a read, and the order becomes 1, 4, 3.
    for (ContactId id : {2, 3, 4, 1, 4}) {
        queue.want({id, thumb});
    }
    m_gate.release(3);
    ASSERT_TRUE(made(3));
    queue.want({4, thumb}); // made, and not yet handed over
    m_gate_closed = false;
    settle();
    EXPECT_EQ(reads(), (std::vector<ContactId>{1, 4, 3})) << "2 was forgotten";
    EXPECT_EQ(m_told, (std::vector<ContactId>{1, 4, 3}));
    queue.want({4, {2, 2}});
    settle();
    EXPECT_EQ(reads().back(), 4) << "another size is another photo";
}

TEST_F(PhotoQueueTest, ARestartDropsWhatWasMadeBeforeItAndAsksForItAgain) {
    PhotoQueue& queue = make_queue();
    queue.want({1, thumb});
    ASSERT_TRUE(made(1));
    m_gate_closed = true;
    queue.want({2, thumb});
    // Makes sure the worker is inside the read of 2 before the restart; otherwise 2 would merely
    // be waiting and would be read once.
    while (reads().size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    queue.restart(); // 1 is made and 2 is being read
    // Opened before the permit is released, so the blocked read uses up the single permit and the
    // repeated reads pass freely. The restart asks for 2 and 1 again, the newer first, which gives
    // the reads 1, 2, 2, 1.
    m_gate_closed = false;
    m_gate.release(1);
    settle();
    EXPECT_EQ(reads(), (std::vector<ContactId>{1, 2, 2, 1}));
    EXPECT_EQ(m_told, (std::vector<ContactId>{2, 1})) << "each told once, of the fresh read";
}

// At the reset, 1 is made but not delivered, 2 is being read and 3 is waiting. The read of 2
// returns only on a stop, so the queue has to request one in order to go.
TEST_F(PhotoQueueTest, GoesWithADecodeOnItsWayAndWithAMadePhotoNotYetHandedOver) {
    PhotoQueue& queue = make_queue();
    m_waits_for_stop = 2;
    queue.want({1, thumb});
    ASSERT_TRUE(made(1));
    queue.want({2, thumb});
    queue.want({3, thumb});
    while (reads().size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_queue.reset();
    EXPECT_EQ(reads(), (std::vector<ContactId>{1, 2})) << "what waited is not read";
    m_scheduler->process_actives();
    EXPECT_TRUE(m_told.empty()) << "the completion went with the queue";

    // A queue that never decoded anything goes as well.
    make_queue();
    m_queue.reset();
}

} // namespace
} // namespace pelicardia
