/*
 * Copies the weapon and ammunition records out of an interpreter's memory and decodes single
 * fields from the raw bytes when asked. `load_weapon_data` builds the table, the patch methods
 * then overwrite a few bytes in it, and the accessors read whatever the bytes hold at that moment,
 * so a patch shows in later calls. The accessors test the weapon number before touching a record.
 * `base_of` and `prefers` are built on those accessors and compare weapons by class and ammunition
 * type. `load_ammo_data` is a separate path that needs no table.
 */
#include "formats/exe/weapon.hpp"

#include <algorithm>
#include <bit>

#include <fmt/core.h>

#include "formats/exe/ee.hpp"
#include "formats/exe/executable.hpp"
#include "formats/exe/weapon_preference.hpp"

namespace gw {

namespace {

// Record field offsets read by the accessors and patches.
constexpr std::size_t W_ID_LO = 0, W_ID_HI = 2, W_LINK = 5, W_FIRE_TEST = 8, W_FIRE = 12, W_WORDS = 48, W_NAME = 56,
                      W_3C = 60, W_LIGHT = 76, W_EFFECT_BYTE = 80, W_COLOUR = 84, W_5C = 92, W_68 = 104, W_6D = 109,
                      W_6E = 110, W_70 = 112, W_80 = 128, W_84 = 132, W_88 = 136, W_8C = 140, W_AMMO_TYPE = 144,
                      W_92 = 146, W_CLIP = 160, W_B0 = 176, W_B8 = 184, W_C0 = 192, W_C4 = 196, W_C8 = 200,
                      W_MODEL = 220;
// Some offsets here repeat ones above under another name: `W_VARIANT` is `W_LINK` (5), `W_REAL_08`
// and `W_REAL_0C` are `W_FIRE_TEST` and `W_FIRE`, and `W_CASING_MATERIAL` is `W_EFFECT_BYTE` (80).
// A write through one name changes what the accessors of the other return.
constexpr std::size_t W_VARIANT = 5, W_REAL_08 = 0x08, W_REAL_0C = 0x0C, W_PELLETS = 0x18, W_RANGE = 0x1C,
                      W_DAMAGE = 0x20, W_SPREAD = 0x24, W_CASING_MATERIAL = 0x50, W_BEHAVIOUR = 0x6C, W_TRACER = 0x76,
                      W_CASING_DELAY = 0x78, W_EJECTION = 0xF8, W_FIRE_INTERVAL = 0x40, W_ROUNDS_PER_SHOT = 0x91;
// 0x54 is also `W_COLOUR` (84), so `byte_54` to `byte_56` read the bytes that `light` returns as a
// colour.
constexpr std::size_t W_28 = 0x28, W_54 = 0x54, W_55 = 0x55, W_56 = 0x56, W_58 = 0x58, W_98 = 0x98;
constexpr std::size_t W_04 = 0x04, W_06 = 0x06, W_10 = 0x10, W_14 = 0x14, W_60 = 0x60, W_69 = 0x69, W_74 = 0x74;
constexpr std::size_t MAX_HALF_28_INDEX = 3;  // four halves, 0x28 to 0x2F
constexpr float RANGE_OUTSIDE_TABLE = 5.0f;
constexpr std::size_t A_WORD = 2, A_LOAD_WORD = 4, A_TEXT = 8;
constexpr std::size_t MAX_WORD_INDEX = 54;  // the last whole word of a record, byte 264

constexpr std::size_t PATCHED_MODEL_WEAPON = 1;
constexpr std::size_t PATCHED_LINK_WEAPON = 55;

}  // namespace

namespace {
// The array size is a template parameter so that weapon and ammunition records share these
// readers. The offset is not checked: `at + 4` must not exceed N, or `at + 2` in the 16-bit
// reader.
template <std::size_t N>
std::uint32_t u32_of(const std::array<std::uint8_t, N>& r, std::size_t at) {
    return le32(r.data() + at);
}
template <std::size_t N>
std::uint16_t u16_of(const std::array<std::uint8_t, N>& r, std::size_t at) {
    return le16(r.data() + at);
}
template <std::size_t N>
float f32_of(const std::array<std::uint8_t, N>& r, std::size_t at) {
    return std::bit_cast<float>(le32(r.data() + at));
}
}  // namespace

std::uint16_t WeaponTable::id_lo(std::size_t n) const { return n < weapons.size() ? u16_of(weapons[n], W_ID_LO) : 0; }
std::uint16_t WeaponTable::id_hi(std::size_t n) const { return n < weapons.size() ? u16_of(weapons[n], W_ID_HI) : 0; }
std::uint16_t WeaponTable::word_92(std::size_t n) const { return n < weapons.size() ? u16_of(weapons[n], W_92) : 0; }

// The float at 8 decides whether the stored value at 12 may be overridden. When it is above 0,
// weapons 42 and 44 to 47 give 1.0, and 43, 52 to 55 and 58 to 64 give 0.0. Numbers outside those
// lists, such as 50 or 56, still give the stored value. With a test of 0, weapon 45 gives its
// stored value too.
float WeaponTable::fire_real(std::uint16_t n) const {
    if (n >= weapons.size()) return 0.0f;
    const float test = f32_of(weapons[n], W_FIRE_TEST);
    const float value = f32_of(weapons[n], W_FIRE);
    if (!(test > 0.0f)) return value;  // a NaN is not above 0 either
    if (n == 42 || (n >= 44 && n <= 47)) return 1.0f;
    if (n == 43 || (n >= 52 && n <= 55) || (n >= 58 && n <= 64)) return 0.0f;
    return value;
}

std::uint32_t WeaponTable::word_at(std::size_t n, std::size_t k) const {
    // k = 54 reads bytes 264 to 267, the last of the 268; k = 55 would read past the array.
    if (n >= weapons.size() || k > MAX_WORD_INDEX) return 0;
    return u32_of(weapons[n], W_WORDS + 4 * k);
}

std::uint32_t WeaponTable::name_text_id(std::size_t n) const {
    return n < weapons.size() ? u32_of(weapons[n], W_NAME) : 0;
}
std::uint32_t WeaponTable::word_3c(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_3C) : 0; }

