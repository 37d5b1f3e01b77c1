#pragma once

// Start-up against `khard list`: folders of 1,000, 10,000 and 50,000 generated cards (every
// tenth with a photo) in a temporary folder, a child process that loads each, and khard listing
// the same folder, N times each after one warm-up of each: the best time from start to exit of
// each process, measured with one clock, and the highest peak resident memory of its runs. The
// per-user folders of both point into the temporary folder. The child prints the contacts it
// loaded and the seconds its own measure took, as "COUNT SECONDS".

#include "card_text.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace pelicardia::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline constexpr int sizes[] = {1000, 10000, 50000};
inline constexpr int photo_every = 10;
inline constexpr double speed_target = 25.0;    // times faster than khard
inline constexpr double memory_target_mib = 40; // peak at the target size
inline constexpr int target_size = 10000;

inline constexpr const char* first_names[] = {
    "Anna",  "Ben",    "Chiara", "Dmitri", "Elif",   "François", "Greta", "Hiro",
    "Inès",  "Jürgen", "Kwame",  "Léa",    "Mateo",  "Nadia",    "Olaf",  "Priya",
    "Quinn", "Rosa",   "Søren",  "Tomáš",  "Ulla",   "Vesna",    "Wei",   "Ximena",
    "Yusuf", "Zoë",    "Анна",   "Борис",  "Ольга",  "Пётр",     "Агата", "Łukasz",
    "Maja",  "Noah",   "Ólafur", "Paula",  "Rafael", "Sanna",    "Theo",  "Małgorzata",
};
inline constexpr const char* last_names[] = {
    "Aal",     "Berg",   "Castellanos", "Dvořák",  "Eriksen", "Fischer",  "García",  "Hartley",
    "Ivanova", "Jensen", "Kowalski",    "Lefèvre", "Müller",  "Nowak",    "O'Neill", "Petrov",
    "Quist",   "Rossi",  "Schröder",    "Tanaka",  "Ueda",    "Varga",    "Wolff",   "Xu",
    "Yılmaz",  "Zeller", "Соколов",     "Волкова", "Орлов",   "Морозова", "Szűcs",   "Nguyễn",
};
inline constexpr const char* companies[] = {
    "Bluefin Logistics;Operations",
    "Kestrel Design Studio;Illustration",
    "Vltava Robotics",
    "Harbour Lane Bakery",
    "Jade River Software;Platform",
    "Lotus Health;Cardiology",
    "Север Транс;Логистика",
    "Atelier Lumière",
    "Gold Coast Coffee",
};

// A 96x96 photo with some grain, so that it compresses about as badly as a real one.
inline std::string photo_png(std::mt19937& random) {
    constexpr int side = 96;
    std::vector<std::uint8_t> pixels(side * side * 3);
    std::uniform_int_distribution<int> grain(0, 47);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* pixel = &pixels[(y * side + x) * 3];
            pixel[0] = static_cast<std::uint8_t>(x * 2 + grain(random));
            pixel[1] = static_cast<std::uint8_t>(y * 2 + grain(random));
            pixel[2] = static_cast<std::uint8_t>(160 + grain(random));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t length = 0;
    png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr);
    std::string bytes(length, '\0');
    png_image_write_to_memory(&image, bytes.data(), &length, 0, pixels.data(), 0, nullptr);
    bytes.resize(length);
    return bytes;
}

inline std::string card(int index, std::mt19937& random) {
    const std::string first = first_names[index % std::size(first_names)];
    const std::string last = last_names[index / std::size(first_names) % std::size(last_names)];
    const std::string number = std::to_string(10'000'000 + index);
    const std::string mail = "person" + std::to_string(index);
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Pelicardia//Benchmark//EN\r\n"
                       "UID:bench-" +
                       std::to_string(index) + "\r\nFN:" + first + " " + last + "\r\nN:" + last +
                       ";" + first + ";;;\r\nORG:" + companies[index % std::size(companies)] +
                       "\r\nTITLE:Engineer\r\nTEL;TYPE=CELL:+49 171 " + number +
                       "\r\nTEL;TYPE=WORK,VOICE:+49 30 " + number +
                       "\r\nTEL;TYPE=HOME,VOICE:+49 40 " + number +
                       "\r\nEMAIL;TYPE=INTERNET,WORK:" + mail +
                       "@example.com\r\nEMAIL;TYPE=INTERNET,HOME:" + mail +
                       "@example.org\r\nURL:https://example.com/~" + mail + "\r\nADR;TYPE=HOME:;;" +
                       std::to_string(index % 200 + 1) +
                       " Example Street;Springfield;;12345;\r\nBDAY:1980-04-12\r\n"
                       "NOTE:Met at the conference\\, table " +
                       std::to_string(index % 40) + "\r\n";
    if (index % photo_every == 0) {
        text += folded("PHOTO;ENCODING=b;TYPE=PNG:" + base64(photo_png(random)));
    }
    return text + "END:VCARD\r\n";
}

