// Match datagrams both ways: which byte strings are accepted as which kind,
// random messages of every kind through the encoder and back, the names and
// lists the encoder cuts, and three datagrams written by an independent
// Python reading of the layouts.
#include "net/datagram.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/bytes.hpp"
#include "support/le_writer.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace datagram_test {

using test::ByteVec;
using test::LeWriter;

// "WG", the kind and the zero byte.
LeWriter head(std::uint8_t kind) {
    // Four bytes in all, so payload offsets in these tests start at 4. The writer is returned by
    // value and later fields chain onto it.
    LeWriter w;
    w.u8('W').u8('G').u8(kind).u8(0);
    return w;
}
// A datagram of `kind` and `payload`, cut or padded with zeros to `len` bytes.
ByteVec datagram(std::uint8_t kind, std::size_t len, const ByteVec& payload = {}) {
    // The payload need not match `len`. A cut lets the same payload stand for a datagram that ends
    // early, and zero padding fills the fields a test does not care about.
    ByteVec b = head(kind).raw(payload).bytes;
    b.resize(len, 0);
    return b;
}

ByteVec encoded(const Message& m) {
    ByteVec out;
    encode_message(m, out);
    return out;
}

// The kind a decode gave, 0 for none.
int kind_of(const std::optional<Message>& m) { return m ? message_kind(*m) : 0; }

// The lower bound is tested from both sides: the least length decodes as its own kind, and one
// byte less decodes as nothing.
TEST(DecodeMessage, AcceptsEachKindFromItsLeastLength) {
    // The least length of each kind with a zero payload (a chunk needs one tick).
    const std::size_t least[22] = {0, 42, 677, 5, 19, 28, 8, 6, 6, 8, 6, 24, 13 + 448, 6, 4, 9, 8, 8, 9, 64, 11, 8};
    for (std::uint8_t kind = 1; kind <= 21; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        // A zero payload gives kind 4 an empty slot mask, so its 19-byte head is enough. A chunk's
        // tick count sits at offset 8, after the head and a 32-bit word, and must be 1 here: 13
        // bytes of head plus 16 records of 28 bytes make 461.
        ByteVec b = datagram(kind, least[kind], kind == 12 ? ByteVec{0, 0, 0, 0, 1} : ByteVec{});
        EXPECT_EQ(kind_of(decode_message(b)), kind);
        // A kind whose least length is 4 is nothing but the head, so there is no shorter form of
        // that kind to try. The table below covers a 3-byte datagram.
        if (least[kind] > 4) {
            b.pop_back();
            EXPECT_EQ(kind_of(decode_message(b)), 0);
        }
    }
}

