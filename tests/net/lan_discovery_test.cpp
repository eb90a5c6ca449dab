// The LAN search: which games it keeps, for how long, and in which order it
// lists them, over hand-made answers; then its queries and answers on real
// loopback sockets (nothing broadcast: the targets are replaced by test
// sockets), the directory of the lobby server of lobby_server.py, and the
// whole search on a test network of three namespaces on one bridge.
#include "net/lan_discovery.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "net/lobby_server.hpp"
#include "support/le_writer.hpp"
#include "support/net/lobby_entry_kit.hpp"
#include "support/net/lobby_server_kit.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/net_lab.hpp"

namespace gw::net {
namespace lan_discovery_test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::steady_clock;

constexpr std::uint32_t NONCE = 0x5EA2'C0DF;

SocketAddress v4(Ipv4 octets, std::uint16_t port) { return SocketAddress::from_ipv4(octets, port); }

// Fields not set here keep the sample's values, among them port 27020, which need not be the port
// a test sends from.
OwnLobbyEntry named(std::string name, bool running = false) {
    OwnLobbyEntry e = test::sample_lobby_entry();
    e.game_name = std::move(name);
    e.running = running;
    return e;
}

// The echo holds the query's nonce in its low half and its send time in the high half. Tests keep
// the default 77 whatever time they use, since the search matches the nonce alone.
Bytes beacon(const OwnLobbyEntry& e, std::uint32_t nonce = NONCE, std::uint32_t sent = 77) {
    return encode_lan_beacon(e, std::uint64_t{sent} << 32 | nonce);
}

// A search with no socket and no targets, for the pure steps.
LanDiscovery quiet_search() {
    LanDiscovery search;
    // The fixed nonce makes what `beacon` builds an answer to this search.
    search.nonce = NONCE;
    return search;
}

// Joins name and address in the order given, so one comparison covers which games are listed,
// where they are, and their order.
std::vector<std::string> names(const std::vector<FoundGame>& games) {
    std::vector<std::string> out;
    for (const FoundGame& g : games) out.push_back(g.game_name + "@" + g.address.text());
    return out;
}

TEST(LanDiscovery, NewSearchAimsAtEveryLanPortOfEachTargetInOrder) {
    const LanDiscovery lan = LanDiscovery::new_search(6, Ipv4{10, 77, 1, 4});
    std::vector<std::string> targets;
    for (const SocketAddress& t : lan.targets) targets.push_back(t.text());
    std::vector<std::string> expected;
    for (const char* a : {"10.77.1.255", "255.255.255.255", "127.0.0.1", "10.77.1.4"})
        for (const char* p : {"27420", "27421", "27422", "27423"}) expected.push_back(std::string(a) + ":" + p);
    EXPECT_EQ(targets, expected);
    // The nonce is the given number with its lowest bit set: 6 becomes 7, while 9 below is odd
    // already and stays.
    EXPECT_EQ(lan.nonce, 7u);
    // A due time of 0 makes the first poll send at once, whatever the clock says.
    EXPECT_EQ(lan.next_query_ms, 0u);
    EXPECT_FALSE(lan.directory);
    EXPECT_TRUE(lan.found.empty());
    // 10.77.1.4 is no address of this machine, so the search binds to any.
    ASSERT_TRUE(lan.socket);
    EXPECT_EQ(lan.socket->local_addr()->ipv4(), (Ipv4{0, 0, 0, 0}));

    // Without an own address, its broadcast and the address itself drop out. Two addresses with
    // four ports each leave 8 targets.
    const LanDiscovery anywhere = LanDiscovery::new_search(9, std::nullopt);
    ASSERT_EQ(anywhere.targets.size(), 8u);
    EXPECT_EQ(anywhere.targets.front().text(), "255.255.255.255:27420");
    EXPECT_EQ(anywhere.targets.back().text(), "127.0.0.1:27423");
    EXPECT_EQ(anywhere.nonce, 9u);
}

TEST(LanDiscovery, KeepsOnlyReadableAnswersToItsOwnNonce) {
    const SocketAddress host = v4({10, 0, 0, 2}, 27020);
    // A game of another build and protocol is still kept, with its numbers, instead of being
    // filtered out by the search.
    OwnLobbyEntry other_version = named("Other");
    other_version.build = 2;
    other_version.protocol_version = 9;
    const Bytes good = beacon(named("Good"));
    struct Row {
        const char* what;
        Bytes bytes;
        bool kept;
    };
    const Row rows[] = {
        {"a beacon echoing the nonce", good, true},
        {"another searcher's nonce", beacon(named("Good"), NONCE + 2), false},
        {"the nonce in the high half only", encode_lan_beacon(named("Good"), std::uint64_t{NONCE} << 32), false},
        {"another build and protocol", beacon(other_version), true},
        {"30 bytes starting GWLB", Bytes(good.begin(), good.begin() + 30), false},
        {"the host name cut short", Bytes(good.begin(), good.end() - 1), false},
        {"a query", Bytes{'G', 'W', 'L', 'Q', 1, 2, 3, 4, 5, 6, 7, 8}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LanDiscovery search = quiet_search();
        search.take(host, row.bytes, 1234);
        ASSERT_EQ(search.found.size(), row.kept ? 1u : 0u);
        if (!row.kept) continue;
        const FoundGame& game = search.found.begin()->second;
        EXPECT_EQ(game.address, host);
        EXPECT_EQ(game.last_seen_ms, 1234u);
        const LanBeacon read = *decode_lan_beacon(row.bytes);
        // Every field comes from the beacon except the last two: the address is the one the
        // datagram came from, and the time is the one passed to `take`.
        EXPECT_EQ((FoundGame{read.game_name, read.host_name, read.map, read.scenario, read.build,
                             read.protocol_version, read.port, read.running, read.players, read.max_players, host,
                             1234}),
                  game);
    }
}

TEST(LanDiscovery, ANewerAnswerReplacesTheEntryWhole) {
    LanDiscovery search = quiet_search();
    const SocketAddress host = v4({10, 0, 0, 2}, 27020);
    OwnLobbyEntry e = named("Game");
    search.take(host, beacon(e), 100);
    e.players = 7;
    e.map = 0x07000042;
    e.host_name = "Renamed";
    // Entries are keyed by the sender's address and port, so a second answer from there overwrites
    // the first, time included, even when the game's name has changed.
    search.take(host, beacon(e), 200);
    ASSERT_EQ(search.found.size(), 1u);
    const FoundGame& game = search.found.at(host);
    EXPECT_EQ(game.players, 7);
    EXPECT_EQ(game.map, 0x07000042u);
    EXPECT_EQ(game.host_name, "Renamed");
    EXPECT_EQ(game.last_seen_ms, 200u);
    // The same game from another port of the same machine is another entry.
    search.take(v4({10, 0, 0, 2}, 27021), beacon(e), 300);
    EXPECT_EQ(search.found.size(), 2u);
}

TEST(LanDiscovery, KeepsAtMost256GamesAndStillUpdatesKnownOnes) {
    LanDiscovery search = quiet_search();
    for (std::uint16_t i = 0; i < 300; ++i) {
        OwnLobbyEntry e = named("Flood");
        e.players = 1;
        search.take(v4({10, 1, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 27020), beacon(e),
                    1000);
    }
    ASSERT_EQ(search.found.size(), LAN_FOUND_LIMIT);
    // The first 256 arrivals are the ones kept.
    EXPECT_TRUE(search.found.contains(v4({10, 1, 0, 255}, 27020)));
    EXPECT_FALSE(search.found.contains(v4({10, 1, 1, 0}, 27020)));
    OwnLobbyEntry changed = named("Flood");
    changed.players = 9;
    // The limit applies to new addresses only, so a known game is still updated while the table is
    // full.
    search.take(v4({10, 1, 0, 5}, 27020), beacon(changed), 2000);
    EXPECT_EQ(search.found.at(v4({10, 1, 0, 5}, 27020)).players, 9);
    EXPECT_EQ(search.found.size(), LAN_FOUND_LIMIT);
    search.take(v4({10, 9, 9, 9}, 27020), beacon(changed), 2000);
    EXPECT_FALSE(search.found.contains(v4({10, 9, 9, 9}, 27020)));

    // Once the others age out (a poll on a quiet socket with no targets),
    // a new address is taken again.
    auto bound = platform::UdpSocket::bind(v4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(bound);
    // Ageing happens in `poll`, which does nothing without a socket, so this search needs a real
    // one.
    search.socket.emplace(std::move(*bound));
    // At 6001 the games heard at 1000 are 5001 ms old and go. The one updated at 2000 is 4001 ms
    // old and stays.
    search.poll(6001);
    EXPECT_EQ(search.found.size(), 1u);
    search.take(v4({10, 9, 9, 9}, 27020), beacon(changed), 6001);
    EXPECT_EQ(search.found.size(), 2u);
}

TEST(LanDiscovery, ListsWaitingGamesFirstThenByNameThenByAddress) {
    using Family = SocketAddress::Family;
    std::array<std::uint8_t, 16> low6{}, high6{};
    low6[15] = 1;
    high6[0] = 0x20;
    high6[1] = 0x01;
    struct Game {
        std::string name;
        bool running;
        SocketAddress address;
    };
    struct Case {
        const char* what;
        std::vector<Game> games;
        std::vector<std::string> listed;
    };
    // Names compare byte by byte, not as numbers or letters: "game 10" comes before "game 2"
    // because '1' is less than '2', and 0xC3 comes after 'z', which a signed comparison would
    // reverse. The text with a zero byte is built with its length, 13, since it would otherwise
    // end at the zero.
    const Case cases[] = {
        {"by name", {{"b", false, v4({10, 0, 0, 1}, 1)}, {"a", false, v4({10, 0, 0, 2}, 1)}},
         {"a@10.0.0.2:1", "b@10.0.0.1:1"}},
        {"waiting before running", {{"a", true, v4({10, 0, 0, 1}, 1)}, {"b", false, v4({10, 0, 0, 2}, 1)}},
         {"b@10.0.0.2:1", "a@10.0.0.1:1"}},
        {"a shorter prefix first",
         {{"ab", false, v4({10, 0, 0, 1}, 1)}, {"b", false, v4({10, 0, 0, 2}, 1)}, {"a", false, v4({10, 0, 0, 3}, 1)}},
         {"a@10.0.0.3:1", "ab@10.0.0.1:1", "b@10.0.0.2:1"}},
        {"names alike in their first eight bytes",
         {{"Player's game 2", false, v4({10, 0, 0, 1}, 1)}, {"Player's game 10", false, v4({10, 0, 0, 2}, 1)},
          {"Player's", false, v4({10, 0, 0, 3}, 1)}},
         {"Player's@10.0.0.3:1", "Player's game 10@10.0.0.2:1", "Player's game 2@10.0.0.1:1"}},
        {"a zero byte is more than nothing",
         {{std::string("a\0", 2), false, v4({10, 0, 0, 1}, 1)}, {"a", false, v4({10, 0, 0, 2}, 1)}},
         {"a@10.0.0.2:1", std::string("a\0@10.0.0.1:1", 13)}},
        {"bytes compare unsigned", {{"\xC3\xA9", false, v4({10, 0, 0, 1}, 1)}, {"z", false, v4({10, 0, 0, 2}, 1)}},
         {"z@10.0.0.2:1", "\xC3\xA9@10.0.0.1:1"}},
        {"equal names by address as a number, then port",
         {{"x", false, v4({10, 0, 0, 10}, 1)},
          {"x", false, v4({10, 0, 0, 9}, 5)},
          {"x", false, v4({10, 0, 0, 9}, 2)},
          {"x", false, v4({9, 255, 255, 255}, 9)}},
         {"x@9.255.255.255:9", "x@10.0.0.9:2", "x@10.0.0.9:5", "x@10.0.0.10:1"}},
        {"IPv4 before IPv6, IPv6 by groups",
         {{"x", false, SocketAddress::from_ipv6(high6, 1)},
          {"x", false, SocketAddress::from_ipv6(low6, 1)},
          {"x", false, v4({255, 255, 255, 255}, 65535)}},
         {"x@255.255.255.255:65535", "x@[::1]:1", "x@[2001::]:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanDiscovery search = quiet_search();
        for (const Game& g : c.games) {
            FoundGame found;
            found.game_name = g.name;
            found.running = g.running;
            found.address = g.address;
            // Entries go straight into the table, past `take`, so a case can use any address
            // without building a beacon for it. The key must equal the entry's own address, as it
            // does for received games.
            search.found[g.address] = found;
        }
        EXPECT_EQ(names(search.list()), c.listed);
    }
    // Within one IPv6 address: port, then flow information, then scope.
    const AddressOrder order;
    const auto six = [&](std::uint16_t port, std::uint32_t flow, std::uint32_t scope) {
        return SocketAddress::from_ipv6(low6, port, flow, scope);
    };
    // An earlier field decides alone: port 1 precedes port 2 although its flow and scope are
    // larger.
    EXPECT_TRUE(order(six(1, 9, 9), six(2, 0, 0)));
    EXPECT_TRUE(order(six(1, 1, 9), six(1, 2, 0)));
    EXPECT_TRUE(order(six(1, 1, 1), six(1, 1, 2)));
    // An address must not come before itself, or a map ordered by this could not recognise a key
    // it already holds.
    EXPECT_FALSE(order(six(1, 1, 1), six(1, 1, 1)));
    EXPECT_EQ(six(1, 0, 0).family(), Family::V6);
}

TEST(LanDiscovery, TheMenuRowShowsTheAddressAsTextAndTheProtocolsLowByte) {
    FoundGame game;
    game.game_name = "Line\nbreak \x1b[31m";  // as received: the menu draws it
    game.host_name = "Host";
    // The menu row has one byte for the protocol, so 0x0109 is shown as 0x09.
    game.protocol_version = 0x0109;
    game.build = 2;
    game.address = v4({192, 168, 1, 20}, 27016);
    game.running = true;
    game.players = 3;
    game.max_players = 8;
    game.map = 5;
    game.scenario = 6;
    EXPECT_EQ(lan_game(game),
              (LanGame{"Line\nbreak \x1b[31m", "Host", "192.168.1.20:27016", 5, 6, 2, true, 0x09, 3, 8}));

    // Such a name arrives and is listed as sent, and nothing of it reaches
    // the diagnostic stream.
    LanDiscovery search = quiet_search();
    OwnLobbyEntry odd = named("Line\nbreak \x1b[31m");
    odd.host_name = "\r\x07host";
    testing::internal::CaptureStderr();
    search.take(game.address, beacon(odd), 10);
    const std::vector<FoundGame> listed = search.list();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].game_name, odd.game_name);
    EXPECT_EQ(listed[0].host_name, odd.host_name);
}

// A search on a loopback socket, whose targets are test sockets.
struct LoopbackSearch {
    LanDiscovery search = quiet_search();
    // A constructor can't use a fatal assertion, so a failed bind leaves the socket empty. Tests
    // must assert that it is there before they call `address`, which reads it unchecked.
    LoopbackSearch() {
        auto bound = platform::UdpSocket::bind(v4({127, 0, 0, 1}, 0));
        if (bound) search.socket.emplace(std::move(*bound));
    }
    SocketAddress address() const { return *search.socket->local_addr(); }
};

platform::UdpSocket loopback_socket() { return std::move(*platform::UdpSocket::bind(v4({127, 0, 0, 1}, 0))); }

// Every datagram waiting on `socket` after a short pause.
std::vector<Bytes> drain(platform::UdpSocket& socket) {
    // The pause lets datagrams just sent arrive. The loop ends at the first receive that finds
    // nothing, so an empty result means that none came within about 30 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<Bytes> out;
    std::array<std::uint8_t, 2048> buffer{};
    while (const auto got = socket.receive(buffer)) out.emplace_back(buffer.begin(), buffer.begin() + got->size);
    return out;
}

TEST(LanDiscovery, SendsOneQueryRoundPerIntervalAndAsksTheDirectoryOnly) {
    LoopbackSearch lan;
    ASSERT_TRUE(lan.search.socket);
    platform::UdpSocket first = loopback_socket(), second = loopback_socket(), directory = loopback_socket();
    lan.search.targets = {*first.local_addr(), *second.local_addr()};
    lan.search.directory = *directory.local_addr();
    // The start lies 40 ms past 2^32, so the time sent must be 40, while the due times go on
    // counting in 64 bits.
    const std::uint64_t start = 0x1'0000'0000 + 40;  // the query carries the low 32 bits
    const Bytes query = test::LeWriter{}.text("GWLQ").u32(NONCE).u32(40).bytes;
    // The directory's request has the same nonce and time behind another magic. Comparing whole
    // lists below shows that targets get only the first kind and the directory only the second.
    const Bytes listing = test::LeWriter{}.text("GWDL").u32(NONCE).u32(40).bytes;

    lan.search.poll(start);
    EXPECT_EQ(drain(first), std::vector<Bytes>{query});
    EXPECT_EQ(drain(second), std::vector<Bytes>{query});
    EXPECT_EQ(drain(directory), std::vector<Bytes>{listing});
    lan.search.poll(start + 1000);
    // One millisecond before the interval is over nothing may be sent; the poll at 1500 starts the
    // next round.
    lan.search.poll(start + 1499);
    EXPECT_TRUE(drain(first).empty());
    EXPECT_TRUE(drain(directory).empty());
    lan.search.poll(start + 1500);
    EXPECT_EQ(drain(first).size(), 1u);
    EXPECT_EQ(drain(second).size(), 1u);
    EXPECT_EQ(drain(directory).size(), 1u);
    // The next round is due 1500 ms after the poll that sent the last one, here start + 1500 +
    // 1500.
    EXPECT_EQ(lan.search.next_query_ms, start + 3000);
}

TEST(LanDiscovery, TakesEveryWaitingAnswerAndForgetsSilentGames) {
    LoopbackSearch lan;
    ASSERT_TRUE(lan.search.socket);
    platform::UdpSocket host = loopback_socket(), other = loopback_socket();
    // Answers wait before the poll: a beacon, one longer than the buffer
    // (dropped whole, not read cut), and another game's beacon.
    ASSERT_TRUE(host.send_to(lan.address(), beacon(named("Kept"))));
    Bytes long_one = beacon(named("Long"));
    // Extra bytes at the end do not spoil a beacon, so it is the size alone that rules this one
    // out. The beacon sent after it must still be read, so an oversized datagram may not end the
    // reading.
    long_one.resize(LAN_RECEIVE_BUFFER + 1, 0);
    ASSERT_TRUE(other.send_to(lan.address(), long_one));
    ASSERT_TRUE(other.send_to(lan.address(), beacon(named("Other"))));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    lan.search.poll(1000);
    // The ports listed are those of the sending sockets, not the 27020 written in each beacon.
    EXPECT_EQ(names(lan.search.list()),
              (std::vector<std::string>{"Kept@" + host.local_addr()->text(), "Other@" + other.local_addr()->text()}));

    // Heard at 1000: listed at 6000, gone at 6001; the other, heard again, stays.
    ASSERT_TRUE(other.send_to(lan.address(), beacon(named("Other"))));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Hearing the other game at 3000 moves its end as well: it may stay until 8000 and is gone at
    // 8001.
    lan.search.poll(3000);
    lan.search.poll(6000);
    EXPECT_EQ(lan.search.found.size(), 2u);
    lan.search.poll(6001);
    EXPECT_EQ(names(lan.search.list()), (std::vector<std::string>{"Other@" + other.local_addr()->text()}));
    lan.search.poll(8001);
    EXPECT_TRUE(lan.search.found.empty());
}

TEST(LanDiscovery, WithoutASocketDoesNothing) {
    LanDiscovery search = quiet_search();
    search.targets = {v4({127, 0, 0, 1}, 27420)};
    search.found[v4({10, 0, 0, 1}, 1)] = FoundGame{};
    // The time is far past both the query interval and the age limit, so an unchanged due time and
    // entry show that the poll left before either step.
    search.poll(100'000);
    EXPECT_EQ(search.next_query_ms, 0u);
    EXPECT_EQ(search.found.size(), 1u) << "nothing ages without a socket either";
}

// The directory of the lobby server stand-in: its entries join with their
// own addresses; from anyone else a directory answer is no beacon.
TEST(LanDiscovery, MergesTheLobbyServersDirectory) {
    if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "a truncated directory" : "a whole directory");
        std::vector<std::string> options = {"--seed", "K7P9=203.0.113.5:27015", "--seed", "M2QX=198.51.100.7:27016"};
        if (cut) options.insert(options.end(), {"--cut", "1"});
        test::LobbyServerProcess server(options);
        ASSERT_TRUE(server.ready()) << server.problem();
        LoopbackSearch lan;
        ASSERT_TRUE(lan.search.socket);
        lan.search.directory = server.address();
        lan.search.poll(500);
        ASSERT_EQ(server.wait_received("GWDL", 1), 1u);
        const auto until = steady_clock::now() + std::chrono::seconds(2);
        // Polling again at the same 500 reads what has arrived but sends no new request, since the
        // next is due at 2000. The entries therefore carry 500 as their time.
        while (lan.search.found.size() < 2 && steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lan.search.poll(500);
        }
        // The cut case waits out the full two seconds, and nothing at all may be listed from a
        // truncated answer.
        if (cut) {
            EXPECT_TRUE(lan.search.found.empty());
            continue;
        }
        // Each game is listed under the address its directory entry names, not under the server's,
        // which sent them all.
        EXPECT_EQ(names(lan.search.list()),
                  (std::vector<std::string>{"Seeded K7P9@203.0.113.5:27015", "Seeded M2QX@198.51.100.7:27016"}));
        EXPECT_EQ(lan.search.found.at(v4({203, 0, 113, 5}, 27015)).last_seen_ms, 500u);
    }
    // The same answer from an address that is not the directory's.
    LanDiscovery search = quiet_search();
    search.directory = v4({127, 0, 0, 1}, 27500);
    OwnLobbyEntry e = named("Listed");
    // The echo inside a directory entry is 0, which the search would refuse in a beacon of its
    // own. Here the nonce at the head of the whole answer counts instead.
    const Bytes listed = encode_lan_beacon(e, 0);
    // After magic, nonce and time come the number of entries and then the entry: four address
    // bytes, the port, the beacon's length, and the beacon itself.
    const Bytes answer = test::LeWriter{}
                             .text("GWDE")
                             .u32(NONCE)
                             .u32(1)
                             .u8(1)
                             .raw(std::array<std::uint8_t, 4>{10, 0, 0, 7})
                             .u16(27020)
                             .u16(static_cast<std::uint16_t>(listed.size()))
                             .raw(listed)
                             .bytes;
    // The sender differs from the directory in its port alone, and that is enough to have the
    // answer ignored.
    search.take(v4({127, 0, 0, 1}, 27501), answer, 10);
    EXPECT_TRUE(search.found.empty());
    search.take(v4({127, 0, 0, 1}, 27500), answer, 10);
    EXPECT_EQ(names(search.list()), std::vector<std::string>{"Listed@10.0.0.7:27020"});
}

TEST(LanDiscovery, TheSessionPollStepsTheSearchAtItsOwnTime) {
    test::SteppingClock clock;
    UdpSession session = test::make_loopback_session(test::Role::Host, clock);
    LoopbackSearch lan;
    ASSERT_TRUE(lan.search.socket);
    platform::UdpSocket target = loopback_socket(), host = loopback_socket();
    lan.search.targets = {*target.local_addr()};
    // The address is taken now because the next line moves the search, socket included, into the
    // session.
    const SocketAddress search_address = lan.address();
    session.lan_discovery() = std::move(lan.search);
    clock.advance(2345);
    ASSERT_TRUE(host.send_to(search_address, beacon(named("Heard"))));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    session.poll();
    // The session's time is read after the poll, so the expected query and due time use the very
    // value the search was stepped with.
    const std::uint64_t now = session.core().now_ms;
    EXPECT_EQ(drain(target),
              std::vector<Bytes>{test::LeWriter{}.text("GWLQ").u32(NONCE).u32(static_cast<std::uint32_t>(now)).bytes});
    ASSERT_TRUE(session.lan_discovery());
    EXPECT_EQ(session.lan_discovery()->next_query_ms, now + 1500);
    EXPECT_EQ(names(session.lan_discovery()->list()),
              std::vector<std::string>{"Heard@" + host.local_addr()->text()});
    // Without a search the poll runs as before.
    session.lan_discovery().reset();
    session.poll();
    EXPECT_TRUE(drain(target).empty());
}

// A hosted game's answering side on a real socket: every query that arrives
// is answered with the entry's beacon, until it is told to go silent.
class BeaconResponder {
public:
    BeaconResponder(const test::NetLab& lab, const std::string& ns, std::uint16_t port, OwnLobbyEntry entry)
        : entry_(std::move(entry)) {
        // A socket belongs to the network namespace it was made in. Binding inside `ns` is
        // therefore enough, and the answering thread needs no switch of its own.
        lab.run_in(ns, [&] {
            if (auto bound = platform::UdpSocket::bind(v4({0, 0, 0, 0}, port))) socket_.emplace(std::move(*bound));
        });
        // The thread starts last, once the socket is in place, because `answer` uses it unchecked.
        // After a failed bind there is no thread, and `ready` returns false.
        if (socket_) thread_ = std::thread([this] { answer(); });
    }
    ~BeaconResponder() {
        // The flag must be set before the join, or the thread would never end; the join must come
        // before the members it uses are destroyed.
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool ready() const { return socket_.has_value(); }
    void set_players(std::uint8_t players) {
        // The answering thread reads the entry while the test changes it, so both sides take the
        // lock.
        const std::lock_guard lock(mutex_);
        entry_.players = players;
    }
    // The thread goes on reading queries but answers none, so to the searcher the game has simply
    // vanished.
    void go_silent() { silent_ = true; }

private:
    void answer() {
        std::array<std::uint8_t, 1500> buffer{};
        while (!done_) {
            const auto got = socket_->receive(buffer);
            // Receiving does not wait, so the loop sees `done_` soon after it is set; the short
            // sleep keeps it from spinning.
            if (!got) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (silent_ || got->truncated) continue;
            std::optional<Bytes> reply;
            {
                // The lock covers building the reply only, and sending happens outside it.
                const std::lock_guard lock(mutex_);
                reply = answer_lan_query(std::span<const std::uint8_t>(buffer.data(), got->size), entry_);
            }
            if (reply) (void)socket_->send_to(got->from, *reply);
        }
    }

    std::mutex mutex_;
    OwnLobbyEntry entry_;
    std::optional<platform::UdpSocket> socket_;
    // Set by the test's thread and read by the answering one without the mutex, so both flags have
    // to be atomic.
    std::atomic<bool> done_{false}, silent_{false};
    std::thread thread_;
};

// Polls at `now` until `done` holds or two seconds have passed.
bool poll_until(LanDiscovery& search, std::uint64_t now, const std::function<bool()>& done) {
    // The search's time stands still at `now` while real time passes. At most one round of queries
    // goes out per call, and any answer taken is stamped with exactly `now`. The first poll comes
    // before the first check, so even a condition that already holds gets one.
    const auto until = steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        search.poll(now);
        if (done()) return true;
        if (steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Three machines on one bridge: two host, the third searches with the clock
// the test hands in while the real sockets carry the packets.
TEST(LanDiscoveryNetwork, ListsTheGamesOnTheBridgeAndForgetsOneThatWentSilent) {
    if (const auto why = test::NetLab::unavailable()) GTEST_SKIP() << *why;
    test::NetLab lab;
    ASSERT_TRUE(lab.ready()) << lab.problem();
    const auto zulu_ns = lab.add_machine("10.77.1.2/24");
    const auto alpha_ns = lab.add_machine("10.77.1.3/24");
    const auto searcher_ns = lab.add_machine("10.77.1.4/24");
    // This machine gets no address and so has no route out, for the cases where the probe must
    // find nothing.
    const auto lone_ns = lab.add_machine(std::nullopt);
    ASSERT_TRUE(zulu_ns && alpha_ns && searcher_ns && lone_ns) << lab.problem();

    // The second probe starts with a value, so the empty result checked below must have come from
    // the call.
    std::optional<Ipv4> probe, lone_probe{Ipv4{1, 2, 3, 4}};
    ASSERT_TRUE(lab.run_in(*searcher_ns, [&] { probe = outgoing_interface_probe(); }));
    ASSERT_TRUE(lab.run_in(*lone_ns, [&] { lone_probe = outgoing_interface_probe(); }));
    EXPECT_EQ(probe, (Ipv4{10, 77, 1, 4}));
    EXPECT_EQ(lone_probe, std::nullopt);

    // The two hosts use different ports of the four searched, 27420 and 27422, so asking the first
    // port alone would miss Alpha.
    BeaconResponder zulu(lab, *zulu_ns, 27420, named("Zulu"));
    BeaconResponder alpha(lab, *alpha_ns, 27422, named("Alpha"));
    ASSERT_TRUE(zulu.ready() && alpha.ready());
    std::optional<LanDiscovery> made;
    // No address is passed here, so the search has to find its own, and it must run inside the
    // searcher's namespace to find that machine's.
    ASSERT_TRUE(lab.run_in(*searcher_ns, [&] { made = LanDiscovery::new_search(0x2468); }));
    LanDiscovery& search = *made;
    ASSERT_TRUE(search.socket);
    EXPECT_EQ(search.socket->local_addr()->ipv4(), (Ipv4{10, 77, 1, 4}));
    EXPECT_EQ(search.targets.front().text(), "10.77.1.255:27420");

    const SocketAddress zulu_at = v4({10, 77, 1, 2}, 27420), alpha_at = v4({10, 77, 1, 3}, 27422);
    // The time must match exactly, so a game counts as seen only when it answered in this round,
    // not when an older entry remains.
    const auto seen = [&](const SocketAddress& at, std::uint64_t when) {
        return search.found.contains(at) && search.found.at(at).last_seen_ms == when;
    };
    ASSERT_TRUE(poll_until(search, 0, [&] { return seen(zulu_at, 0) && seen(alpha_at, 0); }));
    EXPECT_EQ(names(search.list()), (std::vector<std::string>{"Alpha@10.77.1.3:27422", "Zulu@10.77.1.2:27420"}));

    alpha.set_players(5);
    ASSERT_TRUE(poll_until(search, 1500, [&] { return seen(zulu_at, 1500) && seen(alpha_at, 1500); }));
    EXPECT_EQ(search.found.at(alpha_at).players, 5);

    zulu.go_silent();
    // Alpha answers a new round every 1500 ms and stays fresh, while Zulu's last answer remains
    // the one at 1500.
    for (const std::uint64_t now : {3000, 4500, 6000})
        ASSERT_TRUE(poll_until(search, now, [&] { return seen(alpha_at, now); })) << now;
    // 6500 is exactly 5000 ms after Zulu's answer and still inside the limit; one millisecond more
    // removes it.
    search.poll(6500);
    EXPECT_TRUE(search.found.contains(zulu_at)) << "5000 ms after its last answer it is still listed";
    search.poll(6501);
    EXPECT_EQ(names(search.list()), std::vector<std::string>{"Alpha@10.77.1.3:27422"});

    // Without a route the search binds to any address and simply finds nothing.
    std::optional<LanDiscovery> lone;
    ASSERT_TRUE(lab.run_in(*lone_ns, [&] { lone = LanDiscovery::new_search(1); }));
    ASSERT_TRUE(lone->socket);
    // With no own address found, only the general broadcast and loopback remain, at four ports
    // each.
    EXPECT_EQ(lone->targets.size(), 8u);
    // This poll sends towards a network that can't be reached, and the search has to carry on
    // regardless.
    lone->poll(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lone->poll(10);
    EXPECT_TRUE(lone->found.empty());
}

}  // namespace lan_discovery_test
}  // namespace gw::net
