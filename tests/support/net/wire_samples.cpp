/*
 * Builds named byte strings by running fixed sample values through the network's encoders. The
 * helpers make input records and match settings that differ from entry to entry, and the four
 * public functions encode them. The values are constant, so repeated calls give the same samples.
 */
#include "support/net/wire_samples.hpp"

#include <span>

#include "net/datagram.hpp"
#include "net/join_code.hpp"

namespace gw::test {
namespace {

using namespace gw::net;

// Varies each record by its index: k = 3 gives analog 1.5, button 3 and choice 3, while k = 8
// wraps to button 0 and, being even, sets no choice.
InputRecord moving(std::size_t k) {
    InputRecord r;
    r.analog = {0.5f * static_cast<float>(k), -1.0f, 0.0f, 2.0f};
    r.buttons[k % 8] = true;
    if (k % 2) r.choice = static_cast<std::uint8_t>(k);
    return r;
}

std::vector<InputRecord> records(std::size_t n) {
    std::vector<InputRecord> out;
    for (std::size_t k = 0; k < n; ++k) out.push_back(moving(k));
    return out;
}

MatchSettings settings() {
    MatchSettings s;
    s.arena = 0x7000021;
    s.bot_profiles.resize(3);
    s.bot_profiles[1].bytes[16] = 5;
    return s;
}

}  // namespace

NamedBytes sample_datagrams() {
    const std::vector<Message> messages{
        HelloMessage{8, 1, "player"},
        HelloAcceptMessage{8, 1, "host", 2, 3, 15, 99, settings()},
        RefuseMessage{4},
        InputsMessage{10, 0b1011, records(9), 7, 0b11},
        StateHashMessage{30, 0x1234, 15, 0x5678},
        KeepAliveMessage{5},
        LeaveMessage{2, 1},
        RosterMessage{0b111},
        GoMessage{60},
        LobbyMessage{{1, 2, 3}},
        CatchUpMessage{0, 90, 0xABCDEF, 88, {{1, 40}, {2, 70}}},
        ChunkMessage{0, 2, 1, 4, records(32)},
        ChunkAckMessage{1},
        JoinReadyMessage{},
        JoinTickMessage{3, 120},
        PingMessage{1000},
        PongMessage{1000},
        DelayMessage{200, 4},
        ComponentHashMessage{45, {1, 2, 3, 4, 5, 6, 7}},
        HashDetailMessage{{1, 2, 0x7FF8000000000001}, 45, 2},
        ResyncMessage{44},
    };
    NamedBytes out;
    for (const Message& m : messages) {
        // The reference into `out` is used before the next emplace_back, which may move the
        // entries.
        auto& seed = out.emplace_back("kind" + std::to_string(message_kind(m)), std::vector<std::uint8_t>{});
        encode_message(m, seed.second);
    }
    return out;
}

NamedBytes sample_packed_inputs() {
    // The mask goes low byte first, then the tick count; three slots over three ticks need the
    // nine records packed below.
    std::vector<std::uint8_t> packed{0x0B, 0x00, 3};  // slots 0, 1 and 3 over three ticks
    pack_inputs(0b1011, records(9), packed);
    return {{"three-slots", packed}, {"no-slot", {0, 0, 5, 0x80}}};
}

NamedBytes sample_settings_blocks() {
    // Sized up front because the fixed-extent span requires exactly MATCH_SETTINGS_SIZE bytes
    // behind the pointer.
    std::vector<std::uint8_t> block(MATCH_SETTINGS_SIZE);
    encode_match_settings(settings(), std::span<std::uint8_t, MATCH_SETTINGS_SIZE>(block.data(), MATCH_SETTINGS_SIZE));
    const auto record = write_match_settings_record(settings(), 0xC0FFEE);
    return {{"block", block}, {"start-message", {record.begin(), record.end()}}};
}

NamedBytes sample_join_texts() {
    const std::string texts[] = {"203.0.113.5:27015", encode_join_code(JoinCode{{203, 0, 113, 5}, 27015, 8, 1}),
                                 "k7 p9", "[::1]:7777", "sc07 21b9 gw40 0mkd"};
    NamedBytes out;
    int i = 0;
    // Names run from text0 to text4, and the bytes carry no terminating zero.
    for (const std::string& s : texts) out.emplace_back("text" + std::to_string(i++), std::vector<std::uint8_t>(s.begin(), s.end()));
    return out;
}

}  // namespace gw::test