TEST(DecodeMessage, TheAcceptanceTable) {
    ByteVec swapped = datagram(6, 8);
    std::swap(swapped[0], swapped[1]);
    // One slot and one tick announce a single record, which starts at offset 19 after the inputs
    // head. Its first byte is then set to 0x80, a value the decoder must refuse even though the
    // length is sufficient.
    ByteVec flag_80 = datagram(4, 20);
    flag_80[8] = 1;
    flag_80[10] = 1;
    flag_80[19] = 0x80;
    // `records` counts zero bytes, and a zero byte is a whole record in this kind, so 64 ticks of
    // one slot need just 64 bytes after the head. Two slots over two ticks need four, which is why
    // three are refused.
    auto inputs = [](std::uint16_t mask, std::uint8_t ticks, std::size_t records) {
        return head(4).u32(7).u16(mask).u8(ticks).u32(0xFFFFFFFF).u32(0).zeros(records).bytes;
    };
    // The payload holds one entry whatever `n` says, and `len` decides how much of it arrives. The
    // count is at offset 24 and an entry takes 5 bytes, so 25 + 5 = 30 holds one entry and `n` = 2
    // asks for too much. At 24 bytes the count itself is cut off and the message reads as having
    // no entries.
    auto catch_up = [](std::size_t len, std::uint8_t n) {
        return datagram(11, len, LeWriter{}.u32(1).u32(2).u64(3).u32(4).u8(n).u8(9).u32(77).bytes);
    };
    // With 448 bytes per tick, three ticks need 13 + 3 * 448 = 1357 bytes. Four would need 1805,
    // more than the 1400 bytes a datagram may have, so that count cannot be met.
    auto chunk = [](std::uint8_t ticks, std::size_t len) { return datagram(12, len, {0, 0, 0, 0, ticks}); };
    // The 16-bit count at offset 4 is followed by the bytes themselves, so 5 of them end at 6 + 5
    // = 11.
    auto lobby = [](std::uint16_t n, std::size_t len) { return datagram(10, len, LeWriter{}.u16(n).bytes); };
    // Only the low byte of `n` is written and the high byte stays zero, so rows must keep `n`
    // below 256. Values are 8 bytes each after an 11-byte head: two need 11 + 16 = 27.
    auto detail = [](std::uint16_t n, std::size_t len) { return datagram(20, len, {0, 0, 0, 0, 0, static_cast<std::uint8_t>(n), 0}); };
    struct Row {
        const char* name;
        ByteVec bytes;
        int kind;
        std::size_t items = 0;  // records, entries, bytes or values of the decoded message
    };
    // The rows come in pairs around a limit, the last accepted input beside the first refused one.
    // Bytes past the announced content are allowed, as in the 1400-byte keep-alive and the
    // one-tick chunk of 1400 bytes.
    const Row rows[] = {
        {"3 bytes", ByteVec{'W', 'G', 14}, 0},
        {"1400 bytes", datagram(6, 1400), 6},
        {"1401 bytes", datagram(6, 1401), 0},
        {"swapped magic", swapped, 0},
        {"kind 0 at 4 bytes", datagram(0, 4), 0},
        {"kind 0 at 8 bytes", datagram(0, 8), 0},
        {"kind 14 at 4 bytes", datagram(14, 4), 14},
        {"kind 22 at 4 bytes", datagram(22, 4), 0},
        {"kind 22 at 64 bytes", datagram(22, 64), 0},
        {"kind 6 at 4 bytes", datagram(6, 4), 0},
        {"refuse of 4 bytes", datagram(3, 4), 0},
        {"refuse of 5 bytes", datagram(3, 5), 3},
        {"inputs of 64 ticks", inputs(1, 64, 64), 4, 64},
        {"inputs of 65 ticks", inputs(1, 65, 65), 0},
        {"inputs of no slot", inputs(0, 9, 3), 4, 0},
        {"inputs a record short", inputs(0b11, 2, 3), 0},
        {"inputs with flag 0x80", flag_80, 0},
        {"catch-up of 24 bytes", catch_up(24, 0), 11, 0},
        {"catch-up of 25 bytes, n 0", catch_up(25, 0), 11, 0},
        {"catch-up of 30 bytes, n 1", catch_up(30, 1), 11, 1},
        {"catch-up of 30 bytes, n 2", catch_up(30, 2), 0},
        {"chunk of 0 ticks", chunk(0, 1400), 0},
        {"chunk of 4 ticks", chunk(4, 1400), 0},
        {"chunk of 3 ticks, 1356 bytes", chunk(3, 1356), 0},
        {"chunk of 3 ticks, 1357 bytes", chunk(3, 1357), 12, 48},
        {"chunk of 1 tick and more bytes", chunk(1, 1400), 12, 16},
        {"lobby of 5 in 10 bytes", lobby(5, 10), 0},
        {"lobby of 5 in 11 bytes", lobby(5, 11), 10, 5},
        {"hash detail of 2 in 26 bytes", detail(2, 26), 0},
        {"hash detail of 2 in 27 bytes", detail(2, 27), 20, 2},
        {"hello-accept of 676 bytes", datagram(2, 676), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::optional<Message> m = decode_message(r.bytes);
        // An assertion rather than an expectation, because the item check below means nothing for
        // the wrong kind. A failure ends the whole test, so later rows are not run.
        ASSERT_EQ(kind_of(m), r.kind);
        if (!m) continue;
        // Kinds without a list match none of the branches and stay at 0, the default in `Row`.
        std::size_t items = 0;
        if (const auto* i = std::get_if<InputsMessage>(&*m)) items = i->records.size();
        if (const auto* c = std::get_if<CatchUpMessage>(&*m)) items = c->entries.size();
        if (const auto* c = std::get_if<ChunkMessage>(&*m)) items = c->records.size();
        if (const auto* l = std::get_if<LobbyMessage>(&*m)) items = l->bytes.size();
        if (const auto* d = std::get_if<HashDetailMessage>(&*m)) items = d->values.size();
        EXPECT_EQ(items, r.items);
    }
    // The catch-up's one entry is (9, 77).
    const auto one = std::get<CatchUpMessage>(*decode_message(catch_up(30, 1)));
    EXPECT_EQ(one.entries, (std::vector<CatchUpEntry>{{9, 77}}));
}

// Draws for the random messages, counted so a failure can be replayed.
struct Draws {
    // The standard fixes the output of this engine for a given seed, so a seed and a count of
    // draws name the same state on every platform.
    std::mt19937_64 rng;
    std::uint64_t count = 0;
    std::uint64_t next() {
        ++count;
        return rng();
    }
    template <class T>
    T any() {
        return static_cast<T>(next());
    }
    // Plain modulo is used because the results of the standard distributions differ between
    // library implementations, which would break replay. The result is 0 to n - 1, and n = 0 gives
    // 0 without using up a draw.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

    // Valid UTF-8 of at most 31 bytes, sometimes with two-byte characters.
    std::string name() {
        // The generated characters run from 1 to 127, leaving out zero because a zero byte ends a
        // name on the wire. The two-byte character is added only when both bytes fit, so the name
        // never exceeds `want` and is never cut by the encoder.
        std::string s;
        const std::size_t want = below(32);
        while (s.size() < want) {
            if (below(4) == 0 && s.size() + 2 <= want) {
                s += "\u00E9";
            } else {
                s.push_back(static_cast<char>(1 + below(127)));
            }
        }
        return s;
    }
    InputRecord record() {
        InputRecord r;
        if (below(3) == 0) return r;  // quiet inputs are the usual case
        // Every 32-bit pattern can come up, NaNs included. A NaN is unequal to itself under plain
        // float comparison, so the round trip below needs records that compare by their bits.
        for (float& a : r.analog) a = std::bit_cast<float>(any<std::uint32_t>());
        r.word_a = any<std::uint16_t>();
        r.word_b = any<std::uint16_t>();
        r.byte_a = any<std::uint8_t>();
        r.byte_b = any<std::uint8_t>();
        r.byte_c = any<std::uint8_t>();
        r.byte_d = any<std::uint8_t>();
        r.byte_e = any<std::uint8_t>();
        if (below(2) == 0) r.choice = static_cast<std::uint8_t>(below(255));
        for (bool& b : r.buttons) b = below(2) == 1;
        for (bool& b : r.flags) b = below(2) == 1;
        return r;
    }
    std::vector<InputRecord> records(std::size_t n) {
        std::vector<InputRecord> out;
        for (std::size_t k = 0; k < n; ++k) out.push_back(record());
        return out;
    }
    MatchSettings settings() {
        MatchSettings s;
        for (MatchSlot& slot : s.slots) slot = {"", any<std::uint32_t>(), any<std::uint32_t>(), any<std::uint32_t>(), any<std::uint32_t>()};
        // Between 0 and 15 profiles. The encoded hello-accept is 677 bytes whatever the count, as
        // the size table in the round-trip test requires.
        s.bot_profiles.resize(below(16));
        for (BotProfile& p : s.bot_profiles)
            for (std::uint8_t& b : p.bytes) b = any<std::uint8_t>();
        for (std::uint32_t* w : {&s.enabled, &s.active, &s.team_play, &s.objective_scoring, &s.player_total,
                                 &s.scenario, &s.scenario_alt, &s.arena, &s.humans, &s.bots, &s.weapon_set,
                                 &s.spawn_rule, &s.player_overlay, &s.friendly_fire, &s.gun_turrets, &s.vehicles,
                                 &s.bonus_weapon, &s.destructibles, &s.locational_damage, &s.triple_damage})
            *w = any<std::uint32_t>();
        s.score_limit = any<std::int32_t>();
        s.duration = any<std::int32_t>();
        s.human_count = any<std::uint16_t>();
        s.running = static_cast<std::uint8_t>(below(2));
        s.running_word = any<std::uint16_t>();
        return s;
    }

    // Messages are built with braced lists, whose elements are evaluated left to right, so the
    // order of draws is fixed. Parenthesised constructor arguments would leave that order to the
    // compiler. Each draw stays within what the encoder can hold, since a cut list would not come
    // back equal.
    Message message(std::size_t kind) {
        switch (kind) {
            case 1: return HelloMessage{any<std::uint16_t>(), any<std::uint32_t>(), name()};
            case 2:
                return HelloAcceptMessage{any<std::uint16_t>(), any<std::uint32_t>(), name(), any<std::uint8_t>(),
                                          any<std::uint8_t>(), any<std::uint8_t>(), any<std::uint32_t>(), settings()};
            case 3: return RefuseMessage{any<std::uint8_t>()};
            case 4: {
                // One draw in eight forces an empty mask, which random bits would hardly ever
                // give. The tick count is found by dividing records by slots, so a message without
                // slots must have no records.
                const auto mask = below(8) == 0 ? std::uint16_t{0} : any<std::uint16_t>();
                const std::size_t n = static_cast<std::size_t>(std::popcount(mask));
                // Records of at most 29 bytes after the 19-byte head: 47 fit.
                const std::size_t ticks = n == 0 ? 0 : below(std::min<std::size_t>(64, 47 / n) + 1);
                return InputsMessage{any<std::uint32_t>(), mask, records(ticks * n), any<std::uint32_t>(),
                                     any<std::uint32_t>()};
            }
            case 5: return StateHashMessage{any<std::uint32_t>(), any<std::uint64_t>(), any<std::uint32_t>(), any<std::uint64_t>()};
            case 6: return KeepAliveMessage{any<std::uint32_t>()};
            case 7: return LeaveMessage{any<std::uint8_t>(), any<std::uint8_t>()};
            case 8: return RosterMessage{any<std::uint16_t>()};
            case 9: return GoMessage{any<std::uint32_t>()};
            case 10: {
                // At most 1394 bytes, which with the 6 bytes before them fill a datagram of 1400
                // exactly.
                std::vector<std::uint8_t> bytes(below(1395));
                for (std::uint8_t& b : bytes) b = any<std::uint8_t>();
                return LobbyMessage{bytes};
            }
            case 11: {
                CatchUpMessage m{any<std::uint32_t>(), any<std::uint32_t>(), any<std::uint64_t>(), any<std::uint32_t>(), {}};
                m.entries.resize(below(256));
                for (CatchUpEntry& e : m.entries) e = {any<std::uint8_t>(), any<std::uint32_t>()};
                return m;
            }
            case 12: {
                // One to three ticks, the range the decoder accepts, with records for all 16 slots
                // in each.
                const auto ticks = static_cast<std::uint8_t>(1 + below(3));
                return ChunkMessage{any<std::uint32_t>(), ticks, any<std::uint16_t>(), any<std::uint16_t>(),
                                    records(16u * ticks)};
            }
            case 13: return ChunkAckMessage{any<std::uint16_t>()};
            case 14: return JoinReadyMessage{};
            case 15: return JoinTickMessage{any<std::uint8_t>(), any<std::uint32_t>()};
            case 16: return PingMessage{any<std::uint32_t>()};
            case 17: return PongMessage{any<std::uint32_t>()};
            case 18: return DelayMessage{any<std::uint32_t>(), any<std::uint8_t>()};
            case 19: {
                ComponentHashMessage m{any<std::uint32_t>(), {}};
                for (std::uint64_t& h : m.hashes) h = any<std::uint64_t>();
                return m;
            }
            case 20: {
                HashDetailMessage m;
                m.values.resize(below(161));
                for (std::uint64_t& v : m.values) v = any<std::uint64_t>();
                m.tick = any<std::uint32_t>();
                m.detail = any<std::uint8_t>();
                return m;
            }
            default: return ResyncMessage{any<std::uint32_t>()};
        }
    }
};

// Forty rounds over all kinds, sharing one stream of draws. To replay a failure, seed the engine,
// discard the reported number of draws and ask for the reported kind.
TEST(EncodeMessage, RandomMessagesOfEveryKindComeBackEqual) {
    const std::uint64_t seed = 0x5EED0176;
    Draws draws{std::mt19937_64(seed)};
    // The sizes the encoder writes for the kinds without a list.
    const std::size_t fixed[22] = {0, 42, 677, 8, 0, 28, 8, 8, 8, 8, 0, 0, 0, 6, 4, 9, 8, 8, 9, 64, 0, 8};
    // Reused across messages of different sizes, so the encoder must replace what the buffer held.
    // Appending would show up as a wrong size or a failed decode.
    ByteVec out;
    for (int round = 0; round < 40; ++round) {
        for (std::size_t kind = 1; kind <= 21; ++kind) {
            const std::uint64_t at = draws.count;
            const Message m = draws.message(kind);
            SCOPED_TRACE(fmt::format("seed {:#x}, kind {}, after {} draws", seed, kind, at));
            encode_message(m, out);
            ASSERT_EQ(message_kind(m), kind);
            ASSERT_LE(out.size(), MAX_DATAGRAM_SIZE);
            // Zero marks a kind whose size depends on its content. Kinds 3, 7 and 8 are written as
            // 8 bytes although the decoder takes them from 5 or 6.
            if (fixed[kind] != 0) {
                EXPECT_EQ(out.size(), fixed[kind]);
            }
            const std::optional<Message> back = decode_message(out);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, m);
        }
    }
}

