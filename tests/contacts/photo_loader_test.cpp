/*
 * Runs a PhotoLoader against a real worker thread and scheduler, with the fixture itself as the
 * listener that collects delivered photos. A load passes a function to the worker, and its result
 * reaches the listener when the main thread runs the scheduler. The tests follow that path, then
 * interrupt it with a quit, a newer load and a cancel.
 */
#include "contacts/services/photo_loader.h"

#include "contacts/services/photo_decoder.h"
#include "graphics/render_surface.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/active_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

SharedRef<Picture> picture_of(Point size) {
    return SharedRef<Picture>(std::make_unique<PhotoPicture>(create_memory_surface(size)));
}

class PhotoLoaderTest : public ::testing::Test, public PhotoListener {
protected:
    // Members are destroyed in reverse order, which would take m_photos and m_threads before the
    // loader that reports into them. The loader is therefore dropped here first, then the
    // scheduler it uses, and last the message and window state shared between tests.
    ~PhotoLoaderTest() override {
        m_loader.reset();
        m_scheduler.reset();
        platform::reset_message_queue();
        platform::reset_windows();
    }

    void on_photo_loaded(SharedRef<Picture> photo) override {
        m_threads.push_back(std::this_thread::get_id());
        m_photos.push_back(std::move(photo));
    }

    // Runs the completions that arrive until the loader has none on its way.
    void wait() {
        // is_loading() stays true until the completion has run here, so a load that never returns
        // would keep this loop going.
        while (m_loader->is_loading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_scheduler->process_actives();
        }
    }

    std::unique_ptr<CActiveScheduler> m_scheduler =
        std::make_unique<CActiveScheduler>(u"LacquerClass_Test");
    std::unique_ptr<PhotoLoader> m_loader = std::make_unique<PhotoLoader>(*this);
    std::vector<SharedRef<Picture>> m_photos;
    std::vector<std::thread::id> m_threads;
};

TEST_F(PhotoLoaderTest, MakesThePhotoOnAWorkerAndHandsItOverOnTheMainThread) {
    std::thread::id worker;
    // The function writes to locals of the test, so wait() has to come before they go out of
    // scope.
    m_loader->load([&](std::stop_token) {
        worker = std::this_thread::get_id();
        return picture_of({4, 3});
    });
    EXPECT_TRUE(m_loader->is_loading());
    EXPECT_TRUE(m_photos.empty()) << "only through the scheduler";
    wait();
    ASSERT_EQ(m_photos.size(), 1u);
    EXPECT_EQ(m_photos[0]->size(), (Point{4, 3}));
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(m_threads[0], std::this_thread::get_id());

    std::thread::id next_worker;
    m_loader->load([&](std::stop_token) {
        next_worker = std::this_thread::get_id();
        return picture_of({1, 1});
    });
    wait();
    ASSERT_EQ(m_photos.size(), 2u);
    EXPECT_EQ(next_worker, worker) << "one worker for all the loads";
}

// Closing the program posts a quit, which ends a cancel's wait early; the loader still lets
// go of its load before it goes.
TEST_F(PhotoLoaderTest, GoesWithALoadOnItsWayWhenAQuitCutsItsCancelShort) {
    std::atomic<bool> started = false;
    m_loader->load([&](std::stop_token stop) {
        started = true;
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Keeps the worker busy for a while after the stop, so the load is still unfinished when
        // the pending quit ends the cancel's wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return picture_of({1, 1});
    });
    // Without this the loader could go before the worker had entered the load, and the case under
    // test would not arise.
    while (!started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Posted before the reset, so that the quit is already in the queue when the loader's
    // destruction waits for its load.
    platform::post_quit_message(0);
    m_loader.reset();
    EXPECT_TRUE(m_photos.empty());
    // The quit still reaches the loop, behind the completion's message.
    platform::Message message;
    // The count keeps a lost quit from looping on: get_message has to return false before ten
    // messages have been read.
    int messages = 0;
    while (platform::get_message(message) && messages < 10) {
        ++messages;
    }
    EXPECT_LT(messages, 10);
}

TEST_F(PhotoLoaderTest, ALoadOnItsWayIsStoppedAndDroppedByTheNextOrACancel) {
    // Returns a picture even though it was stopped, so the tests also show that a late result is
    // thrown away. Its loop ends only on a stop, which the next load or the cancel must therefore
    // request.
    const auto until_stopped = [](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return picture_of({1, 1});
    };
    m_loader->load(until_stopped);
    m_loader->load([](std::stop_token) { return picture_of({2, 2}); });
    wait();
    ASSERT_EQ(m_photos.size(), 1u);
    EXPECT_EQ(m_photos[0]->size(), (Point{2, 2}));

    m_loader->load(until_stopped);
    m_loader->cancel();
    EXPECT_FALSE(m_loader->is_loading());
    // Gives a leftover completion the chance to run; the count of photos must stay at 1.
    m_scheduler->process_actives();
    EXPECT_EQ(m_photos.size(), 1u) << "nothing of the cancelled one";
}

} // namespace
} // namespace pelicardia
