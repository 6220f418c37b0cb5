// A test program for the start-up failures that the shipped program cannot be made to show: it runs the
// real start-up with one step replaced. Usage: tollen_startup_probe builder-fails | thread-refused
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "src/startup.hpp"

int main(int argc, char** argv) {
    const std::string_view mode = argc == 2 ? argv[1] : "";
    tollen::host::StartupSeams seams;
    if (mode == "builder-fails") {
        seams.build_context = []() -> tollen::context::ApplicationContext {
            throw std::runtime_error("forced failure of the application context build");
        };
    } else if (mode == "thread-refused") {
        seams.build_context = []() -> tollen::context::ApplicationContext {
            std::fputs("the builder ran\n", stderr);
            return tollen::context::context_thread_body();
        };
        seams.create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
            return EAGAIN;
        };
    } else {
        std::fputs("usage: tollen_startup_probe builder-fails | thread-refused\n", stderr);
        return 2;
    }
    return tollen::host::run_with(seams);
}
