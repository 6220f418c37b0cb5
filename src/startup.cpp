#include "src/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "context/platform_rules/runtime_failure_texts.hpp"
#include "shell/gtk/gtk_backend.hpp"
#include "shell/services/dialog_service.hpp"
#include "shell/services/fs_service.hpp"
#include "shell/services/os_info_service.hpp"
#include "shell/shell.hpp"
#include "src/own_page_commands.hpp"
#include "src/photo_work.hpp"
#include "src/platform_rules/phone_commands.hpp"

namespace tollen::host {

namespace {

using ContextBody = std::function<context::ApplicationContext()>;

// The thread's start routine: names the thread, runs the body and hands the record out through the
// join. A failing body ends the thread, not the process: its report goes to standard error and the
// join yields no record.
void* context_thread_start(void* body_pointer) {
    pthread_setname_np(pthread_self(), context_thread_name);
    const auto& body = *static_cast<const ContextBody*>(body_pointer);
    try {
        return new context::ApplicationContext(body());
    } catch (const std::bad_alloc&) {
        std::fputs("memory allocation failed while building the application context\n", stderr);
        std::abort();
    } catch (const std::exception& failure) {
        std::cerr << "thread '" << context_thread_name << "' failed: " << failure.what() << '\n';
    } catch (...) {
        std::cerr << "thread '" << context_thread_name << "' failed: unknown exception\n";
    }
    return nullptr;
}

// Thread attributes, destroyed with their owner.
class ThreadAttributes {
public:
    ThreadAttributes() : error_(pthread_attr_init(&attributes_)) {}
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    ~ThreadAttributes() {
        if (error_ == 0) {
            pthread_attr_destroy(&attributes_);
        }
    }
    [[nodiscard]] int init_error() const { return error_; }
    [[nodiscard]] pthread_attr_t* get() { return &attributes_; }

private:
    pthread_attr_t attributes_{};
    int error_;
};

std::string thread_refused(int error) {
    return std::string(context::thread_refused_message) + ": " + std::strerror(error);
}

// Builds the shell. The system refusing what the shell needs (a worker thread, secure random bytes for the
// bridge key) arrives as an exception; it is a failed build like any other, not a crash.
std::expected<shell::Shell, shell::ShellError> build_shell(shell::ShellBuilder&& builder,
                                                           context::ApplicationContext record) {
    try {
        return std::move(builder).build(std::move(record));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        return std::unexpected(shell::ShellError{failure.what()});
    }
}

}  // namespace

std::expected<context::ApplicationContext, std::string> build_context_on_thread(const StartupSeams& seams) {
    ThreadAttributes attributes;
    if (attributes.init_error() != 0) {
        return std::unexpected(thread_refused(attributes.init_error()));
    }
    if (const int error = pthread_attr_setstacksize(attributes.get(), context_thread_stack_size);
        error != 0) {
        return std::unexpected(thread_refused(error));
    }
    const ContextBody body = seams.build_context;
    pthread_t thread{};
    if (const int error = seams.create_thread(&thread, attributes.get(), &context_thread_start,
                                              const_cast<ContextBody*>(&body));
        error != 0) {
        return std::unexpected(thread_refused(error));
    }
    void* result = nullptr;
    pthread_join(thread, &result);
    std::unique_ptr<context::ApplicationContext> record(static_cast<context::ApplicationContext*>(result));
    if (record == nullptr) {
        return std::unexpected(std::string("the application context failed during creation"));
    }
    return std::move(*record);
}

int run_with(const StartupSeams& seams) {
    // Before the shell, so that it outlives every task that may use it.
    PhotoWork photos;
    // The file commands' scope, known once the services start, before any command comes.
    std::shared_ptr<shell::FileAccessScope> scope;
    shell::ShellBuilder builder(seams.make_backend ? seams.make_backend() : shell::gtk::make_backend());
    builder
        .register_service([](const shell::ServiceEnvironment& environment) {
            return std::make_unique<shell::DialogService>(
                shell::DialogService::Options{.provider = environment.dialogs,
                                              .scope = environment.file_scope,
                                              .package_name = environment.context.package.name});
        })
        .register_service([&scope](const shell::ServiceEnvironment& environment) {
            scope = environment.file_scope;
            return std::make_unique<shell::FsService>(environment.file_scope,
                                                      environment.context.command_access);
        })
        .register_service(
            [](const shell::ServiceEnvironment&) { return std::make_unique<shell::OsInfoService>(); })
        .set_command_handler([&photos, &scope](shell::CommandRequest& request, shell::TaskRuntime& tasks) {
            return handle_own_page_command(
                       request, OwnPageServices{.tasks = tasks, .photos = photos, .scope = *scope}) ||
                   handle_app_command(request, tasks);
        });

    auto record = build_context_on_thread(seams);
    if (!record) {
        std::cerr << record.error() << '\n';
        return context::failed_start_status;
    }
    auto shell = build_shell(std::move(builder), std::move(*record));
    if (!shell) {
        std::cerr << "error while running the application: " << shell.error().message << '\n';
        return context::failed_start_status;
    }
    const auto status = shell->run();
    // Before the shell goes: a conversion's answer goes out through it.
    photos.stop();
    if (!status) {
        std::cerr << "fatal error while setting up the window: " << status.error().message << '\n';
        return context::failed_start_status;
    }
    return *status;
}

void run() {
    std::exit(run_with(StartupSeams{}));
}

}  // namespace tollen::host
