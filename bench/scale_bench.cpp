// Work that has to grow with the data and no faster, measured on the whole program on its headless
// 480 x 800 screen over generated cards (those of the start-up table):
//
//   bench_scale_bench [--burst [CARDS CHANGES]] [--start [CARDS CALLS]]
//
//   burst  CHANGES cards (default 10,000) rewritten by another program while CARDS (default
//          50,000) are loaded, the program running its frames on the real clock meanwhile: the
//          longest gap between two frames until the last change reached the Document (target
//          under 50 ms), and the fsyncs and favorites writes per notice.
//   start  the time to the main form over CARDS cards (default 50,000) with a call history of
//          CALLS calls (default 2,000, half of them from numbers of the cards) against none
//          (target: within 1.5 times).
//
// Without an option both run with their defaults. Every fsync of the process is counted through
// a wrapper of the C library's.

#include "startup_table.h"

#include "app/contact_application.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/app_instance.h"
#include "runtime/paths.h"

#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long> fsyncs{0};
std::atomic<long> favorites_fsyncs{0};

} // namespace

// Counts, then hands on to the C library. The program's libraries are linked into this
// executable, so their calls come here.
extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    ++fsyncs;
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::strstr(target, "favorites") != nullptr) {
        ++favorites_fsyncs;
    }
    return next(fd);
}

