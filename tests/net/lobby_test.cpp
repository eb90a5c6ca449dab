// The lobby page's records on the wire (set-up, lobby state, lobby event),
// read back, refused when malformed, checked against an independent Python
// reading, and carried between a host and a joiner on loopback.
#include "net/lobby.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "net/udp_session.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace lobby_test {

using Bytes = std::vector<std::uint8_t>;

// A seeded ledger of draws: every run makes the same records.
class Draws {
public:
    explicit Draws(std::uint32_t seed) : rng_(seed) {}
    std::uint32_t word() { return static_cast<std::uint32_t>(rng_()); }
    bool flag() { return (rng_() & 1) != 0; }
    std::string name() {
        std::string out(rng_() % 32, ' ');
        for (char& c : out) c = static_cast<char>('!' + rng_() % 94);
        return out;
    }
    LobbySetup setup() {
        return LobbySetup{word(), word(), word(), word(), word(), word(), word(),
                          word(), word(), word(), word(), word(), word(), word()};
    }
    LobbyState state() {
        LobbyState s;
        s.setup = setup();
        for (LobbyBotRow& b : s.bots)
            b = LobbyBotRow{flag(), flag(), word(), word(), word(), word(), word(), word(), word(), word()};
        for (LobbyPlayerRow& p : s.players) p = LobbyPlayerRow{flag(), flag(), word(), word(), word(), name()};
        return s;
    }

private:
    std::mt19937 rng_;
};

Bytes setup_payload(const LobbySetup& setup) {
    const auto bytes = encode_lobby_setup(setup);
    return Bytes(bytes.begin(), bytes.end());
}

TEST(LobbyCodecs, RandomRecordsComeBackAsWritten) {
    Draws draw(192);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const LobbySetup setup = draw.setup();
        const Bytes payload = setup_payload(setup);
        ASSERT_EQ(payload.size(), 57u);
        EXPECT_EQ(payload[0], LOBBY_SETUP_KIND);
        EXPECT_EQ(decode_lobby_setup(payload), setup);

        const LobbyState state = draw.state();
        const Bytes packet = encode_lobby_state(state);
        ASSERT_EQ(packet.size(), 1307u);
        EXPECT_EQ(decode_lobby_state(packet), state);

        const LobbyEvent event{static_cast<std::uint16_t>(draw.word()), draw.word()};
        EXPECT_EQ(decode_lobby_event(encode_lobby_event(event)), event);
    }
    const LobbyEvent event{0x0203, 7};
    EXPECT_EQ(event.slot(), 3);
    EXPECT_EQ(event.change(), 2);
    EXPECT_EQ(event.bits(), 0x0000'0203'0000'0007ull);
}

TEST(LobbyCodecs, RefuseMalformedRecords) {
    const Bytes state = encode_lobby_state(LobbyState{});
    const auto event_array = encode_lobby_event(LobbyEvent{1, 2});
    const Bytes event(event_array.begin(), event_array.end());
    const auto patched = [](Bytes b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    const auto resized = [](Bytes b, std::size_t n) {
        b.resize(n, 0);
        return b;
    };
    struct Row {
        const char* name;
        Bytes bytes;
        bool event;
    };
    const Row rows[] = {
        {"a state of 1306 bytes", resized(state, 1306), false},
        {"a state of 1308 bytes", resized(state, 1308), false},
        {"a state of version 2", patched(state, 4, 2), false},
        {"a state with another magic", patched(state, 3, 'E'), false},
        {"a state of four bytes", resized(state, 4), false},
        {"an empty state", {}, false},
        {"an event of 12 bytes", resized(event, 12), true},
        {"an event of 10 bytes", resized(event, 10), true},
        {"an event of version 2", patched(event, 4, 2), true},
        {"an event with another magic", patched(event, 0, 'X'), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.event) {
            EXPECT_FALSE(decode_lobby_event(row.bytes));
        } else {
            EXPECT_FALSE(decode_lobby_state(row.bytes));
        }
    }
    const Bytes setup = setup_payload({});
    EXPECT_FALSE(decode_lobby_setup(std::span(setup).first(56)));
}

TEST(LobbyCodecs, NamesAreCutAtByte31AndFlagsReadAsNonZero) {
    constexpr std::size_t NAME_AT = 571 + 14;  // player row 0's name field
    LobbyState state;
    state.players[0].name = std::string(40, 'a');
    // A two-byte character over bytes 30 and 31 loses its second byte.
    state.players[1].name = std::string(30, 'b') + "\xC3\xA9";
    Bytes packet = encode_lobby_state(state);
    EXPECT_EQ(packet[NAME_AT + 31], 0);
    std::optional<LobbyState> read = decode_lobby_state(packet);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->players[0].name, std::string(31, 'a'));
    EXPECT_EQ(read->players[1].name, std::string(30, 'b') + "\xEF\xBF\xBD");

    // A field of 32 non-zero bytes is read whole; a bot's team byte of 7 is team 1.
    std::fill_n(packet.begin() + NAME_AT, 32, 'z');
    packet[61 + 1] = 7;
    read = decode_lobby_state(packet);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->players[0].name, std::string(32, 'z'));
    EXPECT_TRUE(read->bots[0].team);
}

