// Another program that keeps changing one card: it reads the card, puts the next number into its
// mobile number and replaces the card, every two milliseconds, the given number of times. It checks
// at each read that the card still holds the number it wrote last and at the end writes
// "writes W reverted R last L" into the report file.
#include "platform/files.h"
#include "platform/text.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace pelicardia;

constexpr std::string_view number_key = "TEL;TYPE=CELL:";

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: card_writer CARD WRITES REPORT\n", stderr);
        return 2;
    }
    const std::u16string card = platform::utf8_to_utf16(argv[1]);
    const long wanted = std::stol(argv[2]);
    long written = 0;
    long reverted = 0;
    long last = -1;
    while (written < wanted) {
        // Careful as the store is: the read and the replacement in one turn at the card.
        platform::FileTurn turn(card);
        const std::optional<std::string> read = platform::read_file(card);
        const std::size_t at = read ? read->find(number_key) : std::string::npos;
        if (at == std::string::npos) {
            std::fputs("card_writer: the card has no mobile number\n", stderr);
            return 1;
        }
        const std::size_t start = at + number_key.size();
        const std::size_t end = read->find('\r', start);
        const long found = std::stol(read->substr(start, end - start));
        if (last >= 0 && found != last) {
            ++reverted;
        }
        const long next = found + 1;
        std::string text = *read;
        text.replace(start, end - start, std::to_string(next));
        if (turn.replace(text, *read) == platform::ReplaceResult::replaced) {
            last = next;
            ++written;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string report = "writes " + std::to_string(written) + " reverted " +
                               std::to_string(reverted) + " last " + std::to_string(last) + "\n";
    return platform::replace_file(platform::utf8_to_utf16(argv[3]), report) ? 0 : 1;
}
