#pragma once

#include "controls/check_box.h"
#include "skin/choice_member.h"
#include "skin/control.h"

#include <string>

namespace pelicardia {

class Container;

// A check box that, when it becomes checked, unchecks the other radio buttons of its "Group" in
// the same container. Once checked it stays so until another member of its group is checked.
class RadioButton : public CheckBox, public ChoiceMember {
public:
    RadioButton(Container& owner, std::u16string name, SkinMode mode);
    ~RadioButton() override;

    void set_checked(bool checked) override;

    // Read once, at construction.
    const std::u16string& group() const override { return m_group; }
    void on_other_chosen() override { CheckBox::set_checked(false); }

private:
    std::u16string m_group;
};

} // namespace pelicardia
