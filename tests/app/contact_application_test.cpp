// The program's start-up, keys and leaving, on a headless 240 x 320 screen and the manual clock,
// with the skins and languages that the program ships beside this test's executable and a
// temporary address book made of the demo cards.

#include "app/contact_application.h"

#include "app/loading_screen.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/types.h"
#include "platform/window.h"
#include "runtime/paths.h"
#include "runtime/settings.h"
#include "skin/language_menu.h"
#include "support/headless_loop.h"
#include "support/log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pelicardia {
namespace {

using ::testing::HasSubstr;

constexpr Point screen_size = {240, 320};
// With 99 contacts the bar's divisor, the count plus one, is 100, so each contact moves the bar by
// one hundredth.
constexpr int contact_count = 99;
constexpr Color white = {255, 255, 255, 255};

// The program, whose loader can be held after the first contact until the test lets it go on.
class HeldApplication final : public ContactApplication {
public:
    // Runs on the loader's thread. The base class handles the report first, so once first_reported
    // is true the progress of contact 0 has already been passed on. The loop then keeps the loader
    // at that point while hold is set and release is not.
    void on_progress(ContactManager& store, int index, int count) override {
        ContactApplication::on_progress(store, index, count);
        if (index == 0) {
            first_reported = true;
            while (hold && !release) {
                std::this_thread::yield();
            }
        }
    }

    // Static because a test has to set it before launch() creates the application. It outlives
    // each test, so SetUp() clears it again.
    static inline std::atomic<bool> hold{false};
    // These two belong to the object and so start false with every application. They are atomic
    // because the test's thread and the loader's thread share them.
    std::atomic<bool> release{false};
    std::atomic<bool> first_reported{false};
};

// What the program asks of the real window.
class RecordingNativeWindow final : public platform::NativeWindow {
public:
    void show(int command) override { commands.push_back(command); }
    void raise() override { ++raised; }

    std::vector<int> commands;
    int raised = 0;
};

// A form that records the keys that reach it.
class KeyForm final : public Container {
public:
    explicit KeyForm(const Skin& skin)
        : Container(skin, u"MainForm", SkinMode::Form, nullptr, {0, 0}, screen_size) {}

    bool key_down(KeyCode key) override {
        keys.push_back(key);
        return false;
    }

    std::vector<KeyCode> keys;
};

class ContactApplicationTest : public testing::HeadlessLoopTest<HeldApplication> {
protected:
    // The clock, the cards and the environment must all be in place before a test calls launch(),
    // as the program takes them up while starting.
    void SetUp() override {
        HeadlessLoopTest::SetUp();
        platform::install_clock(&m_clock);
        write_contacts();
        m_environment.set("PELICARDIA_CONTACTS", (m_folder / "contacts").string());
        m_environment.set("PELICARDIA_CALLS", (m_folder / "records.db").string());
        HeldApplication::hold = false;
    }
    // Closing the window waits for the loader.
    void TearDown() override {
        // There is no loop if the test never launched. Otherwise the loader is let go first: a
        // test that stopped early with the loader still held would leave the base class waiting
        // for it without end.
        if (m_loop) {
            m_loop->release = true;
        }
        HeadlessLoopTest::TearDown();
    }

    // The demo cards, each under a UID of its own, until there are enough.
    void write_contacts() {
        const std::filesystem::path demo = PELICARDIA_SOURCE_DIR "/data/demo/contacts";
        std::vector<std::filesystem::path> cards;
        std::copy(std::filesystem::directory_iterator(demo), std::filesystem::directory_iterator(),
                  std::back_inserter(cards));
        // A directory is listed in no guaranteed order, so sorting makes card-0, card-1 and so on
        // come from the same demo files in each run.
        std::sort(cards.begin(), cards.end());
        const std::filesystem::path folder = m_folder / "contacts";
        std::filesystem::create_directories(folder);
        for (int index = 0; index < contact_count; ++index) {
            // The demo cards are reused in turn: with 10 of them, card-0, card-10 and card-20
            // would share a source. There must be at least one, as the remainder divides by their
            // number.
            std::ifstream in(cards[static_cast<std::size_t>(index) % cards.size()]);
            const std::string name = "card-" + std::to_string(index);
            std::ofstream out(folder / (name + ".vcf"));
            for (std::string line; std::getline(in, line);) {
                // Only a line that begins with "UID:" is replaced, so card 12 carries
                // "UID:card-12" and the copies of one demo card stay distinct contacts.
                out << (line.rfind("UID:", 0) == 0 ? "UID:" + name : line) << "\n";
            }
        }
    }

    // Sets the clear colour that the animation test paints behind its expected picture, and takes
    // the current tick as the base for the first frame_after().
    HeldApplication& launch() {
        HeldApplication& application = start();
        application.set_clear_color(white);
        m_last_frame = m_clock.ticks();
        return application;
    }

    // Usable only while the loading screen is the top form, since the cast of a reference throws
    // for a form of another type.
    LoadingScreen& loading_screen() { return dynamic_cast<LoadingScreen&>(*m_loop->top_form()); }

