/*
 * Builds the loading form and plays its picture sequence. Elapsed time is the animation's only
 * state: animate adds to it, and paint derives the picture from it, so setting the time on another
 * instance continues the sequence there.
 */
#include "app/loading_screen.h"

#include "controls/form_stack.h"
#include "graphics/render_surface.h"
#include "skin/container.h"
#include "skin/form_listener.h"
#include "skin/skin.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace pelicardia {

namespace {

constexpr double frames_per_second = 10.0;
constexpr std::array<const char16_t*, 4> frame_names = {u"Frame0", u"Frame1", u"Frame2", u"Frame3"};

} // namespace

AnimatedPicture::AnimatedPicture(Container& container, std::u16string name, SkinMode mode)
    : Control(container, std::move(name), mode) {
    read_frames();
}

void AnimatedPicture::animate(double seconds) {
    m_time += seconds;
}

void AnimatedPicture::paint(RenderSurface& into, Point at) {
    m_frames[static_cast<std::size_t>(frame_index())].draw(into, at, size());
}

void AnimatedPicture::reload_skin() {
    // The base class reloads first, then the pictures are fetched again. The time is untouched, so
    // the animation doesn't jump.
    Control::reload_skin();
    read_frames();
}

int AnimatedPicture::frame_index() const {
    const auto count = static_cast<std::int32_t>(m_frames.size());
    const auto frame = static_cast<std::int32_t>(m_time * frames_per_second);
    // The remainder of a negative number is negative in C++, hence the second step: 0.25 s gives
    // frame 2, and -0.25 s gives -2, which becomes 2.
    return (frame % count + count) % count;
}

void AnimatedPicture::read_frames() {
    for (std::size_t index = 0; index < m_frames.size(); ++index) {
        m_frames[index] = get_picture(frame_names[index], PictureRef());
    }
}

LoadingScreen::LoadingScreen(const Skin& skin, FormListener& listener)
    : LoadingForm(skin, u"Loading", SkinMode::Form, &listener, {0, 0}, form_stack().screen_size()),
      m_panel(*this, u"panelAnimation", SkinMode::Form),
      m_animation(m_panel.get_content(), u"btnAnimation", SkinMode::Form),
      m_progress(m_panel.get_content(), u"progressAnimation", SkinMode::Form) {}

void LoadingScreen::set_progress(double fraction, bool animated) {
    m_progress.set_value(fraction, animated);
}

std::unique_ptr<LoadingForm> build_loading_screen(const Skin& skin, FormListener& listener) {
    return std::make_unique<LoadingScreen>(skin, listener);
}

} // namespace pelicardia
