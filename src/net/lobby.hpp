// The lobby page as it travels between the machines of a lobby, inside the
// payload of a lobby datagram whose first byte names the record: the host's
// set-up words (0), the lobby state the host publishes (2) and a client's
// change to its own row (3). All integers are little-endian. Every decoder
// answers none for anything malformed; nothing here is range-checked beyond
// the layout, the front end gives the values their meaning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gw::net {

// The payload's first byte.
inline constexpr std::uint8_t LOBBY_SETUP_KIND = 0;
inline constexpr std::uint8_t LOBBY_STATE_KIND = 2;
inline constexpr std::uint8_t LOBBY_EVENT_KIND = 3;

inline constexpr std::size_t LOBBY_SETUP_SIZE = 57;  // the kind byte and 14 words
inline constexpr std::size_t LOBBY_STATE_SIZE = 1307;  // after the kind byte
inline constexpr std::size_t LOBBY_EVENT_SIZE = 11;    // after the kind byte
inline constexpr std::size_t LOBBY_NAME_FIELD = 32;
inline constexpr std::size_t LOBBY_PLAYER_ROWS = 16;
inline constexpr std::size_t LOBBY_BOT_ROWS = 15;

// The host's choices for the match, in their order on the wire.
struct LobbySetup {
    std::uint32_t scenario = 0;
    std::uint32_t map = 0;
    std::uint32_t weapon_set = 0;
    std::uint32_t radar = 0;
    std::uint32_t friendly_fire = 0;
    std::uint32_t frag_limit = 0;
    std::uint32_t duration = 0;  // minutes
    std::uint32_t cap = 0;       // the two player-mod words
    std::uint32_t loc = 0;
    std::uint32_t spawn = 0;     // the five enviro-mod words
    std::uint32_t guns = 0;
    std::uint32_t expl = 0;
    std::uint32_t grapple = 0;
    std::uint32_t vehicles = 0;
    bool operator==(const LobbySetup&) const = default;
};

struct LobbyPlayerRow {
    bool present = false;
    bool ready = false;
    std::uint32_t team = 0;
    std::uint32_t character = 0;
    std::uint32_t player_word = 0;  // shown after the name as milliseconds
    std::string name;
    bool operator==(const LobbyPlayerRow&) const = default;
};

struct LobbyBotRow {
    bool enabled = false;
    bool team = false;  // team 0 or team 1
    std::uint32_t character = 0;
    std::uint32_t skill = 0;
    std::uint32_t bot_a = 0;
    std::uint32_t hp = 0;
    std::uint32_t bot_word3 = 0;
    std::uint32_t bot_word4 = 0;
    std::uint32_t bot_word5 = 0;
    std::uint32_t bot_word6 = 0;
    bool operator==(const LobbyBotRow&) const = default;
};

// The lobby page as the host publishes it; row k of `players` is slot k.
struct LobbyState {
    std::array<LobbyPlayerRow, LOBBY_PLAYER_ROWS> players{};
    std::array<LobbyBotRow, LOBBY_BOT_ROWS> bots{};
    LobbySetup setup;
    bool operator==(const LobbyState&) const = default;
};

// A client's change to its own row: the slot in the low byte of `kind`, what
// changed in the high byte (0 character, 1 team, 2 ready), the new value.
struct LobbyEvent {
    std::uint16_t kind = 0;
    std::uint32_t value = 0;

    std::uint8_t slot() const { return static_cast<std::uint8_t>(kind); }
    std::uint8_t change() const { return static_cast<std::uint8_t>(kind >> 8); }
    // The front end's 64-bit form: kind above value.
    std::uint64_t bits() const { return std::uint64_t{kind} << 32 | value; }
    bool operator==(const LobbyEvent&) const = default;
};

// The whole set-up payload, its kind byte first.
std::array<std::uint8_t, LOBBY_SETUP_SIZE> encode_lobby_setup(const LobbySetup& setup);
// Reads the 56 bytes after the kind byte; none below 57 bytes.
std::optional<LobbySetup> decode_lobby_setup(std::span<const std::uint8_t> payload);

// The 1307-byte "GWLS" packet that follows the kind byte.
std::vector<std::uint8_t> encode_lobby_state(const LobbyState& state);
// None unless `bytes` is exactly one "GWLS" packet of version 1.
std::optional<LobbyState> decode_lobby_state(std::span<const std::uint8_t> bytes);
// A 32-byte name field: the bytes up to the first zero (all 32 without one),
// each invalid UTF-8 sequence replaced.
std::string decode_lobby_name(std::span<const std::uint8_t, LOBBY_NAME_FIELD> field);

// The 11-byte "GWLE" packet that follows the kind byte.
std::array<std::uint8_t, LOBBY_EVENT_SIZE> encode_lobby_event(const LobbyEvent& event);
// None unless `bytes` is exactly one "GWLE" packet of version 1.
std::optional<LobbyEvent> decode_lobby_event(std::span<const std::uint8_t> bytes);

}  // namespace gw::net
