/*
 * Decodes the guard tables of the game executable into plain vectors. Each loader looks its tables
 * up by symbol name, checks that their bytes lie in the image and reads little-endian records at
 * fixed offsets; a missing symbol or an address outside the image ends the load with an error
 * instead of a partial result. The animation tables are then queried through transition and
 * resolve, which share one first-match search and differ in what they do when a state has no
 * answer.
 */
#include "formats/exe/drone.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/core.h>

#include "formats/exe/executable.hpp"

namespace gw {
namespace {

// Only the first two words of the 12 bytes are decoded: the flag word at offset 0 and the routine
// address at offset 4.
constexpr std::size_t SETTING_SIZE = 12;

// The bytes of a table whose symbol was found, or "{address} outside the image".
FormatResult<Bytes> table_in_image(const Executable& exe, SymbolValue symbol) {
    auto bytes = exe.bytes_at(symbol.value, symbol.size);
    if (!bytes) return std::unexpected(FormatError::invalid(fmt::format("{:#x} outside the image", symbol.value)));
    return *bytes;
}

// Cutting at the first "__" drops what follows the plain name: "Init__Fv" gives "Init". A name
// that begins with "__" gives an empty string, which is not the same as no name.
std::optional<std::string> routine_name(const Executable& exe, std::uint32_t address) {
    if (address == 0) return std::nullopt;
    const ElfSymbol* s = exe.sized_symbol_at(address);
    if (!s) return std::nullopt;
    const std::size_t cut = s->name.find("__");
    return cut == std::string::npos ? s->name : s->name.substr(0, cut);
}

}  // namespace

// All three tables are located before anything is decoded.
FormatResult<DroneTypes> load_drone_type_settings(const Executable& exe) {
    GW_TRY(const SymbolValue descs_sym, exe.symbol("bitDescs"));
    GW_TRY(const SymbolValue masks_sym, exe.symbol("bitMasks"));
    GW_TRY(const Bytes descs, table_in_image(exe, descs_sym));
    GW_TRY(const Bytes masks, table_in_image(exe, masks_sym));
    GW_TRY(const SymbolValue settings_sym, exe.symbol("DroneTypeSettings"));
    GW_TRY(const Bytes settings, table_in_image(exe, settings_sym));

    DroneTypes out;
    out.settings.reserve(settings.size() / SETTING_SIZE);
    // The division drops a partial last record: 40 bytes give 3 settings and leave 4 bytes unread.
    for (std::size_t i = 0; i < settings.size() / SETTING_SIZE; ++i) {
        const std::uint8_t* r = settings.data() + SETTING_SIZE * i;
        out.settings.push_back(DroneTypeSetting{routine_name(exe, le32(r + 4)), le32(r)});
    }
    // A partial last value (a size that is not a whole number of values) is dropped, never over-read.
    out.bit_descs.reserve(descs.size() / 2);
    for (std::size_t i = 0; i + 2 <= descs.size(); i += 2) out.bit_descs.push_back(le16(descs.data() + i));
    out.bit_masks.reserve(masks.size() / 4);
    for (std::size_t i = 0; i + 4 <= masks.size(); i += 4) out.bit_masks.push_back(le32(masks.data() + i));
    return out;
}

namespace {

// The sizes depend on each other: 1428 is 119 states of 12 bytes, and 108 is 27 words of 4 bytes.
// Change one only together with STATE_COUNT or TABLE_WORDS.
constexpr std::uint32_t STATES_SIZE = 1428, STATE_SIZE = 12, TRANSITION_SIZE = 6, INFO_SIZE = 24, TABLE_SIZE = 108;
constexpr std::size_t TABLE_WORDS = 27;
constexpr std::uint8_t END_OF_LIST = 0xFF;
// A longer list is taken as one that runs on into other data.
constexpr std::size_t MAX_TRANSITIONS = 256;

FormatResult<Bytes> bytes_at(const Executable& exe, std::uint32_t address, std::uint32_t length) {
    auto bytes = exe.bytes_at(address, length);
    if (!bytes)
        return std::unexpected(
            FormatError::invalid(fmt::format("address {:#x}+{:#x} outside the loaded image", address, length)));
    return *bytes;
}

}  // namespace

// The two per-type tables must have the same number of records. An info table of 48 bytes gives n
// = 2, so the other table has to be 216 bytes long.
FormatResult<DroneAnimTables> DroneAnimTables::load(const Executable& exe) {
    GW_TRY(const SymbolValue states_sym, exe.symbol("DroneAnimStates"));
    GW_TRY(const SymbolValue info_sym, exe.symbol("Drone_AnimInfo"));
    GW_TRY(const SymbolValue tables_sym, exe.symbol("Drone_AnimTables"));

    const std::uint32_t s = states_sym.size, i_size = info_sym.size, t = tables_sym.size;
    const std::uint64_t n = i_size / INFO_SIZE;
    // In 64 bits, so a huge info size cannot wrap into a match.
    if (s != STATES_SIZE || i_size % INFO_SIZE != 0 || t != n * TABLE_SIZE)
        return std::unexpected(
            FormatError::invalid(fmt::format("unexpected table sizes: states {}, info {}, tables {}", s, i_size, t)));

    DroneAnimTables out;
    out.states.reserve(STATE_COUNT);
    for (std::uint32_t k = 0; k < STATE_COUNT; ++k) {
        GW_TRY(const Bytes rec, bytes_at(exe, states_sym.value + STATE_SIZE * k, STATE_SIZE));
        AnimState state;
        state.anim_set = le16(rec.data());
        // The word at offset 8 is the address of the state's transition list; 0 means that the
        // state has none.
        std::uint32_t at = le32(rec.data() + 8);
        if (at != 0) {
            for (;; at += TRANSITION_SIZE) {
                // All 6 bytes must be in the image even for the end marker, of which only the
                // first byte is looked at.
                GW_TRY(const Bytes e, bytes_at(exe, at, TRANSITION_SIZE));
                const std::uint8_t* p = e.data();
                if (p[0] == END_OF_LIST) break;
                state.transitions.push_back(AnimTransition{p[0], p[1], le16(p + 2), p[4], p[5]});
                // The test comes after the push, so 256 entries followed by an end marker are
                // accepted and a 257th entry is an error.
                if (state.transitions.size() > MAX_TRANSITIONS)
                    return std::unexpected(
                        FormatError::invalid(fmt::format("state {:#x}: transition list not terminated", k)));
            }
        }
        out.states.push_back(std::move(state));
    }

    // Reserve only when the whole run is known to be there; otherwise the first missing record ends the read.
    if (exe.bytes_at(info_sym.value, i_size)) out.info.reserve(n);
    for (std::uint32_t j = 0; j < n; ++j) {
        GW_TRY(const Bytes rec, bytes_at(exe, info_sym.value + INFO_SIZE * j, INFO_SIZE));
        // The array length must equal INFO_SIZE, because the copy below writes that many bytes
        // without a further check.
        std::array<std::uint8_t, 24> raw;
        std::copy(rec.begin(), rec.end(), raw.begin());
        out.info.push_back(raw);
    }
    // As for the info records, nothing is reserved for a run that is not wholly in the image.
    if (exe.bytes_at(tables_sym.value, t)) out.tables.reserve(n);
    for (std::uint32_t j = 0; j < n; ++j) {
        GW_TRY(const Bytes rec, bytes_at(exe, tables_sym.value + TABLE_SIZE * j, TABLE_SIZE));
        std::array<std::uint16_t, TABLE_WORDS> words;
        // The step is 4 bytes but only 2 are read: the word 0x00051234 is stored as 0x1234.
        for (std::size_t w = 0; w < TABLE_WORDS; ++w) words[w] = le16(rec.data() + 4 * w);
        out.tables.push_back(words);
    }
    return out;
}

namespace {

// List order matters, because an entry with event 0 hides all that follow it. With entries for
// events 5, 0 and 7, event 7 gets the second entry. The result points into the state's own list
// and is valid only while that list is unchanged.
const AnimTransition* first_match(const AnimState& state, std::uint16_t event) {
    for (const AnimTransition& t : state.transitions)
        if (t.event == 0 || t.event == event) return &t;
    return nullptr;
}

}  // namespace

std::optional<std::uint16_t> DroneAnimTables::transition(std::uint16_t event, std::uint16_t state) const {
    if (states.empty()) return std::nullopt;
    // An unknown state number is replaced by state 0, but a known state without a matching entry
    // gives no value; the second try in state 0 belongs to resolve alone.
    const AnimTransition* t = first_match(states[state < states.size() ? state : 0], event);
    if (!t) return std::nullopt;
    return t->anim_set;
}

std::optional<AnimMatch> DroneAnimTables::resolve(std::uint16_t event, std::uint16_t state,
                                                  std::uint16_t variant) const {
    if (states.empty()) return std::nullopt;
    const AnimTransition* t = first_match(states[state < states.size() ? state : 0], event);
    if (!t) t = first_match(states[0], event);
    if (!t) return std::nullopt;
    // The variant's low byte is compared but the whole variant is added, as the game does.
    std::uint16_t set = t->anim_set;
    // With anim_set 100 and 4 variants, variant 2 gives 102. Variant 0x0102 passes the same test
    // through its low byte 2 and gives 100 + 258 = 358. A set that is 0 or negative as a signed
    // value is returned without the variant.
    if ((variant & 0xFF) < t->variants && static_cast<std::int16_t>(t->anim_set) > 0)
        set = static_cast<std::uint16_t>(t->anim_set + variant);
    return AnimMatch{set, t->event, t->variants, t->param, t->param_flag};
}

// Each 32-byte record supplies three words, at offsets 0, 4 and 12. The rest of the record is not
// decoded, and a partial last record is dropped.
FormatResult<std::vector<DroneSfxInfo>> load_drone_sfx_info(const Executable& exe) {
    GW_TRY(const Bytes table, exe.symbol_bytes("Drone_SfxInfo"));
    constexpr std::size_t RECORD = 32;
    std::vector<DroneSfxInfo> out;
    out.reserve(table.size() / RECORD);
    for (std::size_t i = 0; i < table.size() / RECORD; ++i) {
        const std::uint8_t* r = table.data() + RECORD * i;
        out.push_back(DroneSfxInfo{le32(r), le32(r + 4), le32(r + 12)});
    }
    return out;
}

}  // namespace gw
