#pragma once

#include "platform/text.h"
#include "skin/container.h"
#include "skin/control.h"
#include "skin/skin.h"
#include "support/recording_listener.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pelicardia::testing {

// The calls that controls and listeners got, one line each, in the order they came.
using Journal = std::vector<std::string>;

inline std::string name_of(const Control* control) {
    if (!control) {
        return "null";
    }
    return platform::utf16_to_utf8(control->id().empty() ? control->kind_name() : control->id());
}

inline std::string pointer_text(const PointerEvent& event) {
    return std::to_string(event.x) + " " + std::to_string(event.y) + " t" +
           std::to_string(event.time) + " b" + std::to_string(event.button);
}

// A control that writes every call it gets into a journal, named by its id or kind name.
class RecordingControl : public Control {
public:
    RecordingControl(Container& container, std::u16string name, SkinMode mode, Journal& journal)
        : Control(container, std::move(name), mode), m_journal(&journal) {}

    void on_focus_gained() override { note("focus gained"); }
    void on_focus_lost(Control* new_focus) override { note("focus lost to " + name_of(new_focus)); }
    void on_visibility_changed(bool visible) override { note(visible ? "shown" : "hidden"); }
    void on_enabled_changed(bool enabled) override { note(enabled ? "enabled" : "disabled"); }
    void paint(RenderSurface&, Point at) override {
        note("paint " + std::to_string(at.x) + " " + std::to_string(at.y));
    }
    void on_pointer_enter() override { note("enter"); }
    void on_pointer_leave(Control* new_hover) override { note("leave to " + name_of(new_hover)); }
    void on_pointer_move(const PointerEvent& event) override {
        note("move " + pointer_text(event));
    }
    void on_pointer_down(const PointerEvent& event) override {
        note("down " + pointer_text(event));
    }
    void on_pointer_up(const PointerEvent& event) override { note("up " + pointer_text(event)); }
    void on_pointer_other(const PointerEvent& event) override {
        note("other " + pointer_text(event));
    }
    bool on_char(std::u16string_view text) override {
        note("char " + platform::utf16_to_utf8(text));
        return m_answer;
    }
    bool on_key_down(KeyCode key) override {
        note("key down " + std::string(key_code_name(key)));
        return m_answer;
    }
    bool on_key_up(KeyCode key) override {
        note("key up " + std::string(key_code_name(key)));
        return m_answer;
    }
    void on_layout_changed(Point position, Point size) override {
        note("layout " + std::to_string(position.x) + " " + std::to_string(position.y) + " " +
             std::to_string(size.x) + " " + std::to_string(size.y));
    }

    // What the key and char slots answer.
    void set_answer(bool answer) { m_answer = answer; }

private:
    void note(const std::string& call) { m_journal->push_back(name_of(this) + " " + call); }

    Journal* m_journal;
    bool m_answer = true;
};

// The skin whose forms the control tests build their controls in, on a 240 x 320 screen at
// 96 dpi, with the per-user folders in a fresh temporary folder.
class ControlsSkinTest : public ::testing::Test {
protected:
    ControlsSkinTest() {
        m_skin.load(platform::utf8_to_utf16(PELICARDIA_CONTROLS_SKIN), {{240, 320}, 96});
    }

    TemporaryFolder m_folder;
    Skin m_skin;
    Journal m_journal;
    RecordingListener m_listener{m_journal, "listener "};
};

} // namespace pelicardia::testing
