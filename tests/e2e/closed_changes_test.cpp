// Cards changed, added and removed while the program was closed show as their files say from
// the first frame of the main form on, whatever the program kept from its last run.

#include "main_screen_run.h"

#include "graphics/geometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pelicardia::testing {
namespace {

class ChangedWhileClosed : public MainScreenRun {
protected:
    static constexpr const char* olumide = "40fb5d79-5c04-50f1-ad90-f40c3eeecc72.vcf";
    static constexpr const char* fatima = "1a6dad5d-b675-57dc-a9d6-cae1e71587b2.vcf";

    // The main form as soon as its slide has ended.
    std::unique_ptr<PixelSurface> first_main_form(const std::string& name) {
        Script script;
        script.wait(0.5).shot(shot(name)).quit();
        EXPECT_EQ(run(script), 0);
        return read_shot(name);
    }

    // Olumide Adeyemi, first by last name, becomes Olumide Zubair; Fatima Al-Sayed, second,
    // goes; Anton Aaberg comes first.
    void change_cards() const {
        std::string card = vcard_text(olumide);
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"N:Adeyemi;", "N:Zubair;"},
              {"FN:Olumide Adeyemi", "FN:Olumide Zubair"}}) {
            ASSERT_NE(card.find(from), std::string::npos) << from;
            card.replace(card.find(from), from.size(), to);
        }
        write_bytes(contacts_folder() / olumide, card);
        std::filesystem::remove(contacts_folder() / fatima);
        write_bytes(contacts_folder() / "anton.vcf",
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anton-aaberg\r\nFN:Anton Aaberg\r\n"
                    "N:Aaberg;Anton;;;\r\nTEL;TYPE=CELL:+47 400 00 001\r\nEND:VCARD\r\n");
    }
};

TEST_F(ChangedWhileClosed, ShowAsTheFilesSayFromTheFirstFrame) {
    const auto before = first_main_form("before");
    change_cards();
    const auto after = first_main_form("after");
    // The same folder for a program that never saw it before.
    std::filesystem::remove(m_folder / "XDG_DATA_HOME" / "pelicardia" / "ids");
    const auto fresh = first_main_form("fresh");
    ASSERT_TRUE(before && after && fresh);
    EXPECT_GT(pixels_changed(*before, *after, contact_list()), 0) << "the list changed";
    EXPECT_EQ(pixels_changed(*fresh, *after, contact_list()), 0)
        << "the list is the one the files give";
}

} // namespace
} // namespace pelicardia::testing