// Oversized input is shortened without an error, and the count on the wire must agree with what
// was kept, or the decode would fail.
TEST(EncodeMessage, CutsNamesAndListsToWhatADatagramHolds) {
    const std::string forty(40, 'n');
    const auto hello = std::get<HelloMessage>(*decode_message(encoded(HelloMessage{8, 1, forty})));
    EXPECT_EQ(hello.name, std::string(31, 'n'));

    // The 31st byte is the first of a two-byte character: its tail is lost.
    const std::string split = std::string(30, 'a') + "\u00E9";
    const ByteVec wire = encoded(HelloMessage{8, 1, split});
    // The name field starts at offset 10 and is 32 bytes long, the last being zero. The cut falls
    // on bytes, not characters, so a lone 0xC3 is sent and the decoder turns it into U+FFFD.
    EXPECT_EQ(wire[10 + 30], 0xC3);
    EXPECT_EQ(wire[10 + 31], 0);
    EXPECT_EQ(std::get<HelloMessage>(*decode_message(wire)).name, std::string(30, 'a') + "\uFFFD");

    // A field without a zero byte is all 32 bytes.
    std::array<std::uint8_t, 32> full{};
    full.fill('z');
    EXPECT_EQ(decode_name(full), std::string(32, 'z'));

    // The limit is 160 values, giving 11 + 160 * 8 = 1291 bytes. That is a cap on the count: one
    // more value would still fit a datagram.
    HashDetailMessage detail{std::vector<std::uint64_t>(200, 0x7FF8000000000001), 5, 3};
    const ByteVec detail_wire = encoded(detail);
    EXPECT_EQ(detail_wire.size(), 1291u);
    detail.values.resize(160);
    EXPECT_EQ(decode_message(detail_wire), Message(detail));

    CatchUpMessage catch_up{1, 2, 3, 4, std::vector<CatchUpEntry>(300, CatchUpEntry{1, 2})};
    const ByteVec catch_up_wire = encoded(catch_up);
    // The count is a single byte, so 255 entries are kept, in 25 + 255 * 5 = 1300 bytes.
    catch_up.entries.resize(255);
    EXPECT_EQ(decode_message(catch_up_wire), Message(catch_up));

    // An inputs message's tick count is its records over its slots.
    const ByteVec inputs = encoded(InputsMessage{0, 0b111, std::vector<InputRecord>(12), 0, 0});
    // Twelve records over the three slots of the mask give 4 ticks, stored at offset 10 after the
    // head, a 32-bit word and the mask.
    EXPECT_EQ(inputs[10], 4);
}

