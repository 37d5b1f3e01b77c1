#pragma once

#include "graphics/display/display.h"

#include <memory>

namespace pelicardia {

namespace platform {
struct DeviceProfile;
}

// Frames that go nowhere but memory: for tests, CI and scripted runs, where a frame is seen
// by capturing it.
class HeadlessDisplay final : public Display {
public:
    HeadlessDisplay(const DisplayParams& parameters, int dpi,
                    std::unique_ptr<PixelSurface> back_buffer);
    ~HeadlessDisplay() override;

    PixelSurface& back_buffer() override { return *m_back_buffer; }
    void reset_idle_timer() override { ++m_idle_timer_resets; }
    void allow_idle() override {}

    int idle_timer_resets() const { return m_idle_timer_resets; }

private:
    void show_frame() override {}

    std::unique_ptr<PixelSurface> m_back_buffer;
    int m_idle_timer_resets = 0;
};

// None when the back buffer cannot be had.
std::unique_ptr<Display> open_headless_display(const DisplayParams& parameters,
                                               const platform::DeviceProfile& profile);

} // namespace pelicardia
