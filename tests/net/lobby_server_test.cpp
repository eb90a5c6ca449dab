// The short-code protocol of a lobby server: a joiner's look-up, a host's
// registration and the directory a LAN search reads. Hand-made datagrams
// show what is taken and what is left for the other readers; the lobby
// server of lobby_server.py, written apart from this code, checks the
// packets both ways.
#include "net/lobby_server.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "net/net_socket.hpp"
#include "support/le_writer.hpp"
#include "support/net/lobby_entry_kit.hpp"
#include "support/net/lobby_server_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace lobby_server_test {

using Bytes = std::vector<std::uint8_t>;

const SocketAddress SERVER = SocketAddress::from_ipv4({10, 0, 0, 9}, 27500);
const ShortCode CODE{'K', '7', 'P', '9'};
// The four bytes all differ, so a nonce written or read in the wrong byte order cannot pass for
// the right one.
constexpr std::uint32_t NONCE = 0x1234'5679;

OwnLobbyEntry entry() { return test::sample_lobby_entry(); }

// The beacon a look-up answer carries, as read back.
LanBeacon beacon_of(const OwnLobbyEntry& e) { return *decode_lan_beacon(encode_lan_beacon(e, 0)); }

// The fixed part takes 20 bytes: magic 4, nonce 4, public address and port 6, LAN address and port
// 6. The beacon starts at offset 20, which the tests below use when they damage or cut an answer.
Bytes found_answer(std::uint32_t nonce, std::array<std::uint8_t, 4> lan, std::uint16_t lan_port) {
    test::LeWriter w;
    w.text("GWDT").u32(nonce).raw(std::array<std::uint8_t, 4>{203, 0, 113, 5}).u16(27015);
    w.raw(lan).u16(lan_port).raw(encode_lan_beacon(entry(), 0));
    return w.bytes;
}

// Nine bytes in all: magic 4, nonce 4 and one for the reason.
Bytes refusal(std::uint32_t nonce, std::uint8_t reason) {
    test::LeWriter w;
    w.text("GWDN").u32(nonce).u8(reason);
    return w.bytes;
}

// Steps the look-up at `now` and keeps what it sends.
struct SentLog {
    struct Sent {
        std::uint64_t at;
        SocketAddress to;
        Bytes bytes;
    };
    std::vector<Sent> sent;
    // Without a socket the requests are only recorded, so a test can drive the look-up with
    // invented times and no network.
    void step(LobbyServerLookup& lookup, std::uint64_t now, NetSocket* socket = nullptr) {
        lookup.step(now, [&](const SocketAddress& to, std::span<const std::uint8_t> bytes) {
            // The bytes are copied because the span is only a view of the caller's buffer, while
            // the log is read after the step has returned.
            sent.push_back({now, to, Bytes(bytes.begin(), bytes.end())});
            if (socket) socket->send_to(to, bytes);
        });
    }
};

