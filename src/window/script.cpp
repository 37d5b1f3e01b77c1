/*
 * Reads a script of input steps and plays it into the window's message queue. parse_script turns
 * each line into one or more steps through LineParser, or stops at the first error;
 * start_script_from_environment hands the steps to a ScriptRunner. While the runner plays them it
 * keeps a manual clock installed, so waits are measured in the program's own time. The message
 * loop calls post_next when its queue is empty, and wait_left tells it how long it may sleep.
 * After the last step a clock that continues from the manual one takes over.
 */
#include "window/script.h"

#include "graphics/display/display.h"
#include "graphics/display/input_messages.h"
#include "graphics/png_file.h"
#include "platform/clipboard.h"
#include "platform/device_profile.h"
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "window/key_code.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace pelicardia {

namespace {

// How long a tap or a key is held.
constexpr std::uint32_t press_milliseconds = 100;
// A day is 86,400,000 ms, well within the signed 32-bit difference with which post_next compares
// ticks.
constexpr double longest_wait_seconds = 24 * 60 * 60;
constexpr std::chrono::milliseconds hold_poll{10};
// The largest value that fits the 16 bits a pointer message has for each coordinate.
constexpr int largest_coordinate = 0xFFFF;
constexpr std::uintptr_t last_virtual_key = 255;

// After the last step: real time again, going on from the manual clock's last tick.
class ResumedClock final : public platform::Clock {
public:
    explicit ResumedClock(std::uint32_t start) : m_start(start), m_base(m_system.ticks()) {}
    // Counts from the given start: with start 5000 and a base of 80000, a system tick of 80250
    // reads as 5250. Intervals begun under the manual clock therefore see no jump.
    std::uint32_t ticks() const override { return m_start + (m_system.ticks() - m_base); }
    void sleep(std::uint32_t milliseconds) override { m_system.sleep(milliseconds); }
    bool is_manual() const override { return false; }

private:
    // Declared before m_base, whose initial value is read from it; members are initialized in the
    // order of their declaration.
    platform::SystemClock m_system;
    std::uint32_t m_start;
    std::uint32_t m_base;
};

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view trim(std::string_view text) {
    text = trim_start(text);
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The words up to the first that starts a comment.
std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into the script's text and hold only as long as that text does.
    std::vector<std::string_view> words;
    for (;;) {
        text = trim(text);
        // A '#' starts a comment only at the beginning of a word; "a#b" remains one word.
        if (text.empty() || text.front() == '#') {
            return words;
        }
        std::size_t end = 0;
        while (end < text.size() && !is_space(text[end])) {
            ++end;
        }
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

// One line read into steps, or the reason it cannot be.
class LineParser {
public:
    LineParser(std::string_view keyword, std::string_view rest, std::vector<ScriptStep>& steps)
        : m_keyword(keyword), m_rest(rest), m_steps(steps) {}

    // Returns an empty string for success and the reason otherwise. Steps are added only after the
    // whole line has been checked, so a refused line adds none.
    std::string parse() {
        if (m_keyword == "text") {
            return parse_text();
        }
        if (m_keyword == "shot" || m_keyword == "frames" || m_keyword == "hold") {
            return parse_file_step();
        }
        if (m_keyword == "clipboard") {
            return parse_clipboard();
        }
        // The steps handled above take their rest unsplit, because a text or a file name may hold
        // spaces and '#'. The ones below take separate words and may end in a comment.
        m_words = words_of(m_rest);
        if (m_keyword == "down" || m_keyword == "move" || m_keyword == "up" || m_keyword == "tap") {
            return parse_pointer();
        }
        if (m_keyword == "key") {
            return parse_key();
        }
        if (m_keyword == "wait") {
            return parse_wait();
        }
        if (m_keyword == "quit") {
            return m_words.empty() ? add({.kind = StepKind::quit}) : "quit takes nothing after it";
        }
        return "unknown step \"" + std::string(m_keyword) + "\"";
    }

private:
    // Returns the empty string that means success, so a parser can end with it.
    std::string add(ScriptStep step) {
        m_steps.push_back(std::move(step));
        return {};
    }

    std::string parse_text() {
        // The characters are the rest of the line after the one space that ends the keyword.
        const std::string_view characters = m_rest.empty() ? m_rest : m_rest.substr(1);
        // Only a missing text is refused. Spaces count as characters here, so two spaces and "a"
        // after the keyword type a space and the letter.
        if (characters.empty()) {
            return "text needs the characters to type";
        }
        ScriptStep step{.kind = StepKind::text};
        step.text = platform::utf8_to_utf16(characters);
        return add(std::move(step));
    }

    std::string parse_clipboard() {
        // Like text: the rest of the line after the one space that ends the keyword.
        ScriptStep step{.kind = StepKind::clipboard};
        // An empty text is accepted and sets the clipboard to it. The test is needed because
        // substr(1) throws on an empty view.
        step.text = platform::utf8_to_utf16(m_rest.empty() ? m_rest : m_rest.substr(1));
        return add(std::move(step));
    }

    std::string parse_file_step() {
        const std::string_view file = trim(m_rest);
        if (file.empty()) {
            return std::string(m_keyword) + " needs a file name";
        }
        ScriptStep step{.kind = m_keyword == "shot"     ? StepKind::shot
                                : m_keyword == "frames" ? StepKind::frames
                                                        : StepKind::hold};
        step.text = platform::utf8_to_utf16(file);
        return add(std::move(step));
    }

    std::string parse_pointer() {
        int x = 0;
        int y = 0;
        if (m_words.size() != 2 || !parse_coordinate(m_words[0], x) ||
            !parse_coordinate(m_words[1], y)) {
            return std::string(m_keyword) + " needs two coordinates from 0 to 65535";
        }
        // A tap becomes three steps: down, a wait of 100 ms and up at the same point. The wait
        // lets frames be drawn with the pointer down.
        if (m_keyword == "tap") {
            add({.kind = StepKind::down, .x = x, .y = y});
            add({.kind = StepKind::wait, .milliseconds = press_milliseconds});
            return add({.kind = StepKind::up, .x = x, .y = y});
        }
        const StepKind kind = m_keyword == "down"   ? StepKind::down
                              : m_keyword == "move" ? StepKind::move
                                                    : StepKind::up;
        return add({.kind = kind, .x = x, .y = y});
    }

    std::string parse_key() {
        // Without a second word the key is held 100 ms, like a tap.
        double seconds = press_milliseconds / 1000.0;
        if (m_words.empty() || m_words.size() > 2 ||
            (m_words.size() == 2 && !parse_seconds(m_words[1], seconds))) {
            return "key needs one key name and may have the seconds to hold it";
        }
        // Modifiers first, joined by "+": Ctrl+V, Shift+Tab.
        std::vector<std::uintptr_t> held;
        std::string_view names = m_words[0];
        // Each turn takes one modifier off the front: "Ctrl+Shift+A" puts Ctrl and Shift into held
        // and leaves "A". A name that begins with "+" is not split and goes to the lookup below as
        // it stands.
        for (std::size_t plus = names.find('+'); plus != std::string_view::npos && plus > 0;
             plus = names.find('+')) {
            const std::string_view modifier = names.substr(0, plus);
            const std::optional<KeyCode> code = key_code_from_name(modifier);
            if (!code ||
                (*code != KeyCode::Shift && *code != KeyCode::Ctrl && *code != KeyCode::Alt)) {
                return "\"" + std::string(modifier) + "\" is no modifier key";
            }
            held.push_back(virtual_key_of(*code));
            names.remove_prefix(plus + 1);
        }
        // The last name may be a modifier itself, so "Shift" alone presses just that key.
        const std::optional<KeyCode> code = key_code_from_name(names);
        if (!code) {
            return "no key is named \"" + std::string(names) + "\"";
        }
        const std::uintptr_t virtual_key = virtual_key_of(*code);
        // Some codes have a name but no virtual key, such as None and Slide, and a key message
        // could not express them.
        if (virtual_key == 0) {
            return "no key of the keyboard gives \"" + std::string(names) + "\"";
        }
        // Modifiers go down first and come up last, in reverse order, so they are held for the
        // whole press. Ctrl+V becomes 17 down, 86 down, the wait, 86 up, 17 up.
        for (const std::uintptr_t modifier : held) {
            add({.kind = StepKind::key_down, .virtual_key = modifier});
        }
        add({.kind = StepKind::key_down, .virtual_key = virtual_key});
        add({.kind = StepKind::wait, .milliseconds = milliseconds_of(seconds)});
        add({.kind = StepKind::key_up, .virtual_key = virtual_key});
        for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
            add({.kind = StepKind::key_up, .virtual_key = *modifier});
        }
        return {};
    }

    // The first virtual key that gives the code; 0 for none.
    static std::uintptr_t virtual_key_of(KeyCode code) {
        // Tries the codes through the same function the window uses, so a posted key is read back
        // as the wanted one. None is left out because unknown codes give it too: the search would
        // return 1 instead of 0.
        for (std::uintptr_t virtual_key = 1;
             code != KeyCode::None && virtual_key <= last_virtual_key; ++virtual_key) {
            if (key_code_from_virtual_key(virtual_key) == code) {
                return virtual_key;
            }
        }
        return 0;
    }

    std::string parse_wait() {
        double seconds = 0;
        if (m_words.size() != 1 || !parse_seconds(m_words[0], seconds)) {
            return "wait needs a number of seconds from 0 to 86400";
        }
        return add({.kind = StepKind::wait, .milliseconds = milliseconds_of(seconds)});
    }

    static bool parse_seconds(std::string_view word, double& seconds) {
        // Both comparisons are false for NaN, which from_chars can read, so it is refused along
        // with negative and too large values.
        return parse_number(word, seconds) && seconds >= 0 && seconds <= longest_wait_seconds;
    }

    static std::uint32_t milliseconds_of(double seconds) {
        // Rounded to the nearest millisecond: 0.25 gives 250, 0.0006 gives 1 and 0.0004 gives 0, a
        // wait that is over at once.
        return static_cast<std::uint32_t>(std::lround(seconds * 1000));
    }

    static bool parse_coordinate(std::string_view word, int& value) {
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word has to be a number: "12px" stops at "p" and is refused. A number too
        // large for int is reported in error.
        return error == std::errc() && end == word.data() + word.size() && value >= 0 &&
               value <= largest_coordinate;
    }

    static bool parse_number(std::string_view word, double& value) {
        // The fixed format takes no exponent, so "1e3" stops at "e" and fails the test of the end.
        // from_chars does not depend on the locale; the decimal sign is always a point.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value,
                                                  std::chars_format::fixed);
        return error == std::errc() && end == word.data() + word.size();
    }

    std::string_view m_keyword;
    std::string_view m_rest;
    std::vector<std::string_view> m_words;
    std::vector<ScriptStep>& m_steps;
};

std::string parse_line(std::string_view line, std::vector<ScriptStep>& steps) {
    // Only the start is trimmed: the text of a text step runs to the end of the line.
    const std::string_view content = trim_start(line);
    // The first test also keeps front() from being called on an empty view.
    if (trim(content).empty() || content.front() == '#') {
        return {};
    }
    std::size_t end = 0;
    while (end < content.size() && !is_space(content[end])) {
        ++end;
    }
    // The rest still begins with the space or tab that ended the keyword, or is empty; the text
    // and clipboard steps count on that when they skip one character.
    return LineParser(content.substr(0, end), content.substr(end), steps).parse();
}

void report(const std::string& line) {
    log() << line << u"\n";
    std::fprintf(stderr, "%s\n", line.c_str());
}

void save_shot(const PixelSurface& frame, const std::u16string& file) {
    // A shot that cannot be written is reported, and the script goes on.
    if (!write_png(frame, file)) {
        report("Script: cannot write the shot " + platform::utf16_to_utf8(file));
    }
}

} // namespace

