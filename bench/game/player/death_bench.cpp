// The player's death step.
//
// Target: one dying step that passes over two script events (a footstep and
// the fall, with its noise) within 2 us, on a flat floor and on a floor of
// 100k triangles.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/anim/anim_set.hpp"
#include "game/player/death.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/dense_floor.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using namespace gw;

constexpr std::uint8_t GROUND = 0x03;

struct DeathScene {
    std::unique_ptr<world::World> world;
    world::SequenceTables scripts;
    world::AnimationTable seqs;
    std::map<std::uint32_t, CharacterSkin> skins;
    std::map<std::uint8_t, Skeleton> skeletons;
    CollisionBones bones;
    anim::PoseAssets assets{scripts, seqs, skins, skeletons, bones};
    std::vector<ai::SoundRow> sounds = std::vector<ai::SoundRow>(400);
    std::array<ai::SurfaceRow, 64> surfaces{};
    ai::TickRefs refs;
    ai::Drones d;

    explicit DeathScene(bool dense)
        : world(dense ? test::dense_floor_world(GROUND) : test::flat_world(std::nullopt, GROUND)) {
        // The death script: 200 frames, an event on every one of them.
        SequenceTable t;
        t.value = 200;
        for (std::uint16_t f = 1; f <= 200; ++f)
            t.records.push_back({{f, f % 2 == 0 ? std::uint16_t{0} : std::uint16_t{6}}, 4});
        scripts[player::DEATH_SCRIPT] = t;
        surfaces[3] = {200, 0, 0, 300};
        sounds[300] = {0, 5.0f, 9.0f, 3.0f, 0, 0};
        refs.world = world.get();
        refs.pose_assets = &assets;
        refs.sounds = &sounds;
        refs.surfaces = &surfaces;
        d.player_health.health = 0.0f;
        d.death.dying = true;
    }
};

// Argument 1: the dense floor.
void BM_PlayerDeathStep(benchmark::State& state) {
    DeathScene s(state.range(0) != 0);
    const Vec3 player{1.0f, 1.0f, 1.0f};
    for (auto _ : state) {
        s.d.death.frame = 51.0f;  // passes over frames 52 and 53
        s.d.death.ticks = 25;
        s.d.death.events.clear();
        s.d.sound_events.requests.clear();
        s.d.sound_events.voices.clear();
        s.d.noises.clear();
        player::player_death_step(s.d, s.refs, player, 100);
        benchmark::DoNotOptimize(s.d.death.events.data());
        benchmark::DoNotOptimize(s.d.noises.data());
    }
}
BENCHMARK(BM_PlayerDeathStep)->Arg(0)->Arg(1);

}  // namespace