// The record of slot s at tick t, as wire_oracle.py writes it.
InputRecord oracle_record(std::size_t s, std::size_t t) {
    // The values vary with slot and tick so that a swapped field or record order shows. Slot 9 at
    // tick 3 has analog values 10.5, -0.0, 0 and 2.25, button 3 set, choice 9 and `word_a` 903.
    // The -0.0 equals 0.0 as a float but has other bits, so an encoder that tested for zero by
    // value would lose it. These formulas must stay in step with the script.
    InputRecord r;
    r.analog = {static_cast<float>(s) + static_cast<float>(t) * 0.5f, t == 3 ? -0.0f : 0.0f, 0.0f,
                0.25f * static_cast<float>(s)};
    for (std::size_t i = 0; i < 8; ++i) r.buttons[i] = i == t;
    r.flags = {t >= 2, false, t >= 2};
    r.byte_a = static_cast<std::uint8_t>(s);
    if (t % 2 == 1) r.choice = static_cast<std::uint8_t>(s);
    r.byte_d = 7;
    r.byte_e = static_cast<std::uint8_t>(t);
    r.word_a = static_cast<std::uint16_t>(100 * s + t);
    r.word_b = t == 2 ? 0xBEEF : 0;
    return r;
}

std::vector<Message> oracle_messages() {
    HelloAcceptMessage accept{8, 1, "host name \u00E9", 3, 4, 15, 0xDEADBEEF, {}};
    MatchSettings& s = accept.settings;
    s.running = 1;
    s.scenario_alt = 0x400;
    s.human_count = 3;
    s.enabled = 1;
    s.active = 1;
    s.player_total = 5;
    s.score_limit = -1;
    s.duration = 900;
    s.scenario = 0x20000004;
    s.arena = 0x7000021;
    s.humans = 3;
    s.bots = 2;
    s.weapon_set = 12;
    s.triple_damage = 2;
    s.spawn_rule = 1;
    s.player_overlay = 0;
    s.friendly_fire = 1;
    s.locational_damage = 1;
    // Each field follows its own pattern, so slot 9 gets 1, 11, 45 and 0. The empty slot name is
    // the same as in the random settings.
    for (std::uint32_t i = 0; i < 16; ++i) s.slots[i] = {"", i % 2, i + 2, i * 5, i < 8 ? 1u : 0u};
    s.running_word = 0x1234;
    s.gun_turrets = 1;
    s.vehicles = 2;
    s.bonus_weapon = 3;
    s.destructibles = 4;
    // Two profiles with neighbouring byte runs, 16 to 33 and 32 to 49, so a wrong stride or start
    // shows in the bytes.
    s.bot_profiles.resize(2);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t j = 0; j < 18; ++j) s.bot_profiles[k].bytes[j] = static_cast<std::uint8_t>((k + 1) * 16 + j);

    InputsMessage inputs{1000, 1 << 0 | 1 << 4 | 1 << 9, {}, 997, 0b1001};
    // Records go tick by tick, and within a tick by rising slot, matching the mask bits 0, 4 and
    // 9. That makes 12 records for 4 ticks.
    for (std::size_t t = 0; t < 4; ++t)
        for (const std::size_t slot : {0u, 4u, 9u}) inputs.records.push_back(oracle_record(slot, t));
    ChunkMessage chunk{500, 2, 3, 7, {}};
    for (std::size_t t = 0; t < 2; ++t)
        for (std::size_t slot = 0; slot < 16; ++slot) chunk.records.push_back(oracle_record(slot, t));
    return {accept, inputs, chunk};
}

