#pragma once

#include <atomic>
#include <cstdint>

namespace pelicardia::platform {

// The tick count and sleeping go through one clock, so that tests and scripted runs can replace
// it with a manual clock and every animation becomes deterministic.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t ticks() const = 0; // milliseconds, wrapping at 2^32
    virtual void sleep(std::uint32_t milliseconds) = 0;
    virtual bool is_manual() const = 0;
};

class SystemClock final : public Clock {
public:
    std::uint32_t ticks() const override;
    void sleep(std::uint32_t milliseconds) override;
    bool is_manual() const override { return false; }
};

// Moves only when told; sleeping advances it instead of waiting.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint32_t start = 0) : m_ticks(start) {}
    std::uint32_t ticks() const override { return m_ticks.load(); }
    void sleep(std::uint32_t milliseconds) override { advance(milliseconds); }
    bool is_manual() const override { return true; }
    void advance(std::uint32_t milliseconds) { m_ticks.fetch_add(milliseconds); }

private:
    std::atomic<std::uint32_t> m_ticks;
};

// The process-wide clock; a system clock unless one was installed. Installing nullptr puts the
// system clock back. The installed clock must outlive its use.
Clock& clock();
void install_clock(Clock* clock);

inline std::uint32_t tick_count() {
    return clock().ticks();
}
inline void sleep_milliseconds(std::uint32_t milliseconds) {
    clock().sleep(milliseconds);
}

} // namespace pelicardia::platform
