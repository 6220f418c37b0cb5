// Runs a libFuzzer-style target (LLVMFuzzerTestOneInput) where libFuzzer is not at hand (g++): every file
// of the folders named on the command line, then inputs made from them by random mutation, until
// -max_total_time=S seconds have passed or -runs=N inputs ran. The mutations are blind (no coverage
// feedback); the sanitizers the target is built with find what goes wrong. The random source starts from
// -seed=N (a fixed default), so a run repeats. An input that ends the process (a sanitizer report, an
// abort, a crash) is saved as crash-input in the working folder first.
//
// Accepts the libFuzzer options the project's tests use and ignores other "-name=value" options.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define TOLLEN_HAS_SANITIZER_CALLBACK 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

// The input being run, for the handlers that save it when the process ends.
const Input* current = nullptr;

void save_current() {
    if (current == nullptr) {
        return;
    }
    const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const auto written = ::write(fd, current->data(), current->size());
        ::close(fd);
    }
    static constexpr char note[] = "fuzz driver: the input that ended the run is in crash-input\n";
    [[maybe_unused]] const auto noted = ::write(STDERR_FILENO, note, sizeof note - 1);
}

void on_fatal_signal(int signal) {
    save_current();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct Options {
    double max_total_time = 10;
    long long runs = -1;
    std::size_t max_len = 4096;
    std::uint64_t seed = 0x70117E;
    std::vector<std::filesystem::path> folders;
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto value = [&argument](std::string_view name) -> const char* {
            return argument.starts_with(name) ? argument.data() + name.size() : nullptr;
        };
        if (const char* text = value("-max_total_time=")) {
            options.max_total_time = std::atof(text);
        } else if (const char* runs = value("-runs=")) {
            options.runs = std::atoll(runs);
        } else if (const char* length = value("-max_len=")) {
            options.max_len = static_cast<std::size_t>(std::atoll(length));
        } else if (const char* seed = value("-seed=")) {
            options.seed = static_cast<std::uint64_t>(std::atoll(seed));
        } else if (!argument.starts_with('-')) {
            options.folders.emplace_back(argument);
        }
    }
    return options;
}

std::vector<Input> read_corpus(const std::vector<std::filesystem::path>& folders) {
    std::vector<Input> corpus;
    for (const auto& folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    if (corpus.empty()) {
        corpus.emplace_back();
    }
    return corpus;
}

// One input made from the pool by a few random edits.
class Mutator {
public:
    Mutator(std::uint64_t seed, std::size_t max_len) : random_(seed), max_len_(max_len) {}

    Input next(const std::vector<Input>& pool) {
        Input input = pool[below(pool.size())];
        for (std::size_t edits = 1 + below(6); edits > 0; --edits) {
            edit(input, pool);
        }
        if (input.size() > max_len_) {
            input.resize(max_len_);
        }
        return input;
    }

private:
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

    void edit(Input& input, const std::vector<Input>& pool) {
        static constexpr std::uint8_t interesting[] = {0,    1,   0x7f, 0x80, 0xff, '%', '/',
                                                       '\\', '"', '[',  ']',  '{',  '}', '*',
                                                       '?',  ',', ':',  '.',  '\n', '0', '9'};
        const std::size_t at = below(input.size() + 1);
        switch (below(8)) {
            case 0:  // flip a bit
                if (!input.empty()) {
                    input[below(input.size())] ^= static_cast<std::uint8_t>(1U << below(8));
                }
                break;
            case 1:  // replace a byte
                if (!input.empty()) {
                    input[below(input.size())] = static_cast<std::uint8_t>(random_());
                }
                break;
            case 2:  // insert a byte that parsers care about
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                             interesting[below(std::size(interesting))]);
                break;
            case 3: {  // remove a run
                const std::size_t count = std::min(input.size() - std::min(at, input.size()), 1 + below(8));
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(std::min(at, input.size())),
                            input.begin() + static_cast<std::ptrdiff_t>(std::min(at, input.size()) + count));
                break;
            }
            case 4: {  // repeat a run
                if (input.empty()) {
                    break;
                }
                const std::size_t from = below(input.size());
                const std::size_t count = std::min(input.size() - from, 1 + below(16));
                const Input run(input.begin() + static_cast<std::ptrdiff_t>(from),
                                input.begin() + static_cast<std::ptrdiff_t>(from + count));
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
                break;
            }
            case 5: {  // splice in a run of another input
                const Input& other = pool[below(pool.size())];
                if (other.empty()) {
                    break;
                }
                const std::size_t from = below(other.size());
                const std::size_t count = std::min(other.size() - from, 1 + below(32));
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                             other.begin() + static_cast<std::ptrdiff_t>(from),
                             other.begin() + static_cast<std::ptrdiff_t>(from + count));
                break;
            }
            case 6:  // cut the end
                input.resize(at);
                break;
            default:  // a digit changed into another
                for (auto& byte : input) {
                    if (byte >= '0' && byte <= '9' && below(4) == 0) {
                        byte = static_cast<std::uint8_t>('0' + below(10));
                    }
                }
                break;
        }
    }

    std::mt19937_64 random_;
    std::size_t max_len_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(signal, on_fatal_signal);
    }
#ifdef TOLLEN_HAS_SANITIZER_CALLBACK
    __sanitizer_set_death_callback(save_current);
#endif
    std::vector<Input> pool = read_corpus(options.folders);
    const auto run = [](const Input& input) {
        current = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
        current = nullptr;
    };
    long long count = 0;
    for (const auto& input : pool) {
        run(input);
        ++count;
    }
    Mutator mutator(options.seed, options.max_len);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.max_total_time);
    while ((options.runs < 0 || count < options.runs) && std::chrono::steady_clock::now() < deadline) {
        Input input = mutator.next(pool);
        run(input);
        ++count;
        // Some inputs join the pool, so that edits build on edits.
        if (count % 16 == 0 && pool.size() < 4096) {
            pool.push_back(std::move(input));
        }
    }
    std::printf("fuzz driver: %lld inputs ran, none failed\n", count);
    return 0;
}
