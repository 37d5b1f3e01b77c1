// The program itself on a 480 x 800 headless screen: the CPU time of one frame step of the real
// main form over the demo contacts with the default skin, beside the time of copying one frame's
// bytes in the same run; and the time from the start to the main form over 10,000 cards.
//
//   bench_program_bench [benchmark options]
//   bench_program_bench --startup-table [--runs N]
//
// The second form prints the table of startup_table.h instead, the child being the whole
// program on its headless screen and the real clock, from process start to the first frame of
// its main form, where the child ends at once; its own measure is from its main on.
//
// The manual clock lets each frame's sleep pass at once, so only the work is measured. The
// program finds its skins and languages beside this executable, which the build puts in a folder
// laid out like the program folder.
//
//   idle    the main form with nothing moving
//   flick   a fast drag up or down the contact list every half second, the list scrolling between
//   slide   the main form sliding off the loading screen and back (its own transition)
//   zoom    the contact card zooming in over the main form and out again
//   flip    an empty form flipping in over the main form and out again; the default skin has no
//           form that flips, so this one comes from a skin written here
//   faces   flicks through 10,000 generated cards (every tenth with a photo) to the end of the
//           list and back, the rows' thumbnails decoded meanwhile: the median, 99th percentile
//           and longest frame step beside the idle target, in real time and in the main
//           thread's own CPU time (cpu_*, which leaves out the time that other processes held
//           its core) with the share of steps over the target, beside the longest time that the
//           machine alone took from a thread that only read its clock for as long (interrupts,
//           the host of a virtual machine); and the most memory the thumbnails took beside the
//           cache's budget

#include "frame_copy.h"
#include "frame_timing.h"
#include "skin_file.h"
#include "startup_table.h"

#include "app/contact_application.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "runtime/app_instance.h"
#include "skin/container.h"
#include "skin/format/skin_description.h"
#include "skin/skin.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;

constexpr Point screen{480, 800};
constexpr Color white = {255, 255, 255, 255};
constexpr int start_card_count = 10'000;
// A flick drags 60 pixels in each of two 10 ms frames; a new one starts every half second.
constexpr int flick_period_frames = 50;
constexpr int flick_step = 60;
constexpr double idle_target = 5.0; // times the memcpy
constexpr double flip_target = 20.0;
constexpr int faces_card_count = 10'000;
// Hard flicks, one every quarter of a second.
constexpr int faces_flick_period_frames = 25;
constexpr int faces_flick_step = 200;

// The headless screen, and no call history in folder.
void use_headless_screen(const fs::path& folder) {
    ::setenv("PELICARDIA_DISPLAY", "headless", 1);
    ::setenv("PELICARDIA_SCREEN", "480x800", 1);
    ::setenv("PELICARDIA_CALLS", (folder / "no_calls.db").c_str(), 1);
}

// Per-user folders of its own, the headless screen and no call history.
const fs::path& bench_folder() {
    static const fs::path folder = [] {
        std::string pattern = fs::temp_directory_path() / "pelicardia-program-bench-XXXXXX";
        ::mkdtemp(pattern.data());
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const fs::path path = fs::path(pattern) / variable;
            fs::create_directories(path);
            fs::permissions(path, fs::perms::owner_all);
            ::setenv(variable, path.c_str(), 1);
        }
        use_headless_screen(pattern);
        return fs::path(pattern);
    }();
    return folder;
}

std::vector<fs::path> demo_cards() {
    std::vector<fs::path> cards;
    for (const auto& entry :
         fs::directory_iterator(fs::path(PELICARDIA_SOURCE_DIR) / "data" / "demo" / "contacts")) {
        cards.push_back(entry.path());
    }
    std::sort(cards.begin(), cards.end());
    return cards;
}

// The demo cards over and over, each copy under a UID of its own.
fs::path write_many_cards(int count) {
    const fs::path folder = bench_folder() / ("cards_" + std::to_string(count));
    if (fs::exists(folder)) {
        return folder;
    }
    fs::create_directories(folder);
    const std::vector<fs::path> cards = demo_cards();
    for (int index = 0; index < count; ++index) {
        std::ifstream in(cards[static_cast<std::size_t>(index) % cards.size()]);
        const std::string uid = "bench-" + std::to_string(index);
        std::ofstream out(folder / (uid + ".vcf"));
        for (std::string line; std::getline(in, line);) {
            out << (line.rfind("UID:", 0) == 0 ? "UID:" + uid : line) << "\n";
        }
    }
    return folder;
}

fs::path copy_demo_cards() {
    const fs::path folder = bench_folder() / "demo";
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        for (const fs::path& card : demo_cards()) {
            fs::copy_file(card, folder / card.filename());
        }
    }
    return folder;
}

std::u16string write_flip_skin() {
    SkinDescription skin;
    skin.text_a = {u"Pelicardia program benchmark"};
    skin.text_b = {u"1"};
    FormItem form;
    form.node.name = u"Flip";
    form.node.points = {{u"Size", screen}};
    form.node.strings = {{u"AnimationKind", u"FLIP"}};
    skin.forms.push_back(form);
    return bench::save_skin(skin, bench_folder() / "flip.skin");
}

