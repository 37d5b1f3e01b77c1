/*
 * Reads 16-bit BMP files into RGB565 surfaces and draws them as pictures. Constructing a
 * BmpPicture reads only the headers, for its size; the pixels are decoded at the first draw and
 * kept for later ones. Both paths go through open_565, which checks the headers and plans where
 * the rows lie, so that read_rows can walk the stream once from front to back without seeking.
 */
#include "graphics/picture.h"

#include "graphics/picture_ref.h"
#include "graphics/render_surface.h"
#include "runtime/fatal_error.h"
#include "runtime/file.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <utility>

namespace pelicardia {
namespace {

static_assert(std::endian::native == std::endian::little,
              "rows are read straight into the surface, little-endian as stored");

constexpr std::size_t file_header_size = 14;
constexpr std::size_t info_header_size = 40;
constexpr std::size_t headers_size = file_header_size + info_header_size;

using Headers = std::array<std::uint8_t, headers_size>;

// Put together from single bytes because the fields need not be aligned: the pixel offset, for
// one, stands at byte 10.
std::uint32_t read_u32(const Headers& headers, std::size_t offset) {
    return std::uint32_t{headers[offset]} | std::uint32_t{headers[offset + 1]} << 8 |
           std::uint32_t{headers[offset + 2]} << 16 | std::uint32_t{headers[offset + 3]} << 24;
}

std::uint16_t read_u16(const Headers& headers, std::size_t offset) {
    return static_cast<std::uint16_t>(headers[offset] | headers[offset + 1] << 8);
}

// Where the rows are and how large they are, once checked against what the file holds.
struct Layout {
    std::int32_t width;
    std::int32_t height;
    bool top_down;
    std::int64_t gap; // from the end of the headers to the first row
    std::int64_t stride;
};

// Sets layout only when it returns true. A negative stored height marks rows stored top-down. The
// smallest int32 is refused because std::abs cannot represent its positive counterpart.
bool plan_layout(const Headers& headers, std::uint64_t file_size, Layout& layout) {
    const std::uint32_t pixel_offset = read_u32(headers, 10);
    const auto width = static_cast<std::int32_t>(read_u32(headers, file_header_size + 4));
    const auto stored_height = static_cast<std::int32_t>(read_u32(headers, file_header_size + 8));
    if (width < 1 || stored_height == 0 ||
        stored_height == std::numeric_limits<std::int32_t>::min() || pixel_offset < headers_size) {
        return false;
    }
    const std::uint64_t height = static_cast<std::uint64_t>(std::abs(stored_height));
    // Rows are padded to a multiple of four bytes: 3 pixels take 6 bytes and a stride of (48 + 31)
    // / 32 * 4 = 8. With two rows at offset 54, the file must hold 54 + 8 + 6 = 68 bytes. The
    // 64-bit arithmetic keeps the largest sizes from wrapping past the check.
    const std::uint64_t stride =
        (16 * std::uint64_t{static_cast<std::uint32_t>(width)} + 31) / 32 * 4;
    // The last row needs its pixels, not its padding.
    const std::uint64_t end = pixel_offset + stride * (height - 1) + 2 * std::uint64_t(width);
    if (end > file_size) {
        return false;
    }
    layout = {width, static_cast<std::int32_t>(height), stored_height < 0,
              static_cast<std::int64_t>(pixel_offset - headers_size),
              static_cast<std::int64_t>(stride)};
    return true;
}

// Expects the stream to stand just after the headers, since gap counts from there. A false return
// can leave the surface partly filled, so load_565 then drops it.
bool read_rows(InputStream& stream, const Layout& layout, PixelSurface& surface) {
    if (stream.skip(layout.gap) != layout.gap) {
        return false;
    }
    const std::size_t row_bytes = 2 * static_cast<std::size_t>(layout.width);
    for (std::int32_t i = 0; i < layout.height; ++i) {
        // Rows stored bottom-up fill the surface from its last row: with a height of 3, the first
        // one read goes to row 2.
        const std::int32_t row = layout.top_down ? i : layout.height - 1 - i;
        const std::size_t read = stream.read(surface.row(row), row_bytes);
        if (read != row_bytes) {
            return false;
        }
        // The result goes unchecked because the last row may lack its padding; if the file ends
        // any earlier, the next row's read comes up short.
        stream.skip(layout.stride - static_cast<std::int64_t>(read));
    }
    return true;
}

// Reads the headers of path's BMP file and plans its rows; false when it cannot be read.
bool open_565(std::u16string_view path, File& file, Layout& layout) {
    Headers headers{};
    if (file.read(headers.data(), headers.size()) != headers.size()) {
        return false;
    }
    // Tested before the layout, so a wrong bit count is fatal even when the sizes are bad too. A
    // file too short for its headers has already returned false.
    if (read_u16(headers, file_header_size + 14) != 16) {
        fatal_error(u"load_565", std::u16string(path) + u" is not 16bit bitmap");
    }
    return plan_layout(headers, file.size(), layout);
}

File open_bmp(std::u16string_view path) {
    std::u16string file_name(path);
    file_name += u".bmp";
    return File(file_name, FileMode::read);
}

} // namespace

std::unique_ptr<PixelSurface> load_565(std::u16string_view path) {
    File file = open_bmp(path);
    Layout layout{};
    if (!open_565(path, file, layout)) {
        return nullptr;
    }
    std::unique_ptr<PixelSurface> surface = create_memory_surface({layout.width, layout.height});
    if (!surface || !read_rows(file, layout, *surface)) {
        return nullptr;
    }
    return surface;
}

Point size_of_565(std::u16string_view path) {
    File file = open_bmp(path);
    Layout layout{};
    return open_565(path, file, layout) ? Point{layout.width, layout.height} : Point{0, 0};
}

// m_size is computed from m_name, as path has been moved from by then; this relies on m_name being
// declared before m_size.
BmpPicture::BmpPicture(std::u16string path, int scale)
    : m_name(std::move(path)), m_scale(scale), m_size(size_of_565(m_name)) {}

BmpPicture::~BmpPicture() = default;

Point BmpPicture::size() const {
    return m_size;
}

// A load that returns null also uses up the once_flag, so a file that could not be read is not
// tried again and the picture goes on drawing nothing.
void BmpPicture::draw_region(RenderSurface& into, Point at, Point size, Point p0, Point p1,
                             Point p2, Point p3, std::uint8_t) const {
    // A skin holds pictures for every form; only those that are drawn take their pixels'
    // memory.
    std::call_once(m_decoded, [this] { m_pixels = load_565(m_name); });
    // The region was chosen for the size read at construction. If the file has changed since, its
    // pixels are not drawn.
    if (m_pixels && Point{m_pixels->width(), m_pixels->height()} == m_size) {
        draw_nine_part(*m_pixels, m_scale, into, at, size, p0, p1, p2, p3);
    }
}

SharedRef<Picture> null_picture() {
    static const SharedRef<Picture> instance(std::make_unique<NullPicture>());
    return instance;
}

void render_to(const PictureRef& ref, RenderSurface& surface) {
    const Point natural = ref.natural_size();
    surface.recreate(natural);
    ref.draw(surface, {0, 0}, natural);
}

} // namespace pelicardia
