#pragma once

#include "graphics/geometry.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace pelicardia {

class PixelSurface;

// The four values a display is created with and reports back.
struct DisplayParams {
    std::int32_t width = 0;       // W: 0 asks for the full screen width
    std::int32_t height = 0;      // H: 0 asks for the full screen height
    std::int32_t orientation = 4; // O: 0..3 a fixed orientation, 4 the device's own
    std::int32_t swap_effect = 1; // S: 1 discard; 0 is turned into 1

    friend bool operator==(const DisplayParams&, const DisplayParams&) = default;
};

struct ScreenInfo {
    Point size;  // the W and H in effect
    int dpi = 0; // vertical dots per inch
};

// Where frames go: a back buffer to draw into each frame, shown by present. One adapter is
// chosen at creation from the device profile (a real window, or memory only); the program
// cannot tell them apart. The display follows the main window's activation (the window layer
// suspends and resumes it): while the window is inactive no frame can be begun.
class Display {
public:
    // None when the adapter cannot be opened.
    static std::unique_ptr<Display> Create(platform::WindowHandle window,
                                           const DisplayParams& requested);
    virtual ~Display();

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const DisplayParams& parameters() const { return m_parameters; }
    // Logs the dots per inch and the size.
    ScreenInfo screen_info() const;

    // False while suspended; the frame is then skipped.
    bool begin_frame() const { return !m_suspended; }
    void suspend() { m_suspended = true; }
    void resume() { m_suspended = false; }
    // Valid until present; it keeps its pixels from one frame to the next.
    virtual PixelSurface& back_buffer() = 0;
    // Shows the frame; flags are always 0.
    void present(std::uint32_t flags);

    // Keeps the screen on and the device awake for a while; the loop calls it every few
    // seconds while keep-awake is on.
    virtual void reset_idle_timer() = 0;
    // Lets the screen blank and the device suspend again.
    virtual void allow_idle() = 0;

    // capture sees the back buffer of the next presented frame just before it is shown.
    void capture_next_frame(std::function<void(const PixelSurface&)> capture);
    bool capture_pending() const { return m_capture != nullptr; }
    // The colour around the frame where the window is not of the screen's shape.
    void set_surround_color(Color color) { m_surround = color; }
    Color surround_color() const { return m_surround; }
    // Every frame shown since the display opened.
    int frames_presented() const { return m_frames_presented; }

    // Pixel memory for off-screen surfaces: rows padded to 4 bytes, owned by the surface;
    // none when out of memory. Safe from any thread.
    static std::unique_ptr<PixelSurface> create_memory_surface(std::int32_t width,
                                                               std::int32_t height);
    // A surface that text can be drawn into; here the same as a memory surface.
    static std::unique_ptr<PixelSurface> create_dib_surface(std::int32_t width,
                                                            std::int32_t height);

protected:
    Display(const DisplayParams& parameters, int dpi);

    virtual void show_frame() = 0;

private:
    DisplayParams m_parameters;
    int m_dpi;
    bool m_suspended = false;
    int m_frames_presented = 0;
    Color m_surround{255, 255, 255, 255};
    std::function<void(const PixelSurface&)> m_capture;
};

} // namespace pelicardia