// One fixed state with every field distinct.
LobbyState fixed_state() {
    LobbyState s;
    s.setup = LobbySetup{1, 0x07000021, 3, 1, 0, 10, 5, 2, 1, 4, 6, 7, 8, 9};
    for (std::uint32_t k = 0; k < LOBBY_BOT_ROWS; ++k)
        s.bots[k] = LobbyBotRow{k % 2 == 0, k % 3 == 0, k, 100 + k, 200 + k, 300 + k, 400 + k, 500 + k, 600 + k,
                                0xFFFF'FF00u + k};
    for (std::uint32_t k = 0; k < LOBBY_PLAYER_ROWS; ++k)
        s.players[k] = LobbyPlayerRow{k < 5, k % 2 == 1, k % 2, k + 3, 1000 * k, k < 5 ? fmt::format("pilot-{}", k) : ""};
    return s;
}

std::string hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) out += fmt::format("{:02x}", static_cast<unsigned char>(c));
    return out.empty() ? "-" : out;
}

// The record as the Python reader prints it.
std::string printed(const LobbyState& s) {
    const LobbySetup& u = s.setup;
    std::string out = fmt::format("setup {} {} {} {} {} {} {} {} {} {} {} {} {} {}\n", u.scenario, u.map,
                                  u.weapon_set, u.radar, u.friendly_fire, u.frag_limit, u.duration, u.cap, u.loc,
                                  u.spawn, u.guns, u.expl, u.grapple, u.vehicles);
    for (std::size_t k = 0; k < LOBBY_BOT_ROWS; ++k) {
        const LobbyBotRow& b = s.bots[k];
        out += fmt::format("bot {} {} {} {} {} {} {} {} {} {} {}\n", k, int{b.enabled}, int{b.team}, b.character,
                           b.skill, b.bot_a, b.hp, b.bot_word3, b.bot_word4, b.bot_word5, b.bot_word6);
    }
    for (std::size_t k = 0; k < LOBBY_PLAYER_ROWS; ++k) {
        const LobbyPlayerRow& p = s.players[k];
        out += fmt::format("player {} {} {} {} {} {} {}\n", k, int{p.present}, int{p.ready}, p.team, p.character,
                           p.player_word, hex(p.name));
    }
    return out;
}

TEST(LobbyCodecs, AnIndependentPythonReadingSeesTheRecordWeWrote) {
    if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    const LobbyState state = fixed_state();
    std::string text;
    for (const std::uint8_t b : encode_lobby_state(state)) text += fmt::format("{:02x}", b);
    const test::TempDir dir;
    const auto file = dir.write_text("state.hex", text);
    int status = 0;
    const std::string out = test::run_command(
        "python3 " + test::quoted(test::source_path("tests/support/net/lobby_packets.py")) + " " + test::quoted(file),
        &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, printed(state));
}

