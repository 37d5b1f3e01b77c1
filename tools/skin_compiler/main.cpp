// skin_compiler compile SOURCE OUTPUT.skin: a readable skin source to a binary skin file.
// skin_compiler dump INPUT.skin: a binary skin file to source that compiles back to it.
// Faults go to standard error as "file:line: message" (or "file: message") with exit code 1.

#include "platform/files.h"
#include "platform/text.h"
#include "skin/skin_image.h"
#include "skin_source.h"

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pelicardia;

constexpr int fault_exit_code = 1;
constexpr int usage_exit_code = 2;

int report(std::string_view file, int line, std::string_view message) {
    std::cerr << file;
    if (line > 0) {
        std::cerr << ":" << line;
    }
    std::cerr << ": " << message << "\n";
    return fault_exit_code;
}

std::optional<std::string> read_whole(std::string_view file) {
    return platform::read_file(platform::utf8_to_utf16(file));
}

int compile(std::string_view source, std::string_view output) {
    const std::optional<std::string> text = read_whole(source);
    if (!text) {
        return report(source, 0, "cannot be read");
    }
    const CompiledSkin compiled = compile_skin_source(*text);
    if (compiled.error) {
        return report(source, compiled.error->line, compiled.error->message);
    }
    const std::string_view image(reinterpret_cast<const char*>(compiled.bytes.data()),
                                 compiled.bytes.size());
    if (!platform::replace_file(platform::utf8_to_utf16(output), image)) {
        return report(output, 0, "cannot be written");
    }
    return 0;
}

int dump(std::string_view input) {
    const std::optional<std::string> text = read_whole(input);
    if (!text) {
        return report(input, 0, "cannot be read");
    }
    const SkinImage image(
        std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    if (const std::string fault = image.structure_fault(); !fault.empty()) {
        return report(input, 0, "is not a sound skin file: " + fault);
    }
    const PrintedSkin printed = print_skin_source(read_description(image));
    if (printed.error) {
        return report(input, 0, *printed.error);
    }
    std::cout << printed.text;
    return std::cout.good() ? 0 : fault_exit_code;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "compile") {
        return compile(arguments[1], arguments[2]);
    }
    if (arguments.size() == 2 && arguments[0] == "dump") {
        return dump(arguments[1]);
    }
    std::cerr << "usage: skin_compiler compile SOURCE OUTPUT.skin\n"
                 "       skin_compiler dump INPUT.skin\n";
    return usage_exit_code;
}
