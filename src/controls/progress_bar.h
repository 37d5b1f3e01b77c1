#pragma once

#include "graphics/geometry.h"
#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "skin/control.h"

#include <string>

namespace pelicardia {

class Container;

// A "Progress" picture over a "Background" picture, as wide as a value between 0 and 1 says.
// The drawn value can glide to a new one at the full width per second.
class ProgressBar : public Control {
public:
    ProgressBar(Container& container, std::u16string name, SkinMode mode);

    void animate(double seconds) override;
    bool is_moving() const override { return m_displayed != m_target || Control::is_moving(); }
    void paint(RenderSurface& into, Point at) override;
    void on_layout_changed(Point position, Point size) override;
    void reload_skin() override;

    virtual void on_value_changed(bool animated);

    // Clamped to 0 .. 1; an unchanged value is ignored. Renders at once, so only the painting
    // thread calls it.
    void set_value(double value, bool animated);

    double target() const { return m_target; }
    double displayed() const { return m_displayed; }

private:
    void read_properties();
    void render();

    RenderSurface m_surface;
    PictureRef m_background;
    double m_target = 0.0;
    double m_displayed = 0.0;
    PictureRef m_progress_picture;
};

} // namespace pelicardia
