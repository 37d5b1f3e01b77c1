/*
 * Runs a program of stacked forms on the game loop. Input goes to the top form, and frame_step
 * applies loading progress, ends the loading phase, animates, repaints what changed and sleeps.
 * show_loading puts up the loading form and starts a thread for load_long_operation; progress
 * crosses to the main thread through one atomic number, and a later frame notices that the thread
 * has ended. push_form and remove_form change the stack and start the transitions that following
 * frames advance and draw. The loader must have ended before anything it uses is destroyed.
 */
#include "app/application.h"

#include "controls/automatic_controls.h"
#include "graphics/damage.h"
#include "graphics/debug_text.h"
#include "graphics/display/display.h"
#include "graphics/fill.h"
#include "platform/clock.h"
#include "runtime/log.h"
#include "runtime/settings.h"
#include "runtime/thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

namespace pelicardia {

namespace {

// Bounds of the time step handed to animations: a frame on the same tick as the last still moves
// them by 1 ms, and one after a stall of 3 seconds by only 0.1 s.
constexpr double shortest_frame_seconds = 0.001;
constexpr double longest_frame_seconds = 0.1;
// The loading screen leaves the loader thread most of the processor.
constexpr int loading_frame_sleep_milliseconds = 50;
constexpr std::uint32_t frame_sleep_milliseconds = 10;
constexpr Pixel frame_rate_color = 0x07E0;
constexpr std::uint32_t diagnostics_check_milliseconds = 500;
// The loading animation runs for one more second before the program quits.
constexpr double quit_animation_start = -1.0;

// NaN compares unequal even to itself, so this mark has to be tested with std::isnan.
constexpr double no_progress = std::numeric_limits<double>::quiet_NaN();

// The frame rate shows while the log is switched on.
bool diagnostics_on() {
    std::uint32_t value = 0;
    reg_read_number(zarn_key, log_value, value);
    return value != 0;
}

} // namespace

// Runs the application's loading work once on its own thread.
class LoaderThread final : public Thread {
public:
    explicit LoaderThread(Application& application) : m_application(application) {}
    // The base waits for the thread only once this part is gone, and a body that has not even
    // begun would then find no run: wait here until the work is done.
    ~LoaderThread() override {
        std::unique_lock lock(m_mutex);
        // A thread that never got running sets no m_done and sends no signal; the second condition
        // keeps the wait from lasting for ever then.
        m_done_signal.wait(lock, [this] { return m_done || !is_running(); });
    }

    // Sleeps until the work is done, for at most limit.
    void wait_for_end(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_done_signal.wait_for(lock, limit, [this] { return m_done; });
    }

