// The messages the game sends to the other machines of a match through its
// session.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace gw::net {

// The state-hash datagram: this tick's combined hash and the previous announced pair.
struct StateHashMessage {
    std::uint32_t tick = 0;
    std::uint64_t hash = 0;
    std::uint32_t previous_tick = 0;
    std::uint64_t previous_hash = 0;
    bool operator==(const StateHashMessage&) const = default;
};
// The seven component hashes of a tick.
struct ComponentHashMessage {
    std::uint32_t tick = 0;
    std::array<std::uint64_t, 7> hashes{};
    bool operator==(const ComponentHashMessage&) const = default;
};
// A list of 8-byte detail values of one component of a tick.
struct HashDetailMessage {
    std::vector<std::uint64_t> values;
    std::uint32_t tick = 0;
    std::uint8_t detail = 0;
    bool operator==(const HashDetailMessage&) const = default;
};
using Message = std::variant<StateHashMessage, ComponentHashMessage, HashDetailMessage>;

}  // namespace gw::net
