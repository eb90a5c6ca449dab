// Effect definitions and world-effect placements in memory: the level's effect
// records filled the way a test wants them, and placements of the world-effect
// kinds with their parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"

namespace gw::test {

struct EffectDefSpec {
    std::uint32_t id = 1;
    std::uint16_t count = 8;
    std::uint16_t per_tick = 2;
    float life_base = 30.0f, life_spread = 0.0f;
    float speed_base = 1.0f, speed_spread = 0.0f;
    float polar_base = 0.0f, polar_spread = 0.0f;
    float azimuth_base = 0.0f, azimuth_spread = 0.0f;
    float gravity = 0.0f;
    float draw_size = 0.25f;
    std::uint32_t draw_word = 0;
    std::uint16_t draw_flag = 0;
    // Colour (red, green, blue, alpha, 0..255) and time of each key, in rising time.
    std::vector<CurveKey> colour_keys{{{255, 128, 64, 255}, 0.0f}, {{0, 0, 0, 0}, 1.0f}};
};
EffectDef effect_def(const EffectDefSpec& spec);

// Placements of the world-effect kinds; each parameter is written under the tag
// the kind reads it from.
Placement fade_mark_placement(Vec3 position, Vec3 angles, std::uint32_t channel, std::uint32_t word);
// Tags 0 (spread) and 1 (period), both left out when both are 0.
Placement smoke_vent_placement(Vec3 position, std::int32_t spread, std::int32_t period);
Placement drift_source_placement(Vec3 position, float yaw);
Placement fx_sprite_placement(Vec3 position, float yaw, std::uint32_t word, std::uint32_t model);
// Speeds in thousandths per tick.
Placement uv_scroll_placement(std::uint32_t speed_u, std::uint32_t speed_v, std::int32_t value, std::int32_t period,
                              std::uint32_t word);
Placement flash_timer_placement(std::uint32_t channel, std::int32_t seconds, std::uint32_t word, bool drives_value,
                                bool drives_flash);
// One bolt end per position, all with the same key.
std::vector<Placement> bolt_end_placements(std::uint32_t key, std::uint32_t word, std::vector<Vec3> positions);

struct EmitterSpec {
    std::uint32_t def_id = 1;
    Vec3 position{};
    Vec3 angles{};
    Quat orientation{0, 0, 0, 1};
    std::uint32_t lifetime = 0;  // tag 1: 0 forever, 1 one-shot, else ticks
    std::uint32_t enable_channel = 0, disable_channel = 0, output_channel = 0;
    std::int32_t blink_period = 0;
};
Placement emitter_placement(const EmitterSpec& spec);

// A level whose part 0 is the primary part with `placements` and `defs`; each
// entry of `other_parts` is one more part with those definitions.
// A level archive whose primary chain places one of every world-effect kind
// (three bolt ends of one key); its emitter names definition 1.
std::vector<std::uint8_t> world_fx_archive();

Level fx_level(std::vector<Placement> placements, std::vector<EffectDef> defs,
               std::vector<std::vector<EffectDef>> other_parts = {});

}  // namespace gw::test
