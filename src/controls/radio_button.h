#pragma once

#include "controls/check_box.h"
#include "skin/control.h"

#include <string>

namespace pelicardia {

class Container;

// A check box that, when it becomes checked, unchecks the other radio buttons of its "Group" in
// the same container. Once checked it stays so until another member of its group is checked.
class RadioButton : public CheckBox {
public:
    RadioButton(Container& owner, std::u16string name, SkinMode mode);
    ~RadioButton() override;

    void set_checked(bool checked) override;

    // Read once, at construction.
    const std::u16string& group() const { return m_group; }

private:
    std::u16string m_group;
};

} // namespace pelicardia
