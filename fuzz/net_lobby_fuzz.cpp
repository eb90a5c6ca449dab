// What the machines of a lobby send each other, and what a LAN answers: the
// set-up words, the lobby state, the lobby event, the beacon, and the text
// of "net.txt". What decodes must encode to bytes that decode again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "net/lan_beacon.hpp"
#include "net/lobby.hpp"
#include "net/net_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw::net;
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto setup = decode_lobby_setup(bytes))
        if (decode_lobby_setup(encode_lobby_setup(*setup)) != setup) __builtin_trap();
    if (const auto state = decode_lobby_state(bytes)) {
        const auto again = decode_lobby_state(encode_lobby_state(*state));
        if (!again || again->setup != state->setup || again->bots != state->bots) __builtin_trap();
    }
    if (const auto event = decode_lobby_event(bytes))
        if (decode_lobby_event(encode_lobby_event(*event)) != event) __builtin_trap();
    if (const auto beacon = decode_lan_beacon(bytes)) {
        OwnLobbyEntry entry{beacon->game_name, beacon->host_name, beacon->map,  beacon->scenario, beacon->build,
                            beacon->protocol_version, beacon->port, beacon->running, beacon->players,
                            beacon->max_players};
        const auto again = decode_lan_beacon(encode_lan_beacon(entry, beacon->echo));
        if (!again || again->echo != beacon->echo || again->map != beacon->map) __builtin_trap();
    }
    if (const auto answer = answer_lan_query(bytes, OwnLobbyEntry{}))
        if (!decode_lan_beacon(*answer)) __builtin_trap();
    (void)parse_net_txt(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
