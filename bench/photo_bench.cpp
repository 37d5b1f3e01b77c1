// The peak memory of the whole program opening a card whose photo costs much to decode, against
// the same card without a photo: the progressive JPEG of 1,000 scans and the 8192 x 8192 PNG
// that the tests' script makes. Each run is the program on its headless 480 x 800 screen with a
// scripted run: the list, a tap on its one contact, time for the photo, a shot of the card.
// Target: under 64 MB above the run without a photo. Also whether the shot shows the photo
// (the PNG's green) and the time of the run.
//
//   bench_photo_bench [--runs N]

#include "card_text.h"
#include "startup_table.h"

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;

constexpr double target_mib = 64;
// The first row of the contact list and the middle of the card's photo on the default skin.
constexpr const char* tap_first_row = "tap 100 90";
constexpr int photo_x = 80;
constexpr int photo_y = 128;

std::string card(const std::string& photo) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna\r\nFN:Anna Aal\r\nN:Aal;Anna;;;\r\n";
    if (!photo.empty()) {
        text += bench::folded("PHOTO;ENCODING=b:" + bench::base64(photo));
    }
    return text + "END:VCARD\r\n";
}

// Whether the shot shows the huge PNG's green where the photo is.
bool shows_green(const fs::path& shot) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, shot.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return false;
    }
    const std::uint8_t* pixel = &pixels[(photo_y * image.width + photo_x) * 3];
    return pixel[1] > 0x90 && pixel[0] < 0x30 && pixel[2] < 0x50;
}

struct Case {
    const char* name;
    const char* photo; // a file of the heavy photos, or none
};

int run(int runs) {
    const fs::path root =
        fs::temp_directory_path() / ("pelicardia-photo-bench-" + std::to_string(::getpid()));
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        fs::create_directories(root / variable);
        fs::permissions(root / variable, fs::perms::owner_all);
        ::setenv(variable, (root / variable).c_str(), 1);
    }
    ::setenv("PELICARDIA_DISPLAY", "headless", 1);
    ::setenv("PELICARDIA_SCREEN", "480x800", 1);
    ::setenv("PELICARDIA_CALLS", (root / "no_calls.db").c_str(), 1);
    ::setenv("PELICARDIA_CONTACTS", (root / "contacts").c_str(), 1);
    ::setenv("PELICARDIA_SCRIPT", (root / "script").c_str(), 1);
    const fs::path shot = root / "card.png";
    std::ofstream(root / "script")
        << "wait 1\n"
        << tap_first_row << "\nwait 2\nshot " << shot.string() << "\nquit\n";

    std::printf("%-22s %10s %12s %10s %8s\n", "card", "peak", "above usual", "time", "photo");
    double usual = 0;
    int failures = 0;
    for (const Case& row : {Case{"without a photo", nullptr}, Case{"PNG 8192 x 8192", "huge.png"},
                            Case{"JPEG of 1,000 scans", "scan_bomb.jpg"}}) {
        fs::create_directories(root / "contacts");
        const std::string photo =
            row.photo ? bench::read_text(fs::path(PELICARDIA_HEAVY_PHOTOS) / row.photo) : "";
        std::ofstream(root / "contacts" / "anna.vcf", std::ios::binary) << card(photo);
        bench::Run worst;
        double best_seconds = 0;
        bool ok = true;
        for (int i = 0; i < runs; ++i) {
            const bench::Run run =
                bench::run_program({PELICARDIA_PROGRAM}, root / "program_output.txt");
            ok = ok && run.ok;
            worst.peak_mib = std::max(worst.peak_mib, run.peak_mib);
            best_seconds = i == 0 ? run.seconds : std::min(best_seconds, run.seconds);
        }
        if (!row.photo) {
            usual = worst.peak_mib;
        }
        const double above = worst.peak_mib - usual;
        failures += !ok || above >= target_mib;
        std::printf("%-22s %7.1f MB %9.1f MB %8.2f s %8s%s\n", row.name, worst.peak_mib, above,
                    best_seconds, shows_green(shot) ? "shown" : "none",
                    ok ? "" : " (the program failed)");
    }
    std::printf("target: under %.0f MB above the card without a photo\n", target_mib);
    fs::remove_all(root);
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace pelicardia

int main(int argc, char** argv) {
    int runs = 3;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
    }
    return pelicardia::run(runs);
}
