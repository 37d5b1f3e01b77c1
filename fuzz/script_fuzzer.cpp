// A scripted run's file.
#include "fuzz_support.h"
#include "window/script.h"

using namespace pelicardia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ParsedScript script = parse_script(fuzzing::as_text(data, size), "fuzz.txt");
    // The prefix is the name given to parse_script plus a colon, so the two must change together.
    fuzzing::require(script.error.empty() || script.error.starts_with("fuzz.txt:"),
                     "an error names the file and line");
    return 0;
}
