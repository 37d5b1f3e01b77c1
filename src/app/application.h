#pragma once

#include "app/transition.h"
#include "controls/form_stack.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"
#include "runtime/singleton.h"
#include "skin/container.h"
#include "skin/form_listener.h"
#include "skin/skin.h"
#include "window/game_loop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class LoaderThread;

// The loading screen as the application drives it: a form with a progress bar and an
// animation whose time the application reads to end the program after it.
class LoadingForm : public Container {
public:
    using Container::Container;

    // Jumps to fraction, or glides there when animated.
    virtual void set_progress(double fraction, bool animated) = 0;
    // Seconds the animation has run.
    virtual double animation_time() const = 0;
    virtual void set_animation_time(double seconds) = 0;
};

// Builds the loading form from the loading skin, with the application as its listener.
using LoadingFormBuilder = std::unique_ptr<LoadingForm> (*)(const Skin& skin,
                                                            FormListener& listener);

// The window and its loop turned into a program of forms: a stack of forms whose top one gets
// all input and is drawn each frame, with a half-second transition whenever a form is put on
// or taken off, as the form's "AnimationKind" chooses. It also runs the loader thread behind
// the loading screen. At most one exists.
class Application : public GameLoop,
                    public FormListener,
                    public SkinReloader,
                    public FormStack,
                    public Singleton<Application> {
public:
    Application(const std::u16string& title, std::int32_t display_orientation);
    ~Application() override;

    void on_key_down(KeyCode key) override;
    void on_char(char16_t character) override;
    void on_key_up(KeyCode key) override;
    void on_pointer_down(int x, int y, std::uint32_t time) override;
    void on_pointer_move(int x, int y, std::uint32_t time) override;
    void on_pointer_up(int x, int y, std::uint32_t time) override;
    bool frame_step() override;

    // Whatever a form leaves unhandled ends here.
    void on_control_click(Control&, const ClickEvent&) override {}
    void on_menu_command(std::u16string_view) override {}
    void on_control_state_changed(Control&) override {}
    void on_edit_accepted(Control&) override {}
    void on_item_activated(Control&, const ItemEvent&) override {}
    void on_selection_changed(Control&) override {}
    void on_focus_request() override {}

    void reload_forms_using(const Skin& skin) override;

    // The stack does not own its forms. The new top form is shown and the one below hidden.
    void push_form(Container& form) override;
    // False, and nothing changed, when the form is not on the stack. Only taking off the top
    // form starts a transition.
    bool remove_form(Container& form) override;
    // Null when the stack is empty.
    Container* top_form() const override { return m_forms.empty() ? nullptr : m_forms.back(); }
    // (0, 0) without a display.
    Point screen_size() const override;

    // Loads the loading skin with its language, builds the loading form, puts it on the stack
    // and starts the loader thread; true when the thread started. Only once.
    bool show_loading(std::u16string_view skin_path, std::u16string_view language_path,
                      LoadingFormBuilder build);
    // Quits once the loading animation has run for another second; at once without one.
    void request_quit_after_animation();
    // Safe from the loader thread: the next frame moves the loading form's bar there.
    void set_loading_progress(double fraction);

    void set_clear_color(Color color) { m_clear_color = color; }
    Color clear_color() const { return m_clear_color; }
    AnimationKind transition_kind() const { return m_transition.kind(); }
    double transition_progress() const { return m_transition.progress(); }

protected:
    // Loading until the first frame after the loader thread has ended.
    bool is_loading() const { return m_loading; }
    bool is_busy() const override { return m_loading; }
    bool is_pointer_held() const { return m_pointer_held; }
    // Loading, a transition, a key or the pointer held, or the top form moving.
    bool is_moving() const override;
    void on_rest_ended() override;

    // The loader thread's work.
    virtual void load_long_operation() {}
    // On the main thread, in the first frame after the loader thread has ended.
    virtual void on_load_long_operation_complete() {}

    // A derived class whose load_long_operation may still be running ends it here, in its own
    // destructor, before its members go away.
    void wait_for_loader();

private:
    friend class LoaderThread;

    // Empty without a display.
    ScreenInfo screen() const;
    void apply_loading_progress();
    void rest_while_loading();
    // The back buffer keeps the frame before: on the form it showed, with no transition, only
    // what changed since is filled and painted again; all of it while the diagnostics are drawn
    // over it.
    void draw_frame(RenderSurface& frame, bool diagnostics);

    std::vector<Container*> m_forms; // the last one is the top
    Color m_clear_color{0, 0, 0, 255};
    Transition m_transition;
    // What the back buffer shows: the form, none after a transition, and its clear colour.
    const Container* m_painted_form = nullptr;
    Color m_painted_clear;
    Point m_painted_size;
    std::uint32_t m_last_frame_tick = 0;
    bool m_diagnostics = false; // whether the frame rate shows, as last read from the settings
    bool m_diagnostics_checked = false;
    std::uint32_t m_diagnostics_tick = 0;
    Skin m_loading_skin;
    std::unique_ptr<LoadingForm> m_loading_form;
    bool m_loading = false;
    bool m_quit_after_animation = false;
    std::atomic<double> m_pending_progress; // NaN when no new value waits
    std::unique_ptr<LoaderThread> m_loader;
    std::set<KeyCode> m_keys_held;
    bool m_pointer_held = false;
};

} // namespace pelicardia
