#include "app/application.h"

#include "controls/automatic_controls.h"
#include "graphics/debug_text.h"
#include "graphics/display/display.h"
#include "graphics/fill.h"
#include "graphics/row_ops.h"
#include "platform/clock.h"
#include "runtime/log.h"
#include "runtime/settings.h"
#include "runtime/thread.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <numbers>

namespace pelicardia {

namespace {

// A transition takes half a second.
constexpr double transition_speed = 2.0;
constexpr double shortest_frame_seconds = 0.001;
constexpr double longest_frame_seconds = 0.1;
// The loading screen leaves the loader thread most of the processor.
constexpr double loading_frame_sleep_seconds = 0.05;
constexpr std::uint32_t frame_sleep_milliseconds = 10;
constexpr Pixel frame_rate_color = 0x07E0;
// The loading animation runs for one more second before the program quits.
constexpr double quit_animation_start = -1.0;
// The flip's texture columns are 22.10 fixed point.
constexpr int fraction_bits = 10;
// Edge centres of a flip, as seen from the eye: the screen plane lies at depth 2.
constexpr double flip_depth = 2.0;

constexpr double no_progress = std::numeric_limits<double>::quiet_NaN();

std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(value);
}

// The frame rate shows while the log is switched on.
bool diagnostics_on() {
    std::uint32_t value = 0;
    reg_read_number(zarn_key, log_value, value);
    return value != 0;
}

// One edge of the flipped quadrilateral on the screen: its row, its two ends, and the inverse
// depth q with w = q x the image row fraction. Both run linearly down the screen, so w / q gives
// the image row corrected for depth.
struct FlipEdge {
    double y = 0.0;
    double left_x = 0.0;
    double right_x = 0.0;
    double q = 0.0;
    double w = 0.0;
};

// One row of the flip: image row v (0 top, 1 bottom) stretched from left_x to right_x, without
// blending or filtering.
void draw_flip_row(PixelSurface& frame, const PixelSurface& image, std::int32_t row, double left_x,
                   double right_x, double v) {
    if (row < 0 || row >= frame.height() || !(right_x > left_x)) {
        return;
    }
    const double du = 1.0 / (right_x - left_x);
    double u0 = 0.0;
    std::int32_t xl = truncated(left_x);
    if (xl < 0) {
        u0 = -xl * du;
        xl = 0;
    }
    std::int32_t xe = std::min(truncated(right_x), frame.width());
    const std::int32_t tw = image.width();
    const std::int32_t th = image.height();
    if (xl >= xe || tw < 1 || th < 1) {
        return;
    }
    const Pixel* source = image.row(std::clamp(truncated(th * v), 0, th - 1));
    std::int32_t position = truncated(tw * u0 * (1 << fraction_bits));
    const std::int32_t step = truncated(tw * du * (1 << fraction_bits));
    // Rounding never carries a row past the image's last column.
    if (step > 0) {
        xe = std::min(xe, xl + ((tw << fraction_bits) - 1 - position) / step + 1);
    }
    Pixel* out = frame.row(row);
    for (std::int32_t x = xl; x < xe; ++x) {
        out[x] = source[position >> fraction_bits];
        position += step;
    }
}

// The rows from the upper edge down to the lower one, with the ends and the depth terms
// interpolated linearly; flipped shows the image upside down, as the back of the page.
void draw_flip_rows(PixelSurface& frame, const PixelSurface& image, const FlipEdge& start,
                    const FlipEdge& end, bool flipped) {
    const double rows = end.y - start.y;
    if (!(rows > 0.0)) {
        return;
    }
    const double left_step = (end.left_x - start.left_x) / rows;
    const double right_step = (end.right_x - start.right_x) / rows;
    const double w_step = (end.w - start.w) / rows;
    const double q_step = (end.q - start.q) / rows;
    FlipEdge at = start;
    for (double y = start.y; y < end.y; y += 1.0) {
        const double v = at.w / at.q;
        draw_flip_row(frame, image, truncated(y), at.left_x, at.right_x, flipped ? 1.0 - v : v);
        at.left_x += left_step;
        at.right_x += right_step;
        at.w += w_step;
        at.q += q_step;
    }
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
        m_done_signal.wait(lock, [this] { return m_done || !is_running(); });
    }

