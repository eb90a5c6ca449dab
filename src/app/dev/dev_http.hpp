// The developer panel's local HTTP server and what it shares with the game
// window: the commands it queued, the reply to the last one and the status
// document, all behind one lock. The server thread pushes commands; the frame
// update takes them whole and writes the reply and the status back.
//
// The server answers only the browser on this machine that opened its page:
// a request must name the panel's own address as its Host (a page of another
// site that points a name of its own at 127.0.0.1 names that name), any
// Origin must be the panel's own, and every /api/ request carries the
// per-run token that only the page served here holds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.hpp"

namespace gw::app {

// The most commands that wait for a frame; a command beyond them is refused.
inline constexpr std::size_t DEV_QUEUE_LIMIT = 256;
// The request line and headers are read through the empty line, within this
// many bytes and this long; a request that takes more gets no answer.
inline constexpr std::size_t DEV_REQUEST_LIMIT = 8192;
inline constexpr std::chrono::milliseconds DEV_REQUEST_WAIT{2000};
// The header that carries the token.
inline constexpr std::string_view DEV_TOKEN_HEADER = "X-GW-Token";
// The bytes of random in a token (written as twice as many hex digits).
inline constexpr std::size_t DEV_TOKEN_BYTES = 16;

class DevHttpShared {
public:
    explicit DevHttpShared(std::uint16_t port = 0, std::string token = {}) : port_(port), token_(std::move(token)) {}

    std::uint16_t port() const { return port_; }
    // What every /api/ request must carry in `DEV_TOKEN_HEADER`.
    const std::string& token() const { return token_; }

    // False, and nothing queued, while `DEV_QUEUE_LIMIT` commands wait.
    bool push_command(std::string command);
    // Whether a command may be waiting; a command pushed after the answer
    // waits for the next look.
    bool maybe_queued() const { return queued_.load(std::memory_order_acquire) != 0; }
    // Every queued command, oldest first, leaving the queue empty; none while
    // the lock is poisoned (the commands stay where they are).
    std::optional<std::vector<std::string>> take_commands();
    void set_reply(std::string reply);
    void set_status(std::string status);
    std::string last_reply() const;
    // The last status document; empty before the first.
    std::string status() const;

    // A thread that failed while it held the lock leaves the record in an
    // unknown state: from then on nothing is taken out of it.
    void poison();

private:
    std::uint16_t port_ = 0;
    std::string token_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    // The queue's length, readable without the lock: most frames find the
    // queue empty and need not take the lock to learn it.
    std::atomic<std::size_t> queued_{0};
    std::string last_reply_;
    std::string status_;
    bool poisoned_ = false;
};

// The answer's texts.
inline constexpr std::string_view DEV_QUEUED = "queued";
inline constexpr std::string_view DEV_QUEUE_FULL = "queue full";
inline constexpr std::string_view DEV_NOT_FOUND = "not found";
inline constexpr std::string_view DEV_FORBIDDEN = "forbidden";

// The panel's page for a token: our own HTML and script, no outside resources.
std::string dev_panel_page(std::string_view token);

// The whole answer (status line, headers, body) to a request head: the
// request line and the header lines through the empty line (or as much as
// came before the stream ended). Queues the command of /api/cmd.
std::string dev_http_answer(std::string_view head, DevHttpShared& shared);

// One connection: the head read within the limits, the answer written.
void serve_dev_connection(platform::TcpStream& stream, DevHttpShared& shared);
// The server thread's body: one connection after another, forever.
[[noreturn]] void serve_dev_http(platform::TcpListener listener, std::shared_ptr<DevHttpShared> shared);

// Binds 127.0.0.1:`port` (0: a port the system picks, for tests), makes the
// token and starts the thread "dev-panel"; none when any step fails.
std::optional<std::shared_ptr<DevHttpShared>> start_dev_http(std::uint16_t port);

}  // namespace gw::app
