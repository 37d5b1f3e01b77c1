/*
 * Keeps the process's windows as records in one locked table and routes messages to their
 * procedures. A handle carries its owner's process id, so send_message and set_foreground_window
 * can tell from the number alone whether to act here or pass the call to the instance channel.
 * Most accessors go through with_window, which looks the record up under the lock and copies a
 * result out. Procedures and native windows are called only after the lock is released, because
 * they may come back into these functions.
 */
#include "platform/window.h"

#include "platform/message_queue.h"
#include "platform/window_queue.h"

#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace pelicardia::platform {

namespace {

// A handle is the owning process id above a serial number of this many bits.
constexpr int serial_bits = 20;

// create_window fills the first six members by position, so their order matters; native stays null
// until attach_native_window sets it. The record borrows that pointer and does not delete it.
struct WindowRecord {
    std::u16string class_name;
    std::u16string title;
    WindowProc procedure = nullptr;
    WindowHandle parent = 0;
    bool enabled = true;
    bool visible = false;
    NativeWindow* native = nullptr;
};

// Guarded by one lock so that other threads may enumerate; procedures are never called under
// it, since they may create, destroy or query windows themselves.
struct WindowTable {
    // Not recursive: code that holds it, including the callables given to with_window, must not
    // call a function that locks the table again.
    std::mutex lock;
    std::map<std::u16string, WindowProc> classes;
    std::map<WindowHandle, WindowRecord> windows; // handles grow, so this is creation order
    // Starts at 1 and is left running by reset_windows, so a handle kept from before a reset does
    // not come to name a newer window.
    WindowHandle next_serial = 1;
    WindowHandle foreground = 0;
};

WindowTable& table() {
    static WindowTable instance;
    return instance;
}

// Read once: a forked child (as death tests make) keeps answering for the windows it inherited.
int process_id() {
    static const int id = ::getpid();
    return id;
}

// Applies use to the window's record under the table lock; fallback for an unknown window.
template <typename Result, typename Use>
Result with_window(WindowHandle window, Result fallback, Use use) {
    // The result is built before the guard unlocks, so strings are copied while the record cannot
    // change. The callable must return a value, not a pointer or reference into the record.
    WindowTable& t = table();
    std::lock_guard guard(t.lock);
    const auto found = t.windows.find(window);
    return found != t.windows.end() ? use(found->second) : fallback;
}

} // namespace

bool register_class(const WindowClass& window_class) {
    WindowTable& t = table();
    std::lock_guard guard(t.lock);
    // emplace leaves an existing entry alone, so a repeated name keeps its first procedure and
    // yields false.
    return t.classes.emplace(window_class.name, window_class.procedure).second;
}

bool unregister_class(const std::u16string& name) {
    WindowTable& t = table();
    std::lock_guard guard(t.lock);
    // Existing windows of the class go on working, because each record holds its own copy of the
    // procedure.
    return t.classes.erase(name) > 0;
}

WindowHandle create_window(const std::u16string& class_name, const std::u16string& title,
                           std::uint32_t style, int /*x*/, int /*y*/, int /*width*/, int /*height*/,
                           WindowHandle parent) {
    // This comes before the class lookup, so even a call that fails with 0 can settle which thread
    // is the main one.
    note_main_thread();
    WindowTable& t = table();
    std::unique_lock lock(t.lock);
    const auto window_class = t.classes.find(class_name);
    if (window_class == t.classes.end()) {
        return 0;
    }
    // Copied while locked: after the unlock another thread may unregister the class and invalidate
    // the iterator.
    const WindowProc procedure = window_class->second;
    // Process id 5 and serial 3 give 5 * 1048576 + 3 = 5242883, and shifting right by 20 bits
    // gives 5 again. The id reads back this way as long as the serial stays below 1048576.
    const WindowHandle window =
        (static_cast<WindowHandle>(process_id()) << serial_bits) | t.next_serial++;
    t.windows.emplace(window, WindowRecord{class_name, title, procedure, parent, true,
                                           (style & WS_VISIBLE) != 0});
    // The record is already in the table, so the procedure can query its own window during
    // WM_CREATE. What it returns is ignored and does not stop the creation.
    lock.unlock();
    call_window_procedure(procedure, window, WM_CREATE, 0, 0);
    return window;
}

bool destroy_window(WindowHandle window) {
    if (!is_window(window)) {
        return false;
    }
    // Sent while the record still exists, so the procedure can read the title or parent one last
    // time. Windows that name this one as parent are not destroyed with it.
    call_window_procedure(window_procedure(window), window, WM_DESTROY, 0, 0);
    {
        WindowTable& t = table();
        std::lock_guard guard(t.lock);
        // Erasing by key does nothing if the procedure already destroyed the window during
        // WM_DESTROY.
        t.windows.erase(window);
        if (t.foreground == window) {
            t.foreground = 0;
        }
    }
    forget_window_messages(window);
    return true;
}

bool is_window(WindowHandle window) {
    return with_window(window, false, [](const WindowRecord&) { return true; });
}

