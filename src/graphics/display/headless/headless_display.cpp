/*
 * Builds the display that keeps its frames in memory, with a back buffer of the size in effect and
 * no window.
 */
#include "graphics/display/headless/headless_display.h"

#include "graphics/render_surface.h"
#include "platform/device_profile.h"

#include <utility>

namespace pelicardia {

HeadlessDisplay::HeadlessDisplay(const DisplayParams& parameters, int dpi,
                                 std::unique_ptr<PixelSurface> back_buffer)
    : Display(parameters, dpi), m_back_buffer(std::move(back_buffer)) {}

HeadlessDisplay::~HeadlessDisplay() = default;

std::unique_ptr<Display> open_headless_display(const DisplayParams& parameters,
                                               const platform::DeviceProfile& profile) {
    std::unique_ptr<PixelSurface> back_buffer =
        create_memory_surface({parameters.width, parameters.height});
    // Checked before the display is built, because back_buffer() dereferences the pointer without
    // a test and so relies on it being set.
    if (!back_buffer) {
        return nullptr;
    }
    return std::make_unique<HeadlessDisplay>(parameters, profile.dpi, std::move(back_buffer));
}

} // namespace pelicardia
