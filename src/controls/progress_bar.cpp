#include "controls/progress_bar.h"

#include "graphics/fill.h"
#include "graphics/row_ops.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pelicardia {

namespace {

// The full width in one second.
constexpr double glide_speed = 1.0;

} // namespace

ProgressBar::ProgressBar(Container& container, std::u16string name, SkinMode mode)
    : Control(container, std::move(name), mode) {
    read_properties();
}

void ProgressBar::animate(double seconds) {
    if (m_displayed == m_target) {
        return;
    }
    bool reached = false;
    if (m_displayed < m_target) {
        m_displayed += seconds * glide_speed;
        reached = m_displayed > m_target;
    } else {
        m_displayed -= seconds * glide_speed;
        reached = m_displayed < m_target;
    }
    if (reached) {
        m_displayed = m_target;
    }
    // The step that arrives is drawn too, or the bar would keep the look of the step before.
    render();
}

void ProgressBar::paint(RenderSurface& into, Point at) {
    draw(m_surface, into, at, KeyedBlendOp(255));
}

void ProgressBar::on_layout_changed(Point /*position*/, Point /*size*/) {
    render();
}

void ProgressBar::reload_skin() {
    Control::reload_skin();
    read_properties();
}

void ProgressBar::on_value_changed(bool animated) {
    if (!animated) {
        m_displayed = m_target;
    }
    on_control_state_changed(*this);
    render();
}

void ProgressBar::set_value(double value, bool animated) {
    const double clamped = std::clamp(value, 0.0, 1.0);
    if (clamped == m_target) {
        return;
    }
    m_target = clamped;
    on_value_changed(animated);
}

void ProgressBar::read_properties() {
    m_background = get_picture(u"Background", PictureRef());
    m_progress_picture = get_picture(u"Progress", PictureRef());
    render();
}

void ProgressBar::render() {
    const Point bar = size();
    m_surface.recreate(bar);
    // Pixel 0 is neither the key nor opaque: where no picture covers it, the bar darkens what
    // lies under it.
    fill_rect(m_surface, {0, 0}, bar, Color{0, 0, 0, 255});
    m_background.draw(m_surface, {0, 0}, bar);
    const auto filled = static_cast<std::int32_t>(bar.x * m_displayed);
    m_progress_picture.draw(m_surface, {0, 0}, {filled, bar.y});
}

} // namespace pelicardia
