// The CPU time of one frame step of the application while a slide, a zoom or a flip runs on a
// 480 x 800 headless screen, beside the time of copying one frame's bytes. The manual clock lets
// the frame's 10 ms sleep pass at once, so only the work is measured. Each transition runs to its
// end and starts again, pushes and removals by turns.

#include "frame_timing.h"
#include "skin_file.h"

#include "app/application.h"
#include "graphics/fill.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/app_instance.h"
#include "skin/format/skin_description.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pelicardia {
namespace {

constexpr Point screen{480, 800};

// A folder of its own for the per-user files, and the headless screen.
std::filesystem::path prepare_environment() {
    static const std::filesystem::path folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "pelicardia-bench-XXXXXX";
        ::mkdtemp(pattern.data());
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path path = std::filesystem::path(pattern) / variable;
            std::filesystem::create_directories(path);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            ::setenv(variable, path.c_str(), 1);
        }
        ::setenv("PELICARDIA_DISPLAY", "headless", 1);
        ::setenv("PELICARDIA_SCREEN", "480x800", 1);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::u16string write_skin_file(const std::filesystem::path& folder) {
    SkinDescription skin;
    skin.text_a = {u"Pelicardia frame benchmark"};
    skin.text_b = {u"1"};
    for (const char16_t* kind : {u"NONE", u"LEFT", u"SCALE", u"FLIP"}) {
        FormItem form;
        form.node.name = kind;
        form.node.points = {{u"Size", screen}};
        form.node.strings = {{u"AnimationKind", kind}};
        skin.forms.push_back(form);
    }
    return bench::save_skin(skin, folder / "frame_bench.skin");
}

// A full-screen form of horizontal bands.
class BandControl final : public Control {
public:
    BandControl(Container& form, Color color)
        : Control(form, u"", SkinMode::Unskinned), m_color(color) {
        set_placement({0, 0}, form.size());
    }
    void paint(RenderSurface& into, Point at) override {
        fill_rect(into, at, size(), m_color);
        for (int y = 0; y < size().y; y += 64) {
            fill_rect(into, at + Point{0, y}, {size().x, 32}, {240, 240, 240, 255});
        }
    }

private:
    Color m_color;
};

class BandForm final : public Container {
public:
    BandForm(const Skin& skin, const char16_t* name, Color color)
        : Container(skin, name, SkinMode::Form, nullptr, {0, 0}, screen), m_bands(*this, color) {}

private:
    BandControl m_bands;
};

void frame_step(benchmark::State& state, const char16_t* kind) {
    const std::filesystem::path folder = prepare_environment();
    platform::ManualClock clock(1000);
    platform::install_clock(&clock);
    {
        AppInstance instance;
        Skin skin;
        skin.load(write_skin_file(folder), {screen, 96});
        Application application(u"ZARN Pelicardia", 4);
        BandForm below(skin, u"NONE", {40, 80, 200, 255});
        BandForm top(skin, kind, {200, 40, 40, 255});
        application.push_form(below);

        time_frame_steps(state, application, screen, [&] {
            if (application.transition_kind() == AnimationKind::NONE) {
                if (application.top_form() == &top) {
                    application.remove_form(top);
                } else {
                    application.push_form(top);
                }
            }
        });
        application.remove_form(top);
        application.remove_form(below);
        platform::destroy_window(application.window());
    }
    platform::reset_message_queue();
    platform::reset_windows();
    platform::install_clock(nullptr);
}

void slide(benchmark::State& state) {
    frame_step(state, u"LEFT");
}
BENCHMARK(slide)->UseManualTime();

void zoom(benchmark::State& state) {
    frame_step(state, u"SCALE");
}
BENCHMARK(zoom)->UseManualTime();

void flip(benchmark::State& state) {
    frame_step(state, u"FLIP");
}
BENCHMARK(flip)->UseManualTime();

} // namespace
} // namespace pelicardia

BENCHMARK_MAIN();
