// skin_compiler compile SOURCE... OUTPUT.skin: readable skin sources, read one after the other
// as if they were one file, to a binary skin file.
// skin_compiler dump INPUT.skin: a binary skin file to source that compiles back to it.
// Faults go to standard error as "file:line: message" (or "file: message") with exit code 1.

#include "platform/files.h"
#include "platform/text.h"
#include "skin/format/skin_image.h"
#include "skin_source.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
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

// Where each source begins in the joined text, so that faults name the file they are in.
struct SourcePart {
    std::string_view file;
    int first_line = 1;
};

int compile(std::span<const std::string_view> sources, std::string_view output) {
    std::string joined;
    std::vector<SourcePart> parts;
    int next_line = 1;
    for (const std::string_view source : sources) {
        std::optional<std::string> text = read_whole(source);
        if (!text) {
            return report(source, 0, "cannot be read");
        }
        if (!text->empty() && text->back() != '\n') {
            *text += '\n';
        }
        parts.push_back({source, next_line});
        next_line += static_cast<int>(std::count(text->begin(), text->end(), '\n'));
        joined += *text;
    }
    const CompiledSkin compiled = compile_skin_source(joined);
    if (compiled.error) {
        const int line = compiled.error->line;
        auto part = std::find_if(parts.rbegin(), parts.rend(),
                                 [line](const SourcePart& p) { return p.first_line <= line; });
        if (line <= 0 || part == parts.rend()) {
            return report(sources.back(), 0, compiled.error->message);
        }
        return report(part->file, line - part->first_line + 1, compiled.error->message);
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
    if (arguments.size() >= 3 && arguments[0] == "compile") {
        return compile(std::span(arguments).subspan(1, arguments.size() - 2), arguments.back());
    }
    if (arguments.size() == 2 && arguments[0] == "dump") {
        return dump(arguments[1]);
    }
    std::cerr << "usage: skin_compiler compile SOURCE... OUTPUT.skin\n"
                 "       skin_compiler dump INPUT.skin\n";
    return usage_exit_code;
}