ParsedScript parse_script(std::string_view text, std::string_view file_name) {
    ParsedScript script;
    int number = 0;
    // The second condition lets an empty text pass once as a blank line, which gives a script with
    // no steps and no error.
    while (!text.empty() || number == 0) {
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Skips the line break as well, limited to what is left because the last line may have
        // none. "quit\n" has end = 4 and loses 5 characters, so no further line is read.
        text.remove_prefix(std::min(end + 1, text.size()));
        // A carriage return left at the end would be typed as part of a text step.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string error = parse_line(line, script.steps);
        if (!error.empty()) {
            // The result holds either steps or an error, so a script with a mistake plays no part
            // of itself. Lines count from 1, as in "demo.txt:3: quit takes nothing after it".
            script.steps.clear();
            script.error = std::string(file_name) + ":" + std::to_string(number) + ": " + error;
            return script;
        }
    }
    return script;
}

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps)
    : m_steps(std::move(steps)), m_previous_clock(&platform::clock()) {
    // From here on the program's ticks come from the manual clock, including those GameLoop's
    // constructor reads after it has started the script.
    platform::install_clock(&m_manual_clock);
}

ScriptRunner::~ScriptRunner() {
    // The installed clock is a member of this object, manual or resumed, so the former one has to
    // be back before the members go.
    platform::install_clock(m_previous_clock);
}

