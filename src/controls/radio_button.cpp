#include "controls/radio_button.h"

#include "skin/container.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace pelicardia {

RadioButton::RadioButton(Container& owner, std::u16string name, SkinMode mode)
    : CheckBox(owner, std::move(name), mode), m_group(get_string(u"Group", u"")) {
    owner.radio_buttons().push_back(this);
}

RadioButton::~RadioButton() {
    std::erase(container().radio_buttons(), this);
}

void RadioButton::set_checked(bool checked) {
    if (is_checked() || !checked) {
        return;
    }
    // By index: a state event may build or destroy radio buttons.
    const std::vector<RadioButton*>& members = container().radio_buttons();
    for (std::size_t index = 0; index < members.size(); ++index) {
        RadioButton* member = members[index];
        if (member != this && member->m_group == m_group) {
            member->CheckBox::set_checked(false);
        }
    }
    CheckBox::set_checked(true);
}

} // namespace pelicardia
