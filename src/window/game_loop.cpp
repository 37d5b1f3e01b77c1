/*
 * Runs the message loop and ties the display's life to the window's. The constructor starts a
 * scripted run if there is one, then creates the window, the display and the hook that suspends
 * and resumes it; m_quit is cleared only when all of that has worked. In run, waiting messages
 * come first, then the next script step, then a frame, and rest sleeps when no frame is wanted.
 * Tick counts from the platform clock drive the frame rate and the keep-awake pulse, so both
 * follow the manual clock while a script has it installed.
 */
#include "window/game_loop.h"

#include "graphics/display/display.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "window/script.h"
#include "window/window_hook.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace pelicardia {

namespace {

constexpr std::uint32_t frame_rate_interval_ms = 500;
constexpr std::uint32_t keep_awake_interval_ms = 5000;
constexpr std::uint32_t largest_frame_rate_x100 = 99999;
// The low word of WM_ACTIVATE's wparam is 0 for a deactivation.
constexpr std::uintptr_t activation_state_mask = 0xFFFF;

// The rate is in hundredths of a frame per second: 5994 gives "059.94". The limit of 99999 keeps
// the first digit at 9 or below; a larger value would give a character beyond '9'.
std::array<char, 7> format_frame_rate(std::uint32_t frame_rate_x100) {
    const std::uint32_t v = std::min(frame_rate_x100, largest_frame_rate_x100);
    const auto digit = [](std::uint32_t value) { return static_cast<char>('0' + value); };
    return {digit(v / 10000),
            digit(v % 10000 / 1000),
            digit(v % 1000 / 100),
            '.',
            digit(v % 100 / 10),
            digit(v % 10),
            '\0'};
}

} // namespace

// The display follows the window's activation by itself, whatever a derived class makes of
// WM_ACTIVATE: it sees the message before the window does.
class ActivationFollower final : public WindowHook {
public:
    ActivationFollower(platform::WindowHandle window, Display& display) : m_display(display) {
        attach_hook(window);
    }
    ~ActivationFollower() = default;

    std::intptr_t on_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t,
                             bool&) override {
        if (message == platform::WM_ACTIVATE) {
            if ((wparam & activation_state_mask) != 0) {
                m_display.resume();
            } else {
                m_display.suspend();
            }
        }
        return 0;
    }

private:
    // Not owned: the display has to outlive the follower.
    Display& m_display;
};

GameLoop::GameLoop(const std::u16string& title, std::int32_t display_orientation)
    : m_title(title), m_display_orientation(display_orientation),
      m_script(start_script_from_environment()) {
    // Leaving early here or below keeps m_quit at its initial true, which is how run learns that
    // there is nothing to run.
    if (!Initialize(m_title)) {
        return;
    }
    m_display = Display::Create(window(), DisplayParams{0, 0, m_display_orientation, 1});
    if (!m_display) {
        return;
    }
    m_follower = std::make_unique<ActivationFollower>(window(), *m_display);
    m_keep_awake_tick = m_frame_rate_tick = platform::tick_count();
    m_frames = 0;
    m_frame_rate_x100 = 0;
    m_frame_rate_text = format_frame_rate(m_frame_rate_x100);
    m_quit = false;
}

GameLoop::~GameLoop() = default;

int GameLoop::run() {
    if (m_quit) {
        return 0;
    }
    platform::Message& message = current_message();
    for (;;) {
        // An inactive window blocks for its next message, so neither frames nor script steps
        // happen until it is activated again.
        if (is_inactive()) {
            if (!platform::get_message(message)) {
                return 1;
            }
        } else if (!platform::peek_message(message)) {
            // True means that messages were posted. They are dispatched before the next frame, so
            // the frame shows their effect.
            if (feed_script()) {
                continue;
            }
            if (!frame_wanted()) {
                rest();
                continue;
            }
            m_frame_due = false;
            if (frame_step()) {
                continue;
            }
            // Destroying the window leads to WM_DESTROY and so to on_destroy, which gives up the
            // display before run returns.
            platform::destroy_window(window());
            return 1;
        } else if (message.message == platform::WM_QUIT) {
            return 1;
        }
        platform::dispatch_message(message);
        m_frame_due = true;
    }
}

bool GameLoop::frame_wanted() const {
    // m_quit counts as a reason for a frame because only frame_step reports it to run; without it
    // a quit requested while nothing moves would leave the loop asleep.
    return m_frame_due || m_quit || is_moving() || (m_display && m_display->capture_pending());
}

// Sleeps until a message may have come, the keep-awake pulse or a scripted wait is due.
void GameLoop::rest() {
    const std::uint32_t now = platform::tick_count();
    std::optional<std::uint32_t> timeout;
    if (m_keep_awake && m_display) {
        // The signed difference stays right when the tick count wraps, and an overdue pulse comes
        // out negative. With the last pulse at 1000, now = 4000 leaves 2000 ms, and now = 6500
        // gives -500, which becomes 0.
        const auto left =
            static_cast<std::int32_t>(m_keep_awake_tick + keep_awake_interval_ms - now);
        timeout = static_cast<std::uint32_t>(std::max(left, 0));
    }
    if (const std::optional<std::uint32_t> wait = m_script ? m_script->wait_left() : std::nullopt) {
        // The nearer of the two deadlines wins. With neither, the timeout stays empty and only a
        // message ends the sleep.
        timeout = std::min(timeout.value_or(*wait), *wait);
    }
    platform::wait_message(timeout);
    keep_awake_if_due(platform::tick_count());
    on_rest_ended();
}

// A scripted run's next step comes only when the queue is empty, before the frame.
bool GameLoop::feed_script() {
    return m_script != nullptr && m_display != nullptr &&
           m_script->post_next(window(), *m_display, [this] { return is_busy(); });
}

void GameLoop::set_keep_awake(bool keep_awake) {
    m_keep_awake = keep_awake;
    if (!keep_awake && m_display) {
        m_display->allow_idle();
    }
}

void GameLoop::on_destroy() {
    // The follower goes first because it holds a reference to the display.
    m_follower.reset();
    m_display.reset();
}

// An override has to call this one, or the frame rate, the keep-awake pulse and the quit request
// stop working during frames.
bool GameLoop::frame_step() {
    ++m_frames;
    const std::uint32_t now = platform::tick_count();
    const std::uint32_t elapsed = now - m_frame_rate_tick;
    // The interval also keeps the division below away from 0. 30 frames in 500 ms give 30 * 100000
    // / 500 = 6000, shown as "060.00".
    if (elapsed >= frame_rate_interval_ms) {
        // Wide enough that no count of frames wraps.
        const std::uint64_t rate = std::uint64_t{m_frames} * 100000 / elapsed;
        m_frame_rate_x100 = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(rate, std::numeric_limits<std::uint32_t>::max()));
        m_frame_rate_text = format_frame_rate(m_frame_rate_x100);
        m_frames = 0;
        m_frame_rate_tick = now;
    }
    keep_awake_if_due(now);
    return !m_quit;
}

void GameLoop::keep_awake_if_due(std::uint32_t now) {
    if (m_keep_awake && now - m_keep_awake_tick >= keep_awake_interval_ms) {
        m_keep_awake_tick = now;
        if (m_display) {
            m_display->reset_idle_timer();
        }
    }
}

void GameLoop::on_activate() {
    // No pulse is sent while the loop blocks in an inactive window, so the interval starts afresh
    // instead of being overdue at once.
    m_keep_awake_tick = platform::tick_count();
}

} // namespace pelicardia