    void run() override {
        m_application.load_long_operation();
        // Locked only after the work, so that wait_for_end can take the mutex meanwhile. Notifying
        // under the lock holds back a waiting destructor, and with it the end of the condition
        // variable, until notify_all has returned.
        const std::lock_guard lock(m_mutex);
        m_done = true;
        m_done_signal.notify_all();
    }

private:
    Application& m_application;
    std::mutex m_mutex;
    std::condition_variable m_done_signal;
    bool m_done = false;
};

Application::Application(const std::u16string& title, std::int32_t display_orientation)
    : GameLoop(title, display_orientation), m_pending_progress(no_progress) {
    m_last_frame_tick = platform::tick_count();
    m_loading_skin.set_reloader(this);
    install_form_stack(this);
    install_controls();
    log() << u"Application::Application() this=" << reinterpret_cast<std::intptr_t>(this) << u"\n";
    detect_orientation();
}

Application::~Application() {
    log() << u"Application::~Application()\n";
    wait_for_loader();
    m_loading_form.reset();
    install_form_stack(nullptr);
}

void Application::wait_for_loader() {
    // Destroying the thread object is what waits, in its destructor. A second call, as from
    // ~Application after a derived destructor, finds null and returns at once.
    m_loader.reset();
}

void Application::on_key_down(KeyCode key) {
    // Noted even without a form, since is_moving reads it. Being a set, it holds a key that
    // repeats only once, so one key up clears it.
    m_keys_held.insert(key);
    if (Container* top = top_form()) {
        top->key_down(key);
    }
}

void Application::on_char(char16_t character) {
    if (Container* top = top_form()) {
        top->on_char(std::u16string_view(&character, 1));
    }
}

void Application::on_key_up(KeyCode key) {
    m_keys_held.erase(key);
    if (Container* top = top_form()) {
        top->key_up(key);
    }
}

void Application::on_pointer_down(int x, int y, std::uint32_t time) {
    m_pointer_held = true;
    if (Container* top = top_form()) {
        top->pointer_down({x, y, time, 0, 0});
    }
}

void Application::on_pointer_move(int x, int y, std::uint32_t time) {
    if (Container* top = top_form()) {
        top->pointer_move({x, y, time, 0, 0});
    }
}

void Application::on_pointer_up(int x, int y, std::uint32_t time) {
    m_pointer_held = false;
    if (Container* top = top_form()) {
        top->pointer_up({x, y, time, 0, 0});
    }
}

void Application::reload_forms_using(const Skin& skin) {
    for (Container* form : m_forms) {
        // Skins are matched by address, not by content, and hidden forms lower in the stack are
        // reloaded too.
        if (&form->skin() == &skin) {
            form->reload_skin();
        }
    }
}

void Application::push_form(Container& form) {
    const std::uint32_t started = platform::tick_count();
    form.reload_skin();
    form.set_visible(true);
    log() << u"Elapsed container->reload_skin() ts = "
          << (platform::tick_count() - started) * 0.001;
    // Read before the new form goes on the stack, while the old top is still the last entry; null
    // for the first form.
    Container* outgoing = top_form();
    m_transition.start_push(form, outgoing, screen_size(), m_clear_color);
    if (outgoing) {
        outgoing->set_visible(false);
    }
    m_forms.push_back(&form);
}

bool Application::remove_form(Container& form) {
    const auto found = std::find(m_forms.begin(), m_forms.end(), &form);
    if (found == m_forms.end()) {
        return false;
    }
    // With A, B and C stacked, taking off C shows B through a transition. Taking off A, which
    // push_form hid long ago, leaves C on top and visible.
    if (&form == top_form()) {
        m_forms.pop_back();
        m_transition.start_removal(form, screen_size(), m_clear_color);
    } else {
        m_forms.erase(found);
    }
    form.set_visible(false);
    if (Container* top = top_form()) {
        top->set_visible(true);
    }
    return true;
}

bool Application::show_loading(std::u16string_view skin_path, std::u16string_view language_path,
                               LoadingFormBuilder build) {
    if (m_loading_form) {
        fatal_error(u"Application::show_loading", u"Cannot call this twice");
    }
    m_loading_skin.load_language(language_path);
    m_loading_skin.load(std::u16string(skin_path), screen());
    m_loading_form = build(m_loading_skin, *this);
    m_loading_form->set_progress(0.0, false);
    // frame_step tests this flag together with is_running, so even a loader that ends before the
    // first frame gets its completion call.
    m_loading = true;
    push_form(*m_loading_form);
    m_loader = std::make_unique<LoaderThread>(*this);
    return m_loader->start();
}

void Application::request_quit_after_animation() {
    if (!m_loading_form) {
        request_quit();
        return;
    }
    // frame_step asks to quit once this time is back at 0 or more. It animates only the top form,
    // so the countdown relies on the loading form being on top.
    m_loading_form->set_animation_time(quit_animation_start);
    m_quit_after_animation = true;
}

void Application::set_loading_progress(double fraction) {
    // A newer value replaces one not yet taken: 0.3 and then 0.4 between two frames moves the bar
    // to 0.4 only.
    m_pending_progress.store(fraction);
}

bool Application::frame_step() {
    const std::uint32_t now = platform::tick_count();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x0000000A
    // gives 26 ms.
    const double seconds = std::clamp((now - m_last_frame_tick) * 0.001, shortest_frame_seconds,
                                      longest_frame_seconds);
    apply_loading_progress();
    if (m_loading && !(m_loader && m_loader->is_running())) {
        // Cleared before the call, so that is_loading and is_busy are already false inside it and
        // no later frame repeats it.
        m_loading = false;
        on_load_long_operation_complete();
    }
    // Asked for only now, because the completion call above may have changed the stack.
    if (Container* top = top_form()) {
        top->animate(seconds);
        if (top == m_loading_form.get()) {
            rest_while_loading();
        }
        m_transition.advance(seconds);
    }
    Display* shown = display();
    if (shown && shown->begin_frame()) {
        RenderSurface frame(shown->back_buffer());
        // The setting changes by hand, seldom: a look twice a second spares each frame a stat.
        if (!m_diagnostics_checked || now - m_diagnostics_tick >= diagnostics_check_milliseconds) {
            m_diagnostics = diagnostics_on();
            m_diagnostics_checked = true;
            m_diagnostics_tick = now;
        }
        const bool diagnostics = m_diagnostics;
        draw_frame(frame, diagnostics);
        if (diagnostics) {
            draw_debug_text(shown->back_buffer(), 0, 0, frame_rate_text(), frame_rate_color);
        }
        shown->set_surround_color(m_clear_color);
        shown->present(0);
    }
    // The tick from the start of this frame, so that the time spent drawing and sleeping counts in
    // the next step.
    m_last_frame_tick = now;
    if (m_quit_after_animation && m_loading_form && m_loading_form->animation_time() >= 0.0) {
        request_quit();
    }
    platform::sleep_milliseconds(frame_sleep_milliseconds);
    return GameLoop::frame_step();
}

void Application::draw_frame(RenderSurface& frame, bool diagnostics) {
    Container* top = top_form();
    Damage damage;
    if (top) {
        top->add_damage(damage, {0, 0});
    }
    const bool in_transition = m_transition.kind() != AnimationKind::NONE;
    // Partial repainting relies on the back buffer holding this form alone, at this size and on
    // this colour; a change in any of these makes the old pixels useless.
    if (in_transition || top != m_painted_form || m_clear_color != m_painted_clear ||
        frame.size() != m_painted_size || diagnostics) {
        damage.add_everything();
    }
    m_painted_form = in_transition ? nullptr : top;
    m_painted_clear = m_clear_color;
    m_painted_size = frame.size();
    if (damage.everything()) {
        fill_rect(frame, {0, 0}, frame.size(), m_clear_color);
        if (top) {
            // Also called when no transition runs, so a whole repaint always reaches the form
            // through here.
            m_transition.draw(frame, *top, m_clear_color);
        }
        return;
    }
    // Only a top form adds rectangles, so top is not null inside the loop; an empty stack gives it
    // no rounds.
    for (const Rect& rect : damage.rects()) {
        // paint starts from the whole form, and the clip confines it to the part being renewed. A
        // rectangle from (10, 20) to (50, 60) becomes the offset (10, 20) and the size (40, 40).
        const ClipScope clip(frame, rect.top_left(), rect.bottom_right() - rect.top_left());
        // What a control covers whatever lies under it needs no clear colour first.
        for (const Rect& piece : damage.uncovered(rect)) {
            fill_rect(frame, piece.top_left(), piece.bottom_right() - piece.top_left(),
                      m_clear_color);
        }
        top->paint(frame, {0, 0});
    }
}

bool Application::is_moving() const {
    // The waiting progress is only looked at, not taken, so that apply_loading_progress still
    // finds it in the next frame.
    if (m_loading || m_quit_after_animation || m_transition.kind() != AnimationKind::NONE ||
        !m_keys_held.empty() || m_pointer_held || !std::isnan(m_pending_progress.load())) {
        return true;
    }
    const Container* top = top_form();
    return top != nullptr && top->is_moving();
}

// Whatever starts after a rest moves from the next frame on as if frames had run all along.
void Application::on_rest_ended() {
    // After a rest of 5 seconds, a frame that follows at once steps by about 0.01 s instead of the
    // 0.1 s limit.
    m_last_frame_tick = platform::tick_count() - frame_sleep_milliseconds;
}

// On the real clock the main form need not wait out the sleep once the loader has ended.
void Application::rest_while_loading() {
    if (m_loader && m_loader->is_running() && !platform::clock().is_manual()) {
        m_loader->wait_for_end(std::chrono::milliseconds(loading_frame_sleep_milliseconds));
    } else {
        sleep_seconds(loading_frame_sleep_milliseconds * 0.001);
    }
}

ScreenInfo Application::screen() const {
    return display() ? display()->screen_info() : ScreenInfo{};
}

Point Application::screen_size() const {
    return screen().size;
}

void Application::apply_loading_progress() {
    // Taking the value and marking the slot empty is one atomic step; with a separate load and
    // store, a value that the loader set in between would be lost.
    const double fraction = m_pending_progress.exchange(no_progress);
    if (!std::isnan(fraction) && m_loading_form) {
        m_loading_form->set_progress(fraction, true);
    }
}

} // namespace pelicardia
