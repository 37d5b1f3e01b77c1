#pragma once

#include "graphics/render_surface.h"
#include "platform/text.h"
#include "skin/skin.h"
#include "support/recording_listener.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

namespace pelicardia::testing {

// The menu test skin on a 240 x 320 screen at 96 dpi, with the per-user folders in a fresh
// temporary folder.
class MenuSkinTest : public ::testing::Test {
protected:
    MenuSkinTest() { m_skin.load(platform::utf8_to_utf16(PELICARDIA_MENU_SKIN), {{240, 320}, 96}); }

    TemporaryFolder m_folder;
    Skin m_skin;
    RecordingListener m_journal;
};

inline Pixel pixel_at(const RenderSurface& surface, Point at) {
    return surface.target()->row(at.y)[at.x];
}

} // namespace pelicardia::testing
