/*
 * Converts the lobby page's three records to and from fixed little-endian layouts, without keeping
 * any state between calls. Encoders and decoders share the same offsets, so a field moved on one
 * side moves on the other, but the readers list their words by hand and must follow the order of
 * the writers' tables. The set-up encoder writes its kind byte itself, whereas the state and event
 * encoders start at their magic and leave that byte to the sender. Decoders check the length
 * before reading fields, because the loads themselves check nothing.
 */
#include "net/lobby.hpp"

#include <algorithm>
#include <cstring>

#include "core/buf.hpp"
#include "core/text.hpp"
#include "net/wire.hpp"

namespace gw::net {

namespace {

// Stored at byte 4 of the state and event packets, and both decoders refuse any other value. The
// set-up record carries no version, so a change to its words cannot be detected by the receiver.
constexpr std::uint8_t LOBBY_VERSION = 1;
constexpr PacketMagic STATE_MAGIC{'G', 'W', 'L', 'S'};
constexpr PacketMagic EVENT_MAGIC{'G', 'W', 'L', 'E'};

// The set-up words in their order on the wire.
constexpr std::array<std::uint32_t LobbySetup::*, 14> SETUP_WORDS{
    &LobbySetup::scenario,  &LobbySetup::map, &LobbySetup::weapon_set, &LobbySetup::radar,
    &LobbySetup::friendly_fire, &LobbySetup::frag_limit, &LobbySetup::duration, &LobbySetup::cap,
    &LobbySetup::loc,       &LobbySetup::spawn, &LobbySetup::guns,     &LobbySetup::expl,
    &LobbySetup::grapple,   &LobbySetup::vehicles};
// 14 words of 4 bytes give 56; the kind byte in front makes the 57 of LOBBY_SETUP_SIZE, which is a
// separate constant and has to change along with the table.
constexpr std::size_t SETUP_WORDS_SIZE = SETUP_WORDS.size() * 4;

// Wire order of a bot's words. decode_lobby_state fills LobbyBotRow by position, so this table,
// the struct's declaration order and that reader must agree.
constexpr std::array<std::uint32_t LobbyBotRow::*, 8> BOT_WORDS{
    &LobbyBotRow::character, &LobbyBotRow::skill,     &LobbyBotRow::bot_a,     &LobbyBotRow::hp,
    &LobbyBotRow::bot_word3, &LobbyBotRow::bot_word4, &LobbyBotRow::bot_word5, &LobbyBotRow::bot_word6};

// Offsets inside the "GWLS" packet.
constexpr std::size_t STATE_SETUP_AT = 5;
constexpr std::size_t STATE_BOTS_AT = STATE_SETUP_AT + SETUP_WORDS_SIZE;  // 61
constexpr std::size_t BOT_ROW_SIZE = 2 + BOT_WORDS.size() * 4;             // 34
constexpr std::size_t STATE_PLAYERS_AT = STATE_BOTS_AT + LOBBY_BOT_ROWS * BOT_ROW_SIZE;  // 571
constexpr std::size_t PLAYER_ROW_SIZE = 2 + 3 * 4 + LOBBY_NAME_FIELD;                   // 46
// 61 + 15 * 34 = 571 and 571 + 16 * 46 = 1307. A changed word table, row count or name field stops
// the build here until the packet size is changed too.
static_assert(STATE_PLAYERS_AT + LOBBY_PLAYER_ROWS * PLAYER_ROW_SIZE == LOBBY_STATE_SIZE);

// Needs SETUP_WORDS_SIZE writable bytes at `p`; the caller guarantees them.
void store_setup(std::uint8_t* p, const LobbySetup& setup) {
    for (const auto word : SETUP_WORDS) {
        store_u32(p, setup.*word);
        p += 4;
    }
}

// Written out rather than walked, so the reader is straight-line loads.
LobbySetup load_setup(const std::uint8_t* p) {
    // The values land in the struct's declaration order, the last one read from bytes 52 to 55, so
    // the caller must have 56 readable bytes at `p`.
    return LobbySetup{le32(p),      le32(p + 4),  le32(p + 8),  le32(p + 12), le32(p + 16),
                      le32(p + 20), le32(p + 24), le32(p + 28), le32(p + 32), le32(p + 36),
                      le32(p + 40), le32(p + 44), le32(p + 48), le32(p + 52)};
}

// At most 31 bytes, cut at a byte even inside a character, so the field
// always ends in a zero.
void store_name(std::uint8_t* p, const std::string& name) {
    const std::size_t n = std::min(name.size(), LOBBY_NAME_FIELD - 1);
    // No terminator is written: the closing zero is there because encode_lobby_state starts from a
    // zero-filled buffer. A reused buffer would leave old bytes behind a short name.
    std::memcpy(p, name.data(), n);
}

}  // namespace

std::array<std::uint8_t, LOBBY_SETUP_SIZE> encode_lobby_setup(const LobbySetup& setup) {
    std::array<std::uint8_t, LOBBY_SETUP_SIZE> out{};
    out[0] = LOBBY_SETUP_KIND;
    store_setup(out.data() + 1, setup);
    return out;
}

std::optional<LobbySetup> decode_lobby_setup(std::span<const std::uint8_t> payload) {
    // Longer payloads pass and their extra bytes are ignored, unlike the exact lengths of the
    // other two records. The kind byte is skipped, not compared, so the caller must already have
    // chosen by it.
    if (payload.size() < LOBBY_SETUP_SIZE) return std::nullopt;
    return load_setup(payload.data() + 1);
}

std::vector<std::uint8_t> encode_lobby_state(const LobbyState& state) {
    std::vector<std::uint8_t> out(LOBBY_STATE_SIZE, 0);
    std::uint8_t* p = out.data();
    std::copy(STATE_MAGIC.begin(), STATE_MAGIC.end(), p);
    p[4] = LOBBY_VERSION;
    store_setup(p + STATE_SETUP_AT, state.setup);
    for (std::size_t k = 0; k < LOBBY_BOT_ROWS; ++k) {
        const LobbyBotRow& bot = state.bots[k];
        std::uint8_t* row = p + STATE_BOTS_AT + k * BOT_ROW_SIZE;
        row[0] = bot.enabled ? 1 : 0;
        row[1] = bot.team ? 1 : 0;
        // Word w sits behind the two flag bytes at 2 + 4 * w; the eighth starts at 30 and ends the
        // 34-byte row.
        for (std::size_t w = 0; w < BOT_WORDS.size(); ++w) store_u32(row + 2 + 4 * w, bot.*BOT_WORDS[w]);
    }
    for (std::size_t k = 0; k < LOBBY_PLAYER_ROWS; ++k) {
        const LobbyPlayerRow& player = state.players[k];
        std::uint8_t* row = p + STATE_PLAYERS_AT + k * PLAYER_ROW_SIZE;
        row[0] = player.present ? 1 : 0;
        row[1] = player.ready ? 1 : 0;
        store_u32(row + 2, player.team);
        store_u32(row + 6, player.character);
        store_u32(row + 10, player.player_word);
        // 14 is the two flags plus three words, which leaves exactly the 32-byte name field up to
        // the end of the row.
        store_name(row + 14, player.name);
    }
    return out;
}

std::optional<LobbyState> decode_lobby_state(std::span<const std::uint8_t> bytes) {
    if (!starts_with_magic(bytes, STATE_MAGIC)) return std::nullopt;
    // The size test has to come first, since indexing a span is unchecked.
    if (bytes.size() < 5 || bytes[4] != LOBBY_VERSION) return std::nullopt;
    // Every field lies at a fixed place, so a packet of any other length is
    // either cut short or carries something this layout does not have.
    if (bytes.size() != LOBBY_STATE_SIZE) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    LobbyState state;
    state.setup = load_setup(p + STATE_SETUP_AT);
    for (std::size_t k = 0; k < LOBBY_BOT_ROWS; ++k) {
        const std::uint8_t* row = p + STATE_BOTS_AT + k * BOT_ROW_SIZE;
        // Any non-zero flag byte reads as true, although the encoder writes only 0 or 1.
        state.bots[k] = LobbyBotRow{row[0] != 0,     row[1] != 0,     le32(row + 2),  le32(row + 6),
                                    le32(row + 10),  le32(row + 14),  le32(row + 18), le32(row + 22),
                                    le32(row + 26),  le32(row + 30)};
    }
    for (std::size_t k = 0; k < LOBBY_PLAYER_ROWS; ++k) {
        const std::uint8_t* row = p + STATE_PLAYERS_AT + k * PLAYER_ROW_SIZE;
        state.players[k] = LobbyPlayerRow{
            row[0] != 0,   row[1] != 0,   le32(row + 2), le32(row + 6), le32(row + 10),
            decode_lobby_name(std::span<const std::uint8_t, LOBBY_NAME_FIELD>(row + 14, LOBBY_NAME_FIELD))};
    }
    return state;
}

std::string decode_lobby_name(std::span<const std::uint8_t, LOBBY_NAME_FIELD> field) {
    // One pass finds the end and whether the name is plain ASCII, which is
    // valid as it stands; only other names go through the UTF-8 reader.
    std::size_t n = 0;
    bool ascii = true;
    // A name cut by store_name can end inside a character: a two-byte one starting at byte 30
    // keeps only its first byte, which is not ASCII and so sends the name to utf8_lossy. An empty
    // field stays ASCII and yields an empty string.
    for (; n < field.size() && field[n] != 0; ++n) ascii = ascii && field[n] < 0x80;
    if (ascii) return std::string(reinterpret_cast<const char*>(field.data()), n);
    return utf8_lossy(field.first(n));
}

std::array<std::uint8_t, LOBBY_EVENT_SIZE> encode_lobby_event(const LobbyEvent& event) {
    std::array<std::uint8_t, LOBBY_EVENT_SIZE> out{};
    std::copy(EVENT_MAGIC.begin(), EVENT_MAGIC.end(), out.begin());
    out[4] = LOBBY_VERSION;
    // The low byte goes first: slot 3 changing its ready state has kind 0x0203, sent as 03 02. The
    // value follows at 7 and ends the 11 bytes.
    store_u16(out.data() + 5, event.kind);
    store_u32(out.data() + 7, event.value);
    return out;
}

std::optional<LobbyEvent> decode_lobby_event(std::span<const std::uint8_t> bytes) {
    // The exact length is tested first, so the reads at 4, 5 and 7 stay inside the packet.
    if (bytes.size() != LOBBY_EVENT_SIZE || !starts_with_magic(bytes, EVENT_MAGIC) || bytes[4] != LOBBY_VERSION)
        return std::nullopt;
    return LobbyEvent{le16(bytes.data() + 5), le32(bytes.data() + 7)};
}

}  // namespace gw::net
