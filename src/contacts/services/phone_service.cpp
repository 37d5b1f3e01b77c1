#include "contacts/services/phone_service.h"

#include "platform/device_profile.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/text.h"
#include "runtime/log.h"

#include <string>
#include <vector>

namespace pelicardia {

namespace {

bool is_ascii_letter(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

bool is_ascii_digit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

bool is_one_of(char16_t unit, std::u16string_view units) {
    return units.find(unit) != std::u16string_view::npos;
}

bool is_unreserved(char16_t unit) {
    return is_ascii_letter(unit) || is_ascii_digit(unit) || is_one_of(unit, u"-._~");
}

// Digits, "+" and the visual separators of telephone numbers.
bool keeps_in_number(char16_t unit) {
    return is_unreserved(unit) || is_one_of(unit, u"+()*");
}

// What people write between the digits of a number: RFC 3966 allows none of it but "-", ".",
// "(" and ")", so each run of them becomes one "-", and none stays at either end.
bool is_number_separator(char16_t unit) {
    return is_one_of(unit, u" \t/.()-\u00A0\u2010\u2011\u2012\u2013\u2014\u2212");
}

std::u16string with_dashes(std::u16string_view number) {
    std::u16string result;
    bool separated = false;
    for (const char16_t unit : number) {
        if (is_number_separator(unit)) {
            separated = true;
            continue;
        }
        if (separated && !result.empty()) {
            result.push_back(u'-');
        }
        separated = false;
        result.push_back(unit);
    }
    return result;
}

// Never "?", "&", "=" or ",": they would start headers or add recipients.
bool keeps_in_address(char16_t unit) {
    return is_unreserved(unit) || is_one_of(unit, u"+@!$*");
}

// A web address keeps its own structure ("/", "?", "&", "#", "%" escapes); what a URI cannot
// hold, or a program might read as a quote or a separator, is encoded.
bool keeps_in_web_page(char16_t unit) {
    return unit > u' ' && unit < 0x7F && !is_one_of(unit, u"\"'<>\\^`{|}");
}

std::u16string percent_encoded(std::u16string_view text, bool (*keeps)(char16_t)) {
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    std::u16string result;
    for (const char byte : platform::utf16_to_utf8(text)) {
        const auto unit = static_cast<unsigned char>(byte);
        if (keeps(unit)) {
            result.push_back(unit);
        } else {
            result += {u'%', hex[unit >> 4], hex[unit & 0x0F]};
        }
    }
    return result;
}

std::u16string encoded_number(std::u16string_view number) {
    return percent_encoded(with_dashes(number), keeps_in_number);
}

std::u16string_view trimmed(std::u16string_view text) {
    const auto first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(u" \t\r\n") - first + 1);
}

// The length of a leading "scheme:", or 0. A colon before a digit is a port
// ("example.com:8080"), not the end of a scheme.
std::size_t scheme_length(std::u16string_view text) {
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos || colon == 0 || !is_ascii_letter(text[0]) ||
        (colon + 1 < text.size() && is_ascii_digit(text[colon + 1]))) {
        return 0;
    }
    for (const char16_t unit : text.substr(0, colon)) {
        if (!is_ascii_letter(unit) && !is_ascii_digit(unit) && !is_one_of(unit, u"+-.")) {
            return 0;
        }
    }
    return colon;
}

// A SIP address keeps the structure of user@host;parameters; never "?" (headers) or "&".
bool keeps_in_sip(char16_t unit) {
    return is_unreserved(unit) || is_one_of(unit, u"+@;=:!$*");
}

bool starts_with_scheme(std::u16string_view text, std::u16string_view scheme) {
    if (text.size() <= scheme.size() || text[scheme.size()] != u':') {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (platform::to_lower(text[i]) != scheme[i]) {
            return false;
        }
    }
    return true;
}

// The number with white space around it and a "tel:" before it taken off.
std::u16string_view without_scheme(std::u16string_view number, std::u16string_view scheme) {
    const std::u16string_view value = trimmed(number);
    return starts_with_scheme(value, scheme) ? value.substr(scheme.size() + 1) : value;
}

} // namespace

