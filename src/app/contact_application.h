#pragma once

#include "app/application.h"
#include "contacts/document.h"
#include "screens/main_form.h"
#include "skin/skin.h"
#include "window/key_code.h"

#include <cstdint>
#include <memory>

namespace pelicardia {

class ContactManager;

// The program: the application of forms and, at the same time, the contacts Document. It opens
// on the loading screen while the loader thread reads the language, the main skin, the contacts,
// favorites, recent calls and the sorting; then the main form comes in over the loading screen.
// Leaving saves the language and the sorting.
class ContactApplication : public Application, public Document, public ProgramWindow {
public:
    ContactApplication();
    ~ContactApplication() override;

    void on_destroy() override;
    void on_activate() override;
    void on_key_down(KeyCode key) override;
    // A slice of the store's waiting notices comes before each frame.
    bool frame_step() override;

    void on_progress(ContactManager& store, int index, int count) override;
    // A new language of the main skin also orders the names anew.
    void reload_forms_using(const Skin& skin) override;

    void minimize() override;
    void quit_after_animation() override { request_quit_after_animation(); }

    const Skin& main_skin() const { return m_main_skin; }
    // Null until loading has finished.
    MainForm* main_form() const { return m_main_form.get(); }

protected:
    // Also while a change of the contacts folder is on its way to the Document or the card's
    // photo is being decoded.
    bool is_busy() const override;
    // Also while notices wait for the next frames.
    bool is_moving() const override;
    void on_rest_ended() override;
    void load_long_operation() override;
    void on_load_long_operation_complete() override;

private:
    Skin m_main_skin;
    std::unique_ptr<MainForm> m_main_form;
    bool m_notices_waiting = false;
    std::uint32_t m_frame_end_tick = 0; // or the loop's waking
};

} // namespace pelicardia
