// What the developer panel's local HTTP server shares with the game window:
// the commands it queued, the reply to the last one and the status text, all
// behind one lock. The server thread pushes commands; the frame update takes
// them whole and writes the reply and the status back.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gw::app {

class DevHttpShared {
public:
    explicit DevHttpShared(std::uint16_t port = 0) : port_(port) {}

    std::uint16_t port() const { return port_; }

    void push_command(std::string command);
    // Whether a command may be waiting; a command pushed after the answer
    // waits for the next look.
    bool maybe_queued() const { return queued_.load(std::memory_order_acquire) != 0; }
    // Every queued command, oldest first, leaving the queue empty; none while
    // the lock is poisoned (the commands stay where they are).
    std::optional<std::vector<std::string>> take_commands();
    void set_reply(std::string reply);
    void set_status(std::string status);
    std::string last_reply() const;
    std::string status() const;

    // A thread that failed while it held the lock leaves the record in an
    // unknown state: from then on nothing is taken out of it.
    void poison();

private:
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    // The queue's length, readable without the lock: most frames find the
    // queue empty and need not take the lock to learn it.
    std::atomic<std::size_t> queued_{0};
    std::string last_reply_;
    std::string status_;
    bool poisoned_ = false;
};

}  // namespace gw::app