std::u16string tel_uri(std::u16string_view number) {
    const std::u16string_view value = trimmed(number);
    if (starts_with_scheme(value, u"sip") || starts_with_scheme(value, u"sips")) {
        const std::size_t colon = value.find(u':');
        return std::u16string(value.substr(0, colon + 1)) +
               percent_encoded(value.substr(colon + 1), keeps_in_sip);
    }
    const std::u16string_view local = without_scheme(number, u"tel");
    const std::size_t semicolon = local.find(u';');
    std::u16string uri = u"tel:" + encoded_number(local.substr(0, semicolon));
    if (semicolon == std::u16string_view::npos) {
        return uri;
    }
    // Parameters (";ext=102") keep their separators; their names and values are encoded.
    std::u16string_view rest = local.substr(semicolon + 1);
    for (;;) {
        const std::size_t next = rest.find(u';');
        const std::u16string_view parameter = rest.substr(0, next);
        const std::size_t equals = parameter.find(u'=');
        uri += u';' + percent_encoded(parameter.substr(0, equals), keeps_in_number);
        if (equals != std::u16string_view::npos) {
            uri += u'=' + percent_encoded(parameter.substr(equals + 1), keeps_in_number);
        }
        if (next == std::u16string_view::npos) {
            return uri;
        }
        rest.remove_prefix(next + 1);
    }
}

// A message goes to the number alone, without the parameters of a call.
std::u16string sms_uri(std::u16string_view number) {
    const std::u16string_view local = without_scheme(number, u"tel");
    return u"sms:" + encoded_number(local.substr(0, local.find(u';')));
}

std::u16string mailto_uri(std::u16string_view address) {
    return u"mailto:" + percent_encoded(address, keeps_in_address);
}

std::u16string geo_uri(std::u16string_view address) {
    return u"geo:0,0?q=" + percent_encoded(trimmed(address), is_unreserved);
}

std::optional<std::u16string> web_page_uri(std::u16string_view url) {
    const std::u16string_view value = trimmed(url);
    if (value.empty()) {
        return std::nullopt;
    }
    const std::size_t length = scheme_length(value);
    if (length == 0) {
        return u"http://" + percent_encoded(value, keeps_in_web_page);
    }
    const std::u16string scheme = platform::to_lower(value.substr(0, length));
    if (scheme != u"http" && scheme != u"https") {
        return std::nullopt;
    }
    return percent_encoded(value, keeps_in_web_page);
}

void OpenerPhoneService::attach_window(platform::WindowHandle window) {
    m_window = window;
    attach_hook(window);
}

std::intptr_t OpenerPhoneService::on_message(std::uint32_t message, std::uintptr_t, std::intptr_t,
                                             bool& call_previous) {
    if (message == action_failed_message) {
        call_previous = false;
        m_listener.on_action_failed();
    }
    return 0;
}

bool hand_to_opener(const std::u16string& argument, platform::WindowHandle window) {
    return platform::start_process(
        platform::read_device_profile().opener, {argument}, [window](bool succeeded) {
            if (!succeeded && window != 0) {
                platform::post_message(window, action_failed_message, 0, 0);
            }
        });
}

bool OpenerPhoneService::start_opener(const std::u16string& uri) {
    const bool started = hand_to_opener(uri, m_window);
    if (!started) {
        log() << u"OpenerPhoneService: the opener did not start\n";
        m_listener.on_action_failed();
    }
    return started;
}

bool OpenerPhoneService::make_call(std::u16string_view number) {
    return start_opener(tel_uri(number));
}

void OpenerPhoneService::send_sms(std::u16string_view number) {
    const std::u16string uri = sms_uri(number);
    log() << u"cmd_line = " << uri << u"\n";
    start_opener(uri);
}

void OpenerPhoneService::send_email(std::u16string_view address) {
    start_opener(mailto_uri(address));
}

void OpenerPhoneService::open_url(std::u16string_view url) {
    const std::optional<std::u16string> uri = web_page_uri(url);
    if (!uri) {
        // Encoded, so a value cannot break the log into lines of its own.
        log() << u"OpenerPhoneService::open_url refused {"
              << percent_encoded(url, keeps_in_web_page) << u"}\n";
        return;
    }
    start_opener(*uri);
}

void OpenerPhoneService::open_file(std::u16string_view path) {
    start_opener(std::u16string(path));
}

void OpenerPhoneService::show_address(std::u16string_view address) {
    start_opener(geo_uri(address));
}

} // namespace pelicardia
