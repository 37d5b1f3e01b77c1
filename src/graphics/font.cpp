#include "graphics/font.h"

#include <memory>

namespace pelicardia {

FontHandle default_font() {
    // Made on first use, which may come from another object's static initialisation. Every
    // copy shares the count, so the last holder frees the font whatever the order at exit.
    static const FontHandle handle{std::make_unique<NullFont>()};
    return handle;
}

} // namespace pelicardia
