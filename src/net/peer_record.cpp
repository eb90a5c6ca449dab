#include "net/peer_record.hpp"

#include <cmath>

namespace gw::net {

std::string cut_name(std::string_view name) {
    constexpr std::size_t MAX_CHARACTERS = 31;
    std::size_t characters = 0;
    std::size_t end = 0;
    while (end < name.size()) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<std::uint8_t>(name[end]) & 0xC0) != 0x80) {
            if (characters == MAX_CHARACTERS) break;
            ++characters;
        }
        ++end;
    }
    return std::string(name.substr(0, end));
}

PeerRecord PeerRecord::create(const platform::SocketAddress& address, std::uint8_t slot, std::string_view name,
                              std::uint64_t now_ms) {
    PeerRecord peer;
    peer.address = address;
    peer.slot = slot;
    peer.name = cut_name(name);
    peer.last_heard = now_ms;
    peer.last_ack_ms = now_ms;
    peer.highest_received_ms = now_ms;
    peer.last_sent_ms = now_ms;
    return peer;
}

void PeerRecord::add_rtt_sample(double sample_ms) {
    if (rtt_samples == 0) {
        srtt = sample_ms;
        rttvar = sample_ms / 2.0;
    } else {
        rttvar = 0.75 * rttvar + 0.25 * std::fabs(srtt - sample_ms);
        srtt = 0.875 * srtt + 0.125 * sample_ms;
    }
    ++rtt_samples;
}

}  // namespace gw::net
