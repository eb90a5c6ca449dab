#include "app/dev/dev_http.hpp"

#include <utility>

namespace gw::app {

void DevHttpShared::push_command(std::string command) {
    const std::scoped_lock lock(mutex_);
    commands_.push_back(std::move(command));
    queued_.store(commands_.size(), std::memory_order_release);
}

std::optional<std::vector<std::string>> DevHttpShared::take_commands() {
    // A command pushed after this read is taken by the next frame.
    if (!maybe_queued()) return std::vector<std::string>{};
    const std::scoped_lock lock(mutex_);
    if (poisoned_) return std::nullopt;
    queued_.store(0, std::memory_order_relaxed);
    return std::exchange(commands_, {});
}

void DevHttpShared::set_reply(std::string reply) {
    const std::scoped_lock lock(mutex_);
    last_reply_ = std::move(reply);
}

void DevHttpShared::set_status(std::string status) {
    const std::scoped_lock lock(mutex_);
    status_ = std::move(status);
}

std::string DevHttpShared::last_reply() const {
    const std::scoped_lock lock(mutex_);
    return last_reply_;
}

std::string DevHttpShared::status() const {
    const std::scoped_lock lock(mutex_);
    return status_;
}

void DevHttpShared::poison() {
    const std::scoped_lock lock(mutex_);
    poisoned_ = true;
}

}  // namespace gw::app