TEST(LobbyServerLookup, TakesOnlyItsOwnAnswerFromTheServer) {
    const LookupFound with_lan{SocketAddress::from_ipv4({203, 0, 113, 5}, 27015),
                               SocketAddress::from_ipv4({192, 168, 1, 20}, 27016), beacon_of(entry())};
    LookupFound without_lan = with_lan;
    without_lan.lan_address.reset();
    Bytes bad_beacon = found_answer(NONCE, {192, 168, 1, 20}, 27016);
    // Offset 23 is the fourth byte of the beacon, the last of its magic, so the head stays right
    // and only decoding the beacon can fail.
    bad_beacon[23] = 'Q';
    Bytes head_only = found_answer(NONCE, {192, 168, 1, 20}, 27016);
    // Leaves the 20 bytes of the head and the first four of the beacon.
    head_only.resize(24);
    Bytes long_refusal = refusal(NONCE, 0);
    long_refusal.push_back(0);
    struct Row {
        const char* name;
        SocketAddress from;
        Bytes bytes;
        std::optional<LobbyServerLookup::State> after;  // none: not taken
    };
    // Each refused row differs from a good answer in one respect, so it shows which check stops
    // it. The LAN address counts only when both its address and its port are non-zero. Reasons 0
    // and 1 have failures of their own, and 7 and 255 both become Unsupported.
    const Row rows[] = {
        {"found, with the LAN address", SERVER, found_answer(NONCE, {192, 168, 1, 20}, 27016), with_lan},
        {"a LAN port of 0 hides the address", SERVER, found_answer(NONCE, {192, 168, 1, 20}, 0), without_lan},
        {"a LAN address of 0 hides the port", SERVER, found_answer(NONCE, {0, 0, 0, 0}, 27016), without_lan},
        {"from another address", SocketAddress::from_ipv4({10, 0, 0, 8}, 27500),
         found_answer(NONCE, {192, 168, 1, 20}, 27016), std::nullopt},
        {"from another port", SocketAddress::from_ipv4({10, 0, 0, 9}, 27501),
         found_answer(NONCE, {192, 168, 1, 20}, 27016), std::nullopt},
        {"from the server's address in IPv6", SocketAddress::from_ipv6({10, 0, 0, 9}, 27500),
         found_answer(NONCE, {192, 168, 1, 20}, 27016), std::nullopt},
        {"another nonce", SERVER, found_answer(NONCE + 2, {192, 168, 1, 20}, 27016), std::nullopt},
        {"24 bytes", SERVER, head_only, std::nullopt},
        {"a beacon that does not decode", SERVER, bad_beacon, std::nullopt},
        {"not found", SERVER, refusal(NONCE, 0), LookupFailure::NotFound},
        {"rate-limited", SERVER, refusal(NONCE, 1), LookupFailure::RateLimited},
        {"reason 7", SERVER, refusal(NONCE, 7), LookupFailure::Unsupported},
        {"reason 255", SERVER, refusal(NONCE, 255), LookupFailure::Unsupported},
        {"a refusal of another nonce", SERVER, refusal(NONCE ^ 0x100, 0), std::nullopt},
        {"a refusal of 10 bytes", SERVER, long_refusal, std::nullopt},
        {"a request", SERVER, test::LeWriter{}.text("GWDS").u8(1).u32(NONCE).raw(CODE).bytes, std::nullopt},
        {"nothing", SERVER, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh look-up, because a taken answer ends it and would make the
        // following rows fail.
        LobbyServerLookup lookup(SERVER, CODE, NONCE);
        SentLog log;
        log.step(lookup, 0);
        // Read after the first request has gone out, so the comparison below also shows that a
        // refused datagram leaves the count of tries alone.
        const LobbyServerLookup::State before = lookup.state;
        EXPECT_EQ(lookup.accept(row.from, row.bytes), row.after.has_value());
        EXPECT_EQ(lookup.state, row.after.value_or(before));
        // Once answered, the look-up takes nothing more.
        if (row.after) {
            // This answer has the right sender, nonce and beacon, so nothing but the finished
            // state can refuse it.
            EXPECT_FALSE(lookup.accept(SERVER, found_answer(NONCE, {192, 168, 1, 20}, 27016)));
        }
    }
    EXPECT_EQ(lookup_failure_text(LookupFailure::NotFound), "NotFound");
    EXPECT_EQ(lookup_failure_text(LookupFailure::RateLimited), "RateLimited");
    EXPECT_EQ(lookup_failure_text(LookupFailure::Unsupported), "Unsupported");
    EXPECT_EQ(lookup_failure_text(LookupFailure::NoAnswer), "NoAnswer");
}

TEST(LobbyServerLookup, AsksOnlyWhenARequestIsDue) {
    LobbyServerLookup lookup(SERVER, CODE, NONCE);
    SentLog log;
    log.step(lookup, 0);
    // One millisecond before the second request is due, so nothing is sent. The step at 1000 then
    // sends one request and does not catch up on those due at 400 and 800.
    log.step(lookup, 399);
    log.step(lookup, 1000);  // late: the next one is 400 ms after this
    log.step(lookup, 1399);
    log.step(lookup, 1400);
    // Stops the test here on a wrong count, since the lines below index the first three entries.
    ASSERT_EQ(log.sent.size(), 3u);
    EXPECT_EQ(log.sent[1].at, 1000u);
    EXPECT_EQ(log.sent[2].at, 1400u);
    EXPECT_EQ(log.sent[0].to, SERVER);
    // The nonce 0x12345679 goes out lowest byte first, between the byte 1 and the four characters
    // of the code.
    EXPECT_EQ(log.sent[0].bytes, (Bytes{'G', 'W', 'D', 'S', 1, 0x79, 0x56, 0x34, 0x12, 'K', '7', 'P', '9'}));
    // Ten tries less the three requests sent.
    EXPECT_EQ(std::get<LookupWaiting>(lookup.state).tries_left, 7u);

    // A look-up with one try or none left sends once more and gives up.
    for (const std::uint32_t tries : {1u, 0u}) {
        SCOPED_TRACE(tries);
        LobbyServerLookup last(SERVER, CODE, NONCE);
        // A new look-up is already waiting before its first step, which lets the count be set
        // here. Zero must act like one: counting down from it would wrap to a huge number of
        // tries.
        std::get<LookupWaiting>(last.state).tries_left = tries;
        SentLog once;
        once.step(last, 0);
        // A second request would fall due at 400, so this step shows that none follows.
        once.step(last, 400);
        EXPECT_EQ(once.sent.size(), 1u);
        EXPECT_EQ(last.state, LobbyServerLookup::State(LookupFailure::NoAnswer));
        EXPECT_FALSE(last.accept(SERVER, refusal(NONCE, 1))) << "no answer is taken after the last request";
    }
}

TEST(LobbyServerRegistration, WritesTheBeaconUnderItsOwnMagicWithTheLanAddress) {
    LobbyServerRegistration registration;
    registration.nonce = 0x0A0B'0C0D;
    const Bytes beacon = encode_lan_beacon(entry(), 0);
    // The eleven bytes after the beacon: the version, the nonce lowest byte first, the four
    // address bytes and the port. Port 27016 is 0x6988 and so ends as 0x88, 0x69.
    const Bytes tail_with = {1, 0x0D, 0x0C, 0x0B, 0x0A, 192, 168, 1, 20, 0x88, 0x69};
    const Bytes tail_without = {1, 0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0, 0, 0};
    const struct {
        const char* name;
        std::optional<SocketAddress> lan;
        const Bytes& tail;
    } rows[] = {
        {"a LAN address", SocketAddress::from_ipv4({192, 168, 1, 20}, 27016), tail_with},
        {"none", std::nullopt, tail_without},
        {"an IPv6 address has no place", SocketAddress::from_ipv6({0xFE, 0x80}, 27016), tail_without},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes datagram = registration.datagram(entry(), row.lan);
        // The size has to be settled first, because the comparison of the beacon below takes no
        // end for the datagram and would read past a shorter one.
        ASSERT_EQ(datagram.size(), beacon.size() + 11);
        EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 4), test::LeWriter{}.text("GWDR").bytes);
        // Only the first four bytes differ from a LAN beacon, so the comparison starts after the
        // magic on both sides.
        EXPECT_TRUE(std::equal(beacon.begin() + 4, beacon.end(), datagram.begin() + 4)) << "the beacon, echo 0";
        EXPECT_EQ(Bytes(datagram.end() - 11, datagram.end()), row.tail);
    }
}

