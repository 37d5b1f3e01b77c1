#pragma once

#include "platform/text.h"
#include "skin/control.h"
#include "skin/form_listener.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia::testing {

// The seven events of a FormListener.
enum class FormEvent {
    click,
    menu_command,
    state_changed,
    edit_accepted,
    item_activated,
    selection_changed,
    focus_request,
};

// A form's listener that writes one line per event, in the order they came, naming the sender by
// its id, or by its kind name when the id is empty:
//   click <sender> <source> <x> <y>
//   menu command <command>
//   state changed <sender>
//   edit accepted <sender>
//   item activated <sender> <index> <source> <x> <y>
//   selection changed <sender>
//   focus request
// The lines go into its own lines or into a journal it shares with other recording doubles,
// where a prefix such as "listener " tells its lines from theirs.
class RecordingListener : public FormListener {
public:
    RecordingListener() : m_journal(&lines) {}
    explicit RecordingListener(std::vector<std::string>& journal, std::string prefix = {})
        : m_journal(&journal), m_prefix(std::move(prefix)) {}
    // Forms keep its address, and a copy would write into the original's lines.
    RecordingListener(const RecordingListener&) = delete;
    RecordingListener& operator=(const RecordingListener&) = delete;

    void on_control_click(Control& sender, const ClickEvent& event) override {
        note(FormEvent::click, name_of(sender) + " " + std::to_string(event.source) + " " +
                                   std::to_string(event.x) + " " + std::to_string(event.y));
    }
    void on_menu_command(std::u16string_view command) override {
        note(FormEvent::menu_command, platform::utf16_to_utf8(command));
    }
    void on_control_state_changed(Control& sender) override {
        note(FormEvent::state_changed, name_of(sender));
    }
    void on_edit_accepted(Control& sender) override {
        note(FormEvent::edit_accepted, name_of(sender));
    }
    void on_item_activated(Control& sender, const ItemEvent& event) override {
        note(FormEvent::item_activated, name_of(sender) + " " + std::to_string(event.index) + " " +
                                            std::to_string(event.source) + " " +
                                            std::to_string(event.point.x) + " " +
                                            std::to_string(event.point.y));
    }
    void on_selection_changed(Control& sender) override {
        note(FormEvent::selection_changed, name_of(sender));
    }
    void on_focus_request() override { note(FormEvent::focus_request, ""); }

    // The lines of one kind of event, prefix and all, in the order they came; for tests that
    // care about that kind alone while the form passes on others too.
    std::vector<std::string> lines_of(FormEvent kind) const {
        const std::string start = start_of(kind);
        std::vector<std::string> found;
        for (const std::string& line : *m_journal) {
            if (line.starts_with(start) &&
                (line.size() == start.size() || line[start.size()] == ' ')) {
                found.push_back(line);
            }
        }
        return found;
    }

    // Stays empty while the lines go into a shared journal.
    std::vector<std::string> lines;

private:
    static std::string name_of(const Control& sender) {
        return platform::utf16_to_utf8(sender.id().empty() ? sender.kind_name() : sender.id());
    }

    // The prefix and the words that name the event.
    std::string start_of(FormEvent kind) const {
        static constexpr std::string_view words[] = {
            "click",          "menu command",      "state changed", "edit accepted",
            "item activated", "selection changed", "focus request"};
        return m_prefix + std::string(words[static_cast<int>(kind)]);
    }

    void note(FormEvent kind, const std::string& details) {
        std::string line = start_of(kind);
        if (!details.empty()) {
            line += " " + details;
        }
        m_journal->push_back(std::move(line));
    }

    std::vector<std::string>* m_journal;
    std::string m_prefix;
};

} // namespace pelicardia::testing