// The program started on the manual clock over a card folder, stepped until its main form is up.
class Program {
public:
    explicit Program(const fs::path& cards) {
        ::setenv("PELICARDIA_CONTACTS", cards.c_str(), 1);
        platform::install_clock(&m_clock);
        m_instance = std::make_unique<AppInstance>();
        m_application = std::make_unique<ContactApplication>();
        m_application->set_clear_color(white);
        while (!m_application->main_form() ||
               m_application->top_form() != m_application->main_form()) {
            m_application->frame_step();
        }
    }
    ~Program() {
        platform::destroy_window(m_application->window());
        m_application.reset();
        m_instance.reset();
        platform::reset_message_queue();
        platform::reset_windows();
        platform::install_clock(nullptr);
    }

    ContactApplication& application() { return *m_application; }

    // Frames until no transition runs, then the forms above the main form taken off.
    void settle() {
        finish_transition();
        while (m_application->top_form() != m_application->main_form()) {
            m_application->remove_form(*m_application->top_form());
            finish_transition();
        }
    }
    void finish_transition() {
        while (m_application->transition_kind() != AnimationKind::NONE) {
            m_application->frame_step();
        }
    }

private:
    platform::ManualClock m_clock{1000};
    std::unique_ptr<AppInstance> m_instance;
    std::unique_ptr<ContactApplication> m_application;
};

// The program over the demo cards, shared by the frame benchmarks; closed before another one
// starts and at the end of main.
std::unique_ptr<Program> demo_program;

void close_demo_program() {
    demo_program.reset();
}

Program& demo() {
    if (!demo_program) {
        demo_program = std::make_unique<Program>(copy_demo_cards());
    }
    return *demo_program;
}

// Frame steps of the settled program, each after an untimed prepare.
void measure_frames(benchmark::State& state, const std::function<void()>& prepare,
                    double target = 0.0) {
    demo().settle();
    time_frame_steps(state, demo().application(), screen, prepare);
    if (target > 0.0) {
        state.counters["target_ratio"] = target;
    }
}

// Starts the transition into form when none runs, and out of it when it is on top.
std::function<void()> to_and_fro(const std::function<void()>& bring_in, Container& form) {
    return [bring_in, &form] {
        ContactApplication& application = demo().application();
        if (application.transition_kind() != AnimationKind::NONE) {
            return;
        }
        if (application.top_form() == &form) {
            application.remove_form(form);
        } else {
            bring_in();
        }
    };
}

void idle(benchmark::State& state) {
    measure_frames(
        state, [] {}, idle_target);
}
BENCHMARK(idle)->UseManualTime();

void flick(benchmark::State& state) {
    const int x = screen.x / 3;
    const int from = screen.y / 2;
    int frame = 0;
    bool upward = true;
    measure_frames(state, [&] {
        ContactApplication& application = demo().application();
        const std::uint32_t now = platform::tick_count();
        switch (frame++ % flick_period_frames) {
        case 0:
            application.on_pointer_down(x, from, now);
            break;
        case 1:
            application.on_pointer_move(x, from + (upward ? -flick_step : flick_step), now);
            break;
        case 2:
            application.on_pointer_move(x, from + (upward ? -2 : 2) * flick_step, now);
            application.on_pointer_up(x, from + (upward ? -2 : 2) * flick_step, now);
            upward = !upward;
            break;
        default:
            break;
        }
    });
}
BENCHMARK(flick)->UseManualTime();

void slide(benchmark::State& state) {
    MainForm& main_form = *demo().application().main_form();
    measure_frames(state,
                   to_and_fro([&] { demo().application().push_form(main_form); }, main_form));
    if (demo().application().top_form() != &main_form) {
        demo().application().push_form(main_form);
    }
}
BENCHMARK(slide)->UseManualTime();

void zoom(benchmark::State& state) {
    MainForm& main_form = *demo().application().main_form();
    ContainerContact& card = main_form.contact_form();
    // The card with a photo and the most details of the demo book.
    ContactId chen = 0;
    for (const ContactEntry* entry : demo().application().all()) {
        chen = entry->contact.last_name == u"Chen" ? entry->contact.id : chen;
    }
    measure_frames(state, to_and_fro([&] { card.open_contact(chen); }, card));
}
BENCHMARK(zoom)->UseManualTime();

void flip(benchmark::State& state) {
    Skin skin;
    skin.load(write_flip_skin(), {screen, 96});
    Container form(skin, u"Flip", SkinMode::Form, nullptr, {0, 0}, screen);
    measure_frames(state, to_and_fro([&] { demo().application().push_form(form); }, form),
                   flip_target);
    demo().settle();
}
BENCHMARK(flip)->UseManualTime();

