#pragma once

#include "graphics/geometry.h"
#include "skin/control.h"

namespace pelicardia::testing {

// Where a tap hits the control in the middle.
inline Point centre_of(const Control& control) {
    return control.position() + Point{control.size().x / 2, control.size().y / 2};
}

} // namespace pelicardia::testing
