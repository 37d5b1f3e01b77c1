#pragma once

#include "window/game_base.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelicardia {

class ActivationFollower;
class Display;
class ScriptRunner;

// The window with its display and the message loop: while the window is active a frame is
// drawn whenever no message is waiting and something may have changed (a message was handled,
// something moves, a frame is to be captured); otherwise, and while the window is inactive,
// the loop sleeps in the queue until the next message, timer or step of a scripted run. It
// also measures the frame rate and keeps the device awake if asked to.
class GameLoop : public GameBase {
public:
    // Creates the window and its display. quit stays set, and run does nothing, when either
    // cannot be had. A scripted run (PELICARDIA_SCRIPT) starts here, before the window exists.
    GameLoop(const std::u16string& title, std::int32_t display_orientation);
    ~GameLoop() override;

    // 0 at once when quit is set; otherwise the loop, and 1 when it ends.
    int run();
    void request_quit() { m_quit = true; }
    void set_keep_awake(bool keep_awake);

    // The last measured frames per second as "000.00", at most "999.99".
    std::string_view frame_rate_text() const { return {m_frame_rate_text.data(), 6}; }
    // None before the display opened and after the window was destroyed.
    Display* display() const { return m_display.get(); }

    void on_destroy() override;
    bool frame_step() override;
    void on_activate() override;

protected:
    // True while work of the program's own runs beside the frames in real time; a scripted
    // run's waits stand still meanwhile.
    virtual bool is_busy() const { return false; }
    // True while the picture changes with no message arriving. By default every pass of the
    // loop without a message is a frame.
    virtual bool is_moving() const { return true; }
    // The first frame after the loop slept comes next.
    virtual void on_rest_ended() {}

private:
    bool feed_script();
    bool frame_wanted() const;
    void rest();
    void keep_awake_if_due(std::uint32_t now);

    std::u16string m_title;
    std::int32_t m_display_orientation;
    bool m_quit = true;
    std::unique_ptr<Display> m_display;
    std::unique_ptr<ActivationFollower> m_follower; // suspends and resumes the display
    std::uint32_t m_keep_awake_tick = 0;
    std::uint32_t m_frame_rate_tick = 0;
    std::uint32_t m_frames = 0;
    std::uint32_t m_frame_rate_x100 = 0;
    std::array<char, 7> m_frame_rate_text{};
    bool m_keep_awake = true;
    bool m_frame_due = true;                // a message was handled since the last frame
    std::unique_ptr<ScriptRunner> m_script; // none unless a scripted run
};

} // namespace pelicardia
