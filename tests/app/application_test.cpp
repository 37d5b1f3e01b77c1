// The form stack and its transitions, on a headless 240 x 320 screen and the manual clock.
//
// Frames of the slide, zoom and flip transitions are checked against reference pictures in
// tests/reference/transition_*.png. After an intended change of a transition, write them anew with
//   PELICARDIA_UPDATE_REFERENCES=1 build/default/tests/test_app --gtest_filter='*Transition*'
// and look at the pictures before committing them.

#include "app/application.h"

#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window.h"
#include "skin/format/skin_description.h"
#include "skin/format/skin_writer.h"
#include "support/file_bytes.h"
#include "support/headless_loop.h"
#include "support/log_capture.h"
#include "support/reference_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::HasSubstr;

// Every form and picture here has this size, so half of a slide is 120 pixels across or 160 pixels
// down.
constexpr Point screen_size = {240, 320};
constexpr Color clear_color = {255, 255, 255, 255};
constexpr Color outgoing_color = {200, 40, 40, 255};
constexpr Color incoming_color = {40, 80, 200, 255};

// The forms of the tests, one per transition kind.
std::u16string write_transition_skin(const testing::TemporaryFolder& folder) {
    // Builds a skin with eight forms of screen size, writes it to the test's folder and returns
    // its path. A test picks a transition by the name of the form it pushes.
    SkinDescription skin;
    skin.text_a = {u"Pelicardia transition tests"};
    skin.text_b = {u"1"};
    const std::vector<std::pair<std::u16string, std::u16string>> forms = {
        {u"Still", u"NONE"},    {u"Left", u"LEFT"},   {u"Right", u"RIGHT"}, {u"Top", u"TOP"},
        {u"Bottom", u"BOTTOM"}, {u"Scale", u"SCALE"}, {u"Flip", u"FLIP"},   {u"Loading", u""}};
    for (const auto& [name, kind] : forms) {
        FormItem form;
        form.node.name = name;
        form.node.points = {{u"Size", screen_size}};
        // Loading has an empty kind and gets no AnimationKind entry at all, unlike Still, which
        // says NONE.
        if (!kind.empty()) {
            form.node.strings = {{u"AnimationKind", kind}};
        }
        skin.forms.push_back(form);
    }
    std::vector<std::uint8_t> bytes;
    const std::optional<SkinWriteError> error = write_skin(skin, bytes);
    // The message is evaluated only when the expectation fails, that is when error holds a value,
    // so the empty optional of a good write is not dereferenced.
    EXPECT_FALSE(error) << error->message;
    const std::filesystem::path path = folder / "transitions.skin";
    testing::write_bytes(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path.u16string();
}

// Fills its form with a checkerboard of its colour and half that colour, with a white marker
// near the top-left corner, so that where each part of the form went shows in a frame.
class PatternControl final : public Control {
public:
    PatternControl(Container& form, Color color)
        : Control(form, u"", SkinMode::Unskinned), m_color(color) {
        // Covers the whole form, so a pixel of clear colour in a frame is one that the form did
        // not reach.
        set_placement({0, 0}, form.size());
    }

    void paint(RenderSurface& into, Point at) override {
        constexpr int cell = 30;
        // Halved per channel: {200, 40, 40} gives {100, 20, 20}.
        const Color dark = {static_cast<std::uint8_t>(m_color.red / 2),
                            static_cast<std::uint8_t>(m_color.green / 2),
                            static_cast<std::uint8_t>(m_color.blue / 2), 255};
        fill_rect(into, at, size(), m_color);
        for (int y = 0; y < size().y; y += cell) {
            // Every other row of cells starts one cell further right: at y = 0 the dark cells
            // begin at x = 0, 60, 120, at y = 30 they begin at x = 30, 90, 150.
            for (int x = (y / cell % 2) * cell; x < size().x; x += 2 * cell) {
                fill_rect(into, at + Point{x, y}, {cell, cell}, dark);
            }
        }
        // Lies off the centre and is taller than wide, so a mirrored, turned or shifted picture
        // differs from the upright one.
        fill_rect(into, at + Point{12, 16}, {36, 52}, {250, 250, 250, 255});
    }

private:
    Color m_color;
};

// A rectangle of one colour that paints only itself and says when its colour changed; counts
// its paints.
class Swatch final : public Control {
public:
    Swatch(Container& form, Point at, Point size, Color color)
        : Control(form, u"", SkinMode::Unskinned), m_color(color) {
        set_placement(at, size);
    }

    void paint(RenderSurface& into, Point at) override {
        // Counts calls from picture_of() too, so a test compares the count before it takes a
        // picture.
        ++paints;
        fill_rect(into, at, size(), m_color);
    }
    void add_damage(Damage& damage, Rect now) override {
        // Reading and clearing the flag in one step reports a colour change once; the next call
        // says unchanged unless set_color() came in between.
        add_own_damage(damage, now, std::exchange(m_changed, false));
    }
    void set_color(Color color) {
        m_color = color;
        // Set even when the new colour equals the old one.
        m_changed = true;
    }

    int paints = 0;

private:
    Color m_color;
    bool m_changed = false;
};

// Two swatches on a form of the test skin.
class SwatchForm final : public Container {
public:
    // Uses the skin's Still form, whose kind is NONE, so no transition gets in the way of the
    // damage checks.
    explicit SwatchForm(const Skin& skin)
        : Container(skin, u"Still", SkinMode::Form, nullptr, {0, 0}, screen_size) {}

    // The swatches lie at x 10 to 59, y 10 to 49 and at x 100 to 159, y 120 to 149. They do not
    // overlap, so a change of one gives no reason to paint the other.
    Swatch first{*this, {10, 10}, {50, 40}, {200, 40, 40, 255}};
    Swatch second{*this, {100, 120}, {60, 30}, {40, 40, 200, 255}};
};

// A form of the test skin that paints a pattern and records what reaches it.
class PatternForm final : public Container {
public:
    // The name selects the form of the skin and with it the transition kind; the colour only tells
    // the forms apart in a frame.
    PatternForm(const Skin& skin, std::u16string name, Color color)
        : Container(skin, std::move(name), SkinMode::Form, nullptr, {0, 0}, screen_size),
          m_pattern(*this, color) {}

    void reload_skin() override {
        // Counted before the base class does the real reload, so the count tells how often the
        // application asked for one.
        ++reloads;
        Container::reload_skin();
    }
    bool key_down(KeyCode key) override {
        keys_down.push_back(key);
        return false;
    }
    bool key_up(KeyCode key) override {
        keys_up.push_back(key);
        return false;
    }
    bool on_char(std::u16string_view text) override {
        characters += text;
        return false;
    }
    // Down, move and up share one list, which keeps their order across the three kinds.
    void pointer_down(const PointerEvent& event) override { pointer_events.push_back(event); }
    void pointer_move(const PointerEvent& event) override { pointer_events.push_back(event); }
    void pointer_up(const PointerEvent& event) override { pointer_events.push_back(event); }

    int reloads = 0;
    std::vector<KeyCode> keys_down;
    std::vector<KeyCode> keys_up;
    std::u16string characters;
    std::vector<PointerEvent> pointer_events;

private:
    PatternControl m_pattern;
};

// The loading form: its animation time runs with the frames, and the progress it is given is
// recorded.
class TestLoadingForm final : public LoadingForm {
public:
    // The listener is handed on to the base class, while the pattern gives the form a green of its
    // own.
    TestLoadingForm(const Skin& skin, FormListener& listener)
        : LoadingForm(skin, u"Loading", SkinMode::Form, &listener, {0, 0}, screen_size),
          m_pattern(*this, {40, 160, 40, 255}) {}

    void animate(double seconds) override {
        // The override keeps its own time, which animation_time() returns and set_animation_time()
        // replaces, so a test can read exactly what the application set.
        m_time += seconds;
        LoadingForm::animate(seconds);
    }
    void set_progress(double fraction, bool animated) override {
        // Only recorded and not passed to the base class, so the list holds the calls as the
        // application made them, with their animated flag.
        progress.emplace_back(fraction, animated);
    }
    double animation_time() const override { return m_time; }
    void set_animation_time(double seconds) override { m_time = seconds; }

    std::vector<std::pair<double, bool>> progress;

private:
    double m_time = 0.0;
    PatternControl m_pattern;
};

// Has the signature that show_loading() takes for building its form, so the application creates
// the test's form without knowing its type.
std::unique_ptr<LoadingForm> build_loading_form(const Skin& skin, FormListener& listener) {
    return std::make_unique<TestLoadingForm>(skin, listener);
}

// Its loader reports progress, then waits until the test lets it end.
class TestApplication final : public Application {
public:
    TestApplication() : Application(u"ZARN Pelicardia", 4) {}
    // The loader thread runs an override of this class and uses its members, so it has to end
    // before they are destroyed. The flag must be set before the wait: the loader spins until it
    // is true, and the other order would wait for good.
    ~TestApplication() override {
        loader_may_end = true;
        wait_for_loader();
    }

    // The atomics are shared by the loader thread and the test's thread.
    std::atomic<bool> loader_may_end{false};
    std::atomic<bool> progress_reported{false};
    std::atomic<int> loads{0};
    // Not atomic, but written before progress_reported and loads are. A test that has first seen
    // one of those change may read it.
    std::thread::id loader_thread;
    // Changed by the completion callback, which the tests expect on their own thread.
    int completions = 0;
    std::thread::id completion_thread;

protected:
    void load_long_operation() override {
        loader_thread = std::this_thread::get_id();
        set_loading_progress(0.25);
        set_loading_progress(0.5);
        // Set after both reports, so whoever sees it true knows that 0.5 has already replaced 0.25
        // as the latest progress.
        progress_reported = true;
        // Holds the loading open for as long as a test wants to look at the running state. A test
        // that leaves the flag false relies on the destructor to end this loop.
        while (!loader_may_end) {
            std::this_thread::yield();
        }
        ++loads;
    }
    void on_load_long_operation_complete() override {
        ++completions;
        completion_thread = std::this_thread::get_id();
    }
};

// Runs the application on a manual clock, so each test decides how much time passes between
// frames. The tests call launch() first, then push forms, step frames through the helpers and
// compare the back buffer with pictures painted directly from the forms.
class ApplicationTest : public testing::HeadlessLoopTest<TestApplication> {
protected:
    void SetUp() override {
        HeadlessLoopTest::SetUp();
        // Comes before launch(), so the application has the manual clock from its construction on.
        platform::install_clock(&m_clock);
        m_skin_path = write_transition_skin(m_folder);
        m_skin.load(m_skin_path, {screen_size, 96});
    }
    void TearDown() override {
        // One test makes the application the skin's reloader. The skin is a member and lives on
        // after TearDown(), so the link is cut before the base class takes down the rest.
        m_skin.set_reloader(nullptr);
        HeadlessLoopTest::TearDown();
    }

    TestApplication& launch() {
        TestApplication& application = start();
        application.set_clear_color(clear_color);
        // The start of the time that frame_after() counts from; without it the first frame would
        // be measured from tick 0 instead of 1000.
        m_last_frame = m_clock.ticks();
        return application;
    }

    PatternForm& form(const std::u16string& name, Color color) {
        // Each form is a separate heap object, so references handed out earlier stay valid when
        // the vector grows.
        m_forms.push_back(std::make_unique<PatternForm>(m_skin, name, color));
        return *m_forms.back();
    }

    // A still form with a form of that name pushed over it.
    std::pair<PatternForm&, PatternForm&> stacked(const std::u16string& top_name) {
        // Both forms exist before the first push. The pushes are made on m_loop, so launch() must
        // have run.
        PatternForm& below = form(u"Still", outgoing_color);
        PatternForm& top = form(top_name, incoming_color);
        m_loop->push_form(below);
        m_loop->push_form(top);
        return {below, top};
    }

    // One frame step, milliseconds after the start of the previous one (or later, when the
    // previous one slept longer).
    bool frame_after(std::uint32_t milliseconds) {
        // Counts from the start of the last step, not its end. If that step began at 1000 and
        // slept 10 ms, frame_after(100) advances the clock by 90 and starts at 1100. After a sleep
        // of 60 ms a request for 10 ms is already past, and the frame runs at once.
        const std::uint32_t target = m_last_frame + milliseconds;
        if (target > m_clock.ticks()) {
            m_clock.advance(target - m_clock.ticks());
        }
        // Taken before the step, so the step's own sleep counts towards the next interval.
        m_last_frame = m_clock.ticks();
        return m_loop->frame_step();
    }

    // Frames of at most 100 ms until the running transition has come that far.
    void run_transition_to(double progress) {
        // The small tolerance ends the loop when sums of fractions such as 0.2 stop a rounding
        // error short of the goal.
        while (m_loop->transition_progress() < progress - 1e-9) {
            const double remaining = progress - m_loop->transition_progress();
            // A transition lasts 500 ms, so the remaining progress times 500 is the time still to
            // go, rounded to whole milliseconds. For 0.25 the first frame takes min(100, 125) =
            // 100 ms and reaches 0.2, and the second takes the other 25 ms. Longer frames would be
            // cut to a fifth by the application and gain nothing.
            frame_after(std::min(100u, static_cast<std::uint32_t>(remaining * 500.0 + 0.5)));
        }
    }

    // Takes five frames for a whole transition. With none running it steps no frame, so a test
    // that needs the form on the screen then asks for a frame itself.
    void finish_transition() {
        while (m_loop->transition_kind() != AnimationKind::NONE) {
            frame_after(100);
        }
    }

    // The live buffer, not a copy: the next frame changes what the reference shows.
    const PixelSurface& frame() { return m_loop->display()->back_buffer(); }

    // The form as the frame would show it alone; it must be visible.
    std::unique_ptr<RenderSurface> picture_of(Container& shown) {
        auto picture = std::make_unique<RenderSurface>(screen_size);
        // Painted on the clear colour as a frame is, so places the form leaves open match too. The
        // result has a surface of its own and outlasts a later change or hiding of the form.
        fill_rect(*picture, {0, 0}, screen_size, clear_color);
        shown.paint(*picture, {0, 0});
        return picture;
    }

    // Compares row by row over the size of a, so b must be at least as large.
    static bool same_pixels(const PixelSurface& a, const PixelSurface& b) {
        for (int y = 0; y < a.height(); ++y) {
            if (!std::equal(a.row(y), a.row(y) + a.width(), b.row(y))) {
                return false;
            }
        }
        return true;
    }

    bool frame_is_clear() {
        for (int y = 0; y < frame().height(); ++y) {
            const Pixel* row = frame().row(y);
            // Compared in the buffer's 16-bit format, because the 8-bit channels of the clear
            // colour do not survive the conversion in general.
            if (std::any_of(row, row + frame().width(),
                            [](Pixel pixel) { return pixel != to_rgb565(clear_color); })) {
                return false;
            }
        }
        return true;
    }

    // The pixels of a row that are not the clear colour.
    int drawn_in_row(int y) {
        const Pixel* row = frame().row(y);
        return static_cast<int>(std::count_if(row, row + frame().width(), [](Pixel pixel) {
            return pixel != to_rgb565(clear_color);
        }));
    }

    // The first and the last row that is not all clear colour; -1 when there is none.
    std::pair<int, int> drawn_rows() {
        int first = -1;
        int last = -1;
        for (int y = 0; y < frame().height(); ++y) {
            if (drawn_in_row(y) > 0) {
                // Only the first hit sets first, while every hit moves last, so rows 40 to 279
                // with something drawn give {40, 279}.
                first = first < 0 ? y : first;
                last = y;
            }
        }
        return {first, last};
    }

    // Starts at 1000 rather than 0, and moves only by advance() and by the sleeps of the frames.
    platform::ManualClock m_clock{1000};
    std::u16string m_skin_path;
    Skin m_skin;
    // Owns the forms that form() hands out by reference, whether or not they are on the stack.
    std::vector<std::unique_ptr<PatternForm>> m_forms;
    std::uint32_t m_last_frame = 0;
};

TEST_F(ApplicationTest, APushWithoutAnimationShowsTheNewFormInTheNextFrame) {
    TestApplication& application = launch();
    application.push_form(form(u"Still", outgoing_color));
    PatternForm& incoming = form(u"Still", incoming_color);
    application.push_form(incoming);
    // One frame of 10 ms is enough to show the whole form; an animated push would still be at its
    // beginning.
    frame_after(10);
    EXPECT_EQ(application.transition_kind(), AnimationKind::NONE);
    EXPECT_TRUE(same_pixels(frame(), *picture_of(incoming)->target()));
}

// Plants a pixel in the back buffer that a full repaint would wipe out, then changes one thing at
// a time. The marker tells how much was painted, and the comparison with a fresh picture tells
// whether it was painted right.
TEST_F(ApplicationTest, OnTheSameFormOnlyWhatChangedIsPaintedAgainAsTheWholeFormWouldBe) {
    TestApplication& application = launch();
    SwatchForm shown(m_skin);
    application.push_form(shown);
    // The first display of the form has to be over, since it paints everything and would wipe the
    // marker.
    finish_transition();
    frame_after(10);
    // A pixel no frame paints again shows which parts were painted.
    PixelSurface& buffer = m_loop->display()->back_buffer();
    const Pixel marker = to_rgb565({0, 255, 0, 255});
    // The point (200, 200) lies outside both swatches, before and after the move, so painting
    // their areas leaves it alone.
    const auto mark = [&] { buffer.row(200)[200] = marker; };

    mark();
    // Read before the frame and compared before any picture_of(), which paints the swatches as
    // well.
    const int first_paints = shown.first.paints;
    frame_after(10);
    EXPECT_EQ(buffer.row(200)[200], marker) << "nothing changed, nothing painted";
    EXPECT_EQ(shown.first.paints, first_paints);

    const auto expect_whole_form = [&](const char* step) {
        // Takes the marker out first: the fresh picture has the clear colour there and would
        // differ by that one pixel.
        buffer.row(200)[200] = to_rgb565(clear_color);
        EXPECT_TRUE(same_pixels(frame(), *picture_of(shown)->target())) << step;
    };
    shown.second.set_color({250, 200, 0, 255});
    mark();
    frame_after(10);
    EXPECT_EQ(buffer.row(200)[200], marker) << "the change alone was painted";
    expect_whole_form("a new colour");

    // The old and new places overlap. The strip at x 100 to 119 and the one at y 120 to 129 belong
    // only to the old place and must go back to the clear colour.
    shown.second.set_placement({120, 130}, {60, 30});
    frame_after(10);
    expect_whole_form("moved, where it was is cleared");

    shown.first.set_visible(false);
    frame_after(10);
    expect_whole_form("hidden");

    constexpr Color grey = {90, 90, 90, 255};
    // Damage from the form's controls cannot cover this change, as no control changed; the whole
    // screen has to be painted.
    application.set_clear_color(grey);
    mark();
    frame_after(10);
    EXPECT_EQ(buffer.row(200)[200], to_rgb565(grey)) << "a new clear colour is everywhere";
}

// One frame length and the number of such frames that a half-second transition takes when a frame
// gains at most 0.2.
struct ClampCase {
    const char* name;
    std::uint32_t frame_ms;
    int frames_to_finish;
};

// Listed by its name, not its bytes.
void PrintTo(const ClampCase& row, std::ostream* out) {
    *out << row.name;
}

class FrameTime : public ApplicationTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(FrameTime, AdvancesATransitionByAtMostAFifthPerFrame) {
    const ClampCase& row = GetParam();
    TestApplication& application = launch();
    application.push_form(form(u"Still", outgoing_color));
    finish_transition();
    application.push_form(form(u"Scale", incoming_color));
    int frames = 0;
    double before = 0.0;
    // The limit of 1000 frames turns a transition that does not end into a failure instead of an
    // endless loop.
    while (application.transition_kind() != AnimationKind::NONE && frames < 1000) {
        frame_after(row.frame_ms);
        ++frames;
        // The tolerance is for the rounding of the subtraction alone.
        EXPECT_LE(application.transition_progress() - before, 0.2 + 1e-12);
        before = application.transition_progress();
    }
    EXPECT_EQ(frames, row.frames_to_finish);
    // Compared exactly: the progress has to be set to 1.0 at the end, not left at 15 or 16 steps'
    // sum such as 1.056.
    EXPECT_EQ(application.transition_progress(), 1.0);
}

// At 1000 and 101 ms the step is cut to 0.2, giving 5 frames. At 33 ms it is 0.066, so 15 frames
// reach 0.99 and the 16th finishes. At 10 ms it is 0.02, giving 50 frames.
INSTANTIATE_TEST_SUITE_P(Application, FrameTime,
                         ::testing::Values(ClampCase{"a_second_per_frame", 1000, 5},
                                           ClampCase{"just_over_the_limit", 101, 5},
                                           ClampCase{"thirty_per_second", 33, 16},
                                           ClampCase{"as_fast_as_the_frame_sleep", 10, 50}),
                         [](const auto& info) { return info.param.name; });

// The parameter is the name of a form whose push shows no movement, only an interval of clear
// colour.
class ClearOnly : public ApplicationTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(ClearOnly, ShowsHalfASecondOfClearColourThenTheForm) {
    TestApplication& application = launch();
    application.push_form(form(u"Still", outgoing_color));
    // Puts the outgoing form on the screen first, so a clear frame afterwards means that it was
    // really wiped.
    frame_after(100);
    PatternForm& incoming = form(GetParam(), incoming_color);
    application.push_form(incoming);
    // Four frames of 100 ms bring the progress to 0.8, still clear; the fifth reaches the end and
    // shows the form.
    for (int frame_index = 1; frame_index <= 4; ++frame_index) {
        frame_after(100);
        EXPECT_TRUE(frame_is_clear()) << "frame " << frame_index;
    }
    frame_after(100);
    EXPECT_TRUE(same_pixels(frame(), *picture_of(incoming)->target()));
}

INSTANTIATE_TEST_SUITE_P(Application, ClearOnly, ::testing::Values(u"Right", u"Bottom"),
                         [](const auto& info) { return platform::utf16_to_utf8(info.param); });

TEST_F(ApplicationTest, RemovingAFormThatIsNotOnTopStartsNoTransition) {
    TestApplication& application = launch();
    // The top form has an animated kind, so a transition started by mistake would show in
    // transition_kind().
    auto [below, top] = stacked(u"Left");
    finish_transition();
    // Painted before the removal, so the frame is compared with the top form as it was.
    const std::unique_ptr<RenderSurface> before = picture_of(top);

    EXPECT_TRUE(application.remove_form(below));
    EXPECT_EQ(application.transition_kind(), AnimationKind::NONE);
    frame_after(10);
    EXPECT_TRUE(same_pixels(frame(), *before->target()));
    EXPECT_FALSE(below.is_visible());
    EXPECT_TRUE(top.is_visible());
    EXPECT_EQ(application.top_form(), &top);

    EXPECT_FALSE(application.remove_form(below)) << "no longer on the stack";
}

TEST_F(ApplicationTest, ThePushedFormIsShownAndTheOneBelowHiddenUntilTheRemoval) {
    TestApplication& application = launch();
    PatternForm& below = form(u"Still", outgoing_color);
    PatternForm& top = form(u"Flip", incoming_color);
    application.push_form(below);
    EXPECT_TRUE(below.is_visible());
    // The push itself reloads the form's skin, once for each push.
    EXPECT_EQ(below.reloads, 1);
    application.push_form(top);
    EXPECT_FALSE(below.is_visible());
    EXPECT_TRUE(top.is_visible());
    EXPECT_EQ(top.reloads, 1);
    EXPECT_TRUE(application.remove_form(top));
    EXPECT_FALSE(top.is_visible());
    EXPECT_TRUE(below.is_visible());
    EXPECT_EQ(application.top_form(), &below);
    // The form below is of kind NONE, so the FLIP comes from the form taken off: the removed form
    // decides how its removal looks.
    EXPECT_EQ(application.transition_kind(), AnimationKind::FLIP);
}

// Sends one of each input through the application's handlers and checks that the top form got them
// in order, unchanged, and the form below got nothing.
TEST_F(ApplicationTest, InputGoesToTheTopFormOnly) {
    TestApplication& application = launch();
    auto [below, top] = stacked(u"Still");

    application.on_key_down(KeyCode::Up);
    application.on_key_up(KeyCode::Up);
    application.on_char(u'x');
    application.on_pointer_down(5, 6, 700);
    application.on_pointer_move(7, 8, 710);
    application.on_pointer_up(9, 10, 720);

    EXPECT_EQ(top.keys_down, std::vector<KeyCode>{KeyCode::Up});
    EXPECT_EQ(top.keys_up, std::vector<KeyCode>{KeyCode::Up});
    EXPECT_EQ(top.characters, u"x");
    ASSERT_EQ(top.pointer_events.size(), 3u);
    const std::vector<std::pair<int, int>> points = {{5, 6}, {7, 8}, {9, 10}};
    for (std::size_t index = 0; index < points.size(); ++index) {
        const PointerEvent& event = top.pointer_events[index];
        EXPECT_EQ(std::make_pair(event.x, event.y), points[index]);
        // The times sent were 700, 710 and 720, so index 2 expects 700 + 20.
        EXPECT_EQ(event.time, 700u + 10u * index);
        EXPECT_EQ(event.button, 0);
        EXPECT_EQ(event.flags, 0u);
    }
    EXPECT_TRUE(below.keys_down.empty());
    EXPECT_TRUE(below.pointer_events.empty());

    // The forms keep their records after the removal, so the counts must stay at 1 and 0 when more
    // input arrives.
    application.remove_form(top);
    application.remove_form(below);
    application.on_key_down(KeyCode::Down);
    application.on_pointer_down(1, 1, 800);
    EXPECT_EQ(top.keys_down.size(), 1u) << "an empty stack takes no input";
    EXPECT_EQ(below.keys_down.size(), 0u);
    EXPECT_TRUE(below.pointer_events.empty());
}

TEST_F(ApplicationTest, LoadingASkinReloadsTheFormsOnTheStackThatUseIt) {
    TestApplication& application = launch();
    // Makes the load below reach the application, which then reloads forms; the load in SetUp()
    // came before this link.
    m_skin.set_reloader(&application);
    PatternForm& shown = form(u"Still", outgoing_color);
    PatternForm& elsewhere = form(u"Still", incoming_color);
    // Loaded from the same file, so what keeps its form from reloading is that it is another Skin
    // object, not other content.
    Skin other_skin;
    other_skin.load(m_skin_path, {screen_size, 96});
    PatternForm other(other_skin, u"Still", outgoing_color);
    application.push_form(shown);
    application.push_form(other);
    m_skin.load(m_skin_path, {screen_size, 96});
    // One reload from the push and one from the load.
    EXPECT_EQ(shown.reloads, 2);
    EXPECT_EQ(elsewhere.reloads, 0) << "not on the stack";
    EXPECT_EQ(other.reloads, 1) << "another skin";
    // This form is a local variable while the application lives on, so it must leave the stack
    // before it goes out of scope.
    application.remove_form(other);
}

// Fills and empties the stack first, so that there are earlier forms whose picture could wrongly
// turn up behind the zoom.
TEST_F(ApplicationTest, AFormPushedOnAnEmptyStackZoomsInOverTheClearColourOnly) {
    TestApplication& application = launch();
    auto [below, top] = stacked(u"Scale");
    finish_transition();
    application.remove_form(top);
    application.remove_form(below);
    application.push_form(form(u"Scale", incoming_color));
    // At a quarter of the way the zoomed form covers the centre of the screen but not yet its
    // corner, which shows what lies behind it.
    run_transition_to(0.25);
    EXPECT_EQ(frame().row(0)[0], to_rgb565(clear_color)) << "no picture of an earlier form";
    EXPECT_NE(frame().row(screen_size.y / 2)[screen_size.x / 2], to_rgb565(clear_color));
}

TEST_F(ApplicationTest, TakingOffTheLastFormLeavesOnlyTheClearColour) {
    TestApplication& application = launch();
    PatternForm& only = form(u"Scale", incoming_color);
    application.push_form(only);
    finish_transition();
    application.remove_form(only);
    // A single short frame is enough although the form's kind is SCALE: with no form left to show,
    // nothing zooms out.
    frame_after(10);
    EXPECT_TRUE(frame_is_clear());
}

// A form name and the distance that the outgoing picture has moved by half-way, on one axis only:
// half of 240 across or half of 320 down.
struct SlideCase {
    const char16_t* form_name;
    Point offset; // of the outgoing picture at half-way
};

// Listed by its name, not its bytes.
void PrintTo(const SlideCase& row, std::ostream* out) {
    *out << platform::utf16_to_utf8(row.form_name);
}

class Slide : public ApplicationTest, public ::testing::WithParamInterface<SlideCase> {};

// What slides out is the form that was on top, never a stale image.
TEST_P(Slide, MovesTheOutgoingFormOutAsTheNewOneComesIn) {
    const SlideCase& row = GetParam();
    TestApplication& application = launch();
    PatternForm& below = form(u"Still", outgoing_color);
    PatternForm& top = form(row.form_name, incoming_color);
    application.push_form(below);
    // Taken before the second push, which hides this form; picture_of() needs it visible.
    const std::unique_ptr<RenderSurface> below_picture = picture_of(below);
    application.push_form(top);
    const std::unique_ptr<RenderSurface> top_picture = picture_of(top);

    // At half-way the outgoing picture lies at offset, the incoming one at offset - screen.
    const auto expect_halves = [&](const RenderSurface& outgoing, const RenderSurface& incoming) {
        int wrong = 0;
        for (int y = 0; y < screen_size.y; ++y) {
            for (int x = 0; x < screen_size.x; ++x) {
                const bool out = x >= row.offset.x && y >= row.offset.y;
                const PixelSurface& source = *(out ? outgoing : incoming).target();
                // Maps a screen pixel back to its source. For the offset {120, 0}, x = 150 belongs
                // to the outgoing picture at 30, and x = 50 to the incoming one at 50 + 240 - 120
                // = 170. The screen size is added only on the axis that moves, so y stays as it
                // is.
                const Point at = out ? Point{x - row.offset.x, y - row.offset.y}
                                     : Point{x + screen_size.x * (row.offset.x > 0),
                                             y + screen_size.y * (row.offset.y > 0)} -
                                           row.offset;
                // Counted instead of expected one by one, so a wrong slide gives one failure and
                // not up to 76800.
                wrong += frame().row(y)[x] == source.row(at.y)[at.x] ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    };
    run_transition_to(0.5);
    expect_halves(*below_picture, *top_picture);

    finish_transition();
    // The removal slides in the same direction with the roles swapped: the top form goes out and
    // the one below comes in.
    application.remove_form(top);
    run_transition_to(0.5);
    expect_halves(*top_picture, *below_picture);
}

INSTANTIATE_TEST_SUITE_P(Application, Slide,
                         ::testing::Values(SlideCase{u"Left", {120, 0}},
                                           SlideCase{u"Top", {0, 160}}),
                         [](const auto& info) {
                             return platform::utf16_to_utf8(info.param.form_name);
                         });

// Reads the direction of the turn from the outline: in perspective the edge nearer to the viewer
// is drawn wider, so the widths of the first and last drawn rows tell which edge that is.
TEST_F(ApplicationTest, APushedFlipTurnsTheTopEdgeTowardsTheViewerAndARemovalTheOtherWay) {
    TestApplication& application = launch();
    // The pair is a temporary, but it holds references to forms that the fixture owns, so this one
    // stays valid.
    PatternForm& top = stacked(u"Flip").second;

    run_transition_to(0.25);
    auto [first, last] = drawn_rows();
    // Ends the test when nothing is drawn, since row -1 would be read outside the buffer next.
    ASSERT_GE(first, 0);
    EXPECT_GT(drawn_in_row(first), drawn_in_row(last)) << "the nearer edge is the wider";

    finish_transition();
    application.remove_form(top);
    run_transition_to(0.25);
    // Assigns to the two names bound above rather than declaring new ones.
    std::tie(first, last) = drawn_rows();
    ASSERT_GE(first, 0);
    EXPECT_LT(drawn_in_row(first), drawn_in_row(last));
}

using TransitionCase = std::tuple<const char*, bool, int>; // form, push, progress in percent

class Transition : public ApplicationTest, public ::testing::WithParamInterface<TransitionCase> {};

// Drives each animated kind to a quarter, half and three quarters of its way, for a push and for a
// removal, and compares the frame with a stored picture.
TEST_P(Transition, MatchesItsReferencePicture) {
    const auto [form_name, push, percent] = GetParam();
    TestApplication& application = launch();
    PatternForm& top = stacked(platform::utf8_to_utf16(form_name)).second;
    // The push has to be finished first, or the progress would be that of the push and not of the
    // removal.
    if (!push) {
        finish_transition();
        application.remove_form(top);
    }
    run_transition_to(percent / 100.0);
    std::string name = std::string("transition_") + form_name + (push ? "_push_" : "_removal_") +
                       std::to_string(percent);
    // Left, push, 25 becomes transition_left_push_25. The character goes in as unsigned because
    // std::tolower is undefined for negative values other than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    testing::expect_reference(frame(), name);
}

// Four forms, two directions and three stages make 24 cases, each with its own reference picture.
INSTANTIATE_TEST_SUITE_P(Application, Transition,
                         ::testing::Combine(::testing::Values("Left", "Top", "Scale", "Flip"),
                                            ::testing::Bool(), ::testing::Values(25, 50, 75)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Push" : "Removal") +
                                    std::to_string(std::get<2>(info.param));
                         });

class FrameRateDisplay : public ApplicationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FrameRateDisplay, ShowsInGreenAtTheTopLeftWhileTheLogIsOn) {
    const bool log_on = GetParam();
    std::unique_ptr<testing::LogCapture> capture;
    // Created before the launch and kept to the end of the test, so the log is on for the
    // application's whole run.
    if (log_on) {
        capture = std::make_unique<testing::LogCapture>();
    }
    TestApplication& application = launch();
    application.push_form(form(u"Still", outgoing_color));
    frame_after(10);
    int green = 0;
    for (int y = 0; y < frame().height(); ++y) {
        for (int x = 0; x < frame().width(); ++x) {
            // The text may take up 48 by 16 pixels at the top left.
            const bool in_text = x < 6 * 8 && y < 16;
            // 0x07E0 is full green in RGB565: the six middle bits set, red and blue zero. Neither
            // the form's colours nor the clear colour convert to it.
            const int is_green = frame().row(y)[x] == 0x07E0 ? 1 : 0;
            // Green outside the text's area fails in both cases, with the log on or off.
            EXPECT_TRUE(in_text || !is_green) << x << ", " << y;
            green += is_green;
        }
    }
    // With the log on at least one green pixel is required, with it off none is allowed.
    EXPECT_EQ(green > 0, log_on);
}

INSTANTIATE_TEST_SUITE_P(Application, FrameRateDisplay, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "LogOn" : "LogOff"; });

// The setting is read again at most twice a second, not at every frame.
TEST_F(ApplicationTest, TheFrameRateFollowsTheLogSwitchedOnWhileRunning) {
    TestApplication& application = launch();
    application.push_form(form(u"Still", outgoing_color));
    finish_transition();
    // Looks only at the 48 by 16 pixels of the text, and at the latest frame.
    const auto green_shows = [this] {
        for (int y = 0; y < 16; ++y) {
            if (std::count(frame().row(y), frame().row(y) + 6 * 8, Pixel{0x07E0}) > 0) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(green_shows());
    auto capture = std::make_unique<testing::LogCapture>();
    // The slide is here for its time: its five frames of 100 ms are half a second, long enough for
    // the setting to be read again, where a single frame might still use the old value.
    application.push_form(form(u"Left", incoming_color));
    finish_transition();
    EXPECT_TRUE(green_shows());
    // Ends the capture and with it the log; the next slide again gives the application half a
    // second to notice.
    capture.reset();
    application.push_form(form(u"Top", outgoing_color));
    finish_transition();
    EXPECT_FALSE(green_shows());
}

// The capture is declared before the application starts and outlives it, so it sees both the first
// and the last message.
TEST_F(ApplicationTest, LogsItsConstructionTheReloadTimeAndItsDestruction) {
    testing::LogCapture capture;
    TestApplication& application = launch();
    // The constructor of the base class logs its own this, which need not equal the address of the
    // derived object, hence the cast before the number is formed.
    EXPECT_THAT(capture.new_text(), HasSubstr("Application::Application() this=" +
                                              std::to_string(reinterpret_cast<std::intptr_t>(
                                                  static_cast<Application*>(&application))) +
                                              "\n"));
    application.push_form(form(u"Still", outgoing_color));
    // Exactly zero, because the manual clock stands still while the form reloads.
    EXPECT_THAT(capture.new_text(), HasSubstr("Elapsed container->reload_skin() ts = 0.000000"));
    platform::destroy_window(m_loop->window());
    // Destroys the application inside the test, so its destructor writes to the log while the
    // capture is still there.
    m_loop.reset();
    EXPECT_THAT(capture.new_text(), HasSubstr("Application::~Application()\n"));
}

class Loading : public ApplicationTest {
protected:
    TestLoadingForm& show(TestApplication& application) {
        const std::u16string language = m_folder.file("english.lng");
        // The language file is empty; it only has to exist under the path that is passed on.
        testing::write_bytes(std::filesystem::path(language), "");
        EXPECT_TRUE(application.show_loading(m_skin_path, language, build_loading_form));
        // The cast to a reference throws if the form on top is not the one that
        // build_loading_form() made.
        return dynamic_cast<TestLoadingForm&>(*application.top_form());
    }

    // Frames until the first one after the loader thread has ended.
    void frames_until_loaded(TestApplication& application) {
        // The caller must have set loader_may_end. The limit makes a loader that does not end a
        // failed assertion below and not a hang.
        for (int frame_index = 0; frame_index < 100000 && application.completions == 0;
             ++frame_index) {
            frame_after(10);
            // The frames run on manual time, so many may pass before the system lets the loader
            // thread run; yielding gives it a chance.
            std::this_thread::yield();
        }
        ASSERT_EQ(application.completions, 1);
    }
};

TEST_F(Loading, CompletesOnceOnTheMainThreadAfterTheLoaderThreadHasEnded) {
    TestApplication& application = launch();
    show(application);
    // Two seconds of manual time must not complete the loading; only the end of the loader thread
    // may.
    for (int frame_index = 0; frame_index < 20; ++frame_index) {
        frame_after(100);
    }
    EXPECT_EQ(application.completions, 0) << "the loader is still running";

    application.loader_may_end = true;
    frames_until_loaded(application);
    // Reading the atomic loads first also makes the plain loader_thread readable here.
    EXPECT_EQ(application.loads, 1);
    EXPECT_NE(application.loader_thread, std::this_thread::get_id());
    EXPECT_EQ(application.completion_thread, std::this_thread::get_id());
    // Another two seconds of frames would show a completion that is called again.
    for (int frame_index = 0; frame_index < 20; ++frame_index) {
        frame_after(100);
    }
    EXPECT_EQ(application.completions, 1);
}

TEST_F(Loading, TheProgressFromTheLoaderThreadReachesTheBarInTheNextFrame) {
    TestApplication& application = launch();
    TestLoadingForm& loading = show(application);
    using Progress = std::vector<std::pair<double, bool>>;
    EXPECT_EQ(loading.progress, (Progress{{0.0, false}})) << "the bar jumps to 0 at first";
    // No frame runs in this loop, so both reports are made before the application next looks at
    // the progress.
    while (!application.progress_reported) {
        std::this_thread::yield();
    }
    frame_after(100);
    // The bar gets 0.5 alone, animated: 0.25 was replaced before a frame could pass it on.
    EXPECT_EQ(loading.progress, (Progress{{0.0, false}, {0.5, true}}));
    frame_after(100);
    EXPECT_EQ(loading.progress.size(), 2u) << "nothing new";
}

TEST_F(Loading, FramesSleepLongerWhileTheLoadingFormIsOnTop) {
    TestApplication& application = launch();
    show(application);
    const auto frame_length = [&] {
        const std::uint32_t before = m_clock.ticks();
        // Calls the step directly, because frame_after() would move the clock as well; the
        // difference is the frame's own sleep.
        application.frame_step();
        return m_clock.ticks() - before;
    };
    EXPECT_EQ(frame_length(), 60u);
    // The loader is still running here, so it is the form on top, not the loading itself, that
    // decides the length of the sleep.
    application.push_form(form(u"Still", outgoing_color));
    EXPECT_EQ(frame_length(), 10u);
}

// Goes through a whole run: loading, a main form over the loading form, and back to the loading
// form, whose animation then plays for one second before the program ends.
TEST_F(Loading, QuitsOnceTheLoadingAnimationHasRunForAnotherSecond) {
    TestApplication& application = launch();
    application.loader_may_end = true;
    TestLoadingForm& loading = show(application);
    frames_until_loaded(application);
    PatternForm& main_form = form(u"Still", outgoing_color);
    application.push_form(main_form);
    frame_after(100);

    application.remove_form(main_form);
    application.request_quit_after_animation();
    // The request sets the time to -1, and the program ends once the frames have brought it up to
    // 0.
    EXPECT_EQ(loading.animation_time(), -1.0);
    // Nine frames of 0.1 s bring the time from -1 to about -0.1, so all of them must still go on.
    for (int frame_index = 1; frame_index <= 9; ++frame_index) {
        EXPECT_TRUE(frame_after(100)) << "frame " << frame_index;
    }
    // Ten tenths may fall a hair short of one second.
    const bool ended_at_the_second = !frame_after(100);
    // When the tenth frame has ended the run, the short circuit steps no further; otherwise the
    // eleventh has to end it.
    EXPECT_TRUE(ended_at_the_second || !frame_after(100));
}

TEST_F(ApplicationTest, WithoutALoadingFormQuittingAfterTheAnimationQuitsAtOnce) {
    TestApplication& application = launch();
    application.push_form(form(u"Still", outgoing_color));
    EXPECT_TRUE(frame_after(10));
    // The request by itself ends nothing; the next frame step returns false.
    application.request_quit_after_animation();
    EXPECT_FALSE(frame_after(10));
}

TEST_F(Loading, ShowingTheLoadingFormTwiceEndsTheProgram) {
    // This style runs the test anew in a child process up to the statement that exits, instead of
    // going on from a plain fork, which copies only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestApplication& application = launch();
    application.loader_may_end = true;
    show(application);
    // Lets the first loading end completely, so the second call meets an application whose loading
    // is done and not one still in progress.
    frames_until_loaded(application);
    EXPECT_EXIT(application.show_loading(m_skin_path, u"", build_loading_form),
                ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr("Gluck: Cannot call this twice @ Application::show_loading"));
}

TEST_F(ApplicationTest, ASecondApplicationEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    launch();
    // The second object is built only in the child process, so the test's own application is left
    // as it was.
    EXPECT_EXIT(TestApplication second, ::testing::ExitedWithCode(fatal_exit_code),
                HasSubstr("Gluck: Singleton is already instantiated @ Singleton::Singleton()"));
}

} // namespace
} // namespace pelicardia
