#pragma once

#include "platform/text.h"
#include "skin/skin.h"
#include "support/recording_listener.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

namespace pelicardia::testing {

// The list test skin on a 240 x 320 screen at 96 dpi, with the per-user folders in a fresh
// temporary folder.
class ListSkinTest : public ::testing::Test {
protected:
    ListSkinTest() { m_skin.load(platform::utf8_to_utf16(PELICARDIA_LIST_SKIN), {{240, 320}, 96}); }

    TemporaryFolder m_folder;
    Skin m_skin;
    RecordingListener m_events;
};

} // namespace pelicardia::testing