    void run() override {
        m_application.load_long_operation();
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
    m_loader.reset();
}

void Application::on_key_down(KeyCode key) {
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
    if (Container* top = top_form()) {
        top->key_up(key);
    }
}

void Application::on_pointer_down(int x, int y, std::uint32_t time) {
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
    if (Container* top = top_form()) {
        top->pointer_up({x, y, time, 0, 0});
    }
}

void Application::reload_forms_using(const Skin& skin) {
    for (Container* form : m_forms) {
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
    m_transition_kind = form.animation_kind();
    m_direction = +1;
    m_transition_image.recreate(screen_size());
    prepare_transition(form);
    // The outgoing form is drawn once, not in every frame of the transition.
    if (Container* outgoing = top_form()) {
        render_form(m_outgoing_snapshot, outgoing->size(), outgoing);
        outgoing->set_visible(false);
    } else {
        m_outgoing_snapshot.recreate({0, 0});
    }
    m_forms.push_back(&form);
}

bool Application::remove_form(Container& form) {
    const auto found = std::find(m_forms.begin(), m_forms.end(), &form);
    if (found == m_forms.end()) {
        return false;
    }
    if (&form == top_form()) {
        m_transition_kind = form.animation_kind();
        m_direction = -1;
        m_forms.pop_back();
        prepare_transition(form);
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
    m_loading_form->set_animation_time(quit_animation_start);
    m_quit_after_animation = true;
}

void Application::set_loading_progress(double fraction) {
    m_pending_progress.store(fraction);
}

bool Application::frame_step() {
    const std::uint32_t now = platform::tick_count();
    const double seconds = std::clamp((now - m_last_frame_tick) * 0.001, shortest_frame_seconds,
                                      longest_frame_seconds);
    apply_loading_progress();
    if (m_loading && !(m_loader && m_loader->is_running())) {
        m_loading = false;
        on_load_long_operation_complete();
    }
    if (Container* top = top_form()) {
        top->animate(seconds);
        if (top == m_loading_form.get()) {
            sleep_seconds(loading_frame_sleep_seconds);
        }
        advance_transition(seconds);
    }
    Display* shown = display();
    if (shown && shown->begin_frame()) {
        RenderSurface frame(shown->back_buffer());
        fill_rect(frame, {0, 0}, frame.size(), m_clear_color);
        draw_frame(frame);
        if (diagnostics_on()) {
            draw_debug_text(shown->back_buffer(), 0, 0, frame_rate_text(), frame_rate_color);
        }
        shown->present(0);
    }
    m_last_frame_tick = now;
    if (m_quit_after_animation && m_loading_form && m_loading_form->animation_time() >= 0.0) {
        request_quit();
    }
    platform::sleep_milliseconds(frame_sleep_milliseconds);
    return GameLoop::frame_step();
}

ScreenInfo Application::screen() const {
    return display() ? display()->screen_info() : ScreenInfo{};
}

Point Application::screen_size() const {
    return screen().size;
}

void Application::prepare_transition(Container& form) {
    m_progress = 0.0;
    switch (m_transition_kind) {
    case AnimationKind::LEFT:
    case AnimationKind::TOP:
        // A push slides the outgoing snapshot; a removal slides the removed form.
        if (m_direction < 0) {
            render_form(m_transition_image, screen_size(), &form);
        }
        break;
    case AnimationKind::SCALE:
        render_form(m_transition_image, screen_size(), &form);
        break;
    case AnimationKind::FLIP:
        render_form(m_transition_image, screen_size(), m_direction > 0 ? top_form() : &form);
        start_flip();
        break;
    default:
        break;
    }
}

void Application::start_flip() {
    const Point size = m_transition_image.size();
    const double hx = truncated(size.x * 0.5);
    const double hy = truncated(size.y * 0.5);
    m_flip_start = {Vector3{-hx / hy, 0.0, flip_depth},
                    Vector3{(size.x - hx) / hy, 0.0, flip_depth}};
    m_flip_start_half_height = (size.y * 0.5) / hy;
    m_flipped = false;
}

void Application::render_form(RenderSurface& image, Point size, Container* form) {
    image.recreate(size);
    fill_rect(image, {0, 0}, image.size(), m_clear_color);
    if (form) {
        form->paint(image, {0, 0});
    }
}

void Application::apply_loading_progress() {
    const double fraction = m_pending_progress.exchange(no_progress);
    if (!std::isnan(fraction) && m_loading_form) {
        m_loading_form->set_progress(fraction, true);
    }
}

void Application::advance_transition(double seconds) {
    m_progress += transition_speed * seconds;
    if (m_progress >= 1.0) {
        m_progress = 1.0;
        m_transition_kind = AnimationKind::NONE;
    }
}

void Application::draw_frame(RenderSurface& frame) {
    Container* top = top_form();
    if (!top) {
        return;
    }
    const Point size = frame.size();
    const double p = m_progress;
    switch (m_transition_kind) {
    case AnimationKind::NONE:
        top->paint(frame, {0, 0});
        break;
    case AnimationKind::LEFT:
        draw_slide(frame, {truncated(size.x * p), 0}, {truncated((p - 1.0) * size.x), 0});
        break;
    case AnimationKind::TOP:
        draw_slide(frame, {0, truncated(size.y * p)}, {0, truncated((p - 1.0) * size.y)});
        break;
    case AnimationKind::SCALE:
        draw_zoom(frame);
        break;
    case AnimationKind::FLIP:
        draw_flip(frame);
        break;
    default:
        // Only the clear colour until the transition ends.
        break;
    }
}

void Application::draw_slide(RenderSurface& frame, Point outgoing_at, Point incoming_at) {
    const Point size = frame.size();
    {
        const ClipScope clip(frame, outgoing_at, size);
        draw(m_direction > 0 ? m_outgoing_snapshot : m_transition_image, frame, outgoing_at,
             CopyOp());
    }
    const ClipScope clip(frame, incoming_at, size);
    top_form()->paint(frame, incoming_at);
}

void Application::draw_zoom(RenderSurface& frame) {
    const Point size = frame.size();
    double scale = 1.0 - m_progress;
    if (m_direction > 0) {
        scale = m_progress;
        if (m_outgoing_snapshot.size() != Point{}) {
            draw(m_outgoing_snapshot, frame, {0, 0}, CopyOp());
        }
    } else {
        top_form()->paint(frame, {0, 0});
    }
    const Point scaled = {truncated(size.x * scale), truncated(size.y * scale)};
    const Point at = {truncated((size.x - scaled.x) * 0.5), truncated((size.y - scaled.y) * 0.5)};
    draw_scaled(m_transition_image, frame, at, scaled, CopyOp());
}

void Application::draw_flip(RenderSurface& frame) {
    const Point size = frame.size();
    const double cx = size.x * 0.5;
    const double cy = size.y * 0.5;
    const double ratio = static_cast<double>(size.x) / size.y;
    const double p = m_progress;
    const auto toward = [p](const Vector3& start, const Vector3& target) {
        return Vector3{start.x + (target.x - start.x) * p, start.y + (target.y - start.y) * p,
                       start.z + (target.z - start.z) * p};
    };
    const Vector3 left = toward(m_flip_start[0], {-ratio, 0.0, flip_depth});
    const Vector3 right = toward(m_flip_start[1], {ratio, 0.0, flip_depth});
    const double k = m_flip_start_half_height + (1.0 - m_flip_start_half_height) * p;
    const double angle = m_direction * p * std::numbers::pi;
    const Vector3 up = {0.0, k * std::cos(angle), k * std::sin(angle)};
    // Edge A is the image's bottom edge (v = 1), edge B its top edge (v = 0).
    const auto edge = [&](double side, double v) {
        const Vector3 l = {left.x, left.y + side * up.y, left.z + side * up.z};
        const Vector3 r = {right.x, right.y + side * up.y, right.z + side * up.z};
        const double q = 1.0 / l.z;
        return FlipEdge{cy + 2.0 * cy * l.y / l.z, cx + 2.0 * cy * l.x / l.z,
                        cx + 2.0 * cy * r.x / r.z, q, q * v};
    };
    const FlipEdge a = edge(+1.0, 1.0);
    const FlipEdge b = edge(-1.0, 0.0);
    const bool past_edge_on = a.y < b.y;
    if (past_edge_on && !m_flipped) {
        // From here on the back of the page shows the incoming form.
        m_flipped = true;
        render_form(m_transition_image, size, top_form());
    }
    if (frame.target() && m_transition_image.target()) {
        draw_flip_rows(*frame.target(), *m_transition_image.target(), past_edge_on ? a : b,
                       past_edge_on ? b : a, m_flipped);
    }
}

} // namespace pelicardia
