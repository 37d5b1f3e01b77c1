#pragma once

#include "platform/window.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {

class CActiveScheduler;

namespace platform {
class InstanceServer;
class NamedMutex;
} // namespace platform

inline constexpr std::u16string_view window_class_prefix = u"LacquerClass_";
// Other windows' class names are read into a buffer of 39 characters with the terminator.
inline constexpr std::size_t longest_window_class_name = 38;
// Sent instead of an empty command line; the receiver turns it back into an empty one.
inline constexpr std::u16string_view empty_command_line = u"%CommandLineEmpty%";

// The process-wide object that comes first and goes last: the active scheduler, the name of the
// main window's class, and the single-instance check.
class AppInstance {
public:
    AppInstance(); // a second one is a fatal error
    AppInstance(const AppInstance&) = delete;
    AppInstance& operator=(const AppInstance&) = delete;
    ~AppInstance();

    static AppInstance* instance(); // nullptr when there is none
    CActiveScheduler& scheduler() const { return *m_scheduler; }
    const std::u16string& window_class_name() const { return m_window_class_name; }

    // Looks for a running copy and hands it the command line; true when one was found, and then
    // the caller ends. Otherwise the startup mutex stays held until release_startup_mutex, so
    // that a copy started meanwhile waits until this one has its window.
    bool show_running_instance(const std::u16string& command_line,
                               const std::u16string& application_name);
    void release_startup_mutex();

private:
    // The window search: false when the window was the running copy and the search ends.
    bool visit_window(const platform::WindowInfo& window);

    std::unique_ptr<platform::NamedMutex> m_mutex;
    std::u16string m_window_class_name;
    std::u16string m_application_name;
    std::unique_ptr<CActiveScheduler> m_scheduler;
    bool m_found = false;
    std::u16string m_command_line;
    // Lets a copy started later find this one's windows.
    std::unique_ptr<platform::InstanceServer> m_server;
};

// True on keypad-only devices; asked once per process.
bool static_capability_is_smartphone();

} // namespace pelicardia
