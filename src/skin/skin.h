#pragma once

#include "graphics/display/display.h"
#include "graphics/font.h"
#include "graphics/geometry.h"
#include "graphics/picture_ref.h"
#include "skin/language.h"
#include "skin/skin_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pelicardia {

class Skin;

// The application's part in Skin::load: the forms it shows that use the skin read it again.
class SkinReloader {
public:
    virtual void reload_forms_using(const Skin& skin) = 0;

protected:
    ~SkinReloader() = default;
};

// The skin the program passes around: a loaded skin file together with the current language.
// Every control and form reads its properties through these getters, each from the node of a
// form's control (or, with an empty form name, of a kind) and with a default for a property the
// node does not have. Missing properties are no error; a missing form, control or kind is fatal.
//
// On screens of 192 dpi and more the skin has scale 2: points, scaled integers and picture
// references come back doubled. Defaults come back as given: never scaled, never translated.
class Skin {
public:
    // No skin file yet (every lookup is fatal) and an empty language, whose files are looked
    // for in language_folder.
    explicit Skin(std::u16string language_folder = u"%app_path%");

    // Replaces the skin file; the forms that use this skin reload theirs.
    void load(std::u16string path, const ScreenInfo& screen);
    void set_reloader(SkinReloader* reloader) { m_reloader = reloader; }
    // Null until the application sets one.
    SkinReloader* reloader() const { return m_reloader; }
    const PropertiesImpl& properties() const { return *m_properties; }

    std::int32_t get_int(std::u16string_view form, std::u16string_view control,
                         std::u16string_view name, std::int32_t fallback) const;
    std::int32_t get_scaled_int(std::u16string_view form, std::u16string_view control,
                                std::u16string_view name, std::int32_t fallback) const;
    Point get_point(std::u16string_view form, std::u16string_view control, std::u16string_view name,
                    Point fallback) const;
    // The stored string translated by the current language when it is one of its keys.
    std::u16string get_string(std::u16string_view form, std::u16string_view control,
                              std::u16string_view name, std::u16string_view fallback) const;
    Color get_color(std::u16string_view form, std::u16string_view control, std::u16string_view name,
                    Color fallback) const;
    PictureRef get_picture(std::u16string_view form, std::u16string_view control,
                           std::u16string_view name, const PictureRef& fallback) const;
    FontHandle get_font(std::u16string_view form, std::u16string_view control,
                        std::u16string_view name, const FontHandle& fallback) const;

    // Properties of the form's own record, in the variant chosen for the screen.
    std::u16string get_form_string(std::u16string_view form, std::u16string_view name,
                                   std::u16string_view fallback) const;
    Point get_form_point(std::u16string_view form, std::u16string_view name, Point fallback) const;
    Color get_form_color(std::u16string_view form, std::u16string_view name, Color fallback) const;
    PictureRef get_form_picture(std::u16string_view form, std::u16string_view name,
                                const PictureRef& fallback) const;
    std::int32_t auto_control_count(std::u16string_view form) const;
    // Name and class name.
    std::pair<std::u16string, std::u16string> auto_control_at(std::u16string_view form,
                                                              std::int32_t index) const;

    bool load_language(std::u16string_view path) { return m_language.load_language(path); }
    void list_language_files() { m_language.list_language_files(); }
    std::u16string translate(std::u16string_view text) const { return m_language.translate(text); }
    const SkinLanguage& language() const { return m_language; }

private:
    Point scaled(Point point) const;
    std::u16string string_of(NodeRecord node, std::u16string_view name,
                             std::u16string_view fallback) const;
    Point point_of(NodeRecord node, std::u16string_view name, Point fallback) const;
    PictureRef picture_of(NodeRecord node, std::u16string_view name,
                          const PictureRef& fallback) const;

    std::unique_ptr<PropertiesImpl> m_properties;
    SkinLanguage m_language;
    SkinReloader* m_reloader = nullptr;
};

} // namespace pelicardia