bool ScriptRunner::post_next(platform::WindowHandle window, Display& display,
                             const std::function<bool()>& is_busy) {
    // Steps that post nothing follow one another at once. The loop ends when a step posts
    // messages, or when a wait, a hold, a pending shot or the end of the script stops it; false
    // lets the caller draw a frame or rest.
    for (;;) {
        if (m_wait_until) {
            const std::uint32_t now = platform::tick_count();
            // If the program was busy at the last look, the time since then does not count. With
            // the end at 1100, a last look at 1000 and now = 1050, the end moves to 1150 and 100
            // ms remain as before.
            if (m_busy) {
                *m_wait_until += now - m_wait_seen;
            }
            m_wait_seen = now;
            m_busy = is_busy();
            // The signed difference stays right when the tick count wraps between the two values.
            if (static_cast<std::int32_t>(*m_wait_until - now) > 0) {
                return false;
            }
            m_wait_until.reset();
        }
        if (m_hold) {
            // The hold ends once the file has a stamp. Until then each call pauses for 10 ms and
            // gives the loop a turn.
            if (!platform::file_stamp(*m_hold)) {
                // Real time: the manual clock would not let the other process on.
                std::this_thread::sleep_for(hold_poll);
                return false;
            }
            m_hold.reset();
        }
        // A shot holds back the later steps until its frame has been captured, so they cannot
        // change the picture it is meant to show.
        if (m_shot_pending || m_finished) {
            return false;
        }
        // Reached only when the last step's wait, hold or shot is over, so the clock is not
        // exchanged in the middle of one.
        if (m_next == m_steps.size()) {
            finish();
            return false;
        }
        // m_next moves on before the step starts, so a step whose message could not be posted is
        // not tried again.
        if (start_step(m_steps[m_next++], window, display)) {
            return true;
        }
    }
}