// A zero word means no light, whatever the colour bytes hold. The colour is reversed on the way
// out: bytes 1, 2, 3 at 84 to 86 become {3, 2, 1}.
std::optional<WeaponLight> WeaponTable::light(std::uint8_t n) const {
    if (n >= weapons.size()) return std::nullopt;
    const WeaponRecord& r = weapons[n];
    const std::uint32_t word = u32_of(r, W_LIGHT);
    if (word == 0) return std::nullopt;
    return WeaponLight{word, {r[W_COLOUR + 2], r[W_COLOUR + 1], r[W_COLOUR]}};
}

std::uint32_t WeaponTable::word_5c(std::size_t n) const {
    if (n >= weapons.size()) return 0;
    const std::uint32_t v = u32_of(weapons[n], W_5C);
    // All ones is folded into 0, so callers have a single value to test for.
    return v == 0xFFFFFFFF ? 0 : v;
}

std::uint32_t WeaponTable::word_68(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_68) : 0; }
// The word is little-endian, so byte 0x68 is its lowest and this is also bit 3 of `word_68`.
bool WeaponTable::flag_68_3(std::size_t n) const { return n < weapons.size() && (weapons[n][W_68] & 0x08) != 0; }
// The negated sense makes a number past the end answer true, unlike the flag tests around it.
// `passes_class16` relies on that default.
bool WeaponTable::lacks_flag_6d_3(std::size_t n) const { return n >= weapons.size() || (weapons[n][W_6D] & 0x08) == 0; }
bool WeaponTable::flag_6e_2(std::size_t n) const { return n < weapons.size() && (weapons[n][W_6E] & 0x04) != 0; }
std::uint32_t WeaponTable::word_70(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_70) : 0; }
std::uint32_t WeaponTable::word_80(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_80) : 0; }

// The word at 128 decides alone: if it is 0 there is no effect, even when the byte at 80 is set.
std::optional<WeaponEffect> WeaponTable::effect(std::uint8_t n) const {
    if (n >= weapons.size()) return std::nullopt;
    const std::uint32_t word = u32_of(weapons[n], W_80);
    if (word == 0) return std::nullopt;
    return WeaponEffect{word, weapons[n][W_EFFECT_BYTE]};
}

