/*
 * Builds test data for mechanisms and markers in two forms, as values in memory and as archive
 * bytes. The weapon half writes a spec into a raw record byte by byte and collects the records
 * into a table. The placement functions all go through placement() and differ in the kind word and
 * in the tags and fields that carry their arguments. placed_level wraps such placements in a
 * one-part Level, while mechanism_archive describes its own models and rows and has the archive
 * builders serialise them. Nothing is shared between calls, so they may come in any order.
 */
#include "support/game/objects/mechanism_kit.hpp"

#include <bit>

#include "support/game/objects/door_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/level/level_archive.hpp"

namespace gw::test {

namespace {

// Writes the low byte first whatever the host's byte order: 0x0001002A at 0x68 becomes 2A 00 01
// 00. The caller must keep `at + 3` inside the record.
void put32(WeaponRecord& r, std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) r[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void put16(WeaponRecord& r, std::size_t at, std::uint16_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

WeaponRecord weapon_record(const WeaponSpec& spec) {
    // Starts from an all-zero record, so bytes that no field below covers stay zero.
    WeaponRecord r{};
    put16(r, 0, spec.id_lo);
    put16(r, 2, spec.id_hi);
    // The float fields are stored as their bit patterns: 1.0f is 0x3F800000 and lands as 00 00 80
    // 3F. A numeric cast would store the integer 1 instead.
    put32(r, 0x0c, std::bit_cast<std::uint32_t>(spec.fire));
    put32(r, 0x1c, std::bit_cast<std::uint32_t>(spec.impact));
    put32(r, 0x20, std::bit_cast<std::uint32_t>(spec.damage));
    put32(r, 0x24, std::bit_cast<std::uint32_t>(spec.spread));
    put32(r, 0x68, spec.word_68);
    // With the low byte first, a word_6c of 0x00030200 puts 02 in byte 0x6d and 03 in byte 0x6e.
    put32(r, 0x6c, spec.word_6c);
    put32(r, 0x70, spec.word_70);
    return r;
}

WeaponTable weapon_table(const std::vector<WeaponSpec>& specs) {
    WeaponTable t;
    // Keeps the order of the specs, so a record's index in the table is its index in the list; an
    // empty list gives an empty table.
    for (const WeaponSpec& s : specs) t.weapons.push_back(weapon_record(s));
    return t;
}

Placement spinner_placement(Vec3 rate, std::uint32_t stop) {
    // The rate travels in the placement's angles, which therefore cannot give a starting rotation
    // as well.
    return placement({.kind_word = 0x71, .tags = {{1, stop}}, .angles = rate});
}

Placement channel_clear_placement(std::uint32_t watch, std::uint32_t clear) {
    return placement({.kind_word = 0x41, .tags = {{0, watch}, {1, clear}}});
}

Placement gun_placement(Vec3 position, Vec3 angles, std::uint32_t channel, std::uint32_t weapon) {
    return placement({.kind_word = 0xD2, .tags = {{0, channel}, {1, weapon}}, .position = position, .angles = angles});
}

Placement marked_placement(Vec3 position, Vec3 angles, std::uint32_t channel_a, std::uint32_t channel_b,
                           std::uint32_t range, std::uint32_t mode, std::uint16_t entity_index,
                           std::int32_t entity_id) {
    // Designated initialisers must follow the order in which the members are declared, so
    // entity_id comes before entity_index here although the parameters are the other way round.
    return placement({.kind_word = 0x3B,
                      .tags = {{0, channel_a}, {1, channel_b}, {2, range}, {3, mode}},
                      .position = position,
                      .angles = angles,
                      .entity_id = entity_id,
                      .entity_index = entity_index});
}

Placement track_placement(std::uint32_t id, std::uint16_t length, std::uint16_t block, std::uint32_t tag1) {
    return placement({.kind_word = 0xE7, .tags = {{0, id}, {1, tag1}}, .key_count = length, .block = block});
}

Placement rule_placement(std::vector<PlacementParam> tags) {
    return placement({.kind_word = 0xFB, .tags = std::move(tags)});
}

Placement pointer_placement(Vec3 position, Vec3 angles, std::uint16_t entity_index) {
    return placement(
        {.kind_word = 0xD5, .tags = {}, .position = position, .angles = angles, .entity_index = entity_index});
}

Placement lock_placement(Vec3 position, Vec3 angles, std::vector<PlacementParam> tags, std::uint16_t entity_index) {
    return placement({.kind_word = 0x2E,
                      .tags = std::move(tags),
                      .position = position,
                      .angles = angles,
                      .entity_index = entity_index});
}

Placement script_object_placement(Vec3 position, std::vector<PlacementParam> tags, std::uint16_t entity_index) {
    return placement({.kind_word = 0x31, .tags = std::move(tags), .position = position, .entity_index = entity_index});
}

Placement sphere_marker_placement(Vec3 position, std::uint16_t entity_index) {
    return placement({.kind_word = 0x3A, .tags = {}, .position = position, .entity_index = entity_index});
}

Placement triangle_object_placement(Vec3 position, Vec3 angles, std::vector<PlacementParam> tags,
                                    std::uint16_t entity_index) {
    return placement({.kind_word = 0xFE,
                      .tags = std::move(tags),
                      .position = position,
                      .angles = angles,
                      .entity_index = entity_index});
}

Level placed_level(const std::vector<LevelEntity>& entities, const std::vector<Placement>& placements,
                   const std::vector<std::vector<std::uint8_t>>& key_blocks) {
    Level level;
    level.parts.resize(1);
    LevelPart& part = level.parts[0];
    part.kind = 1;
    part.entities = entities;
    part.placements = placements;
    part.raw_blocks = key_blocks;
    // Files the id under part 0 and the entity's index. emplace leaves an existing key alone, so
    // of two entities with id 7 at indices 0 and 2 the map keeps 0.
    for (std::size_t i = 0; i < entities.size(); ++i)
        if (entities[i].id != -1) level.entity_index.emplace(entities[i].id, EntityRef{0, i});
    return level;
}

std::vector<std::uint8_t> mechanism_archive() {
    EntitySpec solid_model;
    solid_model.id = 0x44;
    solid_model.flags = 0x101;
    solid_model.bounds_centre = {0, 0.5f, 0};
    solid_model.bounds_radius = 2.0f;
    solid_model.name = "panel";
    EntitySpec bare;
    bare.flags = 0x8;
    bare.bounds_centre = {1, 0, 0};
    bare.bounds_radius = 0.5f;
    bare.name = "bare";
    // Three rows are completed by position further down, so a row added or removed in the middle
    // shifts the indices 2, 6 and 12 used there.
    std::vector<PlacementSpec> specs{
        place_index(0x71, 0, {0, 0, 0}, {{1, 9}}),
        place_index(0x41, 0, {}, {{0, 4}, {1, 6}}),
        place_index(0xD2, 0, {1, 2, 3}, {{0, 5}, {1, 1}}),
        place_index(0x3B, 0, {2, 0, 2}, {{0, 0}, {1, 8}, {2, 12}, {3, 1}}),
        place_index(0x3B, 1, {2, 0, 2}, {{0, 3}}),
        place_index(0x3B, 9, {2, 0, 2}, {}),
        place_index(0xE7, 0, {}, {{0, 11}}),
        place_index(0xFB, 0, {}, {{0, 3}, {1, 4}, {2, 17}, {3, 1}}),
        place_index(0xD5, 1, {0, 0, 5}, {}),
        place_index(0x2E, 0, {0, 1, 0}, {{0, 2}, {1, 3}, {3, 0x10005}, {5, 0x2A}, {6, 1}}),
        place_index(0x31, 1, {4, 0, 4}, {{0, 0x6000010}, {1, 2}}),
        place_index(0x3A, 9, {5, 0, 5}, {}),
        place_index(0xFE, 0, {0, 0, -3}, {{0, 7}, {3, 100}, {5, 2}}),
        place_index(0xFE, 1, {0, 0, -3}, {}),
    };
    specs[2].angles = {0.3f, 0.5f, 0.0f};
    // Index 6 is the 0xE7 row; its 3 matches the three keys of the only raw block added to the
    // chain.
    specs[6].key_path_word = 3;
    specs[12].angles = {0.0f, 1.0f, 0.0f};
    LevelChainBuilder chain;
    // The order of these two calls makes the solid model index 0 and the bare one index 1, which
    // the rows above rely on. Index 9 in two of the rows lies past both models.
    chain.model(solid_model);
    chain.model(bare, visual_only());
    chain.raw_block(key_block(swing_keys({0, 0, 0})));
    chain.placements(specs);
    return LevelArchiveBuilder{}.chain("machines", 1, chain).build().bytes;
}

}  // namespace gw::test
