/*
 * Builds level placements, a usable character, a shot segment and path key bytes as test input.
 * The use-object, switch and rotator builders each hand a spec to the general placement builder,
 * which copies it field by field, so their named parameters end up as numbered tags. The plain
 * builder by kind fills its record directly and adds no tags. No state is shared, so calls can
 * come in any order.
 */
#include "support/game/use_path_kit.hpp"

#include <bit>
#include <cmath>

namespace gw::test {

Placement placement(const PlacementSpec& spec) {
    Placement p;
    p.kind_word = spec.kind_word;
    p.params = spec.tags;
    p.position = spec.position;
    p.angles = spec.angles;
    p.scale = spec.scale;
    // The rate takes the high 16 bits and the key count the low 16: rate 2 with 3 keys gives
    // 0x00020003.
    p.key_path_word = std::uint32_t{spec.rate} << 16 | spec.key_count;
    p.key_path_index = spec.block;
    p.entity_id = spec.entity_id;
    p.entity_index = spec.entity_index;
    return p;
}

Placement of_kind(std::uint32_t kind_word, Vec3 position) {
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
    // Tag 1 is left out, so hold_time is tag 2 although it is the second value listed.
    return placement({.kind_word = 0x29,
                      .tags = {{0, channel}, {2, hold_time}, {3, rest_value}, {4, once}, {5, disable}, {6, slot}},
                      .position = position});
}

Placement rotator_placement(Vec3 position, Vec3 angles, std::uint32_t cone_degrees, std::int32_t beam,
                            std::uint32_t alarm_channel, std::uint32_t disable_channel, std::uint16_t key_count,
                            std::uint16_t rate, std::uint16_t block, std::uint32_t beam_mode) {
    // A negative beam keeps its 32-bit pattern in the unsigned tag: -1 is stored as 0xFFFFFFFF.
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
    for (std::size_t k = 0; k < 4; ++k) h.transform[k][k] = 1.0f;
    // Overwrites the last row of the identity set above, so the translation sits in row 3.
    h.transform[3] = {centre.x, centre.y, centre.z, 1.0f};
    c.hit_shapes.push_back(h);
    return c;
}

// The segment runs 4 units along x with the point at its middle: x = 5 gives 3 to 7.
objects::SegmentRecord shot_through(Vec3 through, std::uint16_t kind) {
    return {{through.x - 2.0f, through.y, through.z}, {through.x + 2.0f, through.y, through.z}, kind};
}

// Each key takes 28 bytes: three position floats, then the quaternion x, y, z, w of a turn about y
// by an angle in radians.
std::vector<std::uint8_t> turning_block(Vec3 position, double from, double to, int count) {
    std::vector<std::uint8_t> out;
    for (int k = 0; k < count; ++k) {
        // Both ends are included: 0 to 2 over three keys gives 0, 1, 2. A single key divides by 1
        // instead of 0 and stays at the start angle.
        const double a = from + (to - from) * k / (count > 1 ? count - 1 : 1);
        const float q[4] = {0.0f, static_cast<float>(std::sin(a / 2)), 0.0f, static_cast<float>(std::cos(a / 2))};
        for (const float f : {position.x, position.y, position.z, q[0], q[1], q[2], q[3]}) {
            const auto u = std::bit_cast<std::uint32_t>(f);
            // Shifting writes the lowest byte first whatever the host's byte order.
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
        }
    }
    return out;
}

}  // namespace gw::test
