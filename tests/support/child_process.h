#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace pelicardia::testing {

// Polls the condition until it holds, at most for the given time; whether it held.
template <typename Condition>
bool eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A program started with this process's environment plus some variables, in a process group of
// its own that the programs it starts share; killed at the end if it still runs.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extra_environment = {}) {
        std::vector<std::string> argument_texts{program};
        argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment_texts(extra_environment);
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment_texts.emplace_back(*variable);
        }
        // The extra variables come first, and the first of a name counts.
        std::vector<char*> argv = pointers(argument_texts);
        std::vector<char*> envp = pointers(environment_texts);
        // Its standard output would mix with the test's own; standard error stays.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (::posix_spawn(&m_id, program.c_str(), &actions, &attributes, argv.data(),
                          envp.data()) != 0) {
            m_id = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (m_id > 0 && !m_status) {
            ::kill(m_id, SIGKILL);
            ::waitpid(m_id, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t id() const { return m_id; }

    // The exit code once it has ended; nullopt while it runs, and -1 when a signal ended it.
    std::optional<int> exit_code() {
        int status = 0;
        if (!m_status && m_id > 0 && ::waitpid(m_id, &status, WNOHANG) == m_id) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return m_status;
    }

    // Waits for the end, and for the programs it started to end, at most for the given time (a
    // hang guard, not a measurement).
    std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
        eventually([this] { return exit_code().has_value() && !group_runs(); }, limit);
        return m_status;
    }

    void signal(int number) const { ::kill(m_id, number); }
    // Whether it, or a program it started, still runs.
    bool group_runs() const { return m_id > 0 && ::kill(-m_id, 0) == 0; }

private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts) {
            result.push_back(text.data());
        }
        result.push_back(nullptr);
        return result;
    }

    pid_t m_id = -1;
    std::optional<int> m_status;
};

} // namespace pelicardia::testing
