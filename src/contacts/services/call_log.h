#pragma once

#include "contacts/date_time.h"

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
    std::u16string number;
    std::u16string number_label; // the label of the contact field the call was matched to
    CallDirection direction = CallDirection::Incoming;
    DateTime start;            // local time
    std::int32_t duration = 0; // whole seconds
};

class CallLog;

class CallLogListener {
public:
    virtual void on_call_added(CallLog& log, const CallRecord& record) = 0;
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
    CallLogListener& listener() const { return *m_listener; }

private:
    class Impl;

    CallLogListener* m_listener;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pelicardia
