#include "support/scene/character_kit.hpp"

#include <bit>
#include <utility>

#include <fmt/format.h>

#include "scene/build.hpp"
#include "support/scene/mesh_kit.hpp"

namespace gw::test {

namespace {

// Every read of the time is one millisecond after the previous one.
class StepClock final : public scene::BuildClock {
public:
    std::int64_t now_ns() override { return now_ += 1'000'000; }

private:
    std::int64_t now_ = 0;
};

}  // namespace

CharacterLevel::CharacterLevel() { level.parts.emplace_back().kind = 1; }

EntityRef CharacterLevel::add_model(std::uint32_t id, bool skinned, Vec3 at, std::string name, std::uint32_t flags) {
    LevelEntity model = mesh_model({packet({zigzag_strip(4, at.x, at.y, at.z)})}, {.flags = flags, .id = static_cast<std::int32_t>(id)});
    model.name = std::move(name);
    model.graphics.skin_info = skinned ? 1 : 0;
    std::vector<LevelEntity>& models = level.parts[0].entities;
    const EntityRef ref{0, models.size()};
    models.push_back(std::move(model));
    level.entity_index.emplace(static_cast<std::int32_t>(id), ref);
    return ref;
}

Skeleton& CharacterLevel::add_skeleton(std::uint8_t id, std::size_t bones) {
    Skeleton& s = skeletons[id];
    s.id = id;
    s.bone_count = static_cast<std::uint8_t>(bones);
    s.points.clear();
    for (std::size_t b = 0; b < bones; ++b) s.points.push_back({static_cast<float>(b), 0.0f, 0.0f});
    s.word1 = 0x11111111u * id;
    s.word2 = 0x01020304;
    s.word3 = 0xA5A5A5A5;
    return s;
}

CharacterSkin& CharacterLevel::add_skin(std::uint32_t id, std::uint8_t skeleton,
                                        std::vector<std::optional<std::uint32_t>> parts, std::size_t bones) {
    CharacterSkin& s = level.skins[id];
    s.id = id;
    s.skeleton = skeleton;
    s.part_refs = std::move(parts);
    s.bone_map.assign(bones, 0x80);
    if (!s.bone_map.empty()) s.bone_map[0] = 0xFF;  // the root follows the animation and has no parent
    return s;
}

void CharacterLevel::add_part_bone(std::uint32_t skin, std::uint8_t bone, std::optional<std::uint32_t> model) {
    level.skins.at(skin).part_bones.emplace_back(bone, model);
}

void CharacterLevel::add_attach_point(std::uint32_t skin, std::uint32_t kind, std::int32_t bone, Quat rotation,
                                      Vec3 offset) {
    SkinRecord r;
    r.words = {std::bit_cast<std::uint32_t>(rotation.x), std::bit_cast<std::uint32_t>(rotation.y)};
    r.values = {rotation.z, rotation.w, std::bit_cast<float>(kind), std::bit_cast<float>(bone),
                offset.x,   offset.y,   offset.z};
    level.skins.at(skin).records.push_back(r);
}

std::size_t CharacterLevel::place(std::uint32_t kind_word, Vec3 position, std::vector<PlacementParam> tags,
                                  std::int32_t model_id, Vec3 angles) {
    Placement p;
    p.params = std::move(tags);
    p.entity_id = model_id;
    p.kind_word = kind_word;
    p.position = position;
    p.angles = angles;
    std::vector<Placement>& placements = level.parts[0].placements;
    placements.push_back(std::move(p));
    return placements.size() - 1;
}

WeaponTable weapon_table(std::size_t count) {
    WeaponTable t;
    t.weapons.resize(count);
    return t;
}

void set_weapon(WeaponTable& table, std::size_t n, const WeaponRecordBuilder& record) {
    if (table.weapons.size() <= n) table.weapons.resize(n + 1);
    table.weapons[n] = record.bytes;
}

sim::SceneBuildTables character_tables(std::uint32_t level_id) {
    sim::SceneBuildTables t;
    t.level_id = level_id;
    t.weapons = weapon_table();
    return t;
}

scene::Scene build_character_scene(const CharacterLevel& level, const sim::SceneBuildTables* tables,
                                   const mp::MatchStart* match) {
    StepClock clock;
    scene::LoadTimeline timeline;
    return scene::Scene::build(level.level, false, level.skeletons, level.banks, tables, 1, match, timeline, clock);
}

std::vector<std::string> palette_reference_faults(const scene::Scene& scene) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < scene.vertex_extras.size(); ++i) {
        const scene::VertexExtra& e = scene.vertex_extras[i];
        if (e.instance_present != 0) {
            if (e.instance >= scene.instances.size())
                faults.push_back(fmt::format("extra {}: instance {} past {}", i, e.instance, scene.instances.size()));
            else if (scene.instances[e.instance].owner != e.owner)
                faults.push_back(fmt::format("extra {}: instance {} belongs to {}, not {}", i, e.instance,
                                             scene.instances[e.instance].owner, e.owner));
        }
        if (e.owner != 0 && e.owner >= scene.skinned_models.size())
            faults.push_back(fmt::format("extra {}: owner {} past {}", i, e.owner, scene.skinned_models.size()));
    }
    return faults;
}

}  // namespace gw::test
