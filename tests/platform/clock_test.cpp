/*
 * Installs a manual clock as the one the tick and sleep functions use, and checks that its time
 * moves by sleeps and explicit advances alone.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace pelicardia::platform {
namespace {

TEST(Clock, InstalledManualClockMovesOnlyWhenToldAndSleepAdvancesIt) {
    // Sixteen ticks below the 32-bit limit, so the sleep of 32 ends at 16.
    ManualClock manual{0xFFFFFFF0u};
    install_clock(&manual);
    EXPECT_TRUE(clock().is_manual());
    EXPECT_EQ(tick_count(), 0xFFFFFFF0u);
    sleep_milliseconds(0x20);
    EXPECT_EQ(tick_count(), 0x10u); // wraps like the device's tick count
    manual.advance(5);
    EXPECT_EQ(tick_count(), 0x15u);
    // The clock is a local of this test and must be uninstalled before it goes out of scope.
    install_clock(nullptr);
    EXPECT_FALSE(clock().is_manual());
}

} // namespace
} // namespace pelicardia::platform
