/*
 * Turns short specs into slot and flight placements, packs flight keys into bytes, and assembles a
 * complete level archive that holds both kinds. The two placement functions go through `placement`
 * for single objects, while `copter_archive` writes the same kind words and tag numbers through
 * `place_index` into a level chain. Flight keys reach the archive as raw blocks from
 * `flight_block`, which placements name by index.
 */
#include "support/game/objects/copter_kit.hpp"

#include <bit>

#include "support/game/objects/use_path_kit.hpp"
#include "support/level/level_archive.hpp"

namespace gw::test {

Placement slot_placement(const SlotSpec& spec) {
    ObjectSpec o;
    o.kind_word = 0x2A;
    const std::optional<std::uint32_t> tags[] = {spec.slot, spec.arming, spec.range, spec.reload, spec.key};
    // A tag's number is its place in the array, so an unset field leaves a gap: slot and range
    // alone give tags 0 and 2.
    for (std::uint32_t t = 0; t < 5; ++t)
        if (tags[t]) o.tags.push_back({t, *tags[t]});
    return placement(o);
}

Placement flight_placement(const FlightSpec& s) {
    ObjectSpec o{.kind_word = 0x2F,
                 .tags = {{0, s.type},
                          {1, s.group},
                          {2, s.order},
                          {3, s.start_key},
                          {4, s.script_a},
                          {5, s.script_b},
                          {6, s.wait_channel},
                          {7, s.done_channel},
                          {8, s.delay_channel},
                          {9, s.delay}},
                 .position = s.position,
                 .angles = s.angles,
                 .key_count = s.key_count,
                 .rate = s.rate,
                 .block = s.block};
    // Tags 0 to 9 are written even when zero; only this one can be absent.
    if (s.tag10) o.tags.push_back({10, *s.tag10});
    return placement(o);
}

// Each point becomes seven floats, 28 bytes, all sharing the rotation `q`; three points give 84
// bytes.
std::vector<std::uint8_t> flight_block(const std::vector<Vec3>& points, Quat q) {
    std::vector<std::uint8_t> out;
    for (const Vec3& p : points)
        for (const float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
            const auto u = std::bit_cast<std::uint32_t>(f);
            // Low byte first whatever the host's order: 1.0f, 0x3F800000, becomes 00 00 80 3F.
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
        }
    return out;
}

std::vector<std::uint8_t> copter_archive() {
    auto slot = [](std::uint32_t index, std::uint32_t arming, std::uint32_t key) {
        return place_index(0x2A, 0, {}, {{0, index}, {1, arming}, {2, 2}, {3, 20}, {4, key}});
    };
    auto flight = [](std::uint32_t type, std::uint32_t order, std::uint16_t keys, std::uint32_t block,
                     std::vector<std::pair<std::uint32_t, std::uint32_t>> more) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tags{{0, type}, {1, 1}, {2, order}, {3, 0}};
        tags.insert(tags.end(), more.begin(), more.end());
        PlacementSpec p = place_index(0x2F, 0, {0, 20, 0}, tags);
        // The key count fills the low half: 3 keys give 0x005A0003.
        p.key_path_word = 90u << 16 | keys;
        p.key_path_index = block;
        return p;
    };
    LevelChainBuilder chain;
    EntitySpec body;
    body.name = "copter";
    chain.model(body);
    // Order matters: flights pair block 0 with 3 keys and block 1 with 4, matching the points
    // here.
    chain.raw_block(flight_block({{0, 20, 0}, {10, 20, 0}, {10, 20, 10}}));
    chain.raw_block(flight_block({{10, 20, 10}, {0, 25, 10}, {0, 20, 0}, {-5, 20, 0}}));
    chain.placements({slot(0, 1, 0), slot(1, 0, 0), slot(2, 1, 1), slot(20, 1, 1),
                      flight(0, 0, 3, 0, {{4, 11}, {6, 40}, {7, 41}, {8, 42}, {9, 30}}), flight(1, 1, 4, 1, {}),
                      flight(2, 0, 4, 1, {}), flight(1, 2, 0, 0, {})});
    return LevelArchiveBuilder{}.chain("sky", 1, chain).build().bytes;
}

Rng rng_drawing(std::uint32_t y) {
    // With a low half of 0 the step leaves the high half as the new word.
    Rng r;
    r.a = 0x12345678u;
    // Only the low 16 bits of `y` survive: 0x12345 gives 0x23450000.
    r.b = (y & 0xFFFFu) << 16;
    return r;
}

}  // namespace gw::test
