/*
 * Leases return their bytes to the budget from their destructors, and each release wakes every
 * waiting `take`, which rechecks its own amount under the lock. Jobs keep one stop source per key:
 * `begin` stops the previous one and installs a fresh one, and `end` erases the entry only while
 * it still holds the caller's token.
 */
#include "src/photo_work.hpp"

namespace tollen::host {

PhotoBudget::Lease::Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
    // A moved-from lease gives nothing back, so the bytes are returned once.
    other.budget_ = nullptr;
}

PhotoBudget::Lease::~Lease() {
    if (budget_ != nullptr) {
        budget_->give_back(bytes_);
    }
}

std::optional<PhotoBudget::Lease> PhotoBudget::take(std::uint64_t bytes) {
    // Checked before waiting: more than the whole budget could never fit, however many leases end,
    // so the wait would never finish.
    if (bytes > total_) {
        return std::nullopt;
    }
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return taken_ + bytes <= total_; });
    taken_ += bytes;
    return Lease(*this, bytes);
}

std::uint64_t PhotoBudget::taken() const {
    const std::lock_guard lock(mutex_);
    return taken_;
}

std::optional<std::stop_token> PhotoJobs::begin(const std::string& job) {
    const std::lock_guard lock(mutex_);
    const auto found = latest_.find(job);
    if (found != latest_.end()) {
        found->second.request_stop();
        // A fresh source for the new conversion; the old conversion's token stays stopped.
        found->second = std::stop_source();
        return found->second.get_token();
    }
    if (latest_.size() >= max_jobs) {
        return std::nullopt;
    }
    return latest_.emplace(job, std::stop_source()).first->second.get_token();
}

void PhotoJobs::end(const std::string& job, const std::stop_token& stop) {
    const std::lock_guard lock(mutex_);
    const auto found = latest_.find(job);
    // An older conversion ending after a newer `begin` finds another source here and leaves the
    // newer one's entry alone.
    if (found != latest_.end() && found->second.get_token() == stop) {
        latest_.erase(found);
    }
}

void PhotoBudget::give_back(std::uint64_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        taken_ -= bytes;
    }
    // Waiters want different amounts, so all are woken to check.
    freed_.notify_all();
}

}  // namespace tollen::host