// True when the step posted messages.
bool ScriptRunner::start_step(const ScriptStep& step, platform::WindowHandle window,
                              Display& display) {
    switch (step.kind) {
    case StepKind::down:
        return post_pointer(window, platform::WM_LBUTTONDOWN, step.x, step.y);
    case StepKind::move:
        return post_pointer(window, platform::WM_MOUSEMOVE, step.x, step.y);
    case StepKind::up:
        return post_pointer(window, platform::WM_LBUTTONUP, step.x, step.y);
    case StepKind::key_down:
        return post_key(window, step.virtual_key, true, false);
    case StepKind::key_up:
        return post_key(window, step.virtual_key, false, false);
    case StepKind::text:
        return post_text(window, step.text);
    case StepKind::clipboard:
        platform::clipboard().set_text(step.text);
        return false;
    case StepKind::wait:
        // The last look starts together with the wait, so time before the wait cannot extend it.
        m_wait_seen = platform::tick_count();
        m_wait_until = m_wait_seen + step.milliseconds;
        return false;
    case StepKind::shot:
        // Set before the request, so the callback can clear it whenever it comes. The pending
        // capture also makes frame_wanted true, which gets a frame drawn when nothing moves. The
        // callback uses this runner, which has to be alive when it runs.
        m_shot_pending = true;
        display.capture_next_frame([this, file = step.text](const PixelSurface& frame) {
            save_shot(frame, file);
            m_shot_pending = false;
        });
        return false;
    case StepKind::frames:
        // The file holds just the decimal number, without a line break.
        if (!platform::replace_file(step.text, std::to_string(display.frames_presented()))) {
            report("Script: cannot write the frame count " + platform::utf16_to_utf8(step.text));
        }
        return false;
    case StepKind::hold:
        m_hold = step.text;
        return false;
    case StepKind::quit:
        // Goes the way of an ordinary close: WM_CLOSE destroys the window, and WM_DESTROY posts
        // the message that ends the loop.
        return platform::post_message(window, platform::WM_CLOSE, 0, 0);
    }
    return false;
}

std::optional<std::uint32_t> ScriptRunner::wait_left() const {
    if (m_hold) {
        // Zero keeps the loop from sleeping, so that post_next looks for the file again; the pause
        // between looks is made there.
        return 0;
    }
    if (!m_wait_until) {
        // No value means that the script sets no deadline, which includes a pending shot and a
        // finished script.
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::max<std::int32_t>(
        static_cast<std::int32_t>(*m_wait_until - platform::tick_count()), 0));
}

void ScriptRunner::finish() {
    m_finished = true;
    // The new clock starts from the manual clock's present ticks, so it is made before it is
    // installed.
    m_resumed_clock = std::make_unique<ResumedClock>(m_manual_clock.ticks());
    platform::install_clock(m_resumed_clock.get());
}

std::unique_ptr<ScriptRunner> start_script_from_environment() {
    const std::string name = platform::read_device_profile().script;
    // Without a script the result is null and the platform's clock stays as it is.
    if (name.empty()) {
        return nullptr;
    }
    const std::optional<std::string> text = platform::read_file(platform::utf8_to_utf16(name));
    ParsedScript script;
    if (!text) {
        script.error = name + ": cannot read the script";
    } else {
        script = parse_script(*text, name);
    }
    if (!script.error.empty()) {
        report(script.error);
        // Ends the process at once, without running destructors or exit handlers. GameLoop calls
        // this before it creates its window, so a bad script never shows one.
        std::_Exit(bad_script_exit_code);
    }
    return std::make_unique<ScriptRunner>(std::move(script.steps));
}

} // namespace pelicardia
