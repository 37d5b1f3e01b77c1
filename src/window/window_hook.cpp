/*
 * Lets objects see a window's messages ahead of the window by putting one shared dispatcher in
 * place of its procedure. A static table keeps, for each hooked window, the procedure that was
 * there before and the attached hooks. The first attach to a window swaps the dispatcher in, and
 * the last detach puts the saved procedure back and drops the entry, so a window in the table has
 * at least one hook except in the middle of an attach or detach.
 */
#include "window/window_hook.h"

#include "platform/window.h"

#include <algorithm>
#include <map>
#include <vector>

namespace pelicardia {

namespace {

struct HookedWindow {
    platform::WindowProc previous = nullptr;
    std::vector<WindowHook*> hooks; // in attach order
};

// Touched only on the main thread, like the windows' procedures.
std::map<platform::WindowHandle, HookedWindow>& hooked_windows() {
    static std::map<platform::WindowHandle, HookedWindow> table;
    return table;
}

bool is_attached(platform::WindowHandle window, const WindowHook* hook) {
    const auto found = hooked_windows().find(window);
    return found != hooked_windows().end() &&
           std::find(found->second.hooks.begin(), found->second.hooks.end(), hook) !=
               found->second.hooks.end();
}

// A consumed message still goes to the older hooks. When several consume it, the one attached
// earliest gives the result, because the walk overwrites the answer.
std::intptr_t hook_dispatcher(platform::WindowHandle window, std::uint32_t message,
                              std::uintptr_t wparam, std::intptr_t lparam) {
    const auto found = hooked_windows().find(window);
    if (found == hooked_windows().end()) {
        return 0;
    }
    // Saved before any hook runs, since a hook that detaches the last one erases this entry.
    const platform::WindowProc previous = found->second.previous;
    // A hook may attach or detach hooks while it runs: walk a copy and skip those that left.
    const std::vector<WindowHook*> hooks = found->second.hooks;
    bool consumed = false;
    std::intptr_t result = 0;
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) {
        if (!is_attached(window, *hook)) {
            continue;
        }
        bool call_previous = true;
        const std::intptr_t answer = (*hook)->on_message(message, wparam, lparam, call_previous);
        if (!call_previous) {
            consumed = true;
            result = answer;
        }
    }
    if (message == platform::WM_DESTROY) {
        // The last detach puts the saved procedure back and removes the window from the table.
        for (auto entry = hooked_windows().find(window); entry != hooked_windows().end();
             entry = hooked_windows().find(window)) {
            // Detaching the last hook erases the entry, hence the new lookup each round.
            entry->second.hooks.back()->detach_hook();
        }
    }
    if (consumed) {
        return result;
    }
    return platform::call_window_procedure(previous, window, message, wparam, lparam);
}

} // namespace

std::intptr_t WindowHook::on_message(std::uint32_t, std::uintptr_t, std::intptr_t, bool&) {
    return 0;
}

void WindowHook::attach_hook(platform::WindowHandle window) {
    // Attaching again to the same window therefore makes the hook the newest.
    detach_hook();
    m_window = window;
    auto [entry, added] = hooked_windows().try_emplace(window);
    if (added) {
        entry->second.previous = platform::window_procedure(window);
        platform::set_window_procedure(window, hook_dispatcher);
    }
    entry->second.hooks.push_back(this);
}

void WindowHook::detach_hook() {
    if (m_window == 0) {
        return;
    }
    const auto found = hooked_windows().find(m_window);
    if (found != hooked_windows().end()) {
        std::erase(found->second.hooks, this);
        if (found->second.hooks.empty()) {
            // Must come before the erase, which destroys the saved procedure.
            platform::set_window_procedure(m_window, found->second.previous);
            hooked_windows().erase(found);
        }
    }
    m_window = 0;
}

WindowHook::~WindowHook() {
    detach_hook();
}

} // namespace pelicardia
