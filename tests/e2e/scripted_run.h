#pragma once

// Scripted runs of the real program: a fresh copy of the demo data and fresh per-user folders,
// a script of input steps, the program run headless on the manual clock, and what it left behind
// (shots, vCards, favorites, settings) for the test to look at. Tap positions come from the
// program's compiled skins.

#include "controls/key_layout.h"
#include "graphics/display/display.h"
#include "graphics/geometry.h"
#include "graphics/png_file.h"
#include "graphics/render_surface.h"
#include "skin/skin.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelicardia::testing {

inline const std::filesystem::path program_folder =
    std::filesystem::path(PELICARDIA_EXE).parent_path();

// A skin of the program folder as the program lays it out for one screen: where its controls
// lie on the screen, for forms that fill the screen they were designed for.
class SkinLayout {
public:
    SkinLayout(const std::string& skin, Point screen, std::int32_t dpi = 96) {
        m_skin.load((program_folder / "skins" / skin / (skin + ".skin")).u16string(),
                    ScreenInfo{screen, dpi});
    }

    // The screen rectangle of the control at the end of path: each name before the last is a
    // template panel whose "FormTemplate" holds the next one.
    Rect rect(std::u16string_view form, std::initializer_list<std::u16string_view> path) const {
        std::u16string in_form(form);
        std::u16string panel;
        Point at = {0, 0};
        Point size = {0, 0};
        for (const std::u16string_view control : path) {
            if (!panel.empty()) {
                in_form = m_skin.get_string(in_form, panel, u"FormTemplate", u"");
            }
            at = at + m_skin.get_point(in_form, control, u"Position", {0, 0});
            size = m_skin.get_point(in_form, control, u"Size", {0, 0});
            panel = control;
        }
        return {at.x, at.y, at.x + size.x, at.y + size.y};
    }

    static Point centre(const Rect& rect) {
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    const Skin& skin() const { return m_skin; }

private:
    Skin m_skin;
};

// The steps of one run, written as the program reads them.
class Script {
public:
    Script& line(const std::string& text) {
        m_text += text + "\n";
        return *this;
    }
    Script& wait(double seconds) { return line("wait " + std::to_string(seconds)); }
    Script& tap(Point at) {
        return line("tap " + std::to_string(at.x) + " " + std::to_string(at.y));
    }
    Script& key(const std::string& name) { return line("key " + name); }
    Script& text(const std::string& characters) { return line("text " + characters); }
    Script& shot(const std::filesystem::path& file) { return line("shot " + file.string()); }
    Script& hold(const std::filesystem::path& file) { return line("hold " + file.string()); }
    Script& quit() { return line("quit"); }

    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

class ScriptedRun : public ::testing::Test {
protected:
    static constexpr Point phone_screen = {480, 800};

    void SetUp() override {
        std::filesystem::copy(std::filesystem::path(PELICARDIA_SOURCE_DIR) / "data" / "demo",
                              demo(), std::filesystem::copy_options::recursive);
        ChildProcess maker("/usr/bin/env",
                           {"python3", PELICARDIA_SOURCE_DIR "/tools/make_call_history.py",
                            (demo() / "calls.txt").string(), calls_database().string()});
        ASSERT_EQ(maker.wait(), 0) << "the call history could not be made";
        // The older favorites file is the data folder's, never the one in the program folder of
        // the build, which the program would move aside.
        std::filesystem::create_directories(older_favorites_file().parent_path());
        write_bytes(older_favorites_file(), "<fs/>\n");
        std::filesystem::create_directories(shots());
        std::filesystem::create_directories(settings_file().parent_path());
        std::ofstream opener(opener_script());
        // Openers run beside the program: each line carries its process id, which tells the
        // order they were started in.
        opener << "#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$1\" >>\"" << opened_file().string()
               << "\"\n";
        opener.close();
        std::filesystem::permissions(opener_script(), std::filesystem::perms::owner_all);
    }

    // The environment of every run; a test may change it before starting one.
    std::vector<std::string> environment() const {
        return {"PELICARDIA_DISPLAY=headless",
                "PELICARDIA_SCREEN=" + std::to_string(m_screen.x) + "x" +
                    std::to_string(m_screen.y),
                "PELICARDIA_CONTACTS=" + contacts_folder().string(),
                "PELICARDIA_CALLS=" + calls_database().string(),
                "PELICARDIA_OPENER=" + opener_script().string()};
    }

    // Starts the program on the script; it runs on when the script does not quit.
    std::unique_ptr<ChildProcess> start(const Script& script,
                                        const std::string& name = "script.txt") const {
        const std::filesystem::path file = m_folder / name;
        write_bytes(file, script.str());
        std::vector<std::string> variables = environment();
        variables.push_back("PELICARDIA_SCRIPT=" + file.string());
        return std::make_unique<ChildProcess>(PELICARDIA_EXE, std::vector<std::string>{},
                                              variables);
    }

    // Runs the program on the script to its end; its exit code, none when it hung.
    std::optional<int> run(const Script& script) const {
        return start(script)->wait(std::chrono::seconds(90));
    }

    // The settings file's log switch, for the next run.
    void switch_log_on() const {
        write_bytes(settings_file(), "Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\ZARN]\n"
                                     "\"Log\"=dword:00000001\n");
    }

    std::string log_text() const {
        return read_log_file(m_folder / "XDG_STATE_HOME" / "pelicardia" / "pelicardia.txt");
    }