inline void write_cards(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::mt19937 random(4711);
    for (int index = 0; index < count; ++index) {
        std::ofstream(folder / ("bench-" + std::to_string(index) + ".vcf"), std::ios::binary)
            << card(index, random);
    }
}

struct Run {
    double seconds = 0;
    double peak_mib = 0;
    bool ok = false;
};

// Runs a program to its end, its standard output into a file; the time from start to exit and
// its peak resident memory.
inline Run run_program(const std::vector<std::string>& arguments, const fs::path& output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Run run;
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

inline std::string read_text(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Some runs of a program after one that warms the caches: the best time, the highest peak, and
// the best time and the count that the loader reports of itself (khard's output leaves them 0).
struct Result {
    bool ok = false;
    double seconds = 0;
    double peak_mib = 0;
    double inside = 0;
    std::size_t loaded = 0;
};

inline Result measure(const std::vector<std::string>& arguments, const fs::path& output, int runs) {
    const Run warm_up = run_program(arguments, output);
    Result result{warm_up.ok, 0, warm_up.peak_mib};
    for (int i = 0; i < runs && result.ok; ++i) {
        const Run run = run_program(arguments, output);
        double inside = 0;
        std::sscanf(read_text(output).c_str(), "%zu %lf", &result.loaded, &inside);
        result.ok = run.ok;
        result.peak_mib = std::max(result.peak_mib, run.peak_mib);
        result.seconds = i == 0 ? run.seconds : std::min(result.seconds, run.seconds);
        result.inside = i == 0 ? inside : std::min(result.inside, inside);
    }
    return result;
}

inline bool khard_installed() {
    return std::system("command -v khard >/dev/null 2>&1") == 0;
}

inline void point_user_folders_into(const fs::path& root) {
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const fs::path folder = root / variable;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        ::setenv(variable, folder.c_str(), 1);
    }
}

inline void print_row(int count, const Result& ours, const std::optional<Result>& khard) {
    std::printf("%7d %7d %8zu %10.3f s %9.3f s %8.1f MB", count, count / photo_every, ours.loaded,
                ours.seconds, ours.inside, ours.peak_mib);
    if (khard && khard->ok) {
        std::printf(" %10.3f s %8.1f MB %8.1fx", khard->seconds, khard->peak_mib,
                    khard->seconds / ours.seconds);
    }
    std::printf("\n");
}

// The table of start-up times: for each size a folder of generated cards, the child command
// (with the folder last) run beside `khard list` of the same folder. what names the child's
// measure in the title.
inline int run_startup_table(int runs, const std::vector<std::string>& child, const char* what) {
    char pattern[] = "/tmp/pelicardia-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    point_user_folders_into(root);
    const bool with_khard = khard_installed();
    std::printf("Loading generated vCard folders: %s against `khard list`\n"
                "best of %d runs after a warm-up; times from process start to exit\n\n",
                what, runs);
    std::printf("%7s %7s %8s %12s %11s %11s %12s %11s %9s\n", "cards", "photos", "loaded",
                "pelicardia", "(in load)", "peak", "khard", "peak", "faster");
    bool speed_met = false;
    double peak_at_target = 0;
    for (const int count : sizes) {
        const fs::path folder = root / ("cards-" + std::to_string(count));
        write_cards(folder, count);
        std::vector<std::string> arguments = child;
        arguments.push_back(folder.string());
        const Result ours = measure(arguments, root / "ours.txt", runs);
        std::optional<Result> khard;
        if (with_khard) {
            const fs::path config = root / "khard.conf";
            std::ofstream(config) << "[addressbooks]\n[[bench]]\npath = " << folder.string()
                                  << "\n[general]\neditor = true\nmerge_editor = true\n";
            khard = measure({"khard", "-c", config.string(), "list"}, root / "khard.txt", runs);
        }
        print_row(count, ours, khard);
        if (count == target_size) {
            speed_met = khard && khard->ok && khard->seconds >= speed_target * ours.seconds;
            peak_at_target = ours.peak_mib;
        }
    }
    std::printf("\ntarget at %d cards: %.0fx faster than khard: %s; under %.0f MB peak: %s\n",
                target_size, speed_target,
                with_khard ? (speed_met ? "met" : "MISSED") : "khard not installed",
                memory_target_mib, peak_at_target < memory_target_mib ? "met" : "MISSED");
    fs::remove_all(root);
    return 0;
}

} // namespace pelicardia::bench
