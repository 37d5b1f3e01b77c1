#pragma once

#include "graphics/geometry.h"

namespace pelicardia {

class Container;

// The application's stack of forms as the controls see it: the edit field puts its keyboard on
// top, over a darkened picture of the form below, and takes it off again. The application
// implements it and installs itself at start-up.
class FormStack {
public:
    // Null when the stack is empty.
    virtual Container* top_form() const = 0;
    virtual void push_form(Container& form) = 0;
    // False, and nothing changed, when the form is not on the stack.
    virtual bool remove_form(Container& form) = 0;
    // The size of the screen the forms are shown on.
    virtual Point screen_size() const = 0;

protected:
    ~FormStack() = default;
};

// Not owned; null takes it away again.
void install_form_stack(FormStack* stack);
// Null when none is installed.
FormStack* installed_form_stack();
// Fatal when none is installed.
FormStack& form_stack();

} // namespace pelicardia