// A host on loopback and a joiner it has accepted, on one stepped clock.
struct HostAndJoiner {
    test::SteppingClock clock;
    UdpSession host = bound_host();
    UdpSession joiner = test::make_loopback_session(
        test::Role::Joiner, clock, SocketAddress::from_ipv4({127, 0, 0, 1}, host.core().endpoint.local_addr().port()));

    HostAndJoiner() {
        for (int i = 0; i < 4 && !joiner.core().joiner()->accepted; ++i) step();
        if (!joiner.core().joiner()->accepted) throw std::runtime_error("the joiner was not accepted");
    }
    UdpSession bound_host() {
        std::expected<UdpSession, std::string> s = UdpSession::bind(0, clock.clock());
        if (!s) throw std::runtime_error(s.error());
        if (const auto hosted = s->host(test::free_loopback_port()); !hosted) throw std::runtime_error(hosted.error());
        return std::move(*s);
    }
    void step() {
        clock.advance(16);
        joiner.poll();
        host.poll();
        joiner.poll();
    }
};

TEST(LobbyMessages, TravelBetweenAHostAndItsJoiner) {
    HostAndJoiner m;
    const std::uint8_t slot = m.joiner.local_slot();
    ASSERT_NE(slot, 0);

    const LobbySetup setup{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    m.host.set_lobby_setup(setup);
    LobbyState state = fixed_state();
    m.host.publish_lobby_state(state);
    EXPECT_EQ(m.host.lobby_state(), state);
    const LobbyEvent a{static_cast<std::uint16_t>(slot), 5};
    const LobbyEvent b{static_cast<std::uint16_t>(0x0100 | slot), 1};
    const LobbyEvent c{static_cast<std::uint16_t>(0x0200 | slot), 1};
    for (const LobbyEvent& e : {a, b, c}) m.joiner.send_lobby_event(e);
    m.step();

    EXPECT_EQ(m.joiner.lobby_setup(), setup);
    EXPECT_EQ(m.joiner.lobby_state(), state);
    EXPECT_EQ(m.host.next_lobby_event(), a);
    EXPECT_EQ(m.host.next_lobby_event(), b);
    EXPECT_EQ(m.host.next_lobby_event(), c);
    EXPECT_EQ(m.host.next_lobby_event(), std::nullopt);
    EXPECT_EQ(m.joiner.next_lobby_event(), std::nullopt) << "a host sends no lobby events";

    // A set-up too short to read clears the held one.
    m.host.broadcast(LobbyMessage{Bytes(56, 0)});
    m.step();
    EXPECT_EQ(m.joiner.lobby_setup(), std::nullopt);
}

TEST(LobbyMessages, AHostTakesNoPageFromAJoinerAndNoChangeToAnotherSlot) {
    HostAndJoiner m;
    const std::uint8_t slot = m.joiner.local_slot();
    const LobbyState own = fixed_state();
    m.host.publish_lobby_state(own);
    m.step();

    LobbyState forged = own;
    forged.players[slot].name = "forged";
    m.joiner.publish_lobby_state(forged);
    m.joiner.send_lobby_event(LobbyEvent{static_cast<std::uint16_t>(slot + 1), 3});
    m.joiner.send_lobby_event(LobbyEvent{0, 3});
    // A malformed page or event changes nothing either.
    Bytes cut = encode_lobby_state(forged);
    cut.insert(cut.begin(), LOBBY_STATE_KIND);
    cut.pop_back();
    m.host.broadcast(LobbyMessage{cut});
    m.joiner.broadcast(LobbyMessage{Bytes{LOBBY_EVENT_KIND, 'G', 'W', 'L', 'E', 1, slot, 0, 0, 0, 0, 0, 0}});
    m.step();

    EXPECT_EQ(m.host.lobby_state(), own);
    EXPECT_EQ(m.host.next_lobby_event(), std::nullopt);
    EXPECT_EQ(m.joiner.lobby_state(), forged) << "its own copy stands; the host's cut page changed nothing";
}

}  // namespace lobby_test
}  // namespace gw::net
