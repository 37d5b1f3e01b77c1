/*
 * Turns the messages of the one main window into GameEvents calls. Initialize registers the window
 * class and creates the window; from then on window_procedure finds the object through
 * current_game and passes the message to handle_message before the default procedure gets it. Key
 * messages also update the shared modifier state, and pointer positions are turned by the
 * orientation that detect_orientation stores. A command line forwarded by a second start takes two
 * messages: WM_COPYDATA queues the text and WM_MY_COPYDATA delivers it. The message loop has to
 * fill current_message before it dispatches, because pointer events take their time from there.
 */
#include "window/game_base.h"

#include "platform/clock.h"
#include "platform/device_profile.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/app_instance.h"
#include "runtime/log.h"

#include <cstring>

namespace pelicardia {

namespace {

// The static window procedure has no object of its own and reaches it through this pointer. The
// GameBase constructed last holds the place.
GameBase* current_game = nullptr;

// Bit 30 of a key message's lparam tells whether the key was already down before the message,
// which marks a repeat on WM_KEYDOWN.
constexpr std::intptr_t auto_repeat_bit = std::intptr_t{1} << 30;

// Message parameters are logged as the device's 32-bit values.
int as_int32(std::uintmax_t value) {
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

} // namespace

// Orientations other than 1, 2 and 3 leave the point as it is. On a 240 by 320 screen the point
// (10, 20) becomes (20, 230) for orientation 1, (230, 300) for 2 and (300, 10) for 3. The
// subtraction is from the full size, so x = 0 gives 240 and not 239.
std::pair<int, int> turn_by_orientation(int orientation, int width, int height, int x, int y) {
    switch (orientation) {
    case 1:
        return {y, width - x};
    case 2:
        return {width - x, height - y};
    case 3:
        return {height - y, x};
    default:
        return {x, y};
    }
}

GameBase::GameBase() {
    current_game = this;
}

// A GameBase constructed later may have taken the place already, so the pointer is cleared only
// while it still names this object.
GameBase::~GameBase() {
    if (current_game == this) {
        current_game = nullptr;
    }
}

bool GameBase::Initialize(const std::u16string& title) {
    const std::u16string& class_name = AppInstance::instance()->window_class_name();
    // A class left registered by an earlier GameBase of this process has this same procedure.
    platform::register_class(platform::WindowClass{class_name, window_procedure});
    const platform::DeviceProfile profile = platform::read_device_profile();
    // m_window is assigned only once create_window has returned. A message delivered during the
    // creation therefore fails the handle comparison in window_procedure and gets the default
    // handling alone.
    m_window = platform::create_window(class_name, title, platform::WS_VISIBLE, 0, 0,
                                       profile.screen_width, profile.screen_height);
    log() << u"GameBase::Initialize hwnd=" << m_window << u"\n";
    return m_window != 0;
}

// Initialize does not call this. Until the first call the stored sizes are 0, which has no effect
// on pointer positions because orientation 0 does not use them.
void GameBase::detect_orientation() {
    // This platform has no display settings of its own: the screen is the device profile's,
    // upright unless the display reports otherwise.
    const platform::DeviceProfile profile = platform::read_device_profile();
    m_orientation = 0;
    m_screen_width = profile.screen_width;
    m_screen_height = profile.screen_height;
    log() << u"ChangeDisplaySettingsEx result=" << 0 << u" Orientation=" << m_orientation
          << u" Width=" << m_screen_width << u" Heiht=" << m_screen_height << u" DevWidth="
          << profile.screen_width << u" DevHeiht=" << profile.screen_height << u" BugWidth="
          << profile.screen_width << u" BugHeiht=" << profile.screen_height << u"\n";
    // The display's own size is the profile's too until the display reports it.
    const int display_width = profile.screen_width;
    const int display_height = profile.screen_height;
    if ((m_screen_height < m_screen_width) == (display_height < display_width)) {
        return;
    }
    m_orientation = (m_orientation + 3) % 4;
    log() << u"Kozly!!! We have to fix orientation. New orientation=" << m_orientation << u"\n";
}

void GameBase::on_other_instance_started(const std::u16string&) {
    bring_to_front();
    log() << u"GameBase::on_other_instance_started\n";
}

bool GameBase::bring_to_front() {
    log() << u"GameBase::bring_to_front 1\n";
    // A disabled window is neither restored nor brought forward, and the caller learns it from
    // false.
    if (!platform::is_window_enabled(m_window)) {
        return false;
    }
    log() << u"GameBase::bring_to_front 2\n";
    platform::show_window(m_window, platform::SW_SHOWNORMAL_RESTORE);
    return platform::set_foreground_window(m_window);
}

std::intptr_t GameBase::window_procedure(platform::WindowHandle window, std::uint32_t message,
                                         std::uintptr_t wparam, std::intptr_t lparam) {
    if (current_game != nullptr && window == current_game->m_window) {
        current_game->handle_message(message, wparam, lparam);
    }
    // The default procedure runs for handled messages too, and its result is what the sender gets;
    // handle_message has no way to answer a message or hold it back.
    return platform::default_window_procedure(window, message, wparam, lparam);
}

void GameBase::handle_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    switch (message) {
    case platform::WM_KEYDOWN:
        // Repeats stop here, so a key held down gives one on_key_down however long it is held.
        if ((lparam & auto_repeat_bit) == 0) {
            handle_key(u"WM_KEYDOWN = ", wparam, lparam, true);
        }
        break;
    case platform::WM_KEYUP:
        handle_key(u"WM_KEYUP = ", wparam, lparam, false);
        break;
    case platform::WM_CHAR:
        handle_char(wparam, lparam);
        break;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_MOUSEMOVE:
    case platform::WM_LBUTTONUP:
        handle_pointer(message, lparam);
        break;
    case platform::WM_ACTIVATE:
        // Only the low word is the activation state. The high word tells whether the window is
        // minimized, so testing the whole wparam could take a deactivation for an activation.
        m_inactive = (wparam & 0xFFFF) == 0;
        if (m_inactive) {
            // Released before on_deactivate, so an override that asks for the held modifiers
            // already finds none.
            release_modifiers();
            on_deactivate();
        } else {
            on_activate();
        }
        break;
    case platform::WM_DESTROY:
        // The handler runs before the quit message is posted, so an override can give up what
        // depends on the window while the loop still runs.
        on_destroy();
        platform::post_quit_message(0);
        break;
    case platform::WM_CLOSE:
        platform::destroy_window(m_window);
        break;
    case platform::WM_WININICHANGE:
        detect_orientation();
        break;
    case platform::WM_COPYDATA:
        handle_copy_data(lparam);
        break;
    case WM_MY_COPYDATA:
        handle_pending_command_line();
        break;
    default:
        break;
    }
}

void GameBase::handle_key(const char16_t* label, std::uintptr_t wparam, std::intptr_t lparam,
                          bool down) {
    const KeyCode key = key_code_from_virtual_key(wparam);
    log() << label << as_int32(wparam) << u"(" << key << u")" << u" lParam=" << as_int32(lparam)
          << u" ticks=" << platform::tick_count() << u"\n";
    // Noted before the event goes out: on_key_down for Ctrl already sees ctrl held, and on_key_up
    // for it sees it released.
    note_key(key, down);
    if (down) {
        on_key_down(key);
    } else {
        on_key_up(key);
    }
}

void GameBase::handle_char(std::uintptr_t wparam, std::intptr_t lparam) {
    // One message carries one UTF-16 unit, so a character made of a surrogate pair takes two
    // on_char calls.
    const auto character = static_cast<char16_t>(wparam & 0xFFFF);
    log() << u"WM_CHAR=" << character << u" lParam=" << as_int32(lparam) << u" ticks="
          << platform::tick_count() << u"\n";
    on_char(character);
}

void GameBase::handle_pointer(std::uint32_t message, std::intptr_t lparam) {
    // The low word is x and the next word y, both read as unsigned: an lparam of 0x0014000A is the
    // point (10, 20).
    const auto [x, y] = turn_by_orientation(m_orientation, m_screen_width, m_screen_height,
                                            static_cast<int>(lparam & 0xFFFF),
                                            static_cast<int>((lparam >> 16) & 0xFFFF));
    const std::uint32_t time = m_message.time;
    if (message == platform::WM_LBUTTONDOWN) {
        on_pointer_down(x, y, time);
    } else if (message == platform::WM_MOUSEMOVE) {
        on_pointer_move(x, y, time);
    } else {
        on_pointer_up(x, y, time);
    }
}

void GameBase::handle_copy_data(std::intptr_t lparam) {
    log() << u"WM_COPYDATA\n";
    const auto* copy = reinterpret_cast<const platform::CopyData*>(lparam);
    // Only data marked 0 is taken as a command line; other kinds are dropped without an answer.
    if (copy == nullptr || copy->data != 0) {
        return;
    }
    // The size is in bytes, and an odd last byte is dropped: 7 bytes give 3 characters. A null
    // pointer gives an empty text, which is still queued as a command line.
    std::u16string text(copy->bytes != nullptr ? copy->size / sizeof(char16_t) : 0, u'\0');
    if (!text.empty()) {
        // The sender's bytes need not be aligned for char16_t.
        std::memcpy(text.data(), copy->bytes, text.size() * sizeof(char16_t));
    }
    if (text == empty_command_line) {
        text.clear();
    }
    m_pending_command_lines.push_back(std::move(text));
    // The sender of WM_COPYDATA waits until it is handled, and its data is valid only that long.
    // The text is therefore copied, and the work is left to a posted message, one for each queued
    // entry.
    platform::post_message(m_window, WM_MY_COPYDATA, 0, 0);
}

void GameBase::handle_pending_command_line() {
    log() << u"WM_MY_COPYDATA\n";
    if (m_pending_command_lines.empty()) {
        return;
    }
    // The most recently received first.
    const std::u16string command_line = std::move(m_pending_command_lines.back());
    // Taken off before the handler is called. If another command line were queued while the
    // handler ran, removing the last entry afterwards would drop the new one.
    m_pending_command_lines.pop_back();
    log() << u"Calling on_other_instance_started cmd_line=" << command_line << u"\n";
    on_other_instance_started(command_line);
}

} // namespace pelicardia
