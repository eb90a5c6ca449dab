#include "net/peer_record.hpp"

#include <algorithm>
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

std::optional<std::uint16_t> transfer_chunks(std::uint32_t target, std::uint32_t base) {
    const std::uint64_t rows = target >= base ? std::uint64_t{target - base} : 0;
    const std::uint64_t chunks = (rows + 3) / 3;
    if (chunks > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(chunks);
}

Transfer Transfer::begin(std::uint64_t hash, std::uint32_t target_tick, std::uint16_t chunks) {
    Transfer transfer;
    transfer.hash = hash;
    transfer.target_tick = target_tick;
    transfer.chunks = chunks;
    transfer.chunk_acked.assign(chunks, false);
    transfer.chunk_sent_ms.assign(chunks, UNSENT);
    return transfer;
}

bool Transfer::acknowledge(std::uint16_t index) {
    if (index < chunks && !chunk_acked[index]) {
        chunk_acked[index] = true;
        acked += 1;
        while (lowest < chunks && chunk_acked[lowest]) ++lowest;
    }
    return acked >= chunks;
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

std::uint64_t PeerRecord::resend_timeout(std::uint64_t base_ms) const {
    const std::uint64_t twice = 2 * base_ms;
    if (rtt_samples == 0) return std::max<std::uint64_t>(twice, 250);
    const std::uint64_t lo = std::max<std::uint64_t>(twice, 30);
    const double x = 4.0 * rttvar + srtt + TICK_MS;
    // NaN and negative estimates count as 0; anything above the cap is the cap.
    const std::uint64_t whole = !(x > 0.0) ? 0 : x >= 1000.0 ? 1000 : static_cast<std::uint64_t>(x);
    return std::clamp<std::uint64_t>(whole, lo, std::max<std::uint64_t>(lo, 1000));
}

std::uint32_t PeerRecord::redundancy(std::uint32_t base) const {
    const std::uint32_t d = base == 0 ? 1 : base;
    if (loss_permille < 40) return d;
    return loss_permille < 120 ? d + 1 : d + 2;
}

void PeerRecord::note_ping() {
    if (pings >= 20) {
        const std::uint32_t n = pings - 1;
        const std::uint32_t got = std::min(n, pongs);
        const std::uint64_t answered = std::uint64_t{1000} * got / n;
        loss_permille = static_cast<std::uint32_t>((std::uint64_t{loss_permille} + 1000 - answered) / 2);
        pongs -= got;
        pings = 0;
    }
    pings += 1;
}

}  // namespace gw::net
