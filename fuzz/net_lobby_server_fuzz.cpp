// What a lobby server or anyone on the network may send a joiner, a host or
// a LAN search: the look-up answers, the registration answer and the
// directory. Nothing may read past the datagram; what a look-up takes must
// leave it answered, and a directory that decodes must hold only beacons
// that decode again when written back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/lobby_server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw::net;
    const std::span<const std::uint8_t> bytes(data, size);
    const SocketAddress server = SocketAddress::from_ipv4({127, 0, 0, 1}, 27500);
    // The nonce of the look-up is the datagram's own when it has one, so the
    // fuzzer reaches the found and failed states without guessing it.
    const std::uint32_t nonce = size >= 8 ? static_cast<std::uint32_t>(data[4] | data[5] << 8 | data[6] << 16 |
                                                                        static_cast<std::uint32_t>(data[7]) << 24)
                                          : 1;
    LobbyServerLookup lookup(server, ShortCode{'K', '7', 'P', '9'}, nonce);
    const bool taken = lookup.accept(server, bytes);
    if (taken == std::holds_alternative<LookupWaiting>(lookup.state)) __builtin_trap();
    if (lookup.accept(server, bytes)) __builtin_trap();

    LobbyServerRegistration registration;
    registration.nonce = nonce;
    if (registration.accept(bytes, 1000)) {
        if (!current_short_code(registration, 16'000) || current_short_code(registration, 16'001)) __builtin_trap();
        if (registration.accept(bytes, 2000)) __builtin_trap();
    }

    if (const std::optional<DirectoryAnswer> directory = decode_directory(bytes)) {
        if (directory->entries.size() > 255) __builtin_trap();
        for (const DirectoryEntry& entry : directory->entries) {
            const LanBeacon& b = entry.beacon;
            const OwnLobbyEntry own{b.game_name, b.host_name, b.map,     b.scenario, b.build, b.protocol_version,
                                    b.port,      b.running,   b.players, b.max_players};
            if (!decode_lan_beacon(encode_lan_beacon(own, b.echo))) __builtin_trap();
        }
    }
    return 0;
}