    // One frame step, milliseconds after the start of the previous one.
    void frame_after(std::uint32_t milliseconds) {
        // Counted from the previous frame, not from now. If that frame began at 1000 and the clock
        // already stands at 1030, frame_after(100) adds only 70. If the clock has passed the
        // target, the step runs at once and later frames count from the current time.
        const std::uint32_t target = m_last_frame + milliseconds;
        if (target > m_clock.ticks()) {
            m_clock.advance(target - m_clock.ticks());
        }
        m_last_frame = m_clock.ticks();
        m_loop->frame_step();
    }

    // Frames until the main form has been built.
    void frames_until_loaded() {
        // The limit turns a loader that never finishes into a failed test instead of an endless
        // one. Yielding gives the loader's thread a chance to run between frames.
        for (int frame = 0; frame < 100000 && m_loop->main_form() == nullptr; ++frame) {
            frame_after(10);
            std::this_thread::yield();
        }
        ASSERT_NE(m_loop->main_form(), nullptr);
    }

    void close_window() { platform::destroy_window(m_loop->window()); }

    static std::u16string saved_language() {
        std::u16string value;
        reg_read_string(program_key, language_value, value);
        return value;
    }

    // The parameter is a copy that serves as both default and result. Tests pass 99, which differs
    // from the values they expect, so a setting that was never written shows up.
    static std::uint32_t saved_sorting(std::uint32_t fallback) {
        reg_read_number(program_key, sorting_value, fallback);
        return fallback;
    }

    platform::ManualClock m_clock{1000};
    std::uint32_t m_last_frame = 0;
};

TEST_F(ContactApplicationTest, TheBarShowsEachContactOfTheCountPlusOneAndNeverTheWhole) {
    HeldApplication::hold = true;
    HeldApplication& application = launch();
    EXPECT_EQ(loading_screen().progress_bar().target(), 0.0);
    // Without this wait the next frame could run before the loader had reported anything, and the
    // target would still be 0.
    while (!application.first_reported) {
        std::this_thread::yield();
    }
    frame_after(100);
    EXPECT_DOUBLE_EQ(loading_screen().progress_bar().target(), 1.0 / 100.0);

    // Taken while the loading screen is still the top form, as loading_screen() can't be relied on
    // to find it once the main form is up.
    const LoadingScreen& loading = loading_screen();
    application.release = true;
    frames_until_loaded();
    for (int frame = 0; frame < 10; ++frame) {
        frame_after(100);
    }
    // The last contact has index 98, which gives (98 + 1) / (99 + 1) = 0.99.
    EXPECT_DOUBLE_EQ(loading.progress_bar().target(), 99.0 / 100.0) << "and no more after it";
    EXPECT_EQ(application.all().size(), static_cast<std::size_t>(contact_count));
}

TEST_F(ContactApplicationTest, TheAnimationShowsItsFourFramesInTurnEveryTenthOfASecond) {
    HeldApplication::hold = true;
    launch();
    Skin skin;
    skin.load(expand_path(u"%app_path%/skins/loading/loading.skin"), {screen_size, 96});
    const AnimatedPicture& animation = loading_screen().animation();
    const Point at = animation.position();
    std::vector<int> shown;
    for (int step = 0; step < 5; ++step) {
        // The steps fall 1, 101, 201, 301 and 401 ms after the launch, each just past a tenth of a
        // second, so none sits on the border between two frames.
        frame_after(step == 0 ? 1 : 100);
        shown.push_back(animation.frame_index());
        const PixelSurface& frame = m_loop->display()->back_buffer();
        RenderSurface expected(animation.size());
        // The same white as the clear colour, so the pixels where the picture lets the background
        // through match too.
        fill_rect(expected, {0, 0}, expected.size(), white);
        skin.get_picture(u"AnimationPanel", u"btnAnimation",
                         u"Frame" + std::u16string(1, static_cast<char16_t>(u'0' + shown.back())),
                         PictureRef())
            .draw(expected, {0, 0}, expected.size());
        // Compared row by row, as the back buffer is wider than the picture, which starts at the
        // animation's position in it.
        for (int y = 0; y < expected.size().y; ++y) {
            ASSERT_TRUE(std::equal(expected.target()->row(y),
                                   expected.target()->row(y) + expected.size().x,
                                   frame.row(at.y + y) + at.x))
                << "step " << step << ", row " << y;
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0}));
}

// The quit request sets the time to -1: the last second counts down through the frames.
TEST_F(ContactApplicationTest, ANegativeAnimationTimeStillShowsTheFramesInTurn) {
    HeldApplication::hold = true;
    launch();
    LoadingScreen& loading = loading_screen();
    // The expected frames follow from cutting the tenths towards zero and wrapping them into 0 to
    // 3: 0.4 gives 4 and so 0, -0.05 gives 0, -0.15 gives -1 and so 3, -0.95 gives -9 and so 3,
    // -1.0 gives -10 and so 2.
    const struct {
        double time;
        int frame;
    } cases[] = {{0.35, 3}, {0.4, 0}, {-0.05, 0}, {-0.15, 3}, {-0.95, 3}, {-1.0, 2}};
    for (const auto& row : cases) {
        loading.set_animation_time(row.time);
        EXPECT_EQ(loading.animation().frame_index(), row.frame) << row.time;
    }
}

