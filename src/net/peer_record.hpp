// What a host knows of one joiner, and a joiner of its host: the address
// the peer speaks from, the input exchange's acknowledgements, the hashes
// it reported, the round-trip estimate and the run-log transfer it is served.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "net/session_config.hpp"
#include "platform/socket.hpp"

namespace gw::net {

// The host's sending state of a run log to one peer. Each chunk is offered
// until that chunk itself is acknowledged: the window is the 16 lowest
// chunks not acknowledged yet, and a chunk of it goes out when first reached
// and again every resend interval.
struct Transfer {
    static constexpr std::uint64_t UNSENT = ~std::uint64_t{0};

    std::uint64_t hash = 0;  // the host's state hash at target_tick
    std::uint64_t last_send_ms = 0;
    std::uint32_t target_tick = 0;
    std::uint16_t chunks = 0;
    std::uint16_t sent = 0;   // end of the furthest window sent
    std::uint16_t acked = 0;  // chunks acknowledged
    std::uint16_t lowest = 0;  // the lowest chunk not acknowledged
    std::vector<bool> chunk_acked;
    std::vector<std::uint64_t> chunk_sent_ms;  // UNSENT before its first send

    // A transfer of `chunks` chunks up to `target_tick`, nothing sent.
    static Transfer begin(std::uint64_t hash, std::uint32_t target_tick, std::uint16_t chunks);
    // Takes the acknowledgement of chunk `index`; true once every chunk is.
    bool acknowledge(std::uint16_t index);
    bool operator==(const Transfer&) const = default;
};

// The chunks of a transfer from `base` to `target` (three rows each, rows
// 0 … target − base; 0 below the base counts as one chunk), none when the
// count does not fit the 16-bit fields of the chunks.
std::optional<std::uint16_t> transfer_chunks(std::uint32_t target, std::uint32_t base);

// The first 31 characters (not bytes) of a UTF-8 name.
std::string cut_name(std::string_view name);

struct PeerRecord {
    platform::SocketAddress address;
    std::uint8_t slot = 0;  // 0 for a joiner's record of the host
    std::string name;       // at most 31 characters
    bool connected = true;
    std::uint64_t last_heard = 0;
    std::optional<std::uint32_t> their_ack;
    std::uint32_t ack_mask = 0;
    std::uint64_t last_ack_ms = 0;
    std::uint32_t our_ack = 0;
    std::set<std::uint32_t> received_ticks;  // walked upwards from our_ack
    std::optional<std::uint32_t> highest_received;
    std::uint64_t highest_received_ms = 0;
    std::optional<std::uint32_t> sent_upto;
    std::vector<std::uint32_t> recent_starts;
    std::map<std::uint32_t, std::uint64_t> hashes;  // tick → the peer's state hash
    double srtt = 0.0;                              // ms
    double rttvar = 0.0;                            // ms
    std::uint32_t rtt_samples = 0;
    std::uint32_t pings = 0;
    std::uint32_t pongs = 0;
    std::uint32_t loss_permille = 0;
    std::uint64_t last_sent_ms = 0;
    std::uint64_t last_input_send_ms = 0;
    std::uint64_t last_ping_ms = 0;
    std::uint64_t last_delay_sent_ms = 0;
    std::uint64_t last_go_ms = 0;
    std::optional<Transfer> transfer;
    std::optional<std::uint32_t> join_tick;
    bool inputs_heard = false;
    // A datagram other than a hello came from its address: it is really
    // there, so a run log may be streamed to it.
    bool heard_back = false;
    // In the match: dropped once its inputs stop advancing for long.
    bool playing = false;
    bool ack_owed = false;
    bool late_joined = false;
    bool resyncing = false;

    static PeerRecord create(const platform::SocketAddress& address, std::uint8_t slot, std::string_view name,
                             std::uint64_t now_ms);

    // Takes one round-trip sample: the first sets the estimate, later ones
    // move it by 1/4 (variation, against the old estimate) and 1/8.
    void add_rtt_sample(double sample_ms);

    // How long an unacknowledged input may wait before it is sent again:
    // twice `base_ms` (at least 250 ms) without a round-trip sample, else the
    // estimate with four variations and a tick, within [2 × base_ms (at least
    // 30), 1000].
    std::uint64_t resend_timeout(std::uint64_t base_ms) const;
    // How many datagrams carry each new tick: `base` (at least 1), one more
    // from 4 % measured loss on, two more from 12 %.
    std::uint32_t redundancy(std::uint32_t base) const;
    // Called before each ping; every 20 pings the loss estimate is averaged
    // with the share of the last 19 that went unanswered.
    void note_ping();
};

}  // namespace gw::net
