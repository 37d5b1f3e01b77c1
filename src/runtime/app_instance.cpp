/*
 * Sets up the process-wide scheduler and instance server, and decides at startup whether another
 * copy is already running. The check takes a named mutex, then walks the windows until one matches
 * by class, or by title for a dialog. A matching main window is sent the command line, and a
 * dialog is brought to the front. If nothing matches, the mutex stays held until
 * release_startup_mutex or the destructor lets it go.
 */
#include "runtime/app_instance.h"

#include "platform/device_profile.h"
#include "platform/instance_channel.h"
#include "platform/named_mutex.h"
#include "platform/text.h"
#include "runtime/active_scheduler.h"
#include "runtime/fatal_error.h"
#include "runtime/log.h"

namespace pelicardia {

namespace {

// Borrowed, not owned: the constructor sets it and the destructor clears it, after which a new
// instance may be made.
AppInstance* current_instance = nullptr;

constexpr std::u16string_view dialog_class_name = u"#32770";

} // namespace

AppInstance::AppInstance() : m_window_class_name(window_class_prefix) {
    if (current_instance != nullptr) {
        fatal_error(u"Application::Application", u"instance != 0");
    }
    current_instance = this;
    // Only the prefix is known at this point, so the hidden window's class is
    // "CActiveLacquerClass_". visit_window does not take it for a main window, since the names
    // begin differently.
    m_scheduler = std::make_unique<CActiveScheduler>(m_window_class_name);
    m_server = platform::InstanceServer::start();
}

AppInstance::~AppInstance() {
    m_scheduler.reset();
    // Once the last window is gone, no request can keep the server waiting for the main thread.
    m_server.reset();
    release_startup_mutex();
    current_instance = nullptr;
}

AppInstance* AppInstance::instance() {
    return current_instance;
}

bool AppInstance::show_running_instance(const std::u16string& command_line,
                                        const std::u16string& application_name) {
    log() << u"Application::show_running_instance_open_bracket cmd_line=" << command_line << u"\n";
    m_application_name = application_name;
    m_window_class_name = std::u16string(window_class_prefix) + application_name;
    // The prefix has 13 characters, which leaves 25 for the application name. A longer name could
    // not match in visit_window, which cuts the names it compares to 38.
    if (m_window_class_name.size() > longest_window_class_name) {
        fatal_error(u"Application::Application", u"Application name is too long. Sorry.");
    }
    m_mutex = platform::NamedMutex::create(m_window_class_name);
    if (!m_mutex) {
        log() << u"Application::show_running_instance_open_bracket mutex==0\n";
        return false;
    }
    // Waiting comes before the search: two copies started together would otherwise both find no
    // window and both carry on.
    m_mutex->wait();
    m_command_line = command_line;
    m_found = false;
    log() << u"Hren 1\n";
    platform::enumerate_windows(
        [this](const platform::WindowInfo& window) { return visit_window(window); });
    log() << u"Hren 2 found=" << m_found << u"\n";
    return m_found;
}

bool AppInstance::visit_window(const platform::WindowInfo& window) {
    const std::u16string class_name = window.class_name.substr(0, longest_window_class_name);
    // Child windows are passed over; returning true moves on to the next window.
    if (window.parent != 0) {
        return true;
    }
    if (class_name == m_window_class_name) {
        log() << u"Application::EnumProc window found hwnd=" << window.handle << u" 1\n";
        m_found = true;
        const std::u16string text =
            m_command_line.empty() ? std::u16string(empty_command_line) : m_command_line;
        // The size is in bytes and leaves out the terminator: a command line of 3 characters is
        // sent as 6. Both text and copy must live until send_message returns, because the message
        // carries only their addresses.
        const platform::CopyData copy{0, static_cast<std::uint32_t>(text.size() * sizeof(char16_t)),
                                      text.data()};
        platform::send_message(window.handle, platform::WM_COPYDATA, 0,
                               reinterpret_cast<std::intptr_t>(&copy));
        log() << u"Application::EnumProc window found 2\n";
        return false;
    }
    // A dialog of the running copy carries the application's name as its title.
    if (class_name == dialog_class_name && window.title == m_application_name) {
        log() << u"Application::EnumProc window found 2\n";
        m_found = true;
        platform::set_foreground_window(window.handle);
        return false;
    }
    return true;
}

void AppInstance::release_startup_mutex() {
    // The pointer is cleared after the release, so the destructor's call does nothing if the
    // caller released the mutex earlier.
    if (m_mutex) {
        m_mutex->release();
        m_mutex.reset();
    }
}

bool static_capability_is_smartphone() {
    // The profile is read and logged on the first call only. Case is ignored, so "SmartPhone"
    // matches too.
    static const bool smartphone = [] {
        const std::u16string type(platform::read_device_profile().platform_type());
        log() << u"static_capability_is_smartphone=" << type << u"\n";
        return platform::to_lower(type) == u"smartphone";
    }();
    return smartphone;
}

} // namespace pelicardia
