/*
 * Builds placements for use objects, switches and rotators, a level archive that combines them
 * with keyed paths, and the characters and shots that act on them. The in-memory builders with
 * tags go through one function that copies an object description into a placement. The archive is
 * written separately, from placement specs whose key-path words and indexes must agree with the
 * blocks added beside them. The key blocks are raw bytes, made key by key.
 */
#include "support/game/objects/use_path_kit.hpp"

#include <bit>
#include <cmath>

#include "support/level/level_archive.hpp"

namespace gw::test {

Placement placement(const ObjectSpec& spec) {
    Placement p;
    p.kind_word = spec.kind_word;
    p.params = spec.tags;
    p.position = spec.position;
    p.angles = spec.angles;
    p.scale = spec.scale;
    // The rate goes in the high half and the key count in the low half: a rate of 40 with 4 keys
    // gives 0x00280004. Widening the rate before the shift keeps large rates out of signed
    // arithmetic.
    p.key_path_word = std::uint32_t{spec.rate} << 16 | spec.key_count;
    p.key_path_index = spec.block;
    p.entity_id = spec.entity_id;
    p.entity_index = spec.entity_index;
    return p;
}

Placement of_kind(std::uint32_t kind_word, Vec3 position) {
    // Fields not set here keep the defaults of Placement, whereas the function above writes every
    // field it has a description for.
    Placement p;
    p.kind_word = kind_word;
    p.position = position;
    p.scale = {1.0f, 1.0f, 1.0f};
    return p;
}

Placement use_object_placement(Vec3 position, std::uint32_t message, std::uint32_t channel, std::uint32_t usable,
                               std::uint32_t shootable) {
    return placement(
        {.kind_word = 0x35, .tags = {{0, message}, {1, channel}, {2, usable}, {3, shootable}}, .position = position});
}

Placement switch_placement(Vec3 position, std::uint32_t channel, std::uint32_t hold_time, std::uint32_t rest_value,
                           std::uint32_t once, std::uint32_t disable, std::uint32_t slot) {
    // Tag 1 is left out of the list, so a switch built here never carries it.
    return placement({.kind_word = 0x29,
                      .tags = {{0, channel}, {2, hold_time}, {3, rest_value}, {4, once}, {5, disable}, {6, slot}},
                      .position = position});
}

Placement rotator_placement(Vec3 position, Vec3 angles, std::uint32_t cone_degrees, std::int32_t beam,
                            std::uint32_t alarm_channel, std::uint32_t disable_channel, std::uint16_t key_count,
                            std::uint16_t rate, std::uint16_t block, std::uint32_t beam_mode) {
    // A negative beam wraps to its unsigned 32-bit pattern: -1 is stored as 0xFFFFFFFF.
    return placement({.kind_word = 0x28,
                      .tags = {{0, beam_mode},
                               {1, cone_degrees},
                               {2, static_cast<std::uint32_t>(beam)},
                               {3, alarm_channel},
                               {4, disable_channel}},
                      .position = position,
                      .angles = angles,
                      .key_count = key_count,
                      .rate = rate,
                      .block = block});
}

std::vector<std::uint8_t> use_path_archive() {
    EntitySpec lever;
    lever.bounds_centre = {0.0f, 0.0f, 0.0f};
    lever.bounds_radius = 0.5f;
    lever.name = "lever";
    PlacementSpec use = place_index(0x35, 0, {1, 1, 1}, {{0, 7}, {1, 30}, {2, 1}, {3, 1}});
    PlacementSpec lever_switch = place_index(0x29, 0, {2, 1, 1}, {{0, 31}, {2, 60}, {3, 1}, {6, 2}});
    PlacementSpec mover = place_index(0xE2, 0, {0, 0, 4}, {{0, 1}, {2, 4}, {3, 32}, {5, 90}});
    // Four keys at rate 40, taken from block 0. The count matches the first block added to the
    // chain below, and the placement stands at that block's position.
    mover.key_path_word = 40u << 16 | 4u;
    mover.key_path_index = 0;
    PlacementSpec camera = place_index(0x28, 0, {0, 2, 0}, {{1, 60}, {2, 15}, {3, 33}, {4, 34}, {8, 35}});
    camera.key_path_word = 120u << 16 | 5u;
    camera.key_path_index = 1;
    // 0x8028 is 0x28 with bit 15 set.
    PlacementSpec no_camera = place_index(0x8028, 0, {0, 2, 0}, {{1, 60}});
    LevelChainBuilder chain;
    chain.model(lever);
    // The key-path indexes above count these blocks in the order they are added, so swapping the
    // two calls would give the mover and the camera each other's keys.
    chain.raw_block(turning_block({0, 0, 4}, 0.0, 1.0, 4));
    std::vector<std::uint8_t> five = turning_block({0, 2, 0}, -1.0, 1.0, 5);
    // A key takes 28 bytes, so five make 140. The three extra bytes bring the block to 143, which
    // is no whole number of keys.
    five.resize(five.size() + 3, 0xEE);
    chain.raw_block(five);
    chain.placements({use, lever_switch, mover, camera, no_camera});
    return LevelArchiveBuilder{}.chain("watch", 1, chain).build().bytes;
}

objects::CharacterInstance usable_character(Vec3 centre, float radius, std::uint32_t model_id) {
    objects::CharacterInstance c;
    c.use_flags = objects::CharacterInstance::USABLE;
    c.slots[0] = {7, 1.0f};
    objects::HitShape h;
    h.centre = centre;
    h.radius = radius;
    h.facing_direction = {0.0f, 0.0f, 1.0f};
    h.facing_point = centre;
    h.model_id = model_id;
    // An identity matrix whose last row then takes the centre as its translation, so the shape is
    // moved but neither turned nor scaled.
    for (std::size_t k = 0; k < 4; ++k) h.transform[k][k] = 1.0f;
    h.transform[3] = {centre.x, centre.y, centre.z, 1.0f};
    c.hit_shapes.push_back(h);
    return c;
}

objects::SegmentRecord shot_through(Vec3 through, std::uint16_t kind) {
    // The point is the middle of the segment: an x of 5 gives a shot from 3 to 7, travelling
    // toward +x.
    return {{through.x - 2.0f, through.y, through.z}, {through.x + 2.0f, through.y, through.z}, kind};
}

std::vector<std::uint8_t> turning_block(Vec3 position, double from, double to, int count) {
    std::vector<std::uint8_t> out;
    for (int k = 0; k < count; ++k) {
        // Dividing by count - 1 puts the first key on from and the last on to: four keys from 0 to
        // 1 turn by 0, 1/3, 2/3 and 1. A single key would divide by zero, so it uses 1 and stays
        // at from. A count of zero returns an empty block.
        const double a = from + (to - from) * k / (count > 1 ? count - 1 : 1);
        // A unit quaternion about y in x, y, z, w order, which takes half the turning angle.
        const float q[4] = {0.0f, static_cast<float>(std::sin(a / 2)), 0.0f, static_cast<float>(std::cos(a / 2))};
        for (const float f : {position.x, position.y, position.z, q[0], q[1], q[2], q[3]}) {
            const auto u = std::bit_cast<std::uint32_t>(f);
            // The bytes are written low to high by shifting, so the block is little-endian
            // whatever the host's byte order.
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
        }
    }
    return out;
}

}  // namespace gw::test
