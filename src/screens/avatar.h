#pragma once

#include "graphics/font.h"
#include "graphics/geometry.h"
#include "graphics/render_surface.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelicardia {

class Control;
class Picture;

// What a row's avatar shows: the photo when there is one, else the initials on the colour of
// the contact's key hash (Contact::key_hash); a row without a contact shows the person icon.
struct AvatarFace {
    const Picture* photo = nullptr;
    std::u16string initials = {};
    std::uint32_t key_hash = 0;
    bool contact = true;
};

// The palette entry of a contact among colours, mixed once more so that keys that differ in a
// few bits get unrelated colours; a contact keeps its colour from run to run.
std::size_t palette_index(std::uint32_t key_hash, std::size_t colours);

// The avatars of a list's rows as its skin entry describes them: AvatarSize (0 leaves them
// out), AvatarGap before the texts, the AvatarMask picture whose transparent pixels cut the
// face to its shape (a square without one), the palette AvatarColors with AvatarColor0 and
// on, the font and colour Avatar of the initials, and the icon AvatarPerson on its colour.
class AvatarLook {
public:
    void read(const Control& list);

    // 0 when the rows have no avatars.
    std::int32_t size() const { return m_size; }
    // The row width the avatar and its gap take.
    std::int32_t column() const { return m_size > 0 ? m_size + m_gap : 0; }

    // Draws the face cut to the mask with its top left at at.
    void draw(RenderSurface& into, Point at, const AvatarFace& face) const;

private:
    // What an initials face shows.
    struct FaceKey {
        std::u16string initials;
        std::size_t colour = 0;
        bool operator==(const FaceKey&) const = default;
    };
    struct FaceKeyHash {
        std::size_t operator()(const FaceKey& key) const;
    };
    struct KeptFace {
        FaceKey key;
        RenderSurface surface;
    };
    using KeptFaces = std::list<KeptFace>;

    // The face cut to the mask: a photo's or the person icon's drawn afresh, initials on their
    // colour kept from an earlier row where one showed them.
    const RenderSurface& face_of(const AvatarFace& face) const;
    void paint_face(RenderSurface& surface, const AvatarFace& face) const;
    void cut_to_mask(RenderSurface& surface) const;

    std::int32_t m_size = 0;
    std::int32_t m_gap = 0;
    std::vector<Color> m_palette;
    FontHandle m_font;
    Color m_text_color;
    Color m_person_color;
    RenderSurface m_person; // keyed where the icon is transparent
    RenderSurface m_mask;   // keyed outside the shape
    mutable RenderSurface m_face;
    mutable KeptFaces m_kept; // the one used last first
    mutable std::unordered_map<FaceKey, KeptFaces::iterator, FaceKeyHash> m_kept_index;
};

} // namespace pelicardia
