/*
 * Reads a skin file into one block of memory, has its header and structure checked, loads the
 * pictures and fonts it names, and then answers lookups straight from that block. A lookup has two
 * steps: find_node or find_form yields a record, and the typed find functions read a property of
 * it through the lookup template. The last form, control and kind found are remembered in mutable
 * members. These are written by const functions without a lock, so one object must not be queried
 * from two threads at once.
 */
#include "skin/skin_file.h"

#include "graphics/font_desc.h"
#include "graphics/font_rep.h"
#include "graphics/picture.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/fatal_error.h"
#include "runtime/file.h"
#include "runtime/log.h"
#include "runtime/paths.h"

#include <cstdlib>
#include <memory>

namespace pelicardia {

using namespace skin_format;

namespace {

// Screens this dense get every skin coordinate doubled and every bitmap pixel drawn twice.
constexpr int double_scale_dpi = 192;
// Taken for a form without a "DPI" property. It is multiplied by the scale like a stored one, so
// such a form counts as 192 on a doubled screen.
constexpr std::int32_t default_dpi = 96;

// Puts the compiler's size of each entry struct beside its Size constant, so that a difference
// between the two can be seen in the log.
void log_entry_sizes() {
    log() << "sizeof(IntegerNode)=" << sizeof(IntegerNode) << "\n"
          << "IntegerNode::Size=" << IntegerNode::Size << "\n"
          << "sizeof(PointNode)=" << sizeof(PointNode) << "\n"
          << "PointNode::Size=" << PointNode::Size << "\n"
          << "sizeof(ColorNode)=" << sizeof(ColorNode) << "\n"
          << "ColorNode::Size=" << ColorNode::Size << "\n"
          << "sizeof(StringNode)=" << sizeof(StringNode) << "\n"
          << "StringNode::Size=" << StringNode::Size << "\n"
          << "sizeof(PictureNode)=" << sizeof(PictureNode) << "\n"
          << "PictureNode::Size=" << PictureNode::Size << "\n";
}

// Milliseconds of the tick count, reported in seconds since the previous reading.
class Stopwatch {
public:
    // The subtraction is unsigned, so it stays right when the tick count wraps once: from
    // 0xFFFFFFF0 to 0x10 is 32 ms, or 0.032 seconds. Each reading starts the next interval.
    double lap() {
        const std::uint32_t now = platform::tick_count();
        const double seconds = (now - m_last) / 1000.0;
        m_last = now;
        return seconds;
    }

private:
    std::uint32_t m_last = platform::tick_count();
};

std::u16string decimal(std::int64_t value) {
    return platform::to_decimal(value);
}

} // namespace

PropertiesImpl::PropertiesImpl() = default;

// The order matters: the image is checked before the resource list is read from it, and the scale
// is set before the pictures and fonts that are made with it. m_image must not be resized after
// check_image, because m_header points into it.
PropertiesImpl::PropertiesImpl(std::u16string path, const ScreenInfo& screen)
    : m_screen_size(screen.size), m_screen_dpi(screen.dpi), m_path(std::move(path)) {
    log_entry_sizes();
    File file(m_path, FileMode::read);
    m_image.resize(file.size());
    const std::size_t read = file.read(m_image.data(), m_image.size());
    // After a short read the buffer is cut to the bytes that arrived, so that check_image judges
    // those and not the filler resize put behind them.
    if (read < m_image.size()) {
        log() << "Error: skin [" << m_path << "] failed to load\n";
        m_image.resize(read);
    }
    check_image();
    // The bound is inclusive: 192 dpi gives scale 2, 191 keeps scale 1.
    if (m_screen_dpi >= double_scale_dpi) {
        m_scale = 2;
    }
    if (is_valid()) {
        load_pictures_and_fonts();
    }
}

// A file that refers outside itself is no skin: nothing may read where it points.
void PropertiesImpl::check_image() {
    // structure_fault is asked only once the header is valid, and an empty answer means no fault.
    // Otherwise m_header stays null, which is what is_valid tests.
    if (image().header_is_valid() && image().structure_fault().empty()) {
        m_header = m_image.data();
    }
}

// The resource list holds the picture names first and the font descriptions after them. With 5
// resources and a picture count of 3, resources 0 to 2 become pictures 0 to 2, and resources 3 and
// 4 become fonts 0 and 1.
void PropertiesImpl::load_pictures_and_fonts() {
    Stopwatch stopwatch;
    const std::u16string folder = join_path(directory_part(m_path), u"bin/");
    const std::vector<std::u16string> resources = image().resources();
    const std::uint32_t picture_count = image().picture_count();
    for (std::uint32_t i = 0; i < picture_count; ++i) {
        const std::u16string& name = resources[i];
        // Only the picture of this entry is used later, through picture_at. The points and the
        // flag are blanks, since each property brings its own.
        m_pictures.emplace_back(
            SharedRef<Picture>(std::make_unique<BmpPicture>(folder + name, m_scale)), Point{},
            Point{}, Point{}, Point{}, 0);
        // A size of 0 by 0 is how a failed load shows. One such picture makes the whole skin
        // invalid, and the fonts are then not made.
        if (m_pictures.back().picture()->size() == Point{0, 0}) {
            log() << "PropertiesImpl::PropertiesImpl picture failed to load {" << name << "}\n";
            m_header = nullptr;
            return;
        }
        log() << "PropertiesImpl::PropertiesImpl picture load time=" << stopwatch.lap() << " {"
              << name << "}\n";
    }
    // Fonts are appended in resource order without skipping one, which keeps a stored font index
    // equal to its place in m_fonts.
    for (std::size_t i = picture_count; i < resources.size(); ++i) {
        FontDesc desc;
        desc.scale = m_scale;
        // A description that does not parse still makes a font, from what was read.
        parse_font_desc(resources[i], desc);
        m_fonts.emplace_back(std::make_unique<FontRep>(desc));
    }
    log() << "PropertiesImpl::PropertiesImpl fonts create time=" << stopwatch.lap() << "\n";
}

// A remembered control belongs to the remembered form, so the two have to be dropped together.
// Dropping the kind as well costs no more than one repeated search.
void PropertiesImpl::forget_lookups() const {
    m_last_form_name.clear();
    m_last_form = {};
    m_last_control_name.clear();
    m_last_control = {};
    m_last_kind_name.clear();
    m_last_kind = {};
}

NodeRecord PropertiesImpl::find_node(std::u16string_view form, std::u16string_view control) const {
    if (!is_valid()) {
        report_no_skin();
    }
    // Without a form name the control name is taken as a kind. With both empty the result is an
    // empty record, for which the typed lookups find nothing, so callers get their defaults.
    if (form.empty()) {
        if (control.empty()) {
            return {};
        }
        return search_kind(control);
    }
    // Has to run before the control cache is consulted: for a different form name it clears that
    // cache. Asking for "ok" in one form and then "ok" in another would otherwise return the first
    // form's control.
    const NodeRecord form_record = search_form(form);
    if (!form_record) {
        report_no_control(form, control);
    }
    if (m_last_control && control == m_last_control_name) {
        return m_last_control;
    }
    // Searches only the tree of controls under the chosen form variant, so equal control names in
    // other forms or variants do not matter.
    const NodeRecord found = image().search_tree(image().control_root(form_record), control);
    if (!found) {
        report_no_control(form, control);
    }
    // Assigned in place: once the names have been seen, a lookup allocates nothing.
    m_last_control_name.assign(control);
    m_last_control = found;
    return found;
}

// Kinds have a tree of their own and do not depend on the screen or on a form. A miss does not
// return, so only a found record reaches the cache.
NodeRecord PropertiesImpl::search_kind(std::u16string_view kind) const {
    if (m_last_kind && kind == m_last_kind_name) {
        return m_last_kind;
    }
    const NodeRecord found = image().search_tree(image().kind_root(), kind);
    if (!found) {
        report_no_kind(kind);
    }
    m_last_kind_name.assign(kind);
    m_last_kind = found;
    return found;
}

// A form without "Size" counts as 0 by 0 and so passes the size test on any ordinary screen.
Point PropertiesImpl::design_size(NodeRecord form) const {
    const Point size = find_point(form, u"Size").value_or(Point{});
    return {size.x * m_scale, size.y * m_scale};
}

std::int64_t PropertiesImpl::design_dpi(NodeRecord form) const {
    // Widened to 64 bits before the multiplication, so that doubling a large stored value cannot
    // overflow.
    return std::int64_t{find_integer(form, u"DPI").value_or(default_dpi)} * m_scale;
}

// Picks the best variant in one pass. On a 120 dpi screen with scale 1, an 800 wide form of 96 dpi
// beats the starting DPI of 0, since 24 is less than 120. A 144 dpi form is then also 24 away,
// which is not closer, so the first stays. A 1000 wide form of 96 dpi that fits the screen does
// replace it, being wider at equal DPI.
NodeRecord PropertiesImpl::search_form(std::u16string_view form) const {
    if (form.empty()) {
        return {};
    }
    if (m_last_form && form == m_last_form_name) {
        return m_last_form;
    }
    // The caches are emptied before the search, so a name that is not found leaves nothing stale
    // behind and is searched again next time.
    forget_lookups();
    NodeRecord best;
    std::int64_t best_dpi = 0;
    Point best_size;
    // The whole tree is walked because several variants can share the prefix. The prefix is all
    // that is compared: "Main" also matches a form called "MainMenu".
    for (const NodeRecord candidate : image().pre_order(image().form_root())) {
        if (!image().name_starts_with(candidate, form)) {
            continue;
        }
        const Point size = design_size(candidate);
        const std::int64_t dpi = design_dpi(candidate);
        if (size.x > m_screen_size.x || size.y > m_screen_size.y) {
            continue;
        }
        // Later candidates win ties of equal size.
        const bool closer = std::abs(dpi - m_screen_dpi) < std::abs(best_dpi - m_screen_dpi);
        // Size decides only between equal DPI values, and a closer DPI wins even with a smaller
        // form. The >= on the height lets the later of two equal sizes win.
        const bool larger = dpi == best_dpi && (size.x > best_size.x ||
                                                (size.x == best_size.x && size.y >= best_size.y));
        if (closer || larger) {
            best = candidate;
            best_dpi = dpi;
            best_size = size;
        }
    }
    if (best) {
        // The name asked for is remembered, not the variant's full name, because later calls are
        // compared with what the caller passes.
        m_last_form_name.assign(form);
        m_last_form = best;
    }
    return best;
}

NodeRecord PropertiesImpl::find_form(std::u16string_view form) const {
    if (!is_valid()) {
        report_no_skin();
    }
    // search_form gives none for an empty name, so that ends in the fatal report as well.
    const NodeRecord found = search_form(form);
    if (!found) {
        report_no_form(form);
    }
    return found;
}

std::int32_t PropertiesImpl::auto_control_count(std::u16string_view form) const {
    return static_cast<std::int32_t>(image().auto_control_count(find_form(form)));
}

std::pair<std::u16string, std::u16string>
PropertiesImpl::auto_control_at(std::u16string_view form, std::int32_t index) const {
    const NodeRecord record = find_form(form);
    // Negative indexes are refused before the cast, which would turn -1 into 4294967295.
    if (index < 0 || static_cast<std::uint32_t>(index) >= image().auto_control_count(record)) {
        fatal_error(u"PropertiesImpl::auto_control_at",
                    u"Skin file {" + m_path + u"} form {" + std::u16string(form) +
                        u"} has no automatic control " + decimal(index));
    }
    return image().auto_control_at(record, static_cast<std::uint32_t>(index));
}

// Entry selects the kind of property, and the result type follows from what decode_entry returns
// for it. An empty node is answered before the image is touched, which is what makes the empty
// record from find_node harmless.
template <typename Entry>
auto PropertiesImpl::lookup(NodeRecord node, std::u16string_view name) const
    -> std::optional<decltype(decode_entry(image(), std::declval<Entry>()))> {
    if (!node) {
        return std::nullopt;
    }
    const std::optional<Entry> entry = image().find_entry<Entry>(node, name);
    if (!entry) {
        return std::nullopt;
    }
    return decode_entry(image(), *entry);
}

std::optional<std::int32_t> PropertiesImpl::find_integer(NodeRecord node,
                                                         std::u16string_view name) const {
    return lookup<IntegerNode>(node, name);
}

std::optional<Point> PropertiesImpl::find_point(NodeRecord node, std::u16string_view name) const {
    return lookup<PointNode>(node, name);
}

std::optional<std::u16string> PropertiesImpl::find_string(NodeRecord node,
                                                          std::u16string_view name) const {
    return lookup<StringNode>(node, name);
}

std::optional<PictureValue> PropertiesImpl::find_picture(NodeRecord node,
                                                         std::u16string_view name) const {
    return lookup<PictureNode>(node, name);
}

std::optional<Color> PropertiesImpl::find_color(NodeRecord node, std::u16string_view name) const {
    return lookup<ColorNode>(node, name);
}

std::optional<std::int32_t> PropertiesImpl::find_font(NodeRecord node,
                                                      std::u16string_view name) const {
    return lookup<FontNode>(node, name);
}

// There is no range check, so the index must come from find_picture on this same object. The
// reference is good only as long as the object lives.
const SharedRef<Picture>& PropertiesImpl::picture_at(std::int32_t index) const {
    return m_pictures[static_cast<std::size_t>(index)].picture();
}

// As with picture_at, the index is not checked and must come from find_font on this object.
const FontHandle& PropertiesImpl::font_at(std::int32_t index) const {
    return m_fonts[static_cast<std::size_t>(index)];
}

void PropertiesImpl::report_no_skin() const {
    fatal_error(u"report_no_skin",
                u"Skin file {" + m_path + u"} was invalid, but no check_version performed");
}

// find_node also ends here when the form itself has no variant for the screen, so the message does
// not prove that the form was found.
void PropertiesImpl::report_no_control(std::u16string_view form,
                                       std::u16string_view control) const {
    fatal_error(u"report_no_control", u"Skin file {" + m_path + u"} form {" + std::u16string(form) +
                                          u"} has no control {" + std::u16string(control) + u"}");
}

void PropertiesImpl::report_no_kind(std::u16string_view kind) const {
    fatal_error(u"report_no_form",
                u"Skin file {" + m_path + u"} has no kind {" + std::u16string(kind) + u"}");
}

void PropertiesImpl::report_no_form(std::u16string_view form) const {
    fatal_error(u"report_no_form", u"Skin file {" + m_path + u"} has no form {" +
                                       std::u16string(form) + u"} for workarea_size=" +
                                       decimal(m_screen_size.x) + u" " + decimal(m_screen_size.y) +
                                       u". list of all forms:\n" + list_forms(form));
}

// Every form in the order the search visits them: "+" for a candidate, with its size, "-" for
// the others.
std::u16string PropertiesImpl::list_forms(std::u16string_view form) const {
    std::u16string list;
    for (const NodeRecord node : image().pre_order(image().form_root())) {
        // The mark depends on the name alone, so a form too large for the screen still gets "+".
        // An empty form name marks every form "-".
        if (!form.empty() && image().name_starts_with(node, form)) {
            // The size is printed after scaling, as search_form compares it, so it can be held
            // directly against the workarea_size in the message.
            const Point size = design_size(node);
            list += u"+" + image().name(node) + u" Size=" + decimal(size.x) + u" " +
                    decimal(size.y) + u"\n";
        } else {
            list += u"-" + image().name(node) + u"\n";
        }
    }
    return list;
}

} // namespace pelicardia