ByteVec from_hex(std::string_view hex) {
    ByteVec out;
    // Two digits make one byte. The bound ignores an odd last digit and makes an empty string give
    // no bytes.
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(k, 2)), nullptr, 16)));
    return out;
}

// The random round trip cannot notice a mistake that encoder and decoder share, such as two fields
// swapped in both. Comparing with bytes made elsewhere does, in both directions.
TEST(EncodeMessage, WritesWhatAnIndependentPythonReadingWrites) {
    if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    int status = 0;
    const std::string out =
        test::run_command("python3 " + test::quoted(test::source_path("tests/support/net/wire_oracle.py")), &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    const std::vector<Message> messages = oracle_messages();
    const char* labels[] = {"hello_accept", "inputs", "chunk"};
    for (std::size_t k = 0; k < messages.size(); ++k) {
        std::string label, hex;
        // Each message is a label and its hex digits separated by white space, in the order of
        // `oracle_messages`. Too little output fails here instead of comparing empty strings.
        ASSERT_TRUE(lines >> label >> hex);
        SCOPED_TRACE(label);
        EXPECT_EQ(label, labels[k]);
        const ByteVec python = from_hex(hex);
        EXPECT_EQ(encoded(messages[k]), python);
        const std::optional<Message> read = decode_message(python);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, messages[k]);
    }
}

}  // namespace datagram_test
}  // namespace gw::net
