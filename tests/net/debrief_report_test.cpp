// The debriefing report's bytes, its broadcast through a real hosting
// session on loopback, and the slots whose reports are awaited.
#include "net/debrief_report.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "net/session_config.hpp"
#include "net/udp_session.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/scripted_session.hpp"

namespace gw::net {
namespace debrief_report_test {

// Checks the report from its bytes up to its delivery. The first test encodes and decodes with no
// session, the second has a real host admit a raw peer and then send it a report, and the last
// runs connected_slots over scripted peer lists. The host test depends on its order: the peer has
// to be admitted before the report goes out, since the broadcast reaches connected peers.
TEST(DebriefReport, TheThirteenBytesLeastSignificantFirstAndReadBack) {
    const std::vector<std::uint8_t> bytes = encode_debrief_report(258, 3);
    // A leading 4, then 258 in four bytes (0x0102, so 2, 1, 0, 0), then 3 in eight: 1 + 4 + 8 =
    // 13.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{4, 2, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decode_debrief_report(encode_debrief_report(0xFFFFFFFEu, 0x8877665544332211ull)),
              (DebriefReport{0xFFFFFFFEu, 0x8877665544332211ull}));
    // A peer's payload cut short is dropped, never read past its end.
    for (std::size_t n = 0; n < DEBRIEF_REPORT_SIZE; ++n)
        EXPECT_FALSE(decode_debrief_report(std::span(bytes).first(n))) << n;
}

TEST(DebriefReport, TheHostBroadcastsItToItsConnectedPeer) {
    test::SteppingClock clock;
    std::expected<UdpSession, std::string> bound = UdpSession::bind(0, clock.clock());
    ASSERT_TRUE(bound.has_value()) << bound.error();
    UdpSession& host = *bound;
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE(host.host(port).has_value());
    test::RawPeer peer;
    const SessionConfig config = SessionConfig::defaults();
    peer.send(SocketAddress::from_ipv4({127, 0, 0, 1}, port), HelloMessage{config.protocol, config.build, "guest"});
    // This poll reads the hello and gives the peer slot 1. The replies are drained next, so the
    // later read starts after them.
    host.poll();
    (void)peer.receive_all();
    std::array<std::uint8_t, SLOT_COUNT> table{};
    table[1] = 1;
    ASSERT_EQ(host.peer_table(), table);
    EXPECT_EQ(connected_slots(host, 0, 16), (std::vector<std::uint32_t>{1}));

    send_debrief_report(host, 258, 3);
    const std::vector<Message> got = peer.receive_all();
    std::vector<std::vector<std::uint8_t>> reports;
    // The report travels as the bytes of a lobby message; other kinds of message that arrive with
    // it are passed over.
    for (const Message& m : got)
        if (const auto* lobby = std::get_if<LobbyMessage>(&m)) reports.push_back(lobby->bytes);
    EXPECT_EQ(reports, (std::vector<std::vector<std::uint8_t>>{{4, 2, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}}));
    host.mark_left();
}

TEST(ConnectedSlots, TheMarkedSlotsOfTheRangeInOrder) {
    struct Row {
        std::vector<std::uint32_t> peers;
        std::uint32_t first, end;
        std::vector<std::uint32_t> slots;
    };
    // The range is half open, so 4..4 is empty, and slots come back ascending even when the peers
    // are given as 5, 2.
    for (const Row& r : {
             Row{{5, 2}, 0, 16, {2, 5}},
             Row{{2, 5}, 3, 16, {5}},
             Row{{2, 5}, 4, 4, {}},
             Row{{}, 0, 16, {}},
             Row{{0, 15}, 0, 16, {0, 15}},
             // A range past the last slot stops at it.
             Row{{0, 15}, 0, 20, {0, 15}},
             Row{{1}, 17, 30, {}},
         }) {
        auto [shared, script] = test::ScriptedSession::make();
        script->peer_slots = r.peers;
        const std::vector<std::uint32_t> slots = connected_slots(*script, r.first, r.end);
        EXPECT_EQ(slots, r.slots) << r.first << ".." << r.end;
        // Nothing is allocated for an empty list.
        if (r.slots.empty()) {
            EXPECT_EQ(slots.capacity(), 0u);
        }
    }
}

}  // namespace debrief_report_test
}  // namespace gw::net
