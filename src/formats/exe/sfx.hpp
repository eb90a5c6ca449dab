// The sound-effect tables of the game executable: the effect kinds with the
// sounds and effects they make (`EffectInfo`), the per-sound values
// (`SFXOutputData`) and the `Snd2Lbl` pairs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/buf.hpp"

namespace gw {

class Executable;

inline constexpr std::size_t EFFECT_INFO_SIZE = 136;
inline constexpr std::size_t SFX_OUTPUT_SIZE = 24;
inline constexpr std::size_t SND2LBL_SIZE = 8;

struct EffectPart {
    std::uint32_t word_0 = 0;
    std::uint32_t word_4 = 0;
    std::uint32_t word_8 = 0;
    std::uint32_t word_12 = 0;
    std::uint32_t word_16 = 0;
    float float_20 = 0.0f;
    std::uint16_t short_24 = 0;
    std::uint8_t byte_26 = 0;
    std::uint8_t byte_27 = 0;
};

struct EffectRecord {
    std::uint32_t word_04 = 0;
    std::array<std::uint32_t, 2> step_effects{};  // taken by turns on successive steps
    std::uint32_t particle = 0;
    std::uint16_t short_26 = 0;
    std::uint32_t word_28 = 0;
    std::array<EffectPart, 3> parts{};
    std::uint32_t word_116 = 0;
    float float_120 = 0.0f;
    float float_124 = 0.0f;
    std::uint8_t byte_129 = 0;
    std::uint8_t byte_130 = 0;
    std::uint8_t byte_131 = 0;
    std::uint32_t word_132 = 0;
    // The whole record, for fields that other code knows only by offset.
    std::array<std::uint8_t, EFFECT_INFO_SIZE> raw{};
};

// One particle emitter of an impact effect: an `EffectPart` under the names the
// impact code gives its bytes.
struct EffectEmitter {
    std::uint32_t start_colour = 0;
    std::uint32_t end_colour = 0;
    float start_size = 0.0f;
    float end_size = 0.0f;
    std::uint32_t sprite = 0;
    std::uint8_t particle_kind = 0;  // the first byte of the part's float_20
    std::uint16_t life = 0;          // frames
    std::uint8_t wall_only = 0;
    std::uint8_t against_normal = 0;
    bool operator==(const EffectEmitter&) const = default;
};

// The impact effect of a surface class: the record as the running game lays it
// out in memory. Offsets 0-3 and 128 and the three sound columns are not part of
// it; every other field is a field of `EffectRecord`.
struct EffectInfo {
    std::uint32_t effect_kind = 0;            // record offset 4
    float restitution = 0.0f;                 // 28
    std::array<EffectEmitter, 3> emitters{};  // 32 + 28j
    std::uint32_t debris_model = 0;           // 116
    float debris_spread = 0.0f;               // 120
    float debris_spin_spread = 0.0f;          // 124
    std::uint32_t world_effect = 0;           // 132
    std::uint16_t ricochet_range = 0;         // 26
    std::uint8_t debris_life_base = 0;        // 129
    std::uint8_t debris_enabled = 0;          // 130
    std::uint8_t debris_max_count = 0;        // 131
    bool operator==(const EffectInfo&) const = default;

    // From the record's raw bytes, which `load_effect_info` keeps whole.
    static EffectInfo from_record(const EffectRecord& record);
};

struct EffectTable {
    std::vector<std::uint16_t> sounds_a;  // offset 20 of every record
    std::vector<std::uint16_t> sounds_b;  // offset 22
    std::vector<std::uint16_t> sounds_c;  // offset 24
    std::vector<EffectRecord> records;
    std::vector<std::uint32_t> ammo;  // load_ammo_data of the same executable, empty when it fails
};

struct SfxOutput {
    std::uint32_t number = 0;  // the record's index: the sound number
    float noise_a = 0.0f;
    float noise_b = 0.0f;
    float noise_c = 0.0f;
    bool quiet = false;
    bool flag_b = false;
    std::array<std::uint8_t, SFX_OUTPUT_SIZE> raw{};
};

struct Snd2LblEntry {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const Snd2LblEntry&) const = default;
};

FormatResult<EffectTable> load_effect_info(const Executable& exe);
FormatResult<std::vector<SfxOutput>> load_sfx_output_table(const Executable& exe);
// The duration (f32 at byte 16) of every SFXOutputData record.
FormatResult<std::vector<float>> load_sfx_output_data(const Executable& exe);
FormatResult<std::vector<Snd2LblEntry>> load_snd2lbl(const Executable& exe);

// The sound of an effect kind from one of the sound columns; 0xFFFF means none.
std::optional<std::uint16_t> effect_sound(std::span<const std::uint16_t> sounds, std::uint32_t kind);
// The particle of an effect kind, or 0.
std::uint32_t effect_particle(const EffectTable& table, std::uint32_t kind);

}  // namespace gw
