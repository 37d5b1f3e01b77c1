#pragma once

#include "app/application.h"
#include "controls/progress_bar.h"
#include "controls/template_panel.h"
#include "graphics/geometry.h"
#include "graphics/picture_ref.h"
#include "skin/control.h"

#include <array>
#include <memory>
#include <string>

namespace pelicardia {

class Container;
class FormListener;
class RenderSurface;
class Skin;

// Four pictures, "Frame0" to "Frame3", shown in turn ten times a second for as long as the
// frames run.
class AnimatedPicture : public Control {
public:
    AnimatedPicture(Container& container, std::u16string name, SkinMode mode);

    // Only the time runs on: this control has no show or hide animation.
    void animate(double seconds) override;
    bool is_moving() const override { return true; }
    void paint(RenderSurface& into, Point at) override;
    void reload_skin() override;

    double time() const { return m_time; }
    void set_time(double seconds) { m_time = seconds; }
    // The picture that the time shows, 0 to 3, also for a negative time.
    int frame_index() const;

private:
    void read_frames();

    std::array<PictureRef, 4> m_frames;
    double m_time = 0.0;
};

// The form "Loading": a template panel "panelAnimation" holding the animation "btnAnimation" and
// the progress bar "progressAnimation".
class LoadingScreen final : public LoadingForm {
public:
    LoadingScreen(const Skin& skin, FormListener& listener);

    void set_progress(double fraction, bool animated) override;
    double animation_time() const override { return m_animation.time(); }
    void set_animation_time(double seconds) override { m_animation.set_time(seconds); }

    const AnimatedPicture& animation() const { return m_animation; }
    const ProgressBar& progress_bar() const { return m_progress; }

private:
    TemplatePanel m_panel;
    AnimatedPicture m_animation;
    ProgressBar m_progress;
};

// The builder that Application::show_loading takes.
std::unique_ptr<LoadingForm> build_loading_screen(const Skin& skin, FormListener& listener);

} // namespace pelicardia
