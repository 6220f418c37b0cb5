#pragma once

// Running a real program from a test: its own temporary HOME and XDG folders, its output in files, and
// waiting for it with a deadline.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tollen::test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Polls `condition` every 20 ms until it holds or `timeout` has passed; returns whether it held.
inline bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tollen-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct ProgramOptions {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> working_folder;
    // Environment entries to drop from the test's own environment before the additions.
    std::vector<std::string> unset;
    // Entries ("NAME=value") added to the environment after the home's.
    std::vector<std::string> environment{};
    // A home that runs share; none: a home of the run's own.
    std::optional<std::filesystem::path> home{};
};

// One started program with a home of its own or a shared one. Killed if still running when the object
// dies.
class ProgramRun {
public:
    explicit ProgramRun(const ProgramOptions& options) {
        const auto home = options.home.value_or(folder_.path() / "home");
        for (const char* sub : {".local/share", ".cache", ".config"}) {
            std::filesystem::create_directories(home / sub);
        }
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const auto name = text.substr(0, text.find('='));
            const bool replaced = name == "HOME" || name == "XDG_DATA_HOME" || name == "XDG_CACHE_HOME" ||
                                  name == "XDG_CONFIG_HOME" || name == "XDG_STATE_HOME" ||
                                  std::ranges::any_of(options.environment, [&](const std::string& added) {
                                      return added.starts_with(name + "=");
                                  });
            if (!replaced &&
                std::find(options.unset.begin(), options.unset.end(), name) == options.unset.end()) {
                environment.push_back(text);
            }
        }
        environment.push_back("HOME=" + home.string());
        environment.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
        environment.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
        environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        environment.insert(environment.end(), options.environment.begin(), options.environment.end());

        std::vector<std::string> argument_texts{options.program.string()};
        argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
        const auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> result;
            for (auto& text : texts) {
                result.push_back(text.data());
            }
            result.push_back(nullptr);
            return result;
        };
        auto argv = pointers(argument_texts);
        auto envp = pointers(environment);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path().c_str(), O_WRONLY | O_CREAT,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path().c_str(), O_WRONLY | O_CREAT,
                                         0600);
        if (options.working_folder) {
            posix_spawn_file_actions_addchdir_np(&actions, options.working_folder->c_str());
        }
        const int error =
            posix_spawn(&pid_, options.program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            throw std::runtime_error("cannot start " + options.program.string());
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() {
        if (!status_) {
            kill(pid_, SIGKILL);
            int ignored = 0;
            waitpid(pid_, &ignored, 0);
        }
    }

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] std::string standard_output() const { return read_file(stdout_path()); }
    [[nodiscard]] std::string standard_error() const { return read_file(stderr_path()); }

    // The exit status once the program has ended; none while it runs. A program ended by a signal
    // counts as status 128 + the signal.
    std::optional<int> poll_exit() {
        if (status_) {
            return status_;
        }
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return status_;
    }

    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
        wait_until([this] { return poll_exit().has_value(); }, timeout);
        return status_;
    }

private:
    [[nodiscard]] std::filesystem::path stdout_path() const { return folder_.path() / "stdout"; }
    [[nodiscard]] std::filesystem::path stderr_path() const { return folder_.path() / "stderr"; }

    TempFolder folder_;
    pid_t pid_ = 0;
    std::optional<int> status_;
};

}  // namespace tollen::test