namespace pelicardia {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double gap_target_ms = 50.0;
constexpr double start_target_ratio = 1.5;
constexpr int favorites_count = 20;
constexpr int start_runs = 3;
constexpr auto burst_timeout = std::chrono::minutes(10);

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The program, counting the change notices that reach its Document.
class CountingProgram final : public ContactApplication {
public:
    void on_contact_changed(ContactManager& store, ContactId id) override {
        ContactApplication::on_contact_changed(store, id);
        ++m_changes;
    }
    long changes() const { return m_changes; }

private:
    long m_changes = 0;
};

// One pass of the program's loop: every waiting message, then a frame.
void loop_pass(ContactApplication& program) {
    platform::Message message;
    while (platform::peek_message(message)) {
        platform::dispatch_message(message);
    }
    program.frame_step();
}

void run_to_main_form(ContactApplication& program) {
    while (program.main_form() == nullptr || program.top_form() != program.main_form() ||
           program.transition_kind() != AnimationKind::NONE) {
        loop_pass(program);
    }
}

void close_program(std::unique_ptr<CountingProgram>& program) {
    platform::destroy_window(program->window());
    program.reset();
    platform::reset_message_queue();
    platform::reset_windows();
}

fs::path make_root() {
    std::string pattern = (fs::temp_directory_path() / "pelicardia-scale-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const fs::path root = pattern;
    bench::point_user_folders_into(root);
    ::setenv("PELICARDIA_DISPLAY", "headless", 1);
    ::setenv("PELICARDIA_SCREEN", "480x800", 1);
    ::setenv("PELICARDIA_CALLS", (root / "no_calls.db").c_str(), 1);
    // Callers' numbers are read as in Germany, where the cards' numbers are.
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    return root;
}

fs::path cards_folder(const fs::path& root, int count) {
    const fs::path folder = root / ("cards-" + std::to_string(count));
    if (!fs::exists(folder)) {
        bench::write_cards(folder, count);
    }
    return folder;
}

// The cards as another program changes them: the same card with another note.
std::vector<std::string> changed_cards(int cards, int changes) {
    std::mt19937 random(4711);
    std::vector<std::string> texts;
    for (int k = 0; k < changes; ++k) {
        const int index = static_cast<int>(static_cast<long>(k) * cards / changes);
        std::string text = bench::card(index, random);
        const std::string note = "NOTE:Met at the conference";
        text.replace(text.find(note), note.size(), "NOTE:Changed elsewhere");
        texts.push_back(std::move(text));
    }
    return texts;
}

int burst(const fs::path& root, int cards, int changes) {
    const fs::path folder = cards_folder(root, cards);
    const std::vector<std::string> texts = changed_cards(cards, changes);
    ::setenv("PELICARDIA_CONTACTS", folder.c_str(), 1);
    const AppInstance instance;
    auto program = std::make_unique<CountingProgram>();
    run_to_main_form(*program);
    while (program->store().has_changes_pending()) {
        loop_pass(*program);
    }
    const Document::View all = program->all();
    for (int k = 0; k < favorites_count; ++k) {
        program->add_favorite(
            all[static_cast<std::size_t>(k) * all.size() / favorites_count]->contact.id);
    }
    fsyncs = 0;
    favorites_fsyncs = 0;

    std::jthread writer([&] {
        for (int k = 0; k < changes; ++k) {
            const int index = static_cast<int>(static_cast<long>(k) * cards / changes);
            std::ofstream(folder / ("bench-" + std::to_string(index) + ".vcf"), std::ios::binary)
                << texts[static_cast<std::size_t>(k)];
        }
    });
    const Clock::time_point start = Clock::now();
    Clock::time_point last_frame = start;
    double longest_gap = 0;
    long frames = 0;
    while (program->changes() < changes || program->store().has_changes_pending()) {
        if (Clock::now() - start > burst_timeout) {
            std::printf("gave up after %ld of %d notices\n", program->changes(), changes);
            break;
        }
        loop_pass(*program);
        const Clock::time_point now = Clock::now();
        longest_gap = std::max(longest_gap, milliseconds(now - last_frame));
        last_frame = now;
        ++frames;
    }
    const double total = milliseconds(Clock::now() - start);
    const long notices = program->changes();
    close_program(program);
    // The favorites file lies beside the program, outside the temporary folder.
    fs::remove(platform::utf16_to_utf8(expand_path(default_document_files().favorites)));

    const double per_notice = notices > 0 ? 1.0 / static_cast<double>(notices) : 0.0;
    std::printf("Burst: %d cards rewritten elsewhere while %d are loaded (%d favorites)\n", changes,
                cards, favorites_count);
    std::printf("  notices delivered        %8ld in %.0f ms over %ld frames\n", notices, total,
                frames);
    std::printf("  longest frame gap        %8.1f ms  (target under %.0f ms: %s)\n", longest_gap,
                gap_target_ms, longest_gap < gap_target_ms ? "met" : "MISSED");
    std::printf("  fsyncs                   %8ld     %.4f per notice\n", fsyncs.load(),
                static_cast<double>(fsyncs.load()) * per_notice);
    std::printf("  of favorites.xml         %8ld     %.4f per notice\n\n", favorites_fsyncs.load(),
                static_cast<double>(favorites_fsyncs.load()) * per_notice);
    return 0;
}

// As GNOME Calls keeps them: every second call from a number of a card, in the national form,
// the others from numbers nobody has.
fs::path write_calls(const fs::path& root, int cards, int calls) {
    const fs::path path = root / ("calls-" + std::to_string(calls) + ".db");
    sqlite3* database = nullptr;
    sqlite3_open(path.c_str(), &database);
    sqlite3_exec(database,
                 "CREATE TABLE IF NOT EXISTS 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,"
                 "'answered' BLOB,'end' BLOB,'inbound' INTEGER,'protocol' TEXT,'start' BLOB,"
                 "'target' TEXT); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO calls (answered, 'end', inbound, protocol, start, target)"
                       " VALUES (?1, ?1, 1, 'tel', ?1, ?2)",
                       -1, &insert, nullptr);
    for (int k = 0; k < calls; ++k) {
        char start[32];
        std::snprintf(start, sizeof start, "2026-%02d-%02dT%02d:%02d:00Z", k % 12 + 1, k % 28 + 1,
                      k / 60 % 24, k % 60);
        const std::string target = k % 2 == 0 ? "0171 " + std::to_string(10'000'000 + k * 7 % cards)
                                              : "0800 " + std::to_string(5'000'000 + k);
        sqlite3_bind_text(insert, 1, start, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, target.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    return path;
}

// The best of some starts to the main form; frames pass at once on the manual clock, the loader
// works in real time.
double best_start(const fs::path& cards, const fs::path& calls, std::size_t& matched) {
    ::setenv("PELICARDIA_CONTACTS", cards.c_str(), 1);
    ::setenv("PELICARDIA_CALLS", calls.c_str(), 1);
    double best = 0;
    for (int run = 0; run < start_runs; ++run) {
        platform::ManualClock clock{1000};
        platform::install_clock(&clock);
        const Clock::time_point start = Clock::now();
        {
            const AppInstance instance;
            auto program = std::make_unique<CountingProgram>();
            run_to_main_form(*program);
            const double took = milliseconds(Clock::now() - start);
            best = run == 0 ? took : std::min(best, took);
            matched = static_cast<std::size_t>(std::ranges::count_if(
                program->recent_calls(), [](const CallEntry& call) { return call.contact; }));
            close_program(program);
        }
        platform::install_clock(nullptr);
    }
    return best;
}

int start(const fs::path& root, int cards, int calls) {
    const fs::path folder = cards_folder(root, cards);
    std::size_t matched = 0;
    const double without = best_start(folder, root / "no_calls.db", matched);
    const double with = best_start(folder, write_calls(root, cards, calls), matched);
    std::printf("Start: %d cards to the main form, best of %d\n", cards, start_runs);
    std::printf("  without calls            %8.0f ms\n", without);
    std::printf("  with %5d calls          %8.0f ms  (%zu matched to a card)\n", calls, with,
                matched);
    std::printf("  ratio                    %8.2f     (target within %.1f: %s)\n\n", with / without,
                start_target_ratio, with <= start_target_ratio * without ? "met" : "MISSED");
    return 0;
}

int number_or(char** argv, int argc, int at, int fallback) {
    return at < argc && std::isdigit(static_cast<unsigned char>(argv[at][0])) ? std::atoi(argv[at])
                                                                              : fallback;
}

} // namespace
} // namespace pelicardia

int main(int argc, char** argv) {
    using namespace pelicardia;
    const fs::path root = make_root();
    const bool all = argc == 1;
    for (int at = 1; at < argc; ++at) {
        if (std::strcmp(argv[at], "--burst") == 0) {
            burst(root, number_or(argv, argc, at + 1, 50'000),
                  number_or(argv, argc, at + 2, 10'000));
        } else if (std::strcmp(argv[at], "--start") == 0) {
            start(root, number_or(argv, argc, at + 1, 50'000),
                  number_or(argv, argc, at + 2, 2'000));
        }
    }
    if (all) {
        burst(root, 50'000, 10'000);
        start(root, 50'000, 2'000);
    }
    fs::remove_all(root);
    return 0;
}
