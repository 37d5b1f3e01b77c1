/*
 * Registers a function that makes a Button in Form mode for a container and name, and passes its
 * ownership to the caller.
 */
#include "controls/automatic_controls.h"

#include "controls/button.h"
#include "skin/container.h"

#include <memory>
#include <string>

namespace pelicardia {

namespace {

std::unique_ptr<Control> build_button(Container& container, const std::u16string& name) {
    return std::make_unique<Button>(container, name, SkinMode::Form);
}

} // namespace

void install_controls() {
    install_automatic_button_builder(build_button);
}

} // namespace pelicardia
