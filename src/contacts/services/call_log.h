#pragma once

#include "contacts/date_time.h"
#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {

enum class CallDirection : std::int32_t {
    Incoming = 0,
    Missed = 1,
    Outgoing = 2,
    Rejected = 3,
    Unknown = 4,
};

// "Incoming", "Missed", ...: the name the log prints.
std::u16string_view direction_name(CallDirection direction);

struct CallRecord {
    std::u16string name;
    std::u16string number;       // empty for a withheld number
    std::u16string number_label; // the label of the contact field the call was matched to
    CallDirection direction = CallDirection::Incoming;
    bool answered = false;     // the other side picked up
    DateTime start;            // local time
    std::int32_t duration = 0; // whole seconds from the answer to the end; 0 unanswered
};

class CallLog;

// Posted to the followed window when the history's folder changed.
inline constexpr std::uint32_t call_history_changed_message = 0x8110;

class CallLogListener {
public:
    virtual void on_call_added(CallLog& log, const CallRecord& record) = 0;
    // A read found the history readable where the last one did not, or the other way round.
    virtual void on_readable_changed(CallLog& log) = 0;
    virtual ~CallLogListener() = default;
};

// The phone's call history (the GNOME Calls database), read incrementally: each read hands the
// listener the calls that started after the newest call of the last read that delivered any,
// oldest first. Reads from several threads are serialised.
class CallLog {
public:
    CallLog(CallLogListener& listener, std::u16string database_path);
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    void run();
    // From now on a change of the history's folder (GNOME Calls writing its database or its
    // write-ahead log) makes the window's thread read it; false when it cannot be followed.
    bool follow(platform::WindowHandle window);
    // False while the last read found a history that exists but cannot be read.
    bool is_readable() const;
    CallLogListener& listener() const { return *m_listener; }

private:
    class Impl;

    CallLogListener* m_listener;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pelicardia
