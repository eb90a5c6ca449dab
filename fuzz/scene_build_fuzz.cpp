// A whole level archive through the scene build: once without tables, once
// with the fewest tables that let simulation creation run, as a match.
//
// Input: the archive's bytes. A level that parses gives a scene whatever it
// holds: every timeline entry in place, the special texture and the
// breakables' texture slots inside the level's own lists.
#include <cstddef>
#include <cstdint>
#include <map>

#include "formats/level/level.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/build_tables.hpp"
#include "scene/build.hpp"
#include "scene/scene.hpp"

namespace {

// Past this many triangle records summed over the level's models, building
// the collision world would only measure the fuzzing machine's memory.
constexpr std::size_t MAX_WORLD_RECORDS = 1 << 16;

constexpr std::size_t PHASE_ENTRIES = 17;
constexpr std::size_t CREATION_MARKS = 2;

class CountingClock final : public gw::scene::BuildClock {
public:
    std::int64_t now_ns() override { return ++now_; }

private:
    std::int64_t now_ = 0;
};

std::size_t world_records(const gw::Level& level) {
    std::size_t records = 0;
    for (const gw::LevelPart& part : level.parts)
        for (const gw::LevelEntity& model : part.entities)
            if (model.collision) records += model.collision->triangle_records.size();
    return records;
}

void check_scene(const gw::Level& level, const gw::scene::Scene& scene, const gw::scene::LoadTimeline& timeline) {
    const std::size_t want = PHASE_ENTRIES + (scene.sim ? CREATION_MARKS : 0);
    if (timeline.entries.size() != want) __builtin_trap();
    for (const auto& entry : timeline.entries)
        if (!(entry.second >= 0.0)) __builtin_trap();
    if (scene.special_texture && scene.special_texture->archive >= level.parts.size()) __builtin_trap();
    for (const auto& slot : scene.breakable_texture_slots)
        if (slot.second >= scene.decoded_textures.size()) __builtin_trap();
    if (!scene.sim && !scene.breakable_texture_slots.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto level = gw::Level::parse(gw::Bytes(data, size));
    if (!level) return 0;
    const std::map<std::uint8_t, gw::Skeleton> skeletons;
    const gw::sim::AnimBanks banks;
    {
        gw::scene::LoadTimeline timeline;
        CountingClock clock;
        const gw::scene::Scene scene =
            gw::scene::Scene::build(*level, true, skeletons, banks, nullptr, 1, nullptr, timeline, clock);
        if (scene.sim || scene.fog.enabled != 0) __builtin_trap();
        check_scene(*level, scene, timeline);
    }
    if (world_records(*level) > MAX_WORLD_RECORDS) return 0;
    gw::sim::SceneBuildTables tables;
    tables.level_id = 0x07000004;
    tables.guard_bits = gw::DroneTypes{};
    tables.weapons = gw::WeaponTable{};
    tables.guard_lists = gw::sim::GuardLists{};
    gw::mp::MatchStart match;
    match.gun_turrets = 1;
    match.destructibles = 1;
    match.weapon_set = 10;
    gw::scene::LoadTimeline timeline;
    CountingClock clock;
    const gw::scene::Scene scene =
        gw::scene::Scene::build(*level, true, skeletons, banks, &tables, 2, &match, timeline, clock);
    if (scene.fog.enabled != 1) __builtin_trap();
    check_scene(*level, scene, timeline);
    return 0;
}
