// The first-person weapon's pose. Targets:
// - first_person_item_transform (ItemTransform) within 150 ns;
// - first_person_anim of the kit's weapon (FirstPersonAnim), the attachment
//   point posed at the gun script's frame, set beside one pose_matrices of
//   the same skin's sampled channels (PoseFromChannels) in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "formats/model/character.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/held_item_pose.hpp"
#include "support/game/player/first_person_kit.hpp"

namespace {

using gw::test::FirstPersonKit;

// Times the two first-person weapon queries against a scene built once, with a plain skin posing
// beside them as the yardstick. Scene arms a player through the kit and sets heading, pitch, aim
// offset and bob to non-zero values, so the transform works on real offsets. ItemTransform and
// FirstPersonAnim plug the kit into that simulation before the loop, then change one field of it
// through the scene on each pass. The kit is declared before the simulation, so it is destroyed
// after it.
struct Scene {
    FirstPersonKit fp;
    std::unique_ptr<gw::sim::Sim> s;
    Scene() {
        gw::test::PlayerSimBuilder b;
        fp.arm(b);
        s = b.build();
        gw::world::Body& body = *s->local_slot.body;
        body.position = {2.0f, 1.5f, -1.0f};
        body.heading = 0.6f;
        body.pitch = -0.2f;
        s->player.aim_offset = {0.02f, -0.01f};
        s->player.held_view.bob_b = 1.25f;
        s->player.held_view.bob_c = 3.5f;
        s->player.gun = {FirstPersonKit::FIRE, 0.0f, 1.0f};
    }
};

void ItemTransform(benchmark::State& state) {
    Scene sc;
    const gw::player::PlayerSim parts = sc.fp.plug(*sc.s);
    float b = 0.0f;
    for (auto _ : state) {
        sc.s->player.held_view.bob_b = b;
        b += 0.125f;
        // The test comes after the step, so 6.0 itself is still used: b takes 0, 0.125 up to 6.0,
        // 49 values, then starts over.
        if (b > 6.0f) b = 0.0f;
        auto m = gw::player::first_person_item_transform(parts);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(ItemTransform);

void FirstPersonAnim(benchmark::State& state) {
    Scene sc;
    const gw::player::PlayerSim parts = sc.fp.plug(*sc.s);
    std::uint32_t f = 0;
    for (auto _ : state) {
        // Whole frames 0 to 19 in turn, so successive calls ask for different frames.
        sc.s->player.gun.time = static_cast<float>(f++ % 20);
        auto m = gw::player::first_person_anim(parts, 0);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(FirstPersonAnim);

void PoseFromChannels(benchmark::State& state) {
    const FirstPersonKit fp;
    const gw::CharacterSkin& skin = fp.anim.skins().at(FirstPersonKit::MODEL);
    const gw::Skeleton& skeleton = fp.anim.skeletons().at(FirstPersonKit::BONES);
    const gw::AnimChannelBlock& seq = fp.anim.sequences().at(gw::test::kit::SEQUENCE_ID_BASE | FirstPersonKit::SEQ_A);
    // Sampled once outside the loop, which leaves only the matrix building in the timed part.
    const auto channels = gw::sample_bone_poses(skeleton, seq, skin, 5);
    // SkipWithError only marks the run as failed, so the return is what keeps the empty result
    // from being dereferenced below.
    if (!channels) {
        state.SkipWithError("the kit's sequence did not sample");
        return;
    }
    for (auto _ : state) {
        auto bones = gw::pose_matrices(*channels, skin);
        benchmark::DoNotOptimize(bones);
    }
}
BENCHMARK(PoseFromChannels);

}  // namespace
