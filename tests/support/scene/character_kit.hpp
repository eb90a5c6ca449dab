// An in-memory level for the character phases of the scene build: models
// added by id to the primary part, skins with body parts, part bones and
// attach points, skeletons, character placements, and a weapon table to set
// rows on. Nothing here goes through the archive builders.
//
//   test::CharacterLevel k;
//   k.add_skeleton(6);
//   k.add_model(0x02000100);
//   k.add_skin(0x05000001, 6, {0x02000100});
//   k.add_attach_point(0x05000001, 0, 2);
//   k.place(0x0F, {1, 0, 2}, {{0, 0x05000001}});
//   sim::SceneBuildTables t = test::character_tables();
//   scene::Scene s = test::build_character_scene(k, &t);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"
#include "game/mp/match_start.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/build_tables.hpp"
#include "scene/scene.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::test {

class CharacterLevel {
public:
    CharacterLevel();  // one primary part without models or placements

    Level level;
    std::map<std::uint8_t, Skeleton> skeletons;
    sim::AnimBanks banks;

    // A drawable model with `id` in the primary part, indexed by the level's
    // mesh index: one packet holding a four-vertex strip (two triangles) at
    // `at`. `skinned` gives it a non-zero skin word.
    EntityRef add_model(std::uint32_t id, bool skinned = true, Vec3 at = {}, std::string name = {},
                        std::uint32_t flags = 0);
    // A skeleton with `bones` rest points, bone b at (b, 0, 0).
    Skeleton& add_skeleton(std::uint8_t id, std::size_t bones = 4);
    // A skin on `skeleton` whose body parts are `parts` (none: an absent
    // part), with `bones` bone records (0: none).
    CharacterSkin& add_skin(std::uint32_t id, std::uint8_t skeleton, std::vector<std::optional<std::uint32_t>> parts,
                            std::size_t bones = 4);
    void add_part_bone(std::uint32_t skin, std::uint8_t bone, std::optional<std::uint32_t> model);
    // An attach point record of the skin, read back by `attach_points`.
    void add_attach_point(std::uint32_t skin, std::uint32_t kind, std::int32_t bone, Quat rotation = {0, 0, 0, 1},
                          Vec3 offset = {});
    // A placement of the primary part; returns its index in the part's list.
    std::size_t place(std::uint32_t kind_word, Vec3 position, std::vector<PlacementParam> tags = {},
                      std::int32_t model_id = -1, Vec3 angles = {});
};

// A match skin entry of four little-endian words, the skin first.
MpSkin mp_skin(std::uint32_t w0, std::uint32_t w1 = 0, std::uint32_t w2 = 0, std::uint32_t w3 = 0);

// A weapon table of `count` zero records (weapons 0 to count - 1).
WeaponTable weapon_table(std::size_t count = 115);
// Writes record `n` of `table`.
void set_weapon(WeaponTable& table, std::size_t n, const WeaponRecordBuilder& record);

// Tables with a weapon table of 115 zero records and `level_id`.
sim::SceneBuildTables character_tables(std::uint32_t level_id = 0x07000005);

// The scene of the level: every placement unless `flagged_only`.
scene::Scene build_character_scene(const CharacterLevel& level, const sim::SceneBuildTables* tables,
                                   const mp::MatchStart* match = nullptr, bool flagged_only = false);

// A populated level for the goldens and benchmarks of the character phases:
// `guards` guards over four three-part skins (weapons, start animations and
// spawner groups varied), their parked copies, a static entity, a placed-part
// character, 114 weapons with view skins and third-person and flash models,
// and `slots` occupied match slots (humans first) dressed from the match skins.
struct CharacterCrowd {
    std::size_t guards = 12;
    std::size_t slots = 16;
};
struct CrowdScene {
    CharacterLevel level;
    sim::SceneBuildTables tables;
    mp::MatchStart match;
};
CrowdScene character_crowd(const CharacterCrowd& options = {});

// Every field of the scene's character lists fed into `h`: skinned models,
// instances, view models, slot bodies and their weapon instances, the player
// body, parked skins, placed-part characters, match bodies and the match
// animation block.
void hash_characters(StateHash& h, const scene::Scene& scene);

// The palette references that break the build's rule: a vertex extra bound to
// an instance must name a record that exists and whose owner is the extra's
// owner; one bound to a skinned model alone must name a model that exists.
// One line per fault; empty when every reference holds.
std::vector<std::string> palette_reference_faults(const scene::Scene& scene);

}  // namespace gw::test
