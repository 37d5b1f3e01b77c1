#pragma once

#include "platform/text.h"
#include "skin/control.h"
#include "skin/form_listener.h"
#include "skin/skin.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelicardia::testing {

// The item activations and selection changes that a form passed on, one line each.
class ListEvents : public FormListener {
public:
    void on_control_click(Control&, const ClickEvent&) override {}
    void on_menu_command(std::u16string_view) override {}
    void on_control_state_changed(Control&) override {}
    void on_edit_accepted(Control&) override {}
    void on_item_activated(Control&, const ItemEvent& event) override {
        lines.push_back("item " + std::to_string(event.index) + " source " +
                        std::to_string(event.source) + " at " + std::to_string(event.point.x) +
                        " " + std::to_string(event.point.y));
    }
    void on_selection_changed(Control&) override { lines.push_back("selection changed"); }
    void on_focus_request() override {}

    std::vector<std::string> lines;
};

// The list test skin on a 240 x 320 screen at 96 dpi, with the per-user folders in a fresh
// temporary folder.
class ListSkinTest : public ::testing::Test {
protected:
    ListSkinTest() { m_skin.load(platform::utf8_to_utf16(PELICARDIA_LIST_SKIN), {{240, 320}, 96}); }

    TemporaryFolder m_folder;
    Skin m_skin;
    ListEvents m_events;
};

} // namespace pelicardia::testing
