/*
 * Runs one conversion from the command line to the exit code. parse fills a Request or returns a
 * message; after that the PNG is read, converted and written, and the first step to fail ends the
 * run. The output is touched only by the last step, so earlier failures leave an existing file
 * alone.
 */
#include "bitmap_converter/command_line.h"

#include "bitmap_converter/bmp_file.h"
#include "bitmap_converter/pixel_conversion.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "platform/text.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>

namespace pelicardia {

namespace {

constexpr const char* usage =
    "usage: bitmap_converter [--weight N] [--dither] INPUT.png OUTPUT.bmp\n"
    "  --weight N  the keyed blend weight of the controls that draw the picture: 64 (default),\n"
    "              128 or 255 (the destination kept at a quarter, a half, three quarters)\n"
    "  --dither    ordered dithering, for gradients\n";

struct Request {
    ConversionOptions options;
    std::string input;
    std::string output;
};

// The number must fill the whole text: "64x" stops before the end and is refused, as are an empty
// text, a sign or a leading space.
std::optional<std::uint32_t> parse_weight(const std::string& text) {
    std::uint32_t weight = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), weight);
    if (error != std::errc() || end != text.data() + text.size() ||
        !is_convertible_weight(weight)) {
        return std::nullopt;
    }
    return weight;
}

// A message for errors when the command line is wrong.
std::optional<std::string> parse(const std::vector<std::string>& arguments, Request& request) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--dither") {
            request.options.dither = true;
        } else if (arguments[i] == "--weight") {
            // Taking the value advances i, so the loop doesn't see it again as a file name. When
            // --weight comes last, nothing is read past the end.
            const std::optional<std::uint32_t> weight =
                i + 1 < arguments.size() ? parse_weight(arguments[++i]) : std::nullopt;
            if (!weight) {
                return "--weight needs 64, 128 or 255: a weight at which the blend keeps part of "
                       "the destination";
            }
            // A repeated --weight replaces the one before.
            request.options.weight = *weight;
        } else if (arguments[i].starts_with("--")) {
            return "unknown option " + arguments[i];
        } else {
            // Files are collected wherever they stand, so options may also follow them. A name
            // with a single dash counts as a file.
            files.push_back(arguments[i]);
        }
    }
    if (files.size() != 2) {
        return std::string("an input and an output file are needed");
    }
    request.input = files[0];
    request.output = files[1];
    return std::nullopt;
}

} // namespace

int run_bitmap_converter(const std::vector<std::string>& arguments, std::ostream& errors) {
    Request request;
    // On a problem request may be half filled, so it is used only once parse has returned nothing.
    if (const std::optional<std::string> problem = parse(arguments, request)) {
        errors << "bitmap_converter: " << *problem << "\n" << usage;
        return 2;
    }
    const std::optional<RgbaImage> image = read_png_rgba(platform::utf8_to_utf16(request.input));
    if (!image) {
        errors << "bitmap_converter: " << request.input << ": not a readable PNG file\n";
        return 1;
    }
    const std::unique_ptr<PixelSurface> pixels = convert_image(*image, request.options);
    // A null surface is caught before it is dereferenced and is reported like a failed write.
    if (!pixels || !write_bmp(*pixels, platform::utf8_to_utf16(request.output))) {
        errors << "bitmap_converter: " << request.output << ": cannot be written\n";
        return 1;
    }
    return 0;
}

} // namespace pelicardia