std::uint8_t WeaponTable::byte_84(std::uint8_t n) const { return n < weapons.size() ? weapons[n][W_84] : 0; }
// The default past the end is 1.0 here, not the 0 its neighbours give.
float WeaponTable::real_88(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_88) : 1.0f; }
float WeaponTable::real_8c(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_8C) : 0.0f; }
std::uint8_t WeaponTable::ammo_type(std::size_t n) const { return n < weapons.size() ? weapons[n][W_AMMO_TYPE] : 0; }
std::uint32_t WeaponTable::clip_size(std::size_t n) const {
    return n < weapons.size() ? u32_of(weapons[n], W_CLIP) : 0;
}
std::uint32_t WeaponTable::idle_script(std::size_t n) const { return clip_size(n); }
std::uint32_t WeaponTable::word_b0(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_B0) : 0; }
std::uint32_t WeaponTable::word_b8(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_B8) : 0; }
std::uint32_t WeaponTable::word_c0(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_C0) : 0; }
std::uint32_t WeaponTable::word_c4(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_C4) : 0; }
std::uint32_t WeaponTable::word_c8(std::size_t n) const { return n < weapons.size() ? u32_of(weapons[n], W_C8) : 0; }
std::uint32_t WeaponTable::model_id(std::size_t n) const {
    return n < weapons.size() ? u32_of(weapons[n], W_MODEL) : 0;
}

std::uint8_t WeaponTable::variant(std::size_t n) const { return n < weapons.size() ? weapons[n][W_VARIANT] : 0; }
float WeaponTable::real_08(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_REAL_08) : 0.0f; }
float WeaponTable::real_0c(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_REAL_0C) : 0.0f; }
std::uint32_t WeaponTable::pellet_count(std::size_t n) const {
    return n < weapons.size() ? u32_of(weapons[n], W_PELLETS) : 0;
}
float WeaponTable::real_1c(std::size_t n) const {
    return n < weapons.size() ? f32_of(weapons[n], W_RANGE) : RANGE_OUTSIDE_TABLE;
}
float WeaponTable::damage(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_DAMAGE) : 0.0f; }
float WeaponTable::base_spread(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_SPREAD) : 0.0f; }
std::uint8_t WeaponTable::casing_material(std::size_t n) const {
    return n < weapons.size() ? weapons[n][W_CASING_MATERIAL] : 0;
}
// These four bytes include 0x6D and 0x6E, so bit 3 of `byte_6d` is bit 11 of this word and bit 2
// of `byte_6e` is bit 18.
std::uint32_t WeaponTable::behaviour_word(std::size_t n) const {
    return n < weapons.size() ? u32_of(weapons[n], W_BEHAVIOUR) : 0;
}
bool WeaponTable::passes_class16(std::size_t n) const { return lacks_flag_6d_3(n); }
// The cast keeps the sign: stored 0xFFFF comes out as -1, not 65535.
std::int16_t WeaponTable::tracer_length(std::size_t n) const {
    return n < weapons.size() ? static_cast<std::int16_t>(u16_of(weapons[n], W_TRACER)) : std::int16_t{0};
}
// Byte 44 is 0x2C, so this equals `half_28(n, 2)`.
std::uint16_t WeaponTable::burst_length(std::size_t n) const {
    return n < weapons.size() ? u16_of(weapons[n], 44) : std::uint16_t{0};
}
// Byte 64 is 0x40, so this is the low half of the word `fire_interval` returns, read as signed. A
// stored word of 0x00010005 gives a pause of 5 and an interval of 65541.
std::int16_t WeaponTable::burst_pause(std::size_t n) const {
    return n < weapons.size() ? static_cast<std::int16_t>(u16_of(weapons[n], 64)) : std::int16_t{0};
}
std::uint8_t WeaponTable::casing_delay(std::size_t n) const {
    return n < weapons.size() ? weapons[n][W_CASING_DELAY] : 0;
}
std::uint32_t WeaponTable::fire_interval(std::size_t n) const {
    return n < weapons.size() ? u32_of(weapons[n], W_FIRE_INTERVAL) : 0;
}
std::uint8_t WeaponTable::rounds_per_shot(std::size_t n) const {
    return n < weapons.size() ? weapons[n][W_ROUNDS_PER_SHOT] : 0;
}
// Three consecutive floats at 0xF8, 0xFC and 0x100; past the end all three are 0.
std::array<float, 3> WeaponTable::ejection(std::size_t n) const {
    if (n >= weapons.size()) return {};
    return {f32_of(weapons[n], W_EJECTION), f32_of(weapons[n], W_EJECTION + 4), f32_of(weapons[n], W_EJECTION + 8)};
}

