// Large cards: a folded note of 2 and 8 MB, and a 12-megapixel JPEG photo.
//
//   bench_vcard_bench [--runs N]
//
// Each card is written into a folder of its own. For each one it shows the best of N runs
// (default 5) of reading the file alone, of loading the folder through the contact store, and
// for the photo of opening it (the photo made at the card's box size) and of decoding the JPEG
// alone, as milliseconds per megabyte of the file. Loading is linear when the 8 MB note costs
// under four times the 2 MB one.

#include "card_text.h"
#include "contacts/contact.h"
#include "contacts/services/contact_manager.h"
#include "contacts/services/photo_decoder.h"
#include "platform/files.h"
#include "platform/text.h"

#include <jpeglib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;
using bench::base64;
using bench::folded;
using Clock = std::chrono::steady_clock;

constexpr Point photo_box{144, 144};

class Listener final : public ContactListener {
public:
    void on_contact_added(ContactManager&, const Contact& contact) override {
        ids.push_back(contact.id);
    }
    void on_progress(ContactManager&, int, int) override {}
    void on_contact_changed(ContactManager&, ContactId) override {}
    void on_contact_removed(ContactManager&, ContactId) override {}

    std::vector<ContactId> ids;
};

std::string card_with(const std::string& line) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:big\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\n" +
           folded(line) + "END:VCARD\r\n";
}

// A card of about that many megabytes, nearly all of it the note; folding adds three octets to
// every 74.
std::string note_card(std::size_t megabytes) {
    const std::size_t length = megabytes * 1024 * 1024 / 77 * 74;
    const std::string_view piece = "a line of the diary\\, with its escapes\\n";
    std::string note = "NOTE:";
    while (note.size() + piece.size() <= length) {
        note += piece;
    }
    return card_with(note);
}

// 4000 x 3000 with some grain, compressed about as a camera does.
std::string camera_jpeg() {
    constexpr int width = 4000;
    constexpr int height = 3000;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(0, 15);
    std::vector<std::uint8_t> row(width * 3);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x / 16 + grain(random));
            row[x * 3 + 1] = static_cast<std::uint8_t>(y / 12 + grain(random));
            row[x * 3 + 2] = static_cast<std::uint8_t>(128 + grain(random));
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

double best_ms(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

struct Timing {
    double megabytes;
    double read;
    double load;
};

Timing measure(const fs::path& folder, const std::string& card, int runs) {
    fs::create_directories(folder);
    const fs::path file = folder / "big.vcf";
    std::ofstream(file, std::ios::binary) << card;
    const std::u16string path = platform::utf8_to_utf16(file.string());
    const std::u16string place = platform::utf8_to_utf16(folder.string());
    Timing timing{static_cast<double>(card.size()) / (1024 * 1024), 0, 0};
    timing.read = best_ms(runs, [&] { platform::read_file(path); });
    timing.load = best_ms(runs, [&] {
        Listener listener;
        ContactManager store(listener, place);
        store.load_contacts();
    });
    return timing;
}

void print(const char* name, const Timing& timing, const char* extra = "") {
    std::printf("%-16s %8.1f MB %10.2f ms/MB %10.2f ms/MB %s\n", name, timing.megabytes,
                timing.read / timing.megabytes, timing.load / timing.megabytes, extra);
}

int run(int runs) {
    const fs::path root =
        fs::temp_directory_path() / ("pelicardia-vcard-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    std::printf("%-16s %11s %16s %16s\n", "card", "size", "read", "load");
    const Timing small = measure(root / "note2", note_card(2), runs);
    print("note 2 MB", small);
    const Timing large = measure(root / "note8", note_card(8), runs);
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, "(%.2f times the 2 MB load; target under 4)",
                  large.load / small.load);
    print("note 8 MB", large, ratio);

    const std::string jpeg = camera_jpeg();
    const std::string photo_card = card_with("PHOTO;ENCODING=b;TYPE=JPEG:" + base64(jpeg));
    const Timing photo = measure(root / "photo", photo_card, runs);
    print("photo 12 MP", photo);
    Listener listener;
    ContactManager store(listener, platform::utf8_to_utf16((root / "photo").string()));
    store.load_contacts();
    SharedRef<Picture> card_photo;
    const double open =
        best_ms(runs, [&] { card_photo = store.read_photo(listener.ids.at(0), photo_box); });
    const double decode = best_ms(runs, [&] { make_photo_picture(jpeg, photo_box); });
    std::printf("%-16s %8.1f MB %10.2f ms/MB (decoding the JPEG alone: %.2f ms/MB)%s\n",
                "photo 12 MP open", photo.megabytes, open / photo.megabytes,
                decode / photo.megabytes, card_photo ? "" : " NO PHOTO");
    fs::remove_all(root);
    return card_photo ? 0 : 1;
}

} // namespace
} // namespace pelicardia

int main(int argc, char** argv) {
    int runs = 5;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
    }
    return pelicardia::run(runs);
}
