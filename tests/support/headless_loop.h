#pragma once

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/app_instance.h"
#include "support/environment.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelicardia::testing {

// A loop of type Loop on a headless display of a 240 x 320 screen, with the AppInstance that its
// window needs. The window, the queue and any installed clock go at the end.
template <typename Loop>
class HeadlessLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_environment.set("PELICARDIA_DISPLAY", "headless");
        m_environment.set("PELICARDIA_SCREEN", "240x320");
        m_instance = std::make_unique<AppInstance>();
    }
    void TearDown() override {
        if (m_loop) {
            platform::destroy_window(m_loop->window());
        }
        m_loop.reset();
        m_instance.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
    }

    Loop& start() {
        m_loop = std::make_unique<Loop>();
        return *m_loop;
    }

    TemporaryFolder m_folder;
    Environment m_environment;
    std::unique_ptr<AppInstance> m_instance;
    std::unique_ptr<Loop> m_loop;
};

} // namespace pelicardia::testing
