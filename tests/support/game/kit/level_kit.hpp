// Whole synthetic levels for the guards', animation, player and scene tests:
// parts, models, placements, AI paths and lights added one by one, read back
// as the in-memory `Level`, as the bytes of a level archive (which
// `Level::parse` turns into the same level) and as the collision world.
//
// Built on the world fixture's `LevelFixture`, which owns the records and
// writes them through the level archive builders.
//
//   kit::LevelKit kit;
//   const EntityRef box = kit.model({.name = "volume box", .id = 40, .box_min = {-2, 0, -2}, .box_max = {2, 3, 2}});
//   kit.guard({4, 0, 4}, 1.5f, {{4, 7}});
//   kit.ai_volume(245, {0, 0, 0}, box, 100, 1);
//   const Level level = kit.level();                     // or Level::parse(kit.archive())
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/world.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test::kit {

// Placement kinds of the adders, as the level stores them.
namespace placement_kind {
inline constexpr std::uint32_t GUARD = 0x0F, LIGHT = 0x4E, SPAWNER = 0xF1;  // compared by low byte
inline constexpr std::uint32_t AI_POINT = 233, AI_VOLUME = 245, AI_VOLUME_2 = 248;  // compared as whole words
}  // namespace placement_kind

// AI path flag bits.
namespace ai_path_flag {
inline constexpr std::uint32_t WALL = 0x1, CLOSED = 0x4;
}  // namespace ai_path_flag

// One model (entity) of a part. Without collision the model has none; an empty
// list gives collision data without a triangle.
struct ModelDesc {
    std::string name{};
    std::int32_t id = -1;
    std::uint32_t flags = 0;
    Vec3 bounds_centre{};
    float bounds_radius = 1;
    Vec3 box_min{-1, -1, -1};
    Vec3 box_max{1, 1, 1};
    std::optional<Triangles> collision{};
    // What it draws (none: one triangle in the archive, see `MapObject`).
    std::optional<GfxBlockBuilder> graphics{};
};

// One placement. The model is named by `entity_id`, or by `entity_index` in
// the placement's own part when the id is -1.
struct PlacementDesc {
    std::uint32_t kind_word = 0;
    Vec3 position{};
    Vec3 angles{};  // radians about x, y and z; the second is the heading
    Vec3 scale{1, 1, 1};
    std::int32_t entity_id = -1;
    std::uint16_t entity_index = 0;
    std::vector<PlacementParam> params{};
    std::uint16_t id16 = 0;
};
Placement placement(const PlacementDesc& desc);

// One AI path node: its words (the first is the word at node offset 4) and
// position. `ai_path` fills the words up to the count the path's layout
// stores, two for wall paths and ten for the others, with zeros.
struct AiNode {
    std::vector<std::uint32_t> words{};
    Vec3 position{};
};
struct AiPathDesc {
    std::string name{};
    std::uint32_t flags = 0;
    std::vector<AiNode> nodes{};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> links{};
    std::array<std::uint32_t, 8> words{};
};
AiPath ai_path(const AiPathDesc& desc);

class LevelKit {
public:
    // Parts are added in call order. Without any, the first adder that needs
    // the primary part adds one of kind 1 named "main".
    std::size_t part(std::uint8_t kind, std::string name);
    std::size_t primary();

    // A model at the end of the part's list (the primary part's without `part`).
    EntityRef model(const ModelDesc& desc);
    EntityRef model(std::size_t part, const ModelDesc& desc);

    // A placement at the end of the part's list; returns its index there.
    std::size_t place(const PlacementDesc& desc);
    std::size_t place(std::size_t part, const PlacementDesc& desc);
    // A placement naming `target` with `transform`'s translation as position,
    // which the world also takes as a static instance with that transform.
    // Returns the placement's index in the part.
    std::size_t place_instance(std::size_t part, EntityRef target, std::uint32_t kind_word, const Mat4& transform,
                               std::uint16_t id16 = 0, std::vector<PlacementParam> params = {});

    void ai_path(const AiPathDesc& desc);
    void ai_path(std::size_t part, const AiPathDesc& desc);
    void light(const MapLight& light);
    void light(std::size_t part, const MapLight& light);
    // A map sound: its id, position, an unused value, its radius and its near distance.
    void map_sound(std::size_t part, const MapSound& sound);
    // A portal record between the cels of two placements without id, named
    // by their model indices.
    void portal(std::size_t part, const Portal& portal);
    // A texture record; its position in the part's list is its index.
    void texture(std::size_t part, const TextureSpec& texture);

    // Placements of the primary part that the next issues read most; each
    // returns its index in the primary part's placements.
    // A guard (kind 0x0F) facing `heading`, its model named by `entity_id`.
    std::size_t guard(Vec3 position, float heading, std::vector<PlacementParam> params = {},
                      std::int32_t entity_id = -1);
    // An AI point (kind word 233): parameter 0 its kind, 1 its value, 2 its group.
    std::size_t ai_point(Vec3 position, float heading, std::uint32_t kind, std::uint32_t value = 0,
                         std::uint32_t group = 0);
    // An AI volume (kind word 245 or 248) over `box`, a model of the primary
    // part whose box gives the volume's extent: parameter 0 its value (in
    // hundredths), parameter 1 its kind code.
    std::size_t ai_volume(std::uint32_t kind_word, Vec3 position, EntityRef box, std::uint32_t value,
                          std::uint32_t kind_code, Vec3 angles = {}, Vec3 scale = {1, 1, 1});
    // A light placement (kind 0x4E) and a spawner (kind 0xF1).
    std::size_t light_placement(Vec3 position, std::vector<PlacementParam> params = {});
    std::size_t spawner(Vec3 position, std::vector<PlacementParam> params = {}, std::int32_t entity_id = -1);

    Level level() const { return fixture_.level(); }
    // The same level as a level archive.
    std::vector<std::uint8_t> archive() const { return fixture_.archive(); }
    // The collision world of the level and the instances of `place_instance`;
    // a build that fails throws.
    std::unique_ptr<world::World> world(std::optional<world::WorldCellInput> cells = std::nullopt) const;

    const LevelFixture& fixture() const { return fixture_; }

private:
    LevelFixture fixture_;
    std::optional<std::size_t> primary_;
};

// Every field of two levels that both the kit and the archive reader fill
// (parts with their names, kinds, entities, placements, lights, portals,
// textures and AI paths, and the entity index); empty when they agree, else
// one line per difference.
std::vector<std::string> level_differences(const Level& a, const Level& b);

}  // namespace gw::test::kit
