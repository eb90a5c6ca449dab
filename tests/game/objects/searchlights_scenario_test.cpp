// Searchlights and lights run together the way the guards' tick and the scene
// step drive them, frame by frame, against a frozen hash of their state.
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "game/objects/lights.hpp"
#include "game/objects/searchlights.hpp"
#include "support/game/objects/searchlight_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

// Fields are added one by one, so padding bytes never enter the hash. The order is part of the
// frozen value.
void hash_light(test::StateHasher& h, const Searchlight& s) {
    for (const auto& link : s.links) h.add(link);
    h.add(s.light_option);
    for (const auto& row : s.transform) h.add(row);
    h.add(s.position).add(s.pitch).add(s.yaw).add(s.sweep_time).add(s.glare_size);
    h.add(s.visible).add(s.switched_off).add(s.unlit).add(s.glare_visible);
    h.add(s.on_channel).add(s.off_channel).add(s.alarm_channel).add(s.state).add(s.glare_alpha);
}

void hash_dynamic(test::StateHasher& h, const DynamicLight& l) {
    h.add(l.owner).add(l.position).add(l.radius).add(l.intensity).add(l.life).add(l.channel);
    h.add(l.blink_ticks).add(l.steady_base).add(l.flicker).add(l.blink_mask).add(l.light_value).add(l.on);
    h.add(l.colour).add(l.kind);
}

TEST(SearchlightScenario, TwoThousandTicksWithALightListHashAsFrozen) {
    // The second group gets channels 7 and 8 besides its alarm channel 41; the loop raises 7 at
    // frame 300 and 8 at frame 1700.
    std::vector<Placement> placements = test::searchlight_group({0, 10, 0}, 40);
    for (const Placement& p : test::searchlight_group({30, 12, 5}, 41, 7, 8)) placements.push_back(p);
    placements.push_back(test::light_placement({.blink = 20, .period = 90, .mask = 3, .position = {4, 3, 4}}));
    placements.push_back(test::light_placement({.channel = 9, .position = {-4, 3, 4}}));
    const Level level = test::searchlight_level(placements, {{{1, 5, 1}, 8, {0.5f, 0.5f, 1.0f}}});
    const auto world = test::floor_world();

    Rng rng = Rng::for_level(0);
    // The searchlights and all the lights below take numbers from one generator, so the order in
    // which they are built is part of the frozen result.
    Searchlights searchlights = Searchlights::build(level.parts[0].placements, rng, level, 0);
    DynamicLights lights;
    lights.add_level_lights(level, 0, rng);
    for (std::size_t p = 0; p < placements.size(); ++p) lights.add_placed_light(level, 0, p, rng);
    for (std::size_t i = 0; i < searchlights.lights.size(); ++i) {
        const Searchlight& s = searchlights.lights[i];
        if (s.role != SEARCHLIGHT_SPOT) continue;
        lights.add(12, 1, s.base_position, 0xFFFFE0, 0, 65535, LIGHT_SEARCHLIGHT, 0, rng);
        // The owner is written right after the add, while the new light is still the last in the
        // list. It holds the index of the searchlight, so the searchlight list must not be
        // reordered afterwards.
        lights.lights.back().owner = static_cast<std::uint32_t>(i);
    }
    Channels channels;
    test::StateHasher hash;
    std::vector<SearchlightSound> sounds;
    int tracking = 0;
    for (std::uint32_t frame = 1; frame <= 2000; ++frame) {
        // The player waits on the first light's circle, then walks a square
        // round both lights; the camera follows him.
        const float t = static_cast<float>(frame % 400) / 400.0f * 4.0f;
        // The whole part of t picks one of four sides and the rest runs along it from -20 to 20.
        // At frame 650 the remainder 250 gives t = 2.5, so side is 2, along is 0 and the player
        // stands at (0, 0, 20).
        const float side = static_cast<float>(static_cast<int>(t));
        const float along = (t - side) * 40.0f - 20.0f;
        const Vec3 player = frame < 600    ? Vec3{2.588f, 0, 9.659f}
                            : side == 0.0f ? Vec3{along, 0, -20}
                            : side == 1.0f ? Vec3{20, 0, along}
                            : side == 2.0f ? Vec3{-along, 0, 20}
                                           : Vec3{-20, 0, -along};
        const SearchlightViewer viewer{player, {player.x, 2, player.z - 4}};
        if (frame == 300) channels.set(7, 1, frame);
        if (frame == 700) channels.set(9, 1, frame);
        if (frame == 1700) channels.set(8, 1, frame);
        std::vector<SearchlightShot> shots;
        // This shot passes straight through the first light at height 10. Frame 1200 also divides
        // by 150, so both shots are handed over in that frame.
        if (frame == 1200) shots.push_back({{0, 2, 0}, {0, 11, 0}, 20.0f, 1});
        // These shots land on the second light's position with zero in their last two numbers.
        // They must not break it, as the sound count at the end allows for just one light shot
        // out.
        if (frame % 150 == 0) shots.push_back({{30, 12, 5}, {}, 0.0f, 0});
        for (std::size_t i = 0; i < searchlights.lights.size(); ++i) {
            // Step is called for the heads alone, while the hash below covers every light, so
            // changes a head makes to its other parts are caught as well.
            if (searchlights.lights[i].role != SEARCHLIGHT_HEAD) continue;
            for (const SearchlightSound& s : searchlights.step(i, *world, viewer, channels, shots, frame))
                sounds.push_back(s);
        }
        // The lights step after the searchlights and get a frame number one higher. Changing
        // either the order or the offset can move the hash.
        lights.step(channels, frame + 1, rng);
        if (frame % 50 == 0) {
            const std::vector<RenderLight> render = DynamicLights::iter(lights.lights, {}, searchlights);
            // Picks are made from two places, the moving player and a fixed point beside the
            // blinking light, with different last arguments.
            for (const auto& row : pick_for_render(render, player, 1.0f, 0x80)) hash.add(row);
            for (const auto& row : pick_for_render(render, {4, 3, 4}, 1.0f, 0)) hash.add(row);
        }
        for (const Searchlight& s : searchlights.lights) hash_light(hash, s);
        for (const DynamicLight& l : lights.lights) hash_dynamic(hash, l);
        hash.add(channels.values[40]).add(channels.values[41]);
        // Counts the frames in which the first light follows the player. A hash would match just
        // as well for a run that never reached this state, so it is checked separately.
        tracking += searchlights.lights[0].state == SEARCHLIGHT_TRACKING ? 1 : 0;
    }
    // The generator's final state and its number of draws reveal an extra or missing draw even if
    // no light shows it.
    hash.add(rng.draws).add(rng.a).add(rng.b);
    for (const SearchlightSound& s : sounds) hash.add(s.id).add(s.position);

    EXPECT_EQ(sounds.size(), 2u);  // one switched on, one shot out
    EXPECT_EQ(searchlights.lights[0].state, SEARCHLIGHT_SHOT_OUT);
    // The second group's light was switched on at frame 300 and must be off again after channel 8
    // rose at frame 1700.
    EXPECT_EQ(searchlights.lights[5].state, SEARCHLIGHT_OFF);
    EXPECT_GT(tracking, 0);
    EXPECT_EQ(hash.value(), 0x45dcb11362431332u) << fmt::format("{:#018x}", hash.value());
}

}  // namespace
}  // namespace gw::objects
