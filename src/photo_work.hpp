#pragma once

// Where the host's photo conversions run: on workers of their own, never on the shell's task runtime that
// dialogs and file writes wait for, and within a memory budget that the conversions under way share by
// their headers' estimates (photo_work_bytes). A photo over what is free waits; one over the whole budget
// is left to the page with the reason.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "shell/task_runtime.hpp"

namespace tollen::host {

// The memory the conversions under way may take together. With the program idle at about 150 MiB, the
// host stays within 1 GiB above that: this, the photos' bytes and replies under way, and the files kept
// for the page.
inline constexpr std::uint64_t photo_budget_bytes = std::uint64_t{640} << 20U;

// How many photos are converted at once, at most.
inline constexpr std::size_t photo_workers = 2;

// How many previews are made at once, at most, beside the conversions. A preview decodes a photo at a
// fraction of its size and takes a few MiB of the budget: nine phone photos picked together waited in
// five turns behind two workers, where four take them in three.
inline constexpr std::size_t photo_preview_workers = 4;

// The bytes the conversions under way hold by their estimates. Safe to use from any thread.
class PhotoBudget {
public:
    // Bytes taken from the budget, given back when the lease goes, however its holder ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

    private:
        friend class PhotoBudget;
        Lease(PhotoBudget& budget, std::uint64_t bytes) : budget_(&budget), bytes_(bytes) {}
        PhotoBudget* budget_;
        std::uint64_t bytes_;
    };

    explicit PhotoBudget(std::uint64_t total = photo_budget_bytes) : total_(total) {}

    [[nodiscard]] std::uint64_t total() const { return total_; }
    // Waits until `bytes` fit beside the leases held, and takes them; nothing (at once) when they are more
    // than the whole budget.
    [[nodiscard]] std::optional<Lease> take(std::uint64_t bytes);
    [[nodiscard]] std::uint64_t taken() const;

private:
    void give_back(std::uint64_t bytes);

    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t taken_ = 0;
};

// The latest conversion of each job a page names (the compressor starts one on every move of its slider):
// a newer one asks the one before it to stop, waiting or under way. Safe to use from any thread.
class PhotoJobs {
public:
    // The most jobs followed at once; a page names a handful.
    static constexpr std::size_t max_jobs = 64;

    // Starts the conversion of `job` (a page's own key for it): the one before it is asked to stop.
    // Returns the new one's stop token, or none when more jobs than `max_jobs` are under way.
    [[nodiscard]] std::optional<std::stop_token> begin(const std::string& job);
    // Ends the conversion whose stop token `stop` is: `job` is let go of unless a newer one holds it.
    void end(const std::string& job, const std::stop_token& stop);

private:
    std::mutex mutex_;
    std::map<std::string, std::stop_source> latest_;
};

// The conversions' own workers, the previews' beside them, and the budget they share.
struct PhotoWork {
    explicit PhotoWork(std::uint64_t budget_bytes = photo_budget_bytes) : budget(budget_bytes) {}

    // Ends both pools as `TaskRuntime::stop` does.
    void stop() {
        workers.stop();
        preview_workers.stop();
    }

    PhotoBudget budget;
    PhotoJobs jobs;
    shell::TaskRuntime workers{photo_workers};
    shell::TaskRuntime preview_workers{photo_preview_workers};
};

}  // namespace tollen::host
