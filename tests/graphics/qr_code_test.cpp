/*
 * Checks QR codes from outside, by having the zbarimg program read them back, and from inside, by
 * size and module layout. In the round trip a card is encoded, drawn into a surface, saved as a
 * PNG in a temporary folder and scanned, and the scanned bytes must equal the card exactly. That
 * test is skipped where the program is not installed; the others need no outside tool.
 */
#include "graphics/qr_code.h"

#include "graphics/pixel_vector.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace pelicardia {
namespace {

// What zbarimg reads in the picture: the bytes of its one code, as they came.
std::string scanned(const std::filesystem::path& picture) {
    const std::string command =
        "zbarimg --quiet --raw --oneshot -Sbinary '" + picture.string() + "'";
    // With pclose as the deleter, returning closes the stream and waits for the child. Its status
    // is dropped, so a failed scan shows only as text that differs from the card.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string text;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        text.append(buffer, read);
    }
    return text;
}

TEST(QrCode, ACardDrawnAsAQrCodeScansAsTheSameCard) {
    if (!std::filesystem::exists("/usr/bin/zbarimg")) {
        GTEST_SKIP() << "zbarimg is missing; scripts/setup.sh installs zbar-tools";
    }
    const struct {
        const char* name;
        std::string card;
        Point box;
    } cases[] = {
        {"a short card",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\nTEL:+49 171 1\r\nEND:VCARD\r\n",
         {200, 200}},
        {"UTF-8 names and a box that is not square",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:J\xc3\xbcrgen "
         "M\xc3\xbcller\r\nN:M\xc3\xbcller;J\xc3\xbcrgen;;;\r\n"
         "NOTE:\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\r\nEND:VCARD\r\n",
         {480, 300}},
        {"a card of many details",
         [] {
             std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carl Ames\r\n";
             // Twenty lines of 40 or 41 bytes bring the card to 861 bytes, which takes a far
             // denser code than the short card.
             for (int i = 0; i < 20; ++i) {
                 card += "EMAIL;TYPE=WORK:carl.ames" + std::to_string(i) + "@example.org\r\n";
             }
             return card + "END:VCARD\r\n";
         }(),
         {480, 480}},
    };
    const testing::TemporaryFolder folder;
    for (const auto& row : cases) {
        const std::optional<QrCode> code = QrCode::encode(row.card);
        ASSERT_TRUE(code) << row.name;
        RenderSurface surface(row.box);
        code->draw(surface, {0, 0}, row.box);
        const std::filesystem::path picture = folder / "code.png";
        ASSERT_TRUE(write_png(*surface.target(), picture.u16string())) << row.name;
        EXPECT_EQ(scanned(picture), row.card) << row.name;
    }
}

// 3000 bytes must be refused and 2331 must fit; the lengths between are left open. A code of
// version v is 17 + 4 * v modules wide, so version 40 gives 177.
TEST(QrCode, TooMuchForTheLargestCodeIsNone) {
    EXPECT_FALSE(QrCode::encode(std::string(3000, 'x')));
    const std::optional<QrCode> largest = QrCode::encode(std::string(2331, 'x'));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 177); // version 40
}

TEST(QrCode, ModulesAreWholePixelsCentredInTheBox) {
    const std::optional<QrCode> code = QrCode::encode("tel:+49-171-1");
    ASSERT_TRUE(code);
    // Four quiet modules lie on either side. A code of 21 modules makes 29, or 87 pixels at three
    // each; four each would need 116 of the 100 available.
    const std::int32_t modules = code->size() + 8;
    RenderSurface surface({100, 3 * modules + 10});
    code->draw(surface, {0, 0}, surface.size());
    const PixelSurface& pixels = *surface.target();
    // Three pixels a module, five pixels of margin above; the finder's corner at module (0, 0).
    const std::int32_t left = (100 - 3 * modules) / 2;
    // Four quiet modules of three pixels come first, so module (0, 0) covers offsets 12 to 14 and
    // 11 is still margin.
    EXPECT_EQ(pixels.row(5 + 12)[left + 12], pixels.row(5 + 14)[left + 14]);
    EXPECT_NE(pixels.row(5 + 12)[left + 12], pixels.row(5 + 11)[left + 11]); // quiet zone
    EXPECT_TRUE(code->is_dark(0, 0));
    // The finder pattern fills modules 0 to 6; (7, 7) is the corner of the light border around it.
    EXPECT_FALSE(code->is_dark(7, 7));
}

} // namespace
} // namespace pelicardia
