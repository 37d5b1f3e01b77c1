// A skin's source: what compiles is a sound skin file, and its dump compiles to the same bytes.
#include "fuzz_support.h"
#include "skin/format/skin_description.h"
#include "skin/format/skin_image.h"
#include "skin_source.h"

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CompiledSkin compiled = compile_skin_source(fuzzing::as_text(data, size));
    if (compiled.error) {
        return 0;
    }
    const SkinImage image(compiled.bytes);
    fuzzing::require(image.structure_fault().empty(), "a compiled skin is sound");
    const PrintedSkin printed = print_skin_source(read_description(image));
    if (printed.error) {
        return 0;
    }
    const CompiledSkin again = compile_skin_source(printed.text);
    fuzzing::require(!again.error, "a dump compiles");
    fuzzing::require(again.bytes == compiled.bytes, "a dump compiles to the same bytes");
    return 0;
}
