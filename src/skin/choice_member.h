#pragma once

#include <string>

namespace pelicardia {

// A control of which at most one of its group in a container is chosen at a time (a radio
// button of the controls layer). The container keeps its members, in construction order; each
// member adds and removes itself.
class ChoiceMember {
public:
    // The same for the member's whole life.
    virtual const std::u16string& group() const = 0;
    // Another member of the group became the chosen one.
    virtual void on_other_chosen() = 0;

protected:
    ChoiceMember() = default;
    ChoiceMember(const ChoiceMember&) = delete;
    ChoiceMember& operator=(const ChoiceMember&) = delete;
    ~ChoiceMember() = default;
};

} // namespace pelicardia
