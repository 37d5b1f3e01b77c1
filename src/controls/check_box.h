#pragma once

#include "controls/button.h"
#include "skin/control.h"

#include <string>

namespace pelicardia {

class Container;

// A button that toggles a checked state on every click, with a second set of looks ("Checked"
// before each key name) and optionally a second text ("CheckedText") while checked.
class CheckBox : public Button {
public:
    CheckBox(Container& owner, std::u16string name, SkinMode mode);

    void reload_skin() override;
    // The same text in both states.
    void set_text(std::u16string text) override;
    // The state change is reported before the click.
    void click(const ClickEvent& event) override;
    const ButtonAppearances& appearances() const override;

    virtual void set_checked(bool checked);
    virtual void set_text_for_state(std::u16string text, bool for_checked);
    virtual void notify_checked_changed();

    bool is_checked() const { return m_checked; }

private:
    void load_check_box_properties();
    void show_text_of_state();

    ButtonAppearances m_checked_appearances;
    std::u16string m_unchecked_text;
    std::u16string m_checked_text;
    bool m_checked = false;
};

} // namespace pelicardia