void faces(benchmark::State& state) {
    const fs::path cards = bench_folder() / "faces";
    if (!fs::exists(cards)) {
        bench::write_cards(cards, faces_card_count);
    }
    close_demo_program();
    Program program(cards);
    program.settle();
    ContactApplication& application = program.application();
    const AlphabetList& list = application.main_form()->alphabet_list();
    const ThumbnailCache& thumbnails = application.main_form()->thumbnails();
    const double copy = bench::seconds_per_frame_copy(screen);
    const int x = screen.x / 3;
    const int from = screen.y / 2;
    std::vector<double> steps;
    std::vector<double> cpu_steps;
    std::size_t most_bytes = 0;
    int frame = 0;
    int direction = -1; // a drag upwards moves the list towards its end
    int ends = 0;
    const auto flicking = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::uint32_t now = platform::tick_count();
        const int step = direction * faces_flick_step;
        switch (frame++ % faces_flick_period_frames) {
        case 0:
            application.on_pointer_down(x, from, now);
            break;
        case 1:
            application.on_pointer_move(x, from + step, now);
            break;
        case 2:
            application.on_pointer_move(x, from + 2 * step, now);
            application.on_pointer_up(x, from + 2 * step, now);
            break;
        default:
            break;
        }
        // The thumbnails that are done arrive as messages, which the loop hands on before a frame.
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_seconds();
        for (platform::Message message; platform::peek_message(message);) {
            platform::dispatch_message(message);
        }
        application.frame_step();
        cpu_steps.push_back(thread_cpu_seconds() - cpu_start);
        const double spent = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(spent);
        steps.push_back(spent);
        most_bytes = std::max(most_bytes, thumbnails.bytes());
        const double end = list.get_item_height() * list.item_count() - list.size().y;
        if ((direction < 0 && list.get_scroll() >= end) ||
            (direction > 0 && list.get_scroll() <= 0)) {
            direction = -direction;
            ++ends;
        }
    }
    const double flicked = seconds(std::chrono::steady_clock::now() - flicking);
    state.counters["cards"] = faces_card_count;
    state.counters["ends_reached"] = ends;
    // What the machine alone costs a step now and then, for as long as the flicks took.
    state.counters["machine_stall_longest_ratio_to_memcpy"] = longest_machine_stall(flicked) / copy;
    state.counters["cpu_share_over_target"] =
        static_cast<double>(std::ranges::count_if(
            cpu_steps, [&](double step) { return step > idle_target * copy; })) /
        static_cast<double>(cpu_steps.size());
    std::sort(steps.begin(), steps.end());
    std::sort(cpu_steps.begin(), cpu_steps.end());
    const auto ratio_at = [&](const std::vector<double>& sorted, double share) {
        return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))] /
               copy;
    };
    state.counters["median_ratio_to_memcpy"] = ratio_at(steps, 0.5);
    state.counters["p99_ratio_to_memcpy"] = ratio_at(steps, 0.99);
    state.counters["longest_ratio_to_memcpy"] = steps.back() / copy;
    state.counters["cpu_median_ratio_to_memcpy"] = ratio_at(cpu_steps, 0.5);
    state.counters["cpu_p99_ratio_to_memcpy"] = ratio_at(cpu_steps, 0.99);
    state.counters["cpu_longest_ratio_to_memcpy"] = cpu_steps.back() / copy;
    state.counters["target_ratio"] = idle_target;
    state.counters["thumbnail_kib_most"] = static_cast<double>(most_bytes) / 1024.0;
    state.counters["thumbnail_kib_budget"] = static_cast<double>(thumbnails.budget()) / 1024.0;
}
BENCHMARK(faces)->UseManualTime()->Iterations(40'000);

// Real time from constructing the program to its main form going up, the loader reading the
// cards meanwhile; each run finds the contact numbers that the first one kept.
void start_with_many_cards(benchmark::State& state) {
    const fs::path cards = write_many_cards(start_card_count);
    close_demo_program();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Program program(cards);
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["cards"] = start_card_count;
}
BENCHMARK(start_with_many_cards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The child of the start-up table: the program over the folder until its main form is drawn.
int start_program(const char* cards) {
    const auto start = std::chrono::steady_clock::now();
    use_headless_screen(std::getenv("XDG_DATA_HOME"));
    ::setenv("PELICARDIA_CONTACTS", cards, 1);
    const AppInstance instance;
    ContactApplication application;
    application.set_clear_color(white);
    while (application.main_form() == nullptr ||
           application.top_form() != application.main_form()) {
        application.frame_step();
    }
    application.frame_step();
    std::printf("%zu %.6f\n", application.all().size(),
                seconds(std::chrono::steady_clock::now() - start));
    std::fflush(stdout);
    // What comes after the main form is no part of the start.
    std::_Exit(0);
}

int startup_table(int argc, char** argv) {
    int runs = 3;
    if (argc == 4 && std::strcmp(argv[2], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[3]));
    } else if (argc != 2) {
        std::fprintf(stderr, "usage: %s --startup-table [--runs N]\n", argv[0]);
        return 2;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return bench::run_startup_table(runs, {self.string(), "--start"},
                                    "the whole program to its main form (in load: from main on)");
}

} // namespace
} // namespace pelicardia

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0) {
        return pelicardia::start_program(argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--startup-table") == 0) {
        return pelicardia::startup_table(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    pelicardia::close_demo_program();
    benchmark::Shutdown();
    return 0;
}