    // Empty when the file is missing.
    static std::string file_text(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    std::string settings_text() const { return file_text(settings_file()); }
    // The contact folder's own favorites: the one file of the data folder's favorites.
    std::string favorites_text() const {
        std::string text;
        for (const auto& file : std::filesystem::directory_iterator(m_folder / "XDG_DATA_HOME" /
                                                                    "pelicardia" / "favorites")) {
            text += file_text(file.path());
        }
        return text;
    }
    // The address book holds this one card in place of the demo's.
    void write_only_card(const std::string& file_name, const std::string& card) const {
        std::filesystem::remove_all(contacts_folder());
        std::filesystem::create_directories(contacts_folder());
        write_bytes(contacts_folder() / file_name, card);
    }
    // A card whose note has a line of its own and a sentence longer than a row, with details
    // before and after it.
    static constexpr const char* card_with_note =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:note\r\nN:Nash;Nina;;;\r\n"
        "FN:Nina Nash\r\nTEL;TYPE=CELL:+49 171 2000001\r\n"
        "NOTE:Gate code 4711\\nRing twice\\, then wait by the old mill until the "
        "dog has calmed down and someone opens\r\n"
        "IMPP:xmpp:nina@chat.example\r\nEND:VCARD\r\n";

    // The card of the demo address book with that file name, as the program left it.
    std::string vcard_text(const std::string& file_name) const {
        return file_text(contacts_folder() / file_name);
    }

    std::filesystem::path shot(const std::string& name) const { return shots() / (name + ".png"); }
    std::unique_ptr<PixelSurface> read_shot(const std::string& name) const {
        return read_png(shot(name).u16string());
    }

    // Loaded for m_screen at the first use.
    const SkinLayout& default_skin() const { return layout(m_default_skin, "default"); }
    const SkinLayout& loading_skin() const { return layout(m_loading_skin, "loading"); }
    // Where to tap a control of the default skin.
    Point centre_of(std::u16string_view form,
                    std::initializer_list<std::u16string_view> path) const {
        return SkinLayout::centre(default_skin().rect(form, path));
    }

    // The centre of the on-screen keyboard's key.
    Point key(std::int32_t index) const {
        const Skin& skin = default_skin().skin();
        const Rect free = default_skin().rect(u"Edit", {u"frmFreeSpace"});
        const Point key_size = skin.get_point(u"", u"btnLetter", u"Size", {0, 0});
        const KeyGrid grid = key_grid({free.left, free.top},
                                      {free.right - free.left, free.bottom - free.top}, key_size.x);
        const KeyPlace place = key_place(grid, index);
        return {place.position.x + place.size.x / 2, place.position.y + place.size.y / 2};
    }

    // The "Exit" row: the last of the menu, whose rows rise from the bottom of the menu panel.
    Point exit_row() const {
        const Rect menu = default_skin().rect(u"MainForm", {u"panelMenu"});
        const std::int32_t row =
            default_skin().skin().get_scaled_int(u"", u"Menu", u"ItemHeight", 40);
        return {(menu.left + menu.right) / 2, menu.bottom - row / 2};
    }

    std::filesystem::path demo() const { return m_folder / "demo"; }
    std::filesystem::path contacts_folder() const { return demo() / "contacts"; }
    std::filesystem::path calls_database() const { return demo() / "records.db"; }
    std::filesystem::path shots() const { return m_folder / "shots"; }
    std::filesystem::path older_favorites_file() const {
        return m_folder / "XDG_DATA_HOME" / "pelicardia" / "favorites.xml";
    }
    std::filesystem::path settings_file() const {
        return m_folder / "XDG_CONFIG_HOME" / "pelicardia" / "registry.reg";
    }
    std::filesystem::path opener_script() const { return m_folder / "opener.sh"; }
    // What the openers wrote, one process id and argument a line.
    std::filesystem::path opened_file() const { return m_folder / "opened.txt"; }
    // What the program handed to the opener, one argument a line, in the order of the calls.
    std::string opened_text() const {
        std::istringstream lines(file_text(opened_file()));
        std::vector<std::pair<long, std::string>> calls;
        long process = 0;
        for (std::string argument; lines >> process && std::getline(lines >> std::ws, argument);) {
            calls.emplace_back(process, argument);
        }
        std::sort(calls.begin(), calls.end());
        std::string text;
        for (const auto& call : calls) {
            text += call.second + "\n";
        }
        return text;
    }

    TemporaryFolder m_folder;
    Point m_screen = phone_screen;

private:
    const SkinLayout& layout(std::unique_ptr<SkinLayout>& cached, const std::string& name) const {
        if (!cached) {
            cached = std::make_unique<SkinLayout>(name, m_screen);
        }
        return *cached;
    }

    mutable std::unique_ptr<SkinLayout> m_default_skin;
    mutable std::unique_ptr<SkinLayout> m_loading_skin;
};

// Pixels of a rectangle of a shot that are not that colour.
inline int pixels_other_than(const PixelSurface& shot, const Rect& rect, Pixel colour) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            count += shot.row(y)[x] != colour ? 1 : 0;
        }
    }
    return count;
}

// Pixels of a rectangle that differ between two shots.
inline int pixels_changed(const PixelSurface& a, const PixelSurface& b, const Rect& rect) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            count += a.row(y)[x] != b.row(y)[x] ? 1 : 0;
        }
    }
    return count;
}

} // namespace pelicardia::testing
