/*
 * Shows frames in an SDL window and connects that window to the platform layer. open_sdl_display
 * starts video, settles the screen and window sizes, makes the back buffer and then the window,
 * renderer and texture, and hands them all to SdlDisplay, which registers itself and its event
 * pump. A presented frame is copied from the back buffer to the texture and from there scaled into
 * the window; an exposed window repeats only the second step. When a needed part cannot be made
 * the result is null, and SdlWindowParts releases what already exists.
 */
#include "graphics/display/sdl/sdl_display.h"

#include "graphics/display/frame_fit.h"
#include "graphics/display/sdl/sdl_clipboard.h"
#include "graphics/display/sdl/sdl_events.h"
#include "graphics/render_surface.h"
#include "platform/device_profile.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/log.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace pelicardia {

namespace {

// SDL's objects, released in the reverse order of their making.
struct SdlWindowParts {
    // Null means not made yet: open_window fills these in from top to bottom, and the destructor
    // skips those it did not reach.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    SdlWindowParts() = default;
    // A copy would destroy the same SDL objects a second time.
    SdlWindowParts(const SdlWindowParts&) = delete;
    SdlWindowParts& operator=(const SdlWindowParts&) = delete;
    ~SdlWindowParts() {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }
};

// One object serves two callers: the program draws and presents through Display, while the window
// layer shows and raises the same SDL window through NativeWindow.
class SdlDisplay final : public Display, public platform::NativeWindow {
public:
    // The event pump takes the SDL window from m_parts, since the parts parameter has been moved
    // from by then. Its callback holds this, which stays valid because a Display can be neither
    // copied nor moved.
    SdlDisplay(platform::WindowHandle window, const DisplayParams& parameters, int dpi,
               std::unique_ptr<SdlWindowParts> parts, std::unique_ptr<PixelSurface> back_buffer)
        : Display(parameters, dpi), m_window(window), m_parts(std::move(parts)),
          m_back_buffer(std::move(back_buffer)),
          m_events(window, m_parts->window, parameters.width, parameters.height,
                   [this] { show_texture(); }) {
        // Registered in the body, when the members that show, raise and the pump work with have
        // been built.
        platform::attach_native_window(m_window, this);
        platform::install_input_pump(&m_events);
    }

    ~SdlDisplay() override {
        // Withdrawn while the pump and the SDL window still exist; the members are destroyed only
        // after this body.
        platform::install_input_pump(nullptr);
        platform::attach_native_window(m_window, nullptr);
    }

    PixelSurface& back_buffer() override { return *m_back_buffer; }
    void reset_idle_timer() override { SDL_DisableScreenSaver(); }
    void allow_idle() override { SDL_EnableScreenSaver(); }

    void show(int command) override {
        switch (command) {
        case platform::SW_HIDE:
            SDL_HideWindow(m_parts->window);
            break;
        case platform::SW_MINIMIZE:
            SDL_MinimizeWindow(m_parts->window);
            break;
        case platform::SW_RESTORE:
        case platform::SW_SHOWNORMAL_RESTORE:
            // Restoring undoes a minimize and showing undoes a hide; the window may be in either
            // state, so both are called.
            SDL_RestoreWindow(m_parts->window);
            SDL_ShowWindow(m_parts->window);
            break;
        // Other show commands simply make the window visible.
        default:
            SDL_ShowWindow(m_parts->window);
            break;
        }
    }
    void raise() override { SDL_RaiseWindow(m_parts->window); }

private:
    void show_frame() override {
        // The texture was made with the back buffer's size, so the whole of it is replaced. The
        // pitch must be passed along because rows are padded to 4 bytes: three 2-byte pixels take
        // 8 bytes, not 6.
        SDL_UpdateTexture(m_parts->texture, nullptr, m_back_buffer->pixels(),
                          m_back_buffer->pitch());
        show_texture();
    }

    // The last frame stays in the texture, so an exposed or resized window can show it again.
    void show_texture() {
        Point output;
        // Measured anew each time, so a resized window gets a new fit. The size is in the
        // renderer's output pixels, the unit that the target rectangle is given in.
        SDL_GetRendererOutputSize(m_parts->renderer, &output.x, &output.y);
        const Rect frame = fit_frame({parameters().width, parameters().height}, output);
        const SDL_Rect target{frame.left, frame.top, frame.right - frame.left,
                              frame.bottom - frame.top};
        // The bars show the colour as the frame's 16 bits show it.
        const Pixel surround = to_rgb565(surround_color());
        // Repeats the top bits in the freed low ones, so that full intensity stays full: 31 in 5
        // bits becomes 248 | 7 = 255, where a plain shift would stop at 248. With 6 bits, 63
        // becomes 252 | 3 = 255.
        const auto widen = [](unsigned value, unsigned bits) {
            return static_cast<Uint8>(value << (8 - bits) | value >> (2 * bits - 8));
        };
        SDL_SetRenderDrawColor(m_parts->renderer, widen(surround >> 11, 5),
                               widen(surround >> 5 & 0x3F, 6), widen(surround & 0x1F, 5), 255);
        // SDL does not keep the renderer's contents after a present, so the bars must be painted
        // again along with the frame.
        SDL_RenderClear(m_parts->renderer);
        SDL_RenderCopy(m_parts->renderer, m_parts->texture, nullptr, &target);
        SDL_RenderPresent(m_parts->renderer);
    }

