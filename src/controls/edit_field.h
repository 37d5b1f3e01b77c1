#pragma once

#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/key_layout.h"
#include "controls/keyboard.h"
#include "runtime/timer.h"
#include "skin/form_listener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {

class Container;

// What a field holds, which chooses its keyboard: names start their words with a capital,
// numbers get the digits and e-mail addresses letters with "@" and ".".
enum class InputKind { text, name, number, email };

// The Shift key: off, for the next letter, or locked (a double tap).
enum class ShiftState { off, once, locked };

// Shows its text like a button; a click on it (or its owner's request) opens the on-screen
// keyboard over a darkened picture of the current screen. OK stores the typed text and raises
// on_edit_accepted; Cancel raises nothing.
class EditField : public Button, public TimerListener {
public:
    EditField(Container& owner, std::u16string name, SkinMode mode);
    ~EditField() override;

    // Events of the keyboard form, whose listener this is.
    void on_control_click(Control& sender, const ClickEvent& event) override;
    void on_control_state_changed(Control& sender) override;

    void reload_skin() override;
    void click(const ClickEvent& event) override;

    void open_keyboard();
    void on_timer(Timer& timer) override;
    // Until the next call; text at construction.
    void set_input_kind(InputKind kind) { m_kind = kind; }
    // Each change of the typed text goes to listener at once, and Cancel gives it back the text
    // the field had when the keyboard opened; the form below the keyboard stays shown and is drawn
    // live behind it, so that it shows what the listener made of the text.
    void follow_typing(std::function<void(std::u16string_view)> listener) {
        m_typing_listener = std::move(listener);
    }

    // Called by the keyboard for the keys and text of a physical keyboard: typed characters go
    // in at the cursor, Backspace, Delete, the arrows, Home and End edit and move, Ctrl+V pastes,
    // Enter is OK and Escape Cancel. False for what the field does not take.
    bool type_text(std::u16string_view text);
    bool type_key(KeyCode key);
    // Called by the keyboard: the keys' placement, and the swipe of the pressed key.
    void layout_keys();
    void set_swipe(Swipe swipe) { m_swipe = swipe; }

    KeyboardForm& keyboard() const { return *m_keyboard; }
    TypingLine& text_button() { return m_text_button; }
    Button& preview() { return m_preview; }
    CheckBox& symbols_button() { return m_symbols_button; }
    Button& symbols_lock_button() { return m_symbols_lock_button; }
    CheckBox& shift_button() { return m_shift_button; }
    Button& variants() { return m_variants; }
    ShiftState shift() const { return m_shift; }
    InputKind input_kind() const { return m_kind; }
    std::int32_t layout() const { return m_layout; }
    std::int32_t scale() const { return m_scale; }
    bool symbols_mode() const;

private:
    const KeyboardLayout& current_layout() const;
    char16_t key_char(std::int32_t key) const;
    void type_key_character(std::int32_t key);
    void tap_shift();
    // A name's word starts with a capital unless Shift is locked.
    void capitalize_word_start();
    void show_variants(const KeyButton& key, std::int32_t index);
    void relabel();
    void place_backdrop();
    void show_preview(const KeyButton& key, std::int32_t index);
    void close(bool accepted);
    // After each edit of the typed text.
    void text_changed();

    std::unique_ptr<KeyboardForm> m_keyboard;
    BackdropButton m_backdrop;
    TypingLine m_text_button;
    Button m_cancel_button;
    Button m_free_space;
    Button m_lang_button;
    Button m_space_button;
    Button m_symbols_lock_button;
    Button m_ok_button;
    Button m_preview;
    CheckBox m_symbols_button;
    CheckBox m_shift_button;
    Button m_variants;
    Swipe m_swipe;
    std::function<void(std::u16string_view)> m_typing_listener;
    std::u16string m_text_at_open; // for Cancel, while typing is followed
    Timer m_hold_timer;
    Timer m_long_press_timer;
    InputKind m_kind = InputKind::text;
    ShiftState m_shift = ShiftState::off;
    std::uint32_t m_last_shift_tap = 0;
    bool m_long_pressed = false;
    std::u16string m_language_layout; // the code the language asked for when last opened
    std::int32_t m_layout = 0;
    std::int32_t m_scale = 1;
};

} // namespace pelicardia
