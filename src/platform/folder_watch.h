#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace pelicardia::platform {

// Follows the files of one folder with inotify on a thread of its own. A burst of changes
// (a program writing a file in pieces, a sync tool writing a temporary file and renaming it
// into place) gives one call of on_change on that thread, once the folder has been quiet for
// the quiet period, or one second after the burst began when it goes on longer. A folder that is
// removed and made again, or that another takes the place of by a rename, is followed under its
// name: that is a change too. Stops and joins its thread when destroyed.
class FolderWatch {
public:
    // With a first look, on_change is also called once as soon as the folder is watched, for
    // whatever changed before; it counts as settling from construction until it has returned.
    enum class Start { quiet, with_first_look };

    FolderWatch(std::u16string_view folder, std::chrono::milliseconds quiet_period,
                std::function<void()> on_change, Start start = Start::quiet);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the folder could not be watched; on_change is then never called.
    bool is_watching() const { return m_thread.joinable(); }
    // True from the moment a change reaches the folder until on_change has returned for it.
    // Safe from any thread.
    bool is_settling() const;

private:
    enum class Wake { events, quiet, stop };

    void run();
    Wake wait(int timeout_ms) const;
    int wait_ms(std::chrono::steady_clock::time_point latest) const;
    bool drain();
    void watch_folder();

    const std::string m_folder;
    const std::string m_name; // the folder's name in its parent
    const std::chrono::milliseconds m_quiet_period;
    std::function<void()> m_on_change;
    int m_inotify = -1;
    int m_folder_watch = -1; // none while no folder has the name
    int m_parent_watch = -1;
    int m_stop = -1; // an eventfd that wakes the thread to end it
    std::atomic<bool> m_settling = false;
    std::thread m_thread;
};

} // namespace pelicardia::platform
