#pragma once

#include "platform/types.h"
#include "window/window_hook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelicardia {

// The actions that leave the program: each hands a number or an address to the system and
// returns at once, without waiting for what it started.
class PhoneService {
public:
    virtual ~PhoneService() = default;
    // True when the request was handed on.
    virtual bool make_call(std::u16string_view number) = 0;
    virtual void send_sms(std::u16string_view number) = 0;
    virtual void send_email(std::u16string_view address) = 0;
    virtual void open_url(std::u16string_view url) = 0;
    // A file of the program's own making, by its absolute path.
    virtual void open_file(std::u16string_view path) = 0;
    // A postal address on the desktop's map.
    virtual void show_address(std::u16string_view address) = 0;
};

// Hears on the main thread that an action did not reach its handler.
class PhoneListener {
public:
    virtual void on_action_failed() = 0;

protected:
    ~PhoneListener() = default;
};

// Posted to the attached window when an opener exits with an error; no parameters.
inline constexpr std::uint32_t action_failed_message = 0x8108;

// Starts the desktop's opener (the device profile names it) with one argument; false when it
// does not start. One that exits with an error posts action_failed_message to the window, when
// there is one, where the phone service attached to it tells its listener.
bool hand_to_opener(const std::u16string& argument, platform::WindowHandle window);

// Hands each URI to the desktop's opener; the desktop's handlers for tel:, sms:, mailto: and web
// pages do the rest. An opener that is missing, or exits with an error once the window is attached,
// is told to the listener.
class OpenerPhoneService final : public PhoneService, private WindowHook {
public:
    explicit OpenerPhoneService(PhoneListener& listener) : m_listener(listener) {}

    // The opener's exit status comes back through this window's messages.
    void attach_window(platform::WindowHandle window);

    bool make_call(std::u16string_view number) override;
    void send_sms(std::u16string_view number) override;
    void send_email(std::u16string_view address) override;
    // Only web pages: a value without a scheme is taken as an http address, and any scheme
    // other than http and https is refused, since contact cards come from sync servers.
    void open_url(std::u16string_view url) override;
    void open_file(std::u16string_view path) override;
    void show_address(std::u16string_view address) override;

private:
    std::intptr_t on_message(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
                             bool& call_previous) override;
    bool start_opener(const std::u16string& uri);

    PhoneListener& m_listener;
    platform::WindowHandle m_window = 0;
};

// The URIs handed to the opener. Whatever a URI cannot carry as it is goes percent-encoded
// (UTF-8), so a number or an address stays one value and cannot add parameters or headers.
std::u16string tel_uri(std::u16string_view number);
std::u16string sms_uri(std::u16string_view number);
std::u16string mailto_uri(std::u16string_view address);
// A geo: URI that searches for the address, which stays one query.
std::u16string geo_uri(std::u16string_view address);
// Empty when the value is not a web page.
std::optional<std::u16string> web_page_uri(std::u16string_view url);

} // namespace pelicardia
