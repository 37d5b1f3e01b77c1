#pragma once

#include "platform/clock.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

class Display;

// Scripted runs: PELICARDIA_SCRIPT names a text file of input steps, one a line, fed to the
// main window through the same message queue that a user's input takes, on a manual clock.
//
//   down X Y, move X Y, up X Y   a pointer message at screen pixel (X, Y)
//   tap X Y                      down, 0.1 s of frames, up
//   key NAME [SECONDS]           key down, 0.1 s (or SECONDS) of frames, key up of the key with
//                                that KeyCode name (a list's cursor moves only while its key is
//                                held); modifiers go before it: Ctrl+V, Shift+Tab
//   text STRING                  one WM_CHAR per UTF-16 unit of the rest of the line
//   clipboard STRING             the rest of the line becomes the clipboard's text
//   wait SECONDS                 frames for that long on the manual clock
//   shot FILE                    the next presented frame as a PNG (FILE is the rest of the line)
//   frames FILE                  the number of frames presented so far, as decimal text in FILE
//   hold FILE                    no further step until FILE exists, waited for in real time: a
//                                test lets the run go on once it has done its part outside it
//   quit                         WM_CLOSE to the main window
//
// Blank lines and lines that start with "#" are comments; so is the rest of a line from a word
// that starts with "#", except in the rest-of-line text of text, clipboard and shot.

enum class StepKind {
    down,
    move,
    up,
    key_down,
    key_up,
    text,
    clipboard,
    wait,
    shot,
    frames,
    hold,
    quit
};

struct ScriptStep {
    StepKind kind = StepKind::quit;
    int x = 0;
    int y = 0;
    std::uintptr_t virtual_key = 0;
    std::u16string text{}; // the characters of text and clipboard, the file of shot, frames, hold
    std::uint32_t milliseconds = 0;

    friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

struct ParsedScript {
    std::vector<ScriptStep> steps; // tap and key are already down, wait and up
    std::string error;             // "FILE:LINE: what is wrong"; empty when every line parsed
};

ParsedScript parse_script(std::string_view text, std::string_view file_name);

// A script that cannot be read or parsed ends the program with this exit code before anything
// runs.
inline constexpr int bad_script_exit_code = 2;

// Releases a script's steps one at a time whenever the main loop finds the queue empty, so that
// the program handles each step's messages before the next step comes. wait and shot let frames
// run meanwhile; the time of a wait passes through the frames' own sleeps (10 ms each). While
// it runs, a manual clock is the process's clock; after the last step the clock goes on from
// there in real time and the program runs on as usual.
class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<ScriptStep> steps);
    ~ScriptRunner(); // puts the clock that was there before back

    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // True when it posted messages, which the loop then takes before running another frame;
    // false when a frame is to run. While the program is busy with work that runs in real time
    // beside the frames (the loading), the time of a wait stands still, so that what follows
    // the wait sees the same screen however long the work took. is_busy is asked each time a
    // wait is looked at, so that it sees what another process set off before a hold's file.
    bool post_next(platform::WindowHandle window, Display& display,
                   const std::function<bool()>& is_busy);
    bool finished() const { return m_finished; }
    // Milliseconds until the running wait ends, 0 while a hold looks for its file again; none
    // without either.
    std::optional<std::uint32_t> wait_left() const;

private:
    bool start_step(const ScriptStep& step, platform::WindowHandle window, Display& display);
    void finish();

    std::vector<ScriptStep> m_steps;
    std::size_t m_next = 0;
    std::optional<std::uint32_t> m_wait_until;
    std::uint32_t m_wait_seen = 0; // the tick when the wait was last looked at
    bool m_busy = false;           // whether the program was busy then
    bool m_shot_pending = false;
    std::optional<std::u16string> m_hold; // the file a hold waits for
    bool m_finished = false;
    platform::Clock* m_previous_clock;
    platform::ManualClock m_manual_clock;
    std::unique_ptr<platform::Clock> m_resumed_clock;
};

// The script that PELICARDIA_SCRIPT names, or none when it is unset. A script that cannot be
// read or parsed is reported on standard error and ends the program.
std::unique_ptr<ScriptRunner> start_script_from_environment();

} // namespace pelicardia