// Both indices are checked. Without the limit on k, larger values would run on into the fields
// from 0x30.
std::uint16_t WeaponTable::half_28(std::size_t n, std::size_t k) const {
    if (n >= weapons.size() || k > MAX_HALF_28_INDEX) return 0;
    return u16_of(weapons[n], W_28 + 2 * k);
}
std::uint8_t WeaponTable::byte_54(std::size_t n) const { return n < weapons.size() ? weapons[n][W_54] : 0; }
std::uint8_t WeaponTable::byte_55(std::size_t n) const { return n < weapons.size() ? weapons[n][W_55] : 0; }
std::uint8_t WeaponTable::byte_56(std::size_t n) const { return n < weapons.size() ? weapons[n][W_56] : 0; }
float WeaponTable::real_58(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_58) : 0.0f; }
float WeaponTable::real_98(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_98) : 0.0f; }
std::uint8_t WeaponTable::byte_04(std::size_t n) const { return n < weapons.size() ? weapons[n][W_04] : 0; }
std::uint8_t WeaponTable::byte_06(std::size_t n) const { return n < weapons.size() ? weapons[n][W_06] : 0; }
// Covers the same eight bytes as `real_08` and `real_0c` together, so either reading is meaningful
// only for records that store that type.
double WeaponTable::double_08(std::size_t n) const {
    if (n >= weapons.size()) return 0.0;
    // The lower word comes first in memory. Both halves are widened to 64 bits before the shift,
    // since shifting a 32-bit value by 32 is undefined.
    return std::bit_cast<double>(std::uint64_t{u32_of(weapons[n], W_REAL_08)} |
                                 std::uint64_t{u32_of(weapons[n], W_REAL_08 + 4)} << 32);
}
std::uint16_t WeaponTable::half_10(std::size_t n) const { return n < weapons.size() ? u16_of(weapons[n], W_10) : 0; }
float WeaponTable::real_14(std::size_t n) const { return n < weapons.size() ? f32_of(weapons[n], W_14) : 0.0f; }
std::uint16_t WeaponTable::half_60(std::size_t n) const { return n < weapons.size() ? u16_of(weapons[n], W_60) : 0; }
std::uint8_t WeaponTable::byte_69(std::size_t n) const { return n < weapons.size() ? weapons[n][W_69] : 0; }
std::uint8_t WeaponTable::byte_6d(std::size_t n) const { return n < weapons.size() ? weapons[n][W_6D] : 0; }
std::uint8_t WeaponTable::byte_6e(std::size_t n) const { return n < weapons.size() ? weapons[n][W_6E] : 0; }
std::uint16_t WeaponTable::half_74(std::size_t n) const { return n < weapons.size() ? u16_of(weapons[n], W_74) : 0; }

std::uint32_t WeaponTable::ammo_text_id(std::size_t kind) const {
    return kind < ammo_records.size() ? u32_of(ammo_records[kind], A_TEXT) : 0;
}

namespace {
// Each write is guarded by its own size test, so a table with 2 to 55 weapons gets the model but
// not the link. The link goes into byte 5, which `variant` reads, so the nonzero values passed
// here make `base_of(55)` go on to compare ammunition types.
void patch_tables(WeaponTable& t, std::uint32_t model, std::uint8_t link) {
    if (t.weapons.size() > PATCHED_MODEL_WEAPON) {
        std::uint8_t* p = t.weapons[PATCHED_MODEL_WEAPON].data() + W_MODEL;
        // Stores the lowest byte first, the order `u32_of` reads: 0x050000AB becomes AB 00 00 05,
        // and `model_id(1)` returns it intact.
        for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(model >> (8 * k));
    }
    if (t.weapons.size() > PATCHED_LINK_WEAPON) t.weapons[PATCHED_LINK_WEAPON][W_LINK] = link;
}
}  // namespace

// Level ids outside the listed cases keep the initial model. Both fields are set on each call, so
// patching for a level after `patch_for_multiplayer` also puts the link back from 2 to 1.
void WeaponTable::patch_for_level(std::uint32_t level_id) {
    std::uint32_t model = 0x050000AB;
    if (level_id >= 0x07000001 && level_id <= 0x07000004)
        model = 0x05000099;
    else if (level_id == 0x07000007 || level_id == 0x07000008)
        model = 0x0500003D;
    else if (level_id == 0x0700001B)
        model = 0x050000A1;
    patch_tables(*this, model, 1);
}

void WeaponTable::patch_for_multiplayer() { patch_tables(*this, 0x050000B0, 2); }