// The nonce of a registration: after the beacon and the version byte.
std::uint32_t nonce_of(const Bytes& datagram) {
    // The nonce is followed by four address bytes and two port bytes, so it starts 4 + 4 + 2 = 10
    // bytes before the end, whatever the length of the beacon.
    const std::uint8_t* p = datagram.data() + datagram.size() - 10;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

Bytes registration_answer(std::uint32_t nonce, std::string_view code) {
    return test::LeWriter{}.text("GWDA").u32(nonce).text(code).bytes;
}

TEST(LobbyServerRegistration, TakesTheAnswerToTheCurrentNonceOnly) {
    std::optional<LobbyServerRegistration> registration = LobbyServerRegistration{};
    // The highest nonce, so that the step after the first accepted answer has to wrap around.
    registration->nonce = 0xFFFF'FFFF;
    EXPECT_EQ(current_short_code(std::nullopt, 0), std::nullopt);
    EXPECT_EQ(current_short_code(registration, 0), std::nullopt) << "no code before an answer";

    Bytes long_answer = registration_answer(0xFFFF'FFFF, "K7P9");
    long_answer.push_back(0);
    Bytes other_magic = registration_answer(0xFFFF'FFFF, "K7P9");
    other_magic[3] = 'T';
    // The lengths tried are 13 and 11 bytes, one either side of the valid 12. The changed magic
    // reads "GWDT", that of a look-up answer, and the last row is well formed but carries another
    // nonce.
    for (const Bytes& bytes : {long_answer, Bytes(long_answer.begin(), long_answer.end() - 2), other_magic,
                               registration_answer(0xFFFF'FFFD, "K7P9")})
        EXPECT_FALSE(registration->accept(bytes, 1000));
    // A refused answer must not move the nonce on, or the true answer, still on its way, would no
    // longer match.
    EXPECT_EQ(registration->nonce, 0xFFFF'FFFFu);

    const Bytes first = registration_answer(0xFFFF'FFFF, "K7P9");
    ASSERT_TRUE(registration->accept(first, 1000));
    const std::uint32_t next = 0xFFFF'FFFFu + REGISTRATION_NONCE_STEP;  // wraps
    EXPECT_EQ(registration->nonce, next);
    EXPECT_EQ(registration->nonce % 2, 1u) << "an odd nonce stays odd";
    EXPECT_EQ(nonce_of(registration->datagram(entry(), std::nullopt)), next) << "the next registration's nonce";
    // Taken at 1000, the code lasts 15000 ms and is still given at exactly 16000; one millisecond
    // later it is gone.
    EXPECT_EQ(current_short_code(registration, 16'000), "K7P9");
    EXPECT_EQ(current_short_code(registration, 16'001), std::nullopt);

    // The old answer again, after the nonce moved on, changes nothing.
    EXPECT_FALSE(registration->accept(first, 5000));
    // A repeated answer must not extend the code either: counted from 5000 the expiry would have
    // become 20000.
    EXPECT_EQ(registration->expiry_ms, 16'000u);
    ASSERT_TRUE(registration->accept(registration_answer(next, "ZZ22"), 5000));
    EXPECT_FALSE(registration->accept(first, 6000));
    EXPECT_EQ(current_short_code(registration, 20'000), "ZZ22");

    // The expiry saturates instead of wrapping to the past.
    const std::uint64_t late = std::numeric_limits<std::uint64_t>::max() - 10;
    // Without saturation, 15000 added to a time ten below the maximum would wrap to 14989 and the
    // new code would already have expired.
    ASSERT_TRUE(registration->accept(registration_answer(registration->nonce, "ABCD"), late));
    EXPECT_EQ(registration->expiry_ms, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(current_short_code(registration, std::numeric_limits<std::uint64_t>::max()), "ABCD");
}

// The length is passed apart from the beacon so that a row can announce more bytes than it holds.
// The head before the beacon takes 8 bytes: address 4, port 2, length 2.
Bytes directory_entry(std::array<std::uint8_t, 4> address, std::uint16_t port, const Bytes& beacon,
                      std::size_t length) {
    test::LeWriter w;
    w.raw(address).u16(port).u16(static_cast<std::uint16_t>(length)).raw(beacon);
    return w.bytes;
}

TEST(DirectoryAnswer, RejectsTheWholeAnswerForOneBadEntry) {
    OwnLobbyEntry second_entry = entry();
    second_entry.game_name = "Second";
    const Bytes one = encode_lan_beacon(entry(), 0);
    const Bytes two = encode_lan_beacon(second_entry, 0);
    // The count is written as given and not taken from the list, which lets a row claim more or
    // fewer entries than follow. The head takes 13 bytes: magic 4, echo 8, count 1.
    const auto answer = [](std::uint8_t count, std::initializer_list<Bytes> entries) {
        test::LeWriter w;
        w.text("GWDE").u64(0x8877'6655'4433'2211).u8(count);
        for (const Bytes& e : entries) w.raw(e);
        return w.bytes;
    };
    const Bytes first = directory_entry({192, 168, 1, 20}, 27016, one, one.size());
    const Bytes both = answer(2, {first, directory_entry({10, 0, 0, 7}, 27020, two, two.size())});
    Bytes bad_magic = two;
    bad_magic[0] = 'X';
    // Its entry will state this shortened length truthfully, so the bounds check passes and the
    // beacon decoder has to notice the missing byte.
    Bytes short_beacon(two.begin(), two.end() - 1);
    struct Row {
        const char* name;
        Bytes bytes;
        std::size_t entries;  // when it decodes
        bool decodes;
    };
    // The 12-byte row is one short of the head, and the row with another magic is a full 13 bytes
    // with a count of 0, so only the magic can refuse it. Where the second entry is bad, the good
    // first one must not be returned by itself.
    const Row rows[] = {
        {"two entries", both, 2, true},
        {"bytes after the entries are not read", answer(1, {first, {1, 2, 3}}), 1, true},
        {"no entries", answer(0, {}), 0, true},
        {"12 bytes", Bytes(both.begin(), both.begin() + 12), 0, false},
        {"another magic", Bytes{'G', 'W', 'D', 'L', 1, 2, 3, 4, 5, 6, 7, 8, 0}, 0, false},
        {"the last entry runs past the end", Bytes(both.begin(), both.end() - 1), 0, false},
        {"a length longer than what is left",
         answer(2, {first, directory_entry({10, 0, 0, 7}, 27020, two, two.size() + 1)}), 0, false},
        {"an entry's head cut by a byte", answer(2, {first, Bytes{10, 0, 0, 7, 0x8C, 0x69, 0}}), 0, false},
        {"more entries counted than sent", answer(3, {first}), 0, false},
        {"a beacon that does not decode",
         answer(2, {first, directory_entry({10, 0, 0, 7}, 27020, bad_magic, bad_magic.size())}), 0, false},
        {"a beacon cut inside its length",
         answer(2, {first, directory_entry({10, 0, 0, 7}, 27020, short_beacon, short_beacon.size())}), 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<DirectoryAnswer> read = decode_directory(row.bytes);
        ASSERT_EQ(read.has_value(), row.decodes);
        if (!read) continue;
        EXPECT_EQ(read->echo, 0x8877'6655'4433'2211u);
        ASSERT_EQ(read->entries.size(), row.entries);
        const std::vector<DirectoryEntry> listed{
            {SocketAddress::from_ipv4({192, 168, 1, 20}, 27016), beacon_of(entry())},
            {SocketAddress::from_ipv4({10, 0, 0, 7}, 27020), beacon_of(second_entry)}};
        // The expected list is the first row.entries of the two, so order is checked as well as
        // content.
        EXPECT_EQ(read->entries, std::vector<DirectoryEntry>(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(row.entries)));
    }
}

// Against the lobby server of lobby_server.py, each test with a server of
// its own on 127.0.0.1.
class AgainstLobbyServer : public ::testing::Test {
protected:
    // The server with `options`; none (and the test skipped or failed) when it cannot run.
    test::LobbyServerProcess* start(const std::vector<std::string>& options = {}) {
        // Null here is not yet a failure: START_SERVER asks the same question again and skips the
        // test.
        if (!test::have_program("python3")) return nullptr;
        // The fixture owns the process, so the pointer handed out stays good until the test ends.
        // Holding it by unique_ptr keeps it in place when a later start makes the vector grow.
        servers_.push_back(std::make_unique<test::LobbyServerProcess>(options));
        EXPECT_TRUE(servers_.back()->ready()) << servers_.back()->problem();
        return servers_.back()->ready() ? servers_.back().get() : nullptr;
    }
    // Port 0 lets the system choose a free port, so several sockets and tests can run side by
    // side.
    static NetSocket open() { return *NetSocket::bind("127.0.0.1:0"); }

    // Registers `own` from `socket` and takes the answer into `registration`.
    static void register_host(NetSocket& socket, const SocketAddress& server, LobbyServerRegistration& registration,
                              const OwnLobbyEntry& own, const std::optional<SocketAddress>& lan, std::uint64_t now) {
        // The assertions below need a function that returns nothing, so the new code and nonce
        // reach the caller through `registration`. The time `now` is the test's own and fixes the
        // expiry, however long the real answer takes.
        socket.send_to(server, registration.datagram(own, lan));
        const std::optional<Datagram> answer = test::wait_datagram(socket);
        ASSERT_TRUE(answer) << "no answer to the registration";
        ASSERT_TRUE(registration.accept(answer->bytes, now));
    }

    // Steps the look-up every 100 ms from 0 until it is no longer waiting,
    // sending through `socket` and offering it each answer.
    static SentLog run_lookup(LobbyServerLookup& lookup, NetSocket& socket, bool expect_answer = true) {
        SentLog log;
        // The time is counted, not slept. The limit of 10000 only guards against a look-up that
        // never ends, as ten requests 400 ms apart are over well before it.
        for (std::uint64_t now = 0; now <= 10'000 && std::holds_alternative<LookupWaiting>(lookup.state);
             now += 100) {
            const std::size_t before = log.sent.size();
            log.step(lookup, now, &socket);
            // An answer is awaited only after a step that sent something; steps in between would
            // wait for nothing. A silent server is not waited for at all.
            if (!expect_answer || log.sent.size() == before) continue;
            const std::optional<Datagram> answer = test::wait_datagram(socket);
            if (answer) {
                EXPECT_TRUE(lookup.accept(answer->from, answer->bytes));
            }
        }
        return log;
    }

private:
    std::vector<std::unique_ptr<test::LobbyServerProcess>> servers_;
};

// This must be a macro: the skip and the assertion return from the function they stand in, which
// has to be the test body. The skip comes first, so a missing python3 is not reported as a
// failure. The variable arguments join braced options again, since the preprocessor splits them at
// their commas.
#define START_SERVER(name, ...)                                                   \
    test::LobbyServerProcess* name = start(__VA_ARGS__);                          \
    if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed"; \
    ASSERT_TRUE(name)

TEST_F(AgainstLobbyServer, ARegistrationKeepsItsCodeFifteenSecondsAfterEachAnswer) {
    START_SERVER(server);
    NetSocket host = open();
    std::optional<LobbyServerRegistration> registration = LobbyServerRegistration{};
    registration->nonce = 0x0000'0101;
    register_host(host, server->address(), *registration, entry(), std::nullopt, 0);
    const std::optional<std::string> code = current_short_code(registration, 0);
    ASSERT_TRUE(code);
    // Normalising the text must give back the stored code, which shows that the two forms agree.
    EXPECT_EQ(normalise_short_code(*code), registration->code) << *code << " is a code of the alphabet";
    EXPECT_EQ(registration->nonce, 0x0000'0101u + REGISTRATION_NONCE_STEP);
    EXPECT_EQ(current_short_code(registration, 15'000), code);
    EXPECT_EQ(current_short_code(registration, 15'001), std::nullopt);

    // The next round, 5000 ms on, carries the new nonce and keeps the same code.
    register_host(host, server->address(), *registration, entry(), std::nullopt, 5000);
    EXPECT_EQ(current_short_code(registration, 20'000), code);
    EXPECT_EQ(current_short_code(registration, 20'001), std::nullopt);
    EXPECT_EQ(server->wait_received("GWDR", 2), 2u);
}

TEST_F(AgainstLobbyServer, ALookUpOfASeededCodeFindsBothAddressesAndTheBeacon) {
    // The seed gives the code, then the public address, then the LAN address after the slash.
    START_SERVER(server, {"--seed", "K7P9=203.0.113.5:27015/192.168.1.20:27016"});
    NetSocket joiner = open();
    LobbyServerLookup lookup(server->address(), CODE, NONCE);
    const SentLog log = run_lookup(lookup, joiner);
    EXPECT_EQ(log.sent.size(), 1u);
    const auto* found = std::get_if<LookupFound>(&lookup.state);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->public_address, SocketAddress::from_ipv4({203, 0, 113, 5}, 27015));
    EXPECT_EQ(found->lan_address, SocketAddress::from_ipv4({192, 168, 1, 20}, 27016));
    // The server's own beacon for a seeded host, "GWLB" at its front.
    EXPECT_EQ(found->beacon, (LanBeacon{0, 8, 1, 27015, 0x07000021, 4, 2, 8, false, "Seeded K7P9", "seeder"}));
}

TEST_F(AgainstLobbyServer, AJoinerFindsARegisteredHostUnderItsCode) {
    START_SERVER(server);
    NetSocket host = open();
    LobbyServerRegistration registration;
    const SocketAddress lan = SocketAddress::from_ipv4({192, 168, 1, 20}, 27016);
    register_host(host, server->address(), registration, entry(), lan, 0);

    NetSocket joiner = open();
    // The code comes from the server's answer to the host, so this joins both halves of the
    // protocol without a seeded entry.
    LobbyServerLookup lookup(server->address(), registration.code, NONCE);
    run_lookup(lookup, joiner);
    const auto* found = std::get_if<LookupFound>(&lookup.state);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->public_address, host.local_addr()) << "the address the registration came from";
    // This one was carried inside the registration, unlike the public address, so it comes back
    // although no socket here uses it.
    EXPECT_EQ(found->lan_address, lan);
    EXPECT_EQ(found->beacon, beacon_of(entry()));
}

TEST_F(AgainstLobbyServer, RefusalsBecomeTheirFailures) {
    const struct {
        std::vector<std::string> options;
        ShortCode code;
        LookupFailure failure;
    } rows[] = {
        {{}, ShortCode{'Z', 'Z', 'Z', 'Z'}, LookupFailure::NotFound},
        {{"--refuse", "0"}, CODE, LookupFailure::NotFound},
        {{"--refuse", "7"}, CODE, LookupFailure::Unsupported},
        {{"--rate-limit"}, CODE, LookupFailure::RateLimited},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options.empty() ? "an unknown code" : row.options[0]);
        std::vector<std::string> options = row.options;
        // K7P9 is seeded in every row, so the refusals asked for by an option cannot be mistaken
        // for an unknown code. Only the first row looks for a code that is not there.
        options.insert(options.end(), {"--seed", "K7P9=203.0.113.5:27015"});
        START_SERVER(server, options);
        NetSocket joiner = open();
        LobbyServerLookup lookup(server->address(), row.code, NONCE);
        const SentLog log = run_lookup(lookup, joiner);
        // A refusal is final, even for the rate limit: the look-up does not use its remaining
        // tries.
        EXPECT_EQ(log.sent.size(), 1u);
        EXPECT_EQ(lookup.state, LobbyServerLookup::State(row.failure));
    }
}

TEST_F(AgainstLobbyServer, ASilentServerIsAskedTenTimesThenGivenUp) {
    START_SERVER(server, {"--silent", "--seed", "K7P9=203.0.113.5:27015"});
    NetSocket joiner = open();
    LobbyServerLookup lookup(server->address(), CODE, NONCE);
    const SentLog log = run_lookup(lookup, joiner, false);
    ASSERT_EQ(log.sent.size(), LOOKUP_TRIES);
    // The requests leave at 0, 400 and so on up to 3600, as each step falls exactly on a due time
    // and no delay builds up.
    for (std::size_t k = 0; k < log.sent.size(); ++k) EXPECT_EQ(log.sent[k].at, 400 * k) << k;
    EXPECT_EQ(lookup.state, LobbyServerLookup::State(LookupFailure::NoAnswer)) << "when the tenth leaves";
    // The log shows only what the look-up handed over; the server's count shows that all ten
    // requests arrived.
    EXPECT_EQ(server->wait_received("GWDS", 10), 10u);
    EXPECT_FALSE(joiner.recv_from());
}

TEST_F(AgainstLobbyServer, TheDirectoryListsTheRegisteredGamesInOrder) {
    START_SERVER(server);
    OwnLobbyEntry second_entry = entry();
    second_entry.game_name = "Second";
    // Differs from the first entry in a flag as well as in its name, so mixed-up beacons would
    // show.
    second_entry.running = false;
    NetSocket first_host = open();
    NetSocket second_host = open();
    LobbyServerRegistration first;
    LobbyServerRegistration second;
    // Each call waits for its answer before the next one starts, so the server has the first host
    // listed before it hears of the second.
    register_host(first_host, server->address(), first, entry(), std::nullopt, 0);
    register_host(second_host, server->address(), second, second_entry, std::nullopt, 0);
    EXPECT_NE(first.code, second.code);

    NetSocket searcher = open();
    searcher.send_to(server->address(), test::LeWriter{}.text("GWDL").u32(NONCE).u32(1234).bytes);
    const std::optional<Datagram> answer = test::wait_datagram(searcher);
    ASSERT_TRUE(answer);
    const std::optional<DirectoryAnswer> directory = decode_directory(answer->bytes);
    ASSERT_TRUE(directory);
    // The server returns the eight bytes after the request's magic. Read as one number, lowest
    // byte first, the nonce fills the low half and 1234 the high half.
    EXPECT_EQ(directory->echo, std::uint64_t{1234} << 32 | NONCE);
    EXPECT_EQ(directory->entries, (std::vector<DirectoryEntry>{{first_host.local_addr(), beacon_of(entry())},
                                                               {second_host.local_addr(), beacon_of(second_entry)}}));
}

}  // namespace lobby_server_test
}  // namespace gw::net
