#pragma once

#include "skin/form_listener.h"

#include <string_view>

namespace pelicardia::testing {

// A form's listener for tests and benchmarks in which the form's events play no part.
class NoEvents final : public FormListener {
public:
    void on_control_click(Control&, const ClickEvent&) override {}
    void on_menu_command(std::u16string_view) override {}
    void on_control_state_changed(Control&) override {}
    void on_edit_accepted(Control&) override {}
    void on_item_activated(Control&, const ItemEvent&) override {}
    void on_selection_changed(Control&) override {}
    void on_focus_request() override {}
};

} // namespace pelicardia::testing
