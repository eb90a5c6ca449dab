// The gun's step of the player tick on its own. Targets: an idle tick (the
// idle script looping, no input) at most 150 ns; a firing tick with the
// muzzle's place on the first-person weapon at most 1.5 times one posing of
// that weapon's skin from sampled channels (measured in the same run).
#include <benchmark/benchmark.h>

#include "formats/model/character.hpp"
#include "game/player/gun_update.hpp"
#include "game/player/player_tick.hpp"
#include "support/game/player/first_person_kit.hpp"
#include "support/game/player/gun_kit.hpp"

namespace {

void GunUpdateIdle(benchmark::State& state) {
    const auto sim = gw::test::gun_sim(gw::test::guns::CUE_3, 8, 0);
    gw::player::PlayerSim parts = gw::sim::player_sim(*sim);
    const gw::player::SlotPoints sp = gw::player::local_slot_points(sim->local_slot);
    const gw::player::PlayerInputs in{sp.floor, sp.floor, sp.eye, {0.0f, 0.0f, 1.0f}};
    const gw::player::PlayerContext ctx = gw::player::player_context(parts, in);
    gw::Vec3 aim = in.view;
    for (auto _ : state) {
        gw::player::gun_update(parts, ctx, in, false, aim);
        benchmark::DoNotOptimize(aim);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GunUpdateIdle);

// Fire held under rapid fire, so every tick shoots, with the first-person
// weapon's script playing its sequence steps; the shot asks for the muzzle's
// matrix on the posed weapon.
void GunUpdateFiring(benchmark::State& state) {
    gw::test::PlayerSimBuilder b;
    b.weapons = gw::test::gun_arsenal();
    b.scripts = gw::test::gun_scripts();
    gw::test::FirstPersonKit fp;
    fp.arm(b);
    b.weapons.weapon(gw::test::FirstPersonKit::WEAPON).fire_script(gw::test::FirstPersonKit::FIRE);
    b.start = gw::test::FirstPersonKit::WEAPON;
    const auto sim = b.build();
    sim->drones.inventory.loaded[b.start] = 8;
    sim->player.rapid_fire = true;
    sim->player.shot_allowed = 1;
    gw::player::PlayerSim parts = fp.plug(*sim);
    const gw::player::SlotPoints sp = gw::player::local_slot_points(sim->local_slot);
    gw::player::PlayerInputs in{sp.floor, sp.floor, sp.eye, {0.0f, 0.0f, 1.0f}};
    in.fire = 1;
    in.trigger = 1;
    const gw::player::PlayerContext ctx = gw::player::player_context(parts, in);
    gw::Vec3 aim = in.view;
    for (auto _ : state) {
        gw::player::gun_update(parts, ctx, in, false, aim);
        benchmark::DoNotOptimize(aim);
        // The simulation's lists stay as short as in one tick.
        sim->drones.sound_events.requests.clear();
        sim->drones.sound_events.voices.clear();
        sim->drones.noises.clear();
        sim->drones.shots.clear();
        sim->drones.dynamic_lights.lights.clear();
    }
}
BENCHMARK(GunUpdateFiring);

// The yardstick: the weapon skin's bone matrices from one sampled frame.
void PoseWeaponSkin(benchmark::State& state) {
    const gw::test::FirstPersonKit fp;
    const gw::CharacterSkin& skin = fp.anim.skins().at(gw::test::FirstPersonKit::MODEL);
    const gw::Skeleton& skeleton = fp.anim.skeletons().at(skin.skeleton);
    const gw::AnimChannelBlock& seq = fp.anim.sequences().at(0x04000000u | gw::test::FirstPersonKit::SEQ_A);
    const std::vector<gw::BonePose> channels = *gw::sample_bone_poses(skeleton, seq, skin, 5);
    for (auto _ : state) benchmark::DoNotOptimize(gw::pose_matrices(channels, skin));
}
BENCHMARK(PoseWeaponSkin);

// The same with the frame's sampling, which the muzzle's matrix also pays for.
void SampleAndPoseWeaponSkin(benchmark::State& state) {
    const gw::test::FirstPersonKit fp;
    const gw::CharacterSkin& skin = fp.anim.skins().at(gw::test::FirstPersonKit::MODEL);
    const gw::Skeleton& skeleton = fp.anim.skeletons().at(skin.skeleton);
    const gw::AnimChannelBlock& seq = fp.anim.sequences().at(0x04000000u | gw::test::FirstPersonKit::SEQ_A);
    for (auto _ : state) {
        const auto channels = gw::sample_bone_poses(skeleton, seq, skin, 5);
        benchmark::DoNotOptimize(gw::pose_matrices(*channels, skin));
    }
}
BENCHMARK(SampleAndPoseWeaponSkin);

}  // namespace
