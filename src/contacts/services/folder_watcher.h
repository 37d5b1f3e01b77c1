#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace pelicardia {

// Follows the files of one folder with inotify on a thread of its own. A burst of changes
// (a program writing a file in pieces, a sync tool writing a temporary file and renaming it
// into place) gives one call of on_change on that thread, once the folder has been quiet
// for the quiet period. Stops and joins its thread when destroyed.
class FolderWatcher {
public:
    static constexpr std::chrono::milliseconds quiet_period{200};

    FolderWatcher(const std::u16string& folder, std::function<void()> on_change);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False when the folder could not be watched; on_change is then never called.
    bool is_watching() const { return m_thread.joinable(); }

private:
    enum class Wake { events, quiet, stop };

    void run();
    Wake wait(int timeout_ms) const;
    void drain() const;

    std::function<void()> m_on_change;
    int m_inotify = -1;
    int m_stop = -1; // an eventfd that wakes the thread to end it
    std::thread m_thread;
};

} // namespace pelicardia
