/*
 * Each radio button enlists in its container's shared member list while it lives; checking one
 * walks that list to uncheck its group.
 */
#include "controls/radio_button.h"

#include "skin/container.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace pelicardia {

RadioButton::RadioButton(Container& owner, std::u16string name, SkinMode mode)
    : CheckBox(owner, std::move(name), mode), m_group(get_string(u"Group", u"")) {
    owner.choice_members().push_back(this);
}

RadioButton::~RadioButton() {
    // Otherwise the shared list would keep a pointer to a destroyed button.
    std::erase(container().choice_members(), this);
}

void RadioButton::set_checked(bool checked) {
    if (is_checked() || !checked) {
        return;
    }
    // By index: a state event may build or destroy radio buttons.
    const std::vector<ChoiceMember*>& members = container().choice_members();
    for (std::size_t index = 0; index < members.size(); ++index) {
        ChoiceMember* member = members[index];
        if (member != this && member->group() == m_group) {
            member->on_other_chosen();
        }
    }
    // Comes last, so the group's other members have been told to uncheck before this one turns on.
    CheckBox::set_checked(true);
}

} // namespace pelicardia