TEST_F(ContactApplicationTest, LoadingLogsEachStepAndEachContact) {
    // Must exist before launch(), or the first lines of the loading would be missed.
    testing::LogCapture captured;
    launch();
    frames_until_loaded();
    const std::string text = captured.text();
    std::vector<std::string> steps = {"!!! load_long_operation() start\n"};
    for (const char* step : {"1", "2", "3", "4", "5"}) {
        steps.push_back(std::string("!!! load_long_operation() ") + step + "\n");
    }
    for (const char* step : {"start", "1", "2"}) {
        steps.push_back(std::string("!!! on_load_long_operation_complete() ") + step + "\n");
    }
    // Each search starts where the previous step was found, so the steps must appear in this
    // order, though other lines may stand between them.
    std::size_t from = 0;
    for (const std::string& step : steps) {
        const std::size_t found = text.find(step, from);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" in order";
        EXPECT_TRUE(found > 0 && std::isdigit(static_cast<unsigned char>(text[found - 1])))
            << "\"" << step << "\" follows the tick count";
        from = found;
    }
    EXPECT_THAT(text, HasSubstr("Total contact count = 99\nNow contact count = 0\n"));
    // The number logged is the index, which runs from 0 to 98, while the total stays at 99.
    EXPECT_THAT(text, HasSubstr("Total contact count = 99\nNow contact count = 98\n"));
}

TEST_F(ContactApplicationTest, CallKeysMoveTheWindowAndStillReachTheTopForm) {
    HeldApplication& application = launch();
    frames_until_loaded();
    RecordingNativeWindow native;
    platform::attach_native_window(application.window(), &native);
    KeyForm top(application.main_skin());
    application.push_form(top);

    application.on_key_down(KeyCode::CallEnd);
    EXPECT_EQ(native.commands, (std::vector<int>{platform::SW_MINIMIZE}));
    application.on_key_down(KeyCode::CallMake);
    EXPECT_EQ(native.raised, 1);
    EXPECT_EQ(platform::foreground_window(), application.window());
    EXPECT_EQ(top.keys, (std::vector<KeyCode>{KeyCode::CallEnd, KeyCode::CallMake}));

    // The form and the recording window are locals that end before TearDown() runs, so the
    // application must let go of both here.
    application.remove_form(top);
    platform::attach_native_window(application.window(), nullptr);
}

TEST_F(ContactApplicationTest, ClosingSavesTheChosenLanguageAndSorting) {
    HeldApplication& application = launch();
    frames_until_loaded();
    // The forms share the application's skin, as the language menu changes it.
    Skin& skin = const_cast<Skin&>(application.main_skin());
    skin.list_language_files();
    std::u16string german;
    for (const std::u16string& file : skin.language().language_files()) {
        if (platform::to_lower(file_title(file)) == u"german") {
            german = file;
        }
    }
    ASSERT_FALSE(german.empty());
    // One second of frames lets the main form settle, so that a later difference comes from the
    // language and not from drawing still under way.
    for (int frame = 0; frame < 10; ++frame) {
        frame_after(100);
    }
    const PixelSurface& shown = m_loop->display()->back_buffer();
    // A copy, because the back buffer is drawn over by the next frame. Reading it in one run
    // relies on its rows lying directly one after another.
    const std::vector<Pixel> english(shown.row(0), shown.row(0) + shown.width() * shown.height());

    select_language_by_command(skin, german);
    frame_after(100);
    const std::vector<Pixel> translated(shown.row(0),
                                        shown.row(0) + shown.width() * shown.height());
    EXPECT_NE(translated, english) << "the main form shows the new language at once";
    application.set_sorting(SortingMode::company);

    close_window();
    EXPECT_EQ(platform::to_lower(saved_language()), u"german");
    EXPECT_EQ(saved_sorting(99), static_cast<std::uint32_t>(SortingMode::company));
}

TEST_F(ContactApplicationTest, ClosingWhileLoadingSavesOnlyTheSorting) {
    HeldApplication::hold = true;
    HeldApplication& application = launch();
    while (!application.first_reported) {
        std::this_thread::yield();
    }
    // Must come before closing, which waits for the loader on this same thread and would otherwise
    // never return. No frame runs in between, so the main form is never built.
    application.release = true;
    close_window();
    EXPECT_EQ(application.main_form(), nullptr);
    EXPECT_EQ(saved_language(), u"");
    EXPECT_EQ(saved_sorting(99), default_sorting);
}

TEST_F(ContactApplicationTest, AMissingLanguageFileFallsBackToEnglish) {
    // Written before the launch, so that the program finds the unknown name when it starts.
    // Closing then replaces it with the language really in use.
    reg_write_string(program_key, language_value, u"klingon");
    HeldApplication& application = launch();
    frames_until_loaded();
    EXPECT_EQ(
        platform::to_lower(file_title(application.main_skin().language().language().file_path())),
        u"english");
    close_window();
    EXPECT_EQ(platform::to_lower(saved_language()), u"english");
}

} // namespace
} // namespace pelicardia
