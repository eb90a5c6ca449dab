// The level-object build under test: constructors that record their calls and
// make small records from the placements' tags, three guards, the hashes of
// the built lists, and one tick of the object steps.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/level_objects.hpp"
#include "game/objects/world_spheres.hpp"

namespace gw::world {
class World;
}

namespace gw::test {

// Records every call. Characters take tag 0 as their model; items tags 0 and
// 1 as their models and tag 2 as the facing flag; spawners record their candidates.
// Lives at one address: the constructors point back at it.
class RecordingConstructors {
public:
    std::vector<int> steps;
    std::vector<std::uint64_t> characters, items, devices, spawners;
    std::vector<std::vector<std::uint64_t>> candidate_lists;
    std::size_t trigger_calls = 0, kind_f9_calls = 0;

    RecordingConstructors() = default;
    RecordingConstructors(const RecordingConstructors&) = delete;
    RecordingConstructors& operator=(const RecordingConstructors&) = delete;

    objects::LevelObjectConstructors constructors();
};

// Three active guards: 0 and 1 in `group`, linked to `link0` and `link1`;
// guard 2 in no group, with its drawn-gate flags set.
std::vector<objects::Drone> three_guards(std::uint32_t group, std::uint64_t link0, std::uint64_t link1);

// The five part-wide lists of a level.
struct PartLists {
    std::vector<objects::WorldSphereA> a;
    std::vector<objects::WorldSphereB> b;
    std::vector<objects::WorldSphereC> c;
    std::vector<objects::WorldSphereD> d;
    std::vector<objects::WorldBlock> blocks;
};
PartLists build_part_lists(const Level& level, std::uint32_t difficulty);

std::uint64_t hash_level_objects(const objects::Drones& drones);
std::uint64_t hash_part_lists(const PartLists& lists);

// What the object tick needs beside the simulation state: the weapon records
// of the level guns and the channel rules' table.
struct ObjectTickInputs {
    WeaponTable weapons;
    std::array<std::int32_t, objects::Mechanisms::RULE_TABLE_SIZE> rule_table{};
};

// One tick of the level objects in the guards' order: the world objects,
// doors, searchlights, path rotators, mechanisms, use objects and rigid
// bodies, then the slot table, with the player standing at `player`. Advances
// the frame counter.
void object_tick(objects::Drones& drones, world::World& world, Vec3 player, ObjectTickInputs& inputs);

}  // namespace gw::test
