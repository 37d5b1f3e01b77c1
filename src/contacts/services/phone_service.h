#pragma once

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
    // A postal address on the desktop's map.
    virtual void show_address(std::u16string_view address) = 0;
};

// Starts the desktop's opener (the device profile names it) with one URI as its only argument;
// the desktop's handlers for tel:, sms:, mailto: and web pages do the rest.
class OpenerPhoneService final : public PhoneService {
public:
    bool make_call(std::u16string_view number) override;
    void send_sms(std::u16string_view number) override;
    void send_email(std::u16string_view address) override;
    // Only web pages: a value without a scheme is taken as an http address, and any scheme
    // other than http and https is refused, since contact cards come from sync servers.
    void open_url(std::u16string_view url) override;
    void show_address(std::u16string_view address) override;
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
