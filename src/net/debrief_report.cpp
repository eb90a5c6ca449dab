/*
 * Packs and unpacks a fixed 13-byte payload with the kind at offset 0, the tick at 1 and the hash
 * at 5, sends it as a lobby message, and filters a session's peer table down to connected slots.
 */
#include "net/debrief_report.hpp"

#include <algorithm>
#include <array>

#include "net/wire.hpp"

namespace gw::net {

std::vector<std::uint8_t> encode_debrief_report(std::uint32_t tick, std::uint64_t board_hash) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(DEBRIEF_REPORT_SIZE);
    put_u8(bytes, DEBRIEF_REPORT_KIND);
    put_u32(bytes, tick);
    put_u64(bytes, board_hash);
    return bytes;
}

std::optional<DebriefReport> decode_debrief_report(std::span<const std::uint8_t> payload) {
    // Extra bytes after the thirteenth are ignored.
    if (payload.size() < DEBRIEF_REPORT_SIZE) return std::nullopt;
    DebriefReport report;
    // Both fields start at zero, so OR-ing in the shifted bytes suffices: 01 02 00 00 reads as 1 +
    // 512 = 513.
    for (std::size_t i = 0; i < 4; ++i) report.tick |= std::uint32_t{payload[1 + i]} << (8 * i);
    for (std::size_t i = 0; i < 8; ++i) report.board_hash |= std::uint64_t{payload[5 + i]} << (8 * i);
    return report;
}

void send_debrief_report(Session& session, std::uint32_t tick, std::uint64_t board_hash) {
    session.broadcast(LobbyMessage{encode_debrief_report(tick, board_hash)});
}

std::vector<std::uint32_t> connected_slots(const Session& session, std::uint32_t first, std::uint32_t end) {
    const std::array<std::uint8_t, SLOT_COUNT> table = session.peer_table();
    std::vector<std::uint32_t> slots;
    // The table has one entry a slot: a longer range is cut at its end.
    end = std::min<std::uint32_t>(end, SLOT_COUNT);
    for (std::uint32_t i = first; i < end; ++i) {
        // Only an entry of exactly 1 counts as connected.
        if (table[i] != 1) continue;
        slots.push_back(i);
    }
    return slots;
}

}  // namespace gw::net
