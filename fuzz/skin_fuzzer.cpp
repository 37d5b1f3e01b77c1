// A binary skin file: refused, or read everywhere without leaving the file.
#include "fuzz_support.h"
#include "skin/format/skin_description.h"
#include "skin/format/skin_image.h"

#include <vector>

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that a read past its end leaves the allocation.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const SkinImage image(bytes);
    if (!image.structure_fault().empty()) {
        return 0;
    }
    const SkinDescription skin = read_description(image);
    image.text_a();
    image.text_b();
    image.resources();
    for (const FormItem& form : skin.forms) {
        // A tree out of order finds nothing, which is safe; reading outside the file is not.
        const NodeRecord record = image.search_tree(image.form_root(), form.node.name);
        if (!record) {
            continue;
        }
        for (const NodeItem& control : form.controls) {
            image.search_tree(image.control_root(record), control.name);
        }
    }
    return 0;
}
