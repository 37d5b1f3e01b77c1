#pragma once

#include "graphics/render_surface.h"
#include "platform/text.h"
#include "skin/control.h"
#include "skin/form_listener.h"
#include "skin/skin.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelicardia::testing {

// The events a form passed on, one line each, in the order they came.
class EventJournal : public FormListener {
public:
    void on_control_click(Control& sender, const ClickEvent&) override { note("click", sender); }
    void on_menu_command(std::u16string_view command) override {
        events.push_back("command " + platform::utf16_to_utf8(command));
    }
    void on_control_state_changed(Control& sender) override { note("state", sender); }
    void on_edit_accepted(Control& sender) override { note("edit", sender); }
    void on_item_activated(Control& sender, const ItemEvent& event) override {
        note("item " + std::to_string(event.index), sender);
    }
    void on_selection_changed(Control& sender) override { note("selection", sender); }
    void on_focus_request() override { events.push_back("focus request"); }

    std::vector<std::string> events;

private:
    void note(const std::string& event, const Control& sender) {
        const std::u16string& name = sender.id().empty() ? sender.kind_name() : sender.id();
        events.push_back(event + " " + platform::utf16_to_utf8(name));
    }
};

// The menu test skin on a 240 x 320 screen at 96 dpi, with the per-user folders in a fresh
// temporary folder.
class MenuSkinTest : public ::testing::Test {
protected:
    MenuSkinTest() { m_skin.load(platform::utf8_to_utf16(PELICARDIA_MENU_SKIN), {{240, 320}, 96}); }

    TemporaryFolder m_folder;
    Skin m_skin;
    EventJournal m_journal;
};

inline Pixel pixel_at(const RenderSurface& surface, Point at) {
    return surface.target()->row(at.y)[at.x];
}

} // namespace pelicardia::testing