    platform::WindowHandle m_window;
    // The order of these members matters: the pump is built from the parts, and since destruction
    // runs backwards, the clipboard and the pump are gone before the parts close the window and
    // quit SDL.
    std::unique_ptr<SdlWindowParts> m_parts;
    std::unique_ptr<PixelSurface> m_back_buffer;
    SdlEventPump m_events;
    SdlClipboard m_clipboard;
};

// The reason goes to standard error as well: without a window the program ends at once.
void report_failure(const char* what) {
    const std::string line = std::string("SdlDisplay: ") + what + ": " + SDL_GetError() + "\n";
    log() << line;
    std::fputs(line.c_str(), stderr);
}

// Signals belong to the program's own watcher, and the screen may blank until the program asks
// to keep it on. SDL_Quit, in the parts' destructor, balances it.
std::unique_ptr<SdlWindowParts> start_video() {
    // Both hints must be set before video starts, as SDL reads them while it initializes.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        report_failure("SDL_InitSubSystem");
        return nullptr;
    }
    // Made only once video has started, so a failed start does not reach the SDL_Quit in the
    // destructor.
    return std::make_unique<SdlWindowParts>();
}

// The desktop's area that windows may take; none when the display cannot tell.
std::optional<Point> usable_area() {
    SDL_Rect usable{};
    // Asks about the first display. Failing here does not stop the opening: open_sdl_display then
    // goes by the requested size and zoom.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        report_failure("SDL_GetDisplayUsableBounds");
        return std::nullopt;
    }
    return Point{usable.w, usable.h};
}

bool open_window(SdlWindowParts& parts, platform::WindowHandle window, Point screen,
                 Point window_size, Uint32 flags) {
    const std::string title = platform::utf16_to_utf8(platform::window_text(window));
    // Each result is stored in parts at once, so after a failure further down the caller's parts
    // still own what was made.
    parts.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    window_size.x, window_size.y, flags);
    if (parts.window == nullptr) {
        report_failure("SDL_CreateWindow");
        return false;
    }
    parts.renderer = SDL_CreateRenderer(parts.window, -1, 0);
    if (parts.renderer == nullptr) {
        report_failure("SDL_CreateRenderer");
        return false;
    }
    // The format has to match the back buffer's 16-bit pixels, which show_frame copies in
    // unconverted. Streaming access suits a texture that is rewritten with each frame.
    parts.texture = SDL_CreateTexture(parts.renderer, SDL_PIXELFORMAT_RGB565,
                                      SDL_TEXTUREACCESS_STREAMING, screen.x, screen.y);
    if (parts.texture == nullptr) {
        report_failure("SDL_CreateTexture");
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Display> open_sdl_display(platform::WindowHandle window,
                                          const DisplayParams& parameters,
                                          const platform::DeviceProfile& profile) {
    std::unique_ptr<SdlWindowParts> parts = start_video();
    if (!parts) {
        return nullptr;
    }
    DisplayParams in_effect = parameters;
    const std::optional<Point> usable = usable_area();
    Point window_size;
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    // Here the usable area replaces the requested size, and the display reports it as its
    // parameters. Without a known area the profile's wish cannot be met and the window is sized as
    // usual.
    if (profile.screen_auto && usable) {
        in_effect.width = usable->x;
        in_effect.height = usable->y;
        window_size = *usable;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        const Point screen = {parameters.width, parameters.height};
        const int zoom = std::max(profile.zoom, 1);
        // With no known area, one that exactly holds the zoom stands in for it: zoom 2 on 320x240
        // gives 640x480, which fits at 2. A zoom of 0 gets the screen's own size and so opens at
        // 1.
        window_size = initial_window_size(screen, profile.zoom,
                                          usable.value_or(Point{screen.x * zoom, screen.y * zoom}));
    }
    // Taken after the choice above, so that the back buffer, the texture and the reported
    // parameters share one size.
    const Point screen = {in_effect.width, in_effect.height};
    std::unique_ptr<PixelSurface> back_buffer = create_memory_surface(screen);
    if (!back_buffer || !open_window(*parts, window, screen, window_size, flags)) {
        return nullptr;
    }
    return std::make_unique<SdlDisplay>(window, in_effect, profile.dpi, std::move(parts),
                                        std::move(back_buffer));
}

} // namespace pelicardia
