// What the session's own steps report to its poll, one record per happening
// in the order they arose; the poll turns them into the front end's events.
// The alternatives keep their table order: the index is the event's number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "net/input_record.hpp"
#include "net/match_settings.hpp"
#include "net/session_config.hpp"

namespace gw::net {

struct SessionEvent {
    struct FirstPoll {
        bool operator==(const FirstPoll&) const = default;
    };
    // A new peer admitted before the match started.
    struct PeerJoined {
        std::string name;
        std::uint8_t slot = 0;
        bool operator==(const PeerJoined&) const = default;
    };
    // 0 version, 1 build, 2 started, 3 full.
    struct Refused {
        std::uint8_t reason = 0;
        bool operator==(const Refused&) const = default;
    };
    struct Accepted {
        MatchSettings settings;
        std::uint8_t slot = 0;
        std::uint32_t seed = 0;
        std::uint32_t input_delay = 0;
        bool operator==(const Accepted&) const = default;
    };
    struct Started {
        std::uint32_t start_tick = 0;
        bool operator==(const Started&) const = default;
    };
    struct RosterChanged {
        std::array<bool, SLOT_COUNT> present{};
        bool operator==(const RosterChanged&) const = default;
    };
    struct Stalled {
        std::uint32_t tick = 0;
        std::vector<std::uint8_t> slots;
        bool operator==(const Stalled&) const = default;
    };
    struct Resumed {
        std::uint32_t tick = 0;
        bool operator==(const Resumed&) const = default;
    };
    // `slot` names the peer whose hash differed (0 on a joiner: the host).
    struct HashMismatch {
        std::uint64_t local_hash = 0;
        std::uint64_t remote_hash = 0;
        std::uint32_t tick = 0;
        std::uint8_t slot = 0;
        bool operator==(const HashMismatch&) const = default;
    };
    struct DesyncUnrepaired {
        std::uint32_t tick = 0;
        bool operator==(const DesyncUnrepaired&) const = default;
    };
    // From a known peer only; `slot` names it.
    struct HashComponents {
        std::uint32_t tick = 0;
        std::array<std::uint64_t, 7> hashes{};
        std::uint8_t slot = 0;
        bool operator==(const HashComponents&) const = default;
    };
    // The values as the eight bytes of each double, as they travelled.
    struct HashDetail {
        std::uint32_t tick = 0;
        std::uint8_t component = 0;
        std::vector<std::uint64_t> values;
        std::uint8_t slot = 0;
        bool operator==(const HashDetail&) const = default;
    };
    struct PeerLeft {
        std::uint8_t slot = 0;
        DropReason reason = DropReason::Graceful;
        bool operator==(const PeerLeft&) const = default;
    };
    struct HostLost {
        bool operator==(const HostLost&) const = default;
    };
    struct HostLeft {
        bool operator==(const HostLeft&) const = default;
    };
    struct MatchEnded {
        DropReason reason = DropReason::MatchEnded;
        bool operator==(const MatchEnded&) const = default;
    };
    struct LobbyData {
        std::vector<std::uint8_t> payload;
        std::uint8_t slot = 0;
        bool operator==(const LobbyData&) const = default;
    };
    struct PeerCatchingUp {
        std::string name;
        std::uint8_t slot = 0;
        bool operator==(const PeerCatchingUp&) const = default;
    };
    struct CatchUpReady {
        AcceptedSettings settings;
        std::vector<TickRow> rows;
        std::uint8_t local_slot = 0;
        std::uint32_t base_tick = 0;
        std::uint32_t target_tick = 0;
        std::uint64_t hash = 0;
        bool operator==(const CatchUpReady&) const = default;
    };
    struct SlotJoins {
        std::uint32_t tick = 0;
        std::uint8_t slot = 0;
        bool operator==(const SlotJoins&) const = default;
    };

    using Value = std::variant<FirstPoll, PeerJoined, Refused, Accepted, Started, RosterChanged, Stalled, Resumed,
                               HashMismatch, DesyncUnrepaired, HashComponents, HashDetail, PeerLeft, HostLost,
                               HostLeft, MatchEnded, LobbyData, PeerCatchingUp, CatchUpReady, SlotJoins>;
    Value value;

    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, SessionEvent> && std::is_constructible_v<Value, T>)
    SessionEvent(T&& event) : value(std::forward<T>(event)) {}  // every alternative converts
    bool operator==(const SessionEvent&) const = default;
};

using SessionEvents = std::vector<SessionEvent>;

}  // namespace gw::net
