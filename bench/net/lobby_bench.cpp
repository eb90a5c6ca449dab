// The lobby page's reader and the LAN answer, each against a bare stand-in
// in the same run: `decode_lobby_state` of a full page against a reader of
// the same 1307 bytes with raw little-endian loads and no checks (names
// copied), and `answer_lan_query` against copying a query's 12 bytes and a
// fixed 46-byte beacon into a new buffer. Items are packets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/lan_beacon.hpp"
#include "net/lobby.hpp"

namespace {

using namespace gw::net;

// Sets the first flag and every value of all the bot and player rows, so both readers have a full
// page to copy. The longest name is "Pilot number 15", 15 characters in a field of 32 bytes.
LobbyState full_page() {
    LobbyState s;
    s.setup = LobbySetup{1, 0x07000021, 3, 1, 0, 10, 5, 2, 1, 4, 6, 7, 8, 9};
    for (std::uint32_t k = 0; k < LOBBY_BOT_ROWS; ++k)
        s.bots[k] = LobbyBotRow{true, k % 2 == 1, k, 5, 100, 200, 1, 2, 3, 4};
    for (std::uint32_t k = 0; k < LOBBY_PLAYER_ROWS; ++k)
        s.players[k] = LobbyPlayerRow{true, k % 2 == 0, k % 2, k, 40 + k, "Pilot number " + std::to_string(k)};
    return s;
}

// Copies the bytes because the words are not aligned: the first one read starts at byte 5. The
// value comes out in the machine's own byte order, so it matches the layout only on a
// little-endian machine.
std::uint32_t raw32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// The straight-line reader: the layout's loads, no checks.
LobbyState read_raw(const std::uint8_t* p) {
    LobbyState s;
    // Five bytes precede the setup. Its 14 words take 56 bytes, so the bot rows start at 5 + 56 =
    // 61.
    const std::uint8_t* w = p + 5;
    s.setup = LobbySetup{raw32(w),      raw32(w + 4),  raw32(w + 8),  raw32(w + 12), raw32(w + 16),
                         raw32(w + 20), raw32(w + 24), raw32(w + 28), raw32(w + 32), raw32(w + 36),
                         raw32(w + 40), raw32(w + 44), raw32(w + 48), raw32(w + 52)};
    for (std::size_t k = 0; k < LOBBY_BOT_ROWS; ++k) {
        // A bot row is 2 flag bytes and 8 words, 34 bytes. The 15 rows end at 61 + 15 * 34 = 571,
        // where the player rows start.
        const std::uint8_t* r = p + 61 + 34 * k;
        s.bots[k] = LobbyBotRow{r[0] != 0,     r[1] != 0,     raw32(r + 2),  raw32(r + 6),  raw32(r + 10),
                                raw32(r + 14), raw32(r + 18), raw32(r + 22), raw32(r + 26), raw32(r + 30)};
    }
    for (std::size_t k = 0; k < LOBBY_PLAYER_ROWS; ++k) {
        // A player row is 2 flag bytes, 3 words and a 32-byte name, 46 bytes. Sixteen of them end
        // at 571 + 736 = 1307, the page's size.
        const std::uint8_t* r = p + 571 + 46 * k;
        const char* name = reinterpret_cast<const char*>(r + 14);
        // A name that fills its field has no zero after it, so the length search must stop at 32.
        s.players[k] = LobbyPlayerRow{r[0] != 0, r[1] != 0, raw32(r + 2), raw32(r + 6), raw32(r + 10),
                                      std::string(name, strnlen(name, 32))};
    }
    return s;
}

void decode_page(benchmark::State& state) {
    const std::vector<std::uint8_t> packet = encode_lobby_state(full_page());
    for (auto _ : state) {
        // Makes the compiler assume the bytes may have changed, so the read cannot be moved out of
        // the loop.
        benchmark::DoNotOptimize(packet.data());
        std::optional<LobbyState> read = decode_lobby_state(packet);
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations());
}

void raw_page(benchmark::State& state) {
    const std::vector<std::uint8_t> packet = encode_lobby_state(full_page());
    for (auto _ : state) {
        benchmark::DoNotOptimize(packet.data());
        LobbyState read = read_raw(packet.data());
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations());
}

const std::vector<std::uint8_t> QUERY{'G', 'W', 'L', 'Q', 1, 2, 3, 4, 5, 6, 7, 8};

OwnLobbyEntry entry() {
    OwnLobbyEntry e;
    // The name's length sets the beacon's size, so another name needs new figures here and in the
    // comment at the top.
    e.game_name = "Player's game";  // 31 + 14 + 1 + 0: a beacon of 46 bytes
    e.map = 0x07000021;
    e.port = 27020;
    e.players = 1;
    return e;
}

void answer_query(benchmark::State& state) {
    const OwnLobbyEntry own = entry();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QUERY.data());
        std::optional<std::vector<std::uint8_t>> beacon = answer_lan_query(QUERY, own);
        benchmark::DoNotOptimize(beacon);
    }
    state.SetItemsProcessed(state.iterations());
}

void copy_beacon(benchmark::State& state) {
    const std::vector<std::uint8_t> fixed = encode_lan_beacon(entry(), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QUERY.data());
        std::vector<std::uint8_t> beacon(fixed);
        // Overwrites bytes 4 to 11 with the query's last eight; the next copy adds its first four,
        // 12 bytes in all. The result only has to cost the same copying, and it starts with the
        // query's "GWLQ".
        std::memcpy(beacon.data() + 4, QUERY.data() + 4, 8);
        std::memcpy(beacon.data(), QUERY.data(), 4);
        benchmark::DoNotOptimize(beacon);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(decode_page);
BENCHMARK(raw_page);
BENCHMARK(answer_query);
BENCHMARK(copy_beacon);