// Any failing step returns its error at once, so a caller never gets a partly filled table.
FormatResult<WeaponTable> load_weapon_data(const Executable& exe) {
    GW_TRY(const SymbolValue table, exe.symbol("weapon_data"));
    GW_TRY(const SymbolValue init, exe.symbol("_GLOBAL_$I$weapon_data"));
    // Tested before the interpreter is created, so a malformed table costs no run. 536 bytes are
    // two records; 540 are refused.
    if (table.size % WEAPON_RECORD_SIZE != 0)
        return std::unexpected(FormatError::invalid(
            fmt::format("weapon_data size {} is not a multiple of {:#x}", table.size, WEAPON_RECORD_SIZE)));

    GW_TRY(Ee ee, Ee::create(exe));
    // Must come before both reads, which take the memory as the routine left it.
    GW_TRY_VOID(ee.run(init.value, 0, 0, WEAPON_INIT_STEP_LIMIT));
    GW_TRY(const Bytes weapon_bytes, ee.read(table.value, table.size));
    GW_TRY(const SymbolValue ammo, exe.symbol("ammo_data"));
    GW_TRY(const Bytes ammo_bytes, ee.read(ammo.value, ammo.size));

    WeaponTable out;
    // This differs from `load_ammo_data`: 30 bytes give two records here, but an error there.
    const std::size_t ammo_count = ammo_bytes.size() / AMMO_RECORD_SIZE;  // a shorter tail is ignored
    out.ammo_words.reserve(ammo_count);
    out.ammo_records.resize(ammo_count);
    for (std::size_t k = 0; k < ammo_count; ++k) {
        std::copy_n(ammo_bytes.data() + k * AMMO_RECORD_SIZE, AMMO_RECORD_SIZE, out.ammo_records[k].begin());
        // `ammo_words` and `ammo_records` grow by the same count, so one ammunition kind indexes
        // both.
        out.ammo_words.push_back(u16_of(out.ammo_records[k], A_WORD));
    }
    out.weapons.resize(weapon_bytes.size() / WEAPON_RECORD_SIZE);
    for (std::size_t n = 0; n < out.weapons.size(); ++n)
        std::copy_n(weapon_bytes.data() + n * WEAPON_RECORD_SIZE, WEAPON_RECORD_SIZE, out.weapons[n].begin());
    return out;
}

// Takes the bytes as stored in the file, so values that a start-up routine would write into
// `ammo_data` do not appear here. `load_effect_info` treats an error from this as an empty list.
FormatResult<std::vector<std::uint32_t>> load_ammo_data(const Executable& exe) {
    GW_TRY(const SymbolValue ammo, exe.symbol("ammo_data"));
    if (ammo.size % AMMO_RECORD_SIZE != 0)
        return std::unexpected(FormatError::invalid(fmt::format("ammo_data size {:#x}", ammo.size)));
    const auto bytes = exe.bytes_at(ammo.value, ammo.size);
    if (!bytes) return std::unexpected(outside_loaded_data("ammo_data"));

    std::vector<std::uint32_t> out;
    out.reserve(ammo.size / AMMO_RECORD_SIZE);  // the bytes for this count exist
    for (std::size_t k = 0; k < ammo.size / AMMO_RECORD_SIZE; ++k) {
        // The word sits 4 bytes into each 12-byte record, so the reads fall at 4, 16, 28 and so
        // on.
        GW_TRY(const std::uint32_t word, read_u32_le(*bytes, k * AMMO_RECORD_SIZE + A_LOAD_WORD));
        out.push_back(word);
    }
    return out;
}

// The high id of a variant is used as a weapon number. If variant 55 has high id 12 and both have
// ammunition type 3, the answer is 12; if weapon 12 has type 4, it is 55. A number past the end is
// returned unchanged.
std::size_t WeaponTable::base_of(std::size_t n) const {
    if (n >= weapons.size() || variant(n) == 0) return n;
    const std::uint16_t base = id_hi(n);
    return ammo_type(n) == ammo_type(base) ? base : n;
}

namespace {
// Current weapons of these classes are never switched away from.
constexpr std::uint16_t KEEP_FIRST = 74, KEEP_LAST = 94;
}  // namespace

bool WeaponTable::prefers(std::size_t current, std::size_t taken) const {
    // The current weapon's number is a byte to the callers.
    const std::uint16_t held = id_hi(static_cast<std::uint8_t>(current));
    if (held >= KEEP_FIRST && held <= KEEP_LAST) return false;
    // A rank is the position of the first listed weapon whose class matches, so the list holds
    // weapon numbers but the comparison is by class. Variants of one class therefore share a rank.
    auto rank = [this](std::uint16_t cls) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < WEAPON_PREFERENCE.size(); ++i)
            if (id_hi(WEAPON_PREFERENCE[i]) == cls) return i;
        return std::nullopt;
    };
    const auto a = rank(held), b = rank(id_hi(taken));
    // A smaller index is the stronger preference. The comparison is strict, so a weapon of the
    // same class does not replace the current one, and a class missing from the list on either
    // side gives false.
    return a && b && *b < *a;
}

}  // namespace gw
