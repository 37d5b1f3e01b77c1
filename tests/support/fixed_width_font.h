#pragma once

#include "graphics/font.h"
#include "graphics/text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelicardia::testing {

// Every character is ten pixels wide, the ellipsis too, and every line twelve high, so that
// widths and cuts are exact.
class FixedWidthFont final : public NullFont {
public:
    Point measure_text(std::u16string_view text) const override {
        std::int32_t characters = 0;
        for (std::size_t index = 0; index < text.size(); ++characters) {
            next_code_point(text, index);
        }
        return {10 * characters, 12};
    }
};

} // namespace pelicardia::testing
