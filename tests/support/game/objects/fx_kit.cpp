/*
 * Fills effect definitions and placements for tests, without reading any file. The placement
 * functions differ in their kind and tag list and share the helper placed for the rest, so a
 * default changed there reaches them all. fx_level gathers such placements and definitions into a
 * Level, while world_fx_archive goes its own way and writes similar placements through the archive
 * builders into bytes.
 */
#include "support/game/objects/fx_kit.hpp"

#include "support/level/level_archive.hpp"

namespace gw::test {

EffectDef effect_def(const EffectDefSpec& spec) {
    EffectDef d;
    d.id = spec.id;
    d.colour_keys = spec.colour_keys;
    d.draw_word = spec.draw_word;
    d.life_base = spec.life_base;
    d.life_spread = spec.life_spread;
    d.gravity = spec.gravity;
    d.speed_base = spec.speed_base;
    d.speed_spread = spec.speed_spread;
    d.polar_base = spec.polar_base;
    d.polar_spread = spec.polar_spread;
    d.azimuth_base = spec.azimuth_base;
    d.azimuth_spread = spec.azimuth_spread;
    d.draw_size = spec.draw_size;
    d.draw_flag = spec.draw_flag;
    d.count = spec.count;
    d.per_tick = spec.per_tick;
    return d;
}

namespace {

// The kind is a single byte, so the higher bits of the kind word are always clear here.
// Orientation is the identity even when angles are given; neither is worked out from the other.
Placement placed(std::uint8_t kind, Vec3 position, Vec3 angles, std::vector<PlacementParam> params) {
    Placement p;
    p.kind_word = kind;
    p.position = position;
    p.angles = angles;
    p.orientation = {0, 0, 0, 1};
    p.scale = {1, 1, 1};
    p.params = std::move(params);
    return p;
}

// Parameters are unsigned words, so a negative value is stored in two's complement: -1 becomes
// 0xFFFFFFFF.
std::uint32_t word_of(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

Placement fade_mark_placement(Vec3 position, Vec3 angles, std::uint32_t channel, std::uint32_t word) {
    return placed(0xE3, position, angles, {{0, word}, {1, channel}});
}

Placement smoke_vent_placement(Vec3 position, std::int32_t spread, std::int32_t period) {
    // Only when both are 0 are the tags missing. With spread 0 and period 12 both tags are
    // written, the first holding 0.
    if (spread == 0 && period == 0) return placed(0x21, position, {}, {});
    return placed(0x21, position, {}, {{0, word_of(spread)}, {1, word_of(period)}});
}

Placement drift_source_placement(Vec3 position, float yaw) { return placed(0x2B, position, {0, yaw, 0}, {}); }

Placement fx_sprite_placement(Vec3 position, float yaw, std::uint32_t word, std::uint32_t model) {
    return placed(0xF3, position, {0, yaw, 0}, {{0, word}, {1, model}});
}

Placement uv_scroll_placement(std::uint32_t speed_u, std::uint32_t speed_v, std::int32_t value, std::int32_t period,
                              std::uint32_t word) {
    // The tags do not follow the argument order: value goes under tag 0, ahead of the two speeds.
    return placed(0xD4, {}, {}, {{0, word_of(value)}, {1, speed_u}, {2, speed_v}, {3, word_of(period)}, {4, word}});
}

Placement flash_timer_placement(std::uint32_t channel, std::int32_t seconds, std::uint32_t word, bool drives_value,
                                bool drives_flash) {
    return placed(
        0x4A, {}, {},
        {{0, channel}, {1, word_of(seconds)}, {2, word}, {3, drives_value ? 1u : 0u}, {4, drives_flash ? 1u : 0u}});
}

std::vector<Placement> bolt_end_placements(std::uint32_t key, std::uint32_t word, std::vector<Vec3> positions) {
    std::vector<Placement> out;
    // The ends keep the order of the positions, and an empty list gives no placements. Tag 2 is
    // written as 0 rather than left out.
    for (const Vec3& at : positions) out.push_back(placed(0x2C, at, {}, {{0, word}, {1, key}, {2, 0}}));
    return out;
}

Placement emitter_placement(const EmitterSpec& spec) {
    Placement p = placed(0xF2, spec.position, spec.angles,
                         {{0, spec.def_id},
                          {1, spec.lifetime},
                          {2, spec.enable_channel},
                          {3, spec.disable_channel},
                          {4, spec.output_channel},
                          {5, word_of(spec.blink_period)}});
    // Replaces the identity set by placed, so a test that wants angles and orientation to agree
    // must give both.
    p.orientation = spec.orientation;
    return p;
}

std::vector<std::uint8_t> world_fx_archive() {
    EntitySpec lamp;
    lamp.id = 400;
    lamp.name = "lamp";
    PlacementSpec emitter = place_index(0xF2, 0, {0, 2, 0}, {{0, 1}, {1, 120}, {2, 0}, {3, 0}, {4, 9}, {5, 2}});
    // An eighth of a turn about y: the sine and cosine of 22.5 degrees are 0.3827 and 0.9239.
    emitter.orientation = {0.0f, 0.38268343f, 0.0f, 0.9238795f};
    PlacementSpec drift = place_index(0x2B, 0, {0, 4, 0});
    drift.angles = {0, 0.8f, 0};
    LevelChainBuilder chain;
    chain.model(lamp, visual_only());
    // The two 0x21 entries cover a placement without tags and one with them. In the 0xD4 entry,
    // 4294967000 is 2^32 - 296, so it reads as -296 when taken as signed. The three 0x2C entries
    // share key 4.
    chain.placements({place_index(0xE3, 0, {1, 0, 1}, {{0, 3}, {1, 7}}), place_index(0x21, 0, {2, 0, 2}),
                      place_index(0x21, 0, {3, 0, 2}, {{0, 2}, {1, 12}}), drift,
                      place_index(0xF3, 0, {1, 1, 1}, {{0, 5}, {1, 0x0600008C}}),
                      place_index(0xD4, 0, {}, {{0, 1}, {1, 37}, {2, 4294967000u}, {3, 3}, {4, 2}}),
                      place_index(0x4A, 0, {}, {{0, 12}, {1, 2}, {2, 0}, {3, 1}, {4, 1}}),
                      place_index(0x2C, 0, {0, 0, 0}, {{0, 0xB0}, {1, 4}}),
                      place_index(0x2C, 0, {4, 2, 0}, {{0, 0xB0}, {1, 4}}),
                      place_index(0x2C, 0, {8, 0, 1}, {{0, 0xB0}, {1, 4}}), emitter});
    return LevelArchiveBuilder{}.chain("effects", 1, chain).build().bytes;
}

Level fx_level(std::vector<Placement> placements, std::vector<EffectDef> defs,
               std::vector<std::vector<EffectDef>> other_parts) {
    Level level;
    level.parts.resize(1 + other_parts.size());
    level.parts[0].kind = 1;
    level.parts[0].placements = std::move(placements);
    level.parts[0].effect_defs = std::move(defs);
    // Entry i lands in part i + 1 because part 0 is the primary one. These parts get definitions
    // only and keep their default kind.
    for (std::size_t i = 0; i < other_parts.size(); ++i) level.parts[i + 1].effect_defs = std::move(other_parts[i]);
    return level;
}

}  // namespace gw::test
