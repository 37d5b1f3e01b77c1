#include "app/app_instance.h"
#include "app/game_base.h"
#include "app/log.h"
#include "platform/instance_channel.h"
#include "platform/message_queue.h"
#include "platform/text.h"

#include <string>

namespace pelicardia {

namespace {

constexpr char16_t application_name[] = u"Pelicardia";
constexpr char16_t window_title[] = u"ZARN Pelicardia";

// Stands in for the application until it exists: the main window and nothing on it.
class ShellApplication final : public GameBase {
public:
    ShellApplication() { Initialize(window_title); }

    void on_key_down(KeyCode key) override {
        log() << u"ShellApplication::on_key_down key=" << key << u"\n";
    }
    void on_char(char16_t character) override {
        log() << u"ShellApplication::on_char character=" << character << u"\n";
    }
    void on_key_up(KeyCode key) override {
        log() << u"ShellApplication::on_key_up key=" << key << u"\n";
    }
    void on_pointer_down(int x, int y, std::uint32_t) override { log_pointer(u"down", x, y); }
    void on_pointer_move(int x, int y, std::uint32_t) override { log_pointer(u"move", x, y); }
    void on_pointer_up(int x, int y, std::uint32_t) override { log_pointer(u"up", x, y); }

private:
    static void log_pointer(const char16_t* kind, int x, int y) {
        log() << u"ShellApplication::on_pointer_" << kind << u" " << std::pair(x, y) << u"\n";
    }
};

// The program's arguments as one command line, separated by single spaces.
std::u16string command_line(int argc, char** argv) {
    std::u16string result;
    for (int index = 1; index < argc; ++index) {
        if (index > 1) {
            result += u' ';
        }
        result += platform::utf8_to_utf16(argv[index]);
    }
    return result;
}

void run_application(AppInstance& instance) {
    ShellApplication application;
    instance.release_startup_mutex();
    if (application.window() == 0) {
        return;
    }
    const platform::TerminationWatcher watcher(application.window());
    while (platform::get_message(application.current_message())) {
        platform::dispatch_message(application.current_message());
    }
}

} // namespace

} // namespace pelicardia

int main(int argc, char** argv) {
    using namespace pelicardia;
    AppInstance instance;
    if (!instance.show_running_instance(command_line(argc, argv), application_name)) {
        run_application(instance);
    }
    return 0;
}
