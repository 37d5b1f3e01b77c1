#include "platform/process.h"

#include "platform/text.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace pelicardia::platform {

namespace {

struct Child {
    pid_t pid;
    ProcessEnd on_end;
};

void* reap(void* data) {
    const std::unique_ptr<Child> child(static_cast<Child*>(data));
    int status = 0;
    pid_t result = 0;
    while ((result = ::waitpid(child->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (child->on_end) {
        child->on_end(result == child->pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return nullptr;
}

// One small detached thread per child: it waits for no other child and changes no signal
// disposition, so other code of the process that waits for its own children is not disturbed.
void reap_when_done(pid_t pid, ProcessEnd on_end) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    auto child = std::make_unique<Child>(Child{pid, std::move(on_end)});
    if (pthread_create(&thread, &attributes, reap, child.get()) == 0) {
        child.release();
    }
    pthread_attr_destroy(&attributes);
}

// The child starts with no blocked signals and the default SIGPIPE, whatever this process set.
void clean_signals(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

} // namespace

bool start_process(std::u16string_view program, const std::vector<std::u16string>& arguments,
                   ProcessEnd on_end) {
    std::vector<std::string> texts{utf16_to_utf8(program)};
    for (const std::u16string& argument : arguments) {
        texts.push_back(utf16_to_utf8(argument));
    }
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    clean_signals(attributes);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return false;
    }
    reap_when_done(pid, std::move(on_end));
    return true;
}

} // namespace pelicardia::platform