bool is_local_window(WindowHandle window) {
    return window != 0 && window_process_id(window) == process_id();
}

int window_process_id(WindowHandle window) {
    return static_cast<int>(window >> serial_bits);
}

std::intptr_t send_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                           std::intptr_t lparam) {
    // Zero counts as local here: it finds no procedure further down, and the main thread gets 0
    // for it.
    if (window != 0 && !is_local_window(window)) {
        return send_message_to_other_process(window, message, wparam, lparam);
    }
    if (!is_main_thread()) {
        return send_message_from_other_thread(window, message, wparam, lparam);
    }
    // The lookup releases the lock before the call, so the procedure may send further messages or
    // destroy its own window. An unknown window gives a null procedure and the result 0.
    return call_window_procedure(window_procedure(window), window, message, wparam, lparam);
}

WindowProc window_procedure(WindowHandle window) {
    return with_window(window, WindowProc{nullptr},
                       [](const WindowRecord& record) { return record.procedure; });
}

WindowProc set_window_procedure(WindowHandle window, WindowProc procedure) {
    return with_window(window, WindowProc{nullptr}, [procedure](WindowRecord& record) {
        return std::exchange(record.procedure, procedure);
    });
}

std::intptr_t call_window_procedure(WindowProc procedure, WindowHandle window,
                                    std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam) {
    return procedure != nullptr ? procedure(window, message, wparam, lparam) : 0;
}

std::intptr_t default_window_procedure(WindowHandle window, std::uint32_t message,
                                       std::uintptr_t /*wparam*/, std::intptr_t /*lparam*/) {
    if (message == WM_CLOSE) {
        // WM_DESTROY is delivered inside this call, so the handle is already unknown when WM_CLOSE
        // returns.
        destroy_window(window);
    }
    return 0;
}

std::u16string window_class_name(WindowHandle window) {
    return with_window(window, std::u16string(),
                       [](const WindowRecord& record) { return record.class_name; });
}

std::u16string window_text(WindowHandle window) {
    return with_window(window, std::u16string(),
                       [](const WindowRecord& record) { return record.title; });
}

WindowHandle window_parent(WindowHandle window) {
    return with_window(window, WindowHandle{0},
                       [](const WindowRecord& record) { return record.parent; });
}

bool is_window_enabled(WindowHandle window) {
    return with_window(window, false, [](const WindowRecord& record) { return record.enabled; });
}

bool enable_window(WindowHandle window, bool enabled) {
    return with_window(window, false, [enabled](WindowRecord& record) {
        // The old value is negated: disabling an enabled window returns false, enabling a disabled
        // one returns true. An unknown window also gives false.
        return !std::exchange(record.enabled, enabled);
    });
}

bool is_window_visible(WindowHandle window) {
    return with_window(window, false, [](const WindowRecord& record) { return record.visible; });
}

bool show_window(WindowHandle window, int command) {
    NativeWindow* native = nullptr;
    // The flag and the native pointer are handled in one locked step, while native->show runs
    // afterwards without the lock. Every command except SW_HIDE counts as visible. For an unknown
    // window native stays null and nothing is shown.
    const bool was_visible = with_window(window, false, [&](WindowRecord& record) {
        native = record.native;
        return std::exchange(record.visible, command != SW_HIDE);
    });
    if (native != nullptr) {
        native->show(command);
    }
    return was_visible;
}

bool set_foreground_window(WindowHandle window) {
    if (window != 0 && !is_local_window(window)) {
        return set_foreground_in_other_process(window);
    }
    NativeWindow* native = nullptr;
    const bool found = with_window(window, false, [&](WindowRecord& record) {
        native = record.native;
        // The lock is already held here, so the field is written directly; calling
        // foreground_window() would deadlock. Unknown handles and zero do not reach this line and
        // leave the foreground as it was.
        table().foreground = window;
        return true;
    });
    if (native != nullptr) {
        native->raise();
    }
    return found;
}

WindowHandle foreground_window() {
    WindowTable& t = table();
    std::lock_guard guard(t.lock);
    return t.foreground;
}

void attach_native_window(WindowHandle window, NativeWindow* native) {
    // Passing nullptr detaches the adapter, and an unknown window is ignored. The pointer must
    // stay valid while attached, and through a show or raise already under way, since those use it
    // outside the lock.
    with_window(window, false, [native](WindowRecord& record) {
        record.native = native;
        return true;
    });
}

std::vector<WindowInfo> local_windows() {
    WindowTable& t = table();
    std::lock_guard guard(t.lock);
    // The snapshot owns its strings, so callers can walk it without the lock while windows come
    // and go.
    std::vector<WindowInfo> windows;
    windows.reserve(t.windows.size());
    for (const auto& [handle, record] : t.windows) {
        windows.push_back(WindowInfo{handle, record.parent, record.class_name, record.title});
    }
    return windows;
}

void reset_windows() {
    WindowTable& t = table();
    std::lock_guard guard(t.lock);
    t.classes.clear();
    t.windows.clear();
    t.foreground = 0;
}

} // namespace pelicardia::platform
