/*
 * Draws the avatar at the start of a contact row: a photo, initials on a colour, or the person
 * icon, cut to the skin's shape. read must run first, since it takes sizes, colours, font and mask
 * from the skin and empties the store of faces painted from earlier values. draw asks face_of for
 * a finished surface and blends it onto the row. face_of paints through paint_face and
 * cut_to_mask, either into the shared m_face or into one of the kept initials faces.
 */
#include "screens/avatar.h"

#include "graphics/fill.h"
#include "graphics/picture.h"
#include "graphics/picture_ref.h"
#include "graphics/pixel_vector.h"
#include "graphics/row_ops.h"
#include "platform/text.h"
#include "skin/control.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

namespace pelicardia {

namespace {

constexpr Color transparent_key_color{255, 0, 255, 255};
// The weight the skin's icons are converted for.
constexpr std::uint32_t icon_weight = 64;
constexpr Color white{255, 255, 255, 255};
constexpr Color neutral_grey{225, 227, 230, 255};
// Initials faces kept: rows of many contacts share a few hundred of them.
constexpr std::size_t kept_faces = 128;

// A picture drawn at its own size onto the transparent key.
void render_keyed(RenderSurface& surface, const PictureRef& picture, Point size) {
    surface.recreate(size);
    fill_rect(surface, {0, 0}, size, transparent_key_color);
    picture.draw(surface, {0, 0}, size);
}

} // namespace

// An empty palette gives 0, so callers must check for emptiness before they index with the result.
// With 8 colours, hash 0 stays 0 and gives entry 0, while hash 1 mixes to 0x514E28B7 and gives
// entry 7.
std::size_t palette_index(std::uint32_t key_hash, std::size_t colours) {
    if (colours == 0) {
        return 0;
    }
    // The finaliser of MurmurHash3.
    std::uint32_t mixed = key_hash;
    mixed ^= mixed >> 16;
    mixed *= 0x85EBCA6BU;
    mixed ^= mixed >> 13;
    mixed *= 0xC2B2AE35U;
    mixed ^= mixed >> 16;
    return mixed % colours;
}

void AvatarLook::read(const Control& list) {
    m_size = list.get_scaled_int(u"AvatarSize", 0);
    m_gap = list.get_scaled_int(u"AvatarGap", 0);
    m_palette.clear();
    const std::int32_t colours = list.get_int(u"AvatarColors", 0);
    for (std::int32_t colour = 0; colour < colours; ++colour) {
        const std::u16string name =
            u"AvatarColor" + platform::utf8_to_utf16(std::to_string(colour));
        // A colour the skin leaves out still takes its place as grey, so the palette has
        // AvatarColors entries and the colours after a gap keep their index.
        m_palette.push_back(list.get_color(name, neutral_grey));
    }
    m_font = list.get_font(u"Avatar", default_font());
    m_text_color = list.get_color(u"Avatar", white);
    m_person_color = list.get_color(u"AvatarPerson", neutral_grey);
    const PictureRef person = list.get_picture(u"AvatarPerson", PictureRef());
    render_keyed(m_person, person, person.natural_size());
    const Point size{m_size, m_size};
    const PictureRef mask = list.get_picture(u"AvatarMask", PictureRef());
    m_mask.recreate(size);
    if (mask.natural_size() == Point{0, 0}) {
        // Opaque white counts as inside everywhere in cut_to_mask, which leaves the face a full
        // square.
        fill_rect(m_mask, {0, 0}, size, white);
    } else {
        render_keyed(m_mask, mask, size);
    }
    m_face.recreate(size);
    // Kept faces have the old size, font and colours, and their keys hold indices into the old
    // palette. The index goes with the list because it stores iterators into it.
    m_kept.clear();
    m_kept_index.clear();
}

void AvatarLook::draw(RenderSurface& into, Point at, const AvatarFace& face) const {
    if (m_size <= 0) {
        return;
    }
    pelicardia::draw(face_of(face), into, at, KeyedBlendOp(icon_weight));
}

const RenderSurface& AvatarLook::face_of(const AvatarFace& face) const {
    // A photo and the person icon have no key among the kept faces, so they share m_face. The
    // reference returned here holds its picture until the next such face is painted.
    if (face.photo != nullptr || !face.contact) {
        paint_face(m_face, face);
        cut_to_mask(m_face);
        return m_face;
    }
    // The key holds the palette index, not the hash: two contacts with the same initials and the
    // same colour share one surface.
    FaceKey key{face.initials, palette_index(face.key_hash, m_palette.size())};
    const auto found = m_kept_index.find(key);
    if (found != m_kept_index.end()) {
        // splice moves the node without copying the surface, and the iterator in the index stays
        // valid.
        m_kept.splice(m_kept.begin(), m_kept, found->second);
        return m_kept.front().surface;
    }
    // Once all are kept, the face used longest ago is painted over under its new key: a miss
    // makes no surface and no node.
    if (m_kept.size() == kept_faces) {
        m_kept.splice(m_kept.begin(), m_kept, std::prev(m_kept.end()));
        // The front still carries its old key here, which is what finds its index entry; it may be
        // overwritten after that.
        auto node = m_kept_index.extract(m_kept.front().key);
        node.key() = key;
        m_kept_index.insert(std::move(node));
        m_kept.front().key = std::move(key);
    } else {
        KeptFace& made = m_kept.emplace_front();
        made.key = key;
        made.surface.recreate({m_size, m_size});
        m_kept_index.emplace(std::move(key), m_kept.begin());
    }
    KeptFace& kept = m_kept.front();
    paint_face(kept.surface, face);
    cut_to_mask(kept.surface);
    return kept.surface;
}

std::size_t AvatarLook::FaceKeyHash::operator()(const FaceKey& key) const {
    // Palette indices are small, so the multiplication spreads them over the high bits before they
    // meet the hash of the initials.
    return std::hash<std::u16string>{}(key.initials) ^ (key.colour * 0x9E3779B97F4A7C15U);
}

void AvatarLook::paint_face(RenderSurface& surface, const AvatarFace& face) const {
    const Point size{m_size, m_size};
    if (face.photo != nullptr) {
        const Point natural = face.photo->size();
        face.photo->draw_region(surface, {0, 0}, size, {0, 0}, {0, 0}, natural, natural, 0);
        return;
    }
    if (!face.contact) {
        fill_rect(surface, {0, 0}, size, m_person_color);
        const Point icon = m_person.size();
        // Centres the icon: a 24 pixel icon in a 40 pixel face starts at 8.
        pelicardia::draw(m_person, surface, {(m_size - icon.x) / 2, (m_size - icon.y) / 2},
                         KeyedBlendOp(icon_weight));
        return;
    }
    const Color colour = m_palette.empty()
                             ? neutral_grey
                             : m_palette[palette_index(face.key_hash, m_palette.size())];
    fill_rect(surface, {0, 0}, size, colour);
    m_font->draw_text(surface, m_text_color, face.initials, {0, 0}, size, HAlignment::CENTER,
                      VAlignment::VCENTER);
}

// Outside the shape the face becomes the key and inside it covers the row whatever its pixels;
// on the shape's soft edge, where the mask is translucent, it lets a quarter of the row through
// as the blend at icon_weight does.
void AvatarLook::cut_to_mask(RenderSurface& surface) const {
    const PixelSurface& mask = *m_mask.target();
    const PixelSurface& face = *surface.target();
    for (std::int32_t y = 0; y < m_size; ++y) {
        const Pixel* shape = mask.row(y);
        Pixel* pixels = face.row(y);
        std::int32_t x = 0;
        for (; x + pixels_per_vector <= m_size; x += pixels_per_vector) {
            const auto cut = load<PixelVector>(shape + x);
            const auto pixel = load<PixelVector>(pixels + x);
            // Both masks are computed for every pixel and the key is merged last, so it wins over
            // the other two cases whatever its opaque bit.
            const PixelVector outside = equal_mask(cut, TRANSPARENT_KEY);
            const PixelVector inside = equal_mask(cut & OPAQUE_BIT, OPAQUE_BIT);
            const auto edge =
                static_cast<PixelVector>((half(pixel) + quarter(pixel)) & ~OPAQUE_BIT);
            const auto kept =
                static_cast<PixelVector>(((pixel | OPAQUE_BIT) & inside) | (edge & ~inside));
            store(pixels + x,
                  static_cast<PixelVector>((TRANSPARENT_KEY & outside) | (kept & ~outside)));
        }
        // The pixels left over when m_size is no multiple of the vector width get the same three
        // cases one by one. On the edge a channel of 16 becomes 8 + 4 = 12.
        for (; x < m_size; ++x) {
            if (shape[x] == TRANSPARENT_KEY) {
                pixels[x] = TRANSPARENT_KEY;
            } else if ((shape[x] & OPAQUE_BIT) != 0) {
                pixels[x] |= OPAQUE_BIT;
            } else {
                pixels[x] =
                    static_cast<Pixel>((half(pixels[x]) + quarter(pixels[x])) & ~OPAQUE_BIT);
            }
        }
    }
}

} // namespace pelicardia
