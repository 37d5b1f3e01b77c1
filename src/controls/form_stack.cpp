/*
 * Keeps one pointer to the installed form stack for the whole program; while it is null,
 * form_stack() is fatal and installed_form_stack() returns the null.
 */
#include "controls/form_stack.h"

#include "runtime/fatal_error.h"

namespace pelicardia {
namespace {

FormStack* installed_stack = nullptr;

} // namespace

void install_form_stack(FormStack* stack) {
    installed_stack = stack;
}

FormStack* installed_form_stack() {
    return installed_stack;
}

FormStack& form_stack() {
    if (!installed_stack) {
        fatal_error(u"form_stack", u"no form stack is installed");
    }
    return *installed_stack;
}

} // namespace pelicardia
