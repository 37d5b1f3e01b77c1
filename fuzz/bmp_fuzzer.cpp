// A skin's bitmap, as the program loads and draws it.
#include "fuzz_support.h"
#include "graphics/picture.h"
#include "graphics/render_surface.h"

#include <string>

using namespace pelicardia;

namespace {

// A depth other than 16 bits a pixel is a fault of the skin, which ends the program on purpose.
constexpr std::size_t depth_offset = 28;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= depth_offset + 2 && (data[depth_offset] != 16 || data[depth_offset + 1] != 0)) {
        return 0;
    }
    const std::u16string file =
        fuzzing::write_scratch_file("picture.bmp", fuzzing::as_text(data, size));
    const std::u16string path = file.substr(0, file.size() - 4);
    load_565(path);
    const BmpPicture picture(path, 1);
    RenderSurface surface({40, 30});
    picture.draw_region(surface, {0, 0}, {40, 30}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, 0);
    return 0;
}
