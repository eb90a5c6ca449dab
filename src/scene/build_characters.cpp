// Phase b5a of the build: the level's characters and guards with their held
// weapons, the characters of bone-bound models only, and the parked bodies of
// a match's slots.
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include <fmt/core.h>

#include "formats/exe/exe_tables.hpp"
#include "formats/level/levelbin.hpp"
#include "game/world/cel_graph.hpp"
#include "scene/character_anims.hpp"
#include "scene/character_parts.hpp"
#include "scene/placement_mesh.hpp"
#include "scene/scene_builder.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

namespace {

// A placement of this kind gets its character in `placed_part_characters`, and only when its skin
// has no body part in the level.
constexpr std::uint8_t KIND_PART_CHARACTER = 0xF3;

// A guard placement whose spawner has this status leaves the character's spawn fields as
// `skinned_model_of` set them.
constexpr std::uint16_t NO_SPAWNER = 0xFFFF;
// With these two statuses the spawner's own value goes along in `spawn_extra`; with any other
// status the field is set to 0.
constexpr std::uint16_t SPAWN_SHOWN = 1, SPAWN_HELD = 2;

// The held weapon: the default without a weapon tag, the skin that holds
// nothing by default, and the class whose guards hold weapon 20 for any of
// its three variants.
constexpr std::uint32_t DEFAULT_WEAPON = 1;
constexpr std::uint32_t UNARMED_SKIN = 0x0500001E;
constexpr std::uint16_t KIND_SHARED_RIFLE = 11;
constexpr std::uint32_t SHARED_RIFLE = 20;
// The limit also keeps the narrowing to a byte in `placed_characters` lossless, since 114 fits in
// eight bits.
constexpr std::uint32_t LAST_HELD_WEAPON = 114;
// An unset hand point byte names the first point kind.
constexpr std::uint8_t UNSET_POINT = 255;

// A match's bodies: at most 16 slots, parked one unit apart from this corner.
constexpr std::uint32_t MATCH_SLOTS = 16;
// A float still holds whole numbers exactly at this size, so the one-unit steps stay distinct:
// slot 15 lies at x -1000015.
constexpr float PARKED_BODY_AT = -1000000.0f;

// The start animation block of a character whose script is `script`.
StartAnim start_anim_of(const SequenceTable& script, const sim::AnimIndex& index, std::uint8_t skeleton) {
    // The raw records are kept in `entries` beside the resolved steps, because the steps below
    // hold for this one skeleton only.
    StartAnim anim{.entries = script.records,
                   .frame_count = script.id,
                   .word = script.value,
                   .loop = static_cast<std::uint8_t>(script.flag ? 1 : 0),
                   .steps = {}};
    // A resolved key packs two 16-bit numbers, the start in the low half and the end in the high
    // half: 0x00200010 gives start 16 and end 32. Bits above the 32nd are dropped.
    for (const sim::ResolvedAnimRef& ref : sim::resolve_anim_ref(script.records, index, skeleton))
        anim.steps.push_back({.start = static_cast<std::uint16_t>(ref.key & 0xFFFF),
                              .end = static_cast<std::uint16_t>((ref.key >> 16) & 0xFFFF),
                              .track = ref.position});
    return anim;
}

// Placement index -> spawner state of each guard placement of the primary part.
std::map<std::uint64_t, GuardGroupState> spawner_states(const Level& level) {
    // States carry no placement index, so they are matched by order: the n-th guard placement
    // takes the n-th state. Placements of kinds guard, other, guard give the keys 0 and 2. The
    // walk stops when either list runs out, and a guard left without a state has no entry.
    std::map<std::uint64_t, GuardGroupState> table;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary || *primary >= level.parts.size()) return table;
    const std::vector<Placement>& placements = level.parts[*primary].placements;
    const std::vector<GuardGroupState> states = guard_group_states(placements);
    std::size_t next = 0;
    for (std::size_t i = 0; i < placements.size() && next < states.size(); ++i)
        if (placements[i].kind() == KIND_GUARD) table.emplace(i, states[next++]);
    return table;
}

// The weapon number a character holds, none when it holds nothing.
std::optional<std::uint32_t> held_weapon(std::span<const PlacementParam> tags, std::uint32_t skin,
                                         std::uint32_t level_id) {
    // A weapon tag wins even on the unarmed skin; the default applies only without one.
    // `model_kind` is asked with 0 for a missing tag, not with the default weapon, so the class
    // does not depend on that default.
    const std::optional<std::uint32_t> tag9 = first_tag(tags, TAG_WEAPON);
    std::uint32_t w = tag9.value_or(skin == UNARMED_SKIN ? 0 : DEFAULT_WEAPON);
    if (model_kind(skin, tag9.value_or(0), level_id).kind == KIND_SHARED_RIFLE && (w == 18 || w == 20 || w == 21))
        w = SHARED_RIFLE;
    // A tag of 200 gives no weapon at all. A 0 passes through here and is left to the effect
    // lookup in the weapon table.
    if (w > LAST_HELD_WEAPON) return std::nullopt;
    return w;
}

}  // namespace

// Makes one skinned model per bone-bound mesh, so a character of several meshes becomes several
// entries that share position and skin. It reads the entity instances and skin overrides left by
// `gather_instances` and the zones left by `cel_graph`, so both must have run.
void SceneBuilder::placed_characters() {
    const std::map<std::uint64_t, GuardGroupState> spawners = spawner_states(level_);
    // Meshes belong to the same character when position bits and skin agree. The pair is entered
    // before the weapon is looked up, so a lookup that fails for the first mesh is not tried again
    // for the next one.
    std::set<std::pair<PositionBits, std::uint32_t>> weapon_given;

    for (const EntityInstance& entity : entity_instances_) {
        const MeshInstance& instance = entity.instance;
        if (instance.part >= level_.parts.size() || instance.mesh >= level_.parts[instance.part].entities.size())
            continue;
        const LevelEntity& model = level_.parts[instance.part].entities[instance.mesh];
        const EntityRef model_ref{instance.part, instance.mesh};

        // The same exact bits key the skin overrides, the parked records and the weapon set. A
        // position that was recomputed, even by a rounding step, would miss them all.
        const PositionBits at = position_bits(instance.position);
        // The override goes before the placement's own tag. An instance with neither asks for skin
        // 0 and is dropped below unless the level has such a skin.
        std::uint32_t skin_id = first_tag(instance.tags, TAG_SKIN).value_or(0);
        if (const auto over = guard_skin_overrides_.find(at); over != guard_skin_overrides_.end())
            skin_id = over->second;
        const auto skin_it = level_.skins.find(skin_id);
        if (skin_it == level_.skins.end()) continue;
        const CharacterSkin& skin = skin_it->second;
        const auto skeleton_it = skeletons_.find(skin.skeleton);
        if (skeleton_it == skeletons_.end()) continue;

        // A mesh that cannot follow bones is drawn as a static model at its placement. It gets no
        // character index, parked record, spawn state or weapon.
        if (!is_skinned_model(model) || skin.bone_map.empty()) {
            Vec3 colour{1.0f, 1.0f, 1.0f};
            // A tinted model takes the colour of the zone around its bounds centre, moved into the
            // world first. Outside any zone the fallback is 255 for each channel, the same white
            // that an untinted model has.
            if ((model.flags & FLAG_TINT) != 0)
                colour = world::colour_to_floats(
                    zone_index_.zone_colour_at(transform_point(instance.transform, model.bounds_centre), false)
                        .value_or(world::ZoneColour{255, 255, 255}));
            add_model(instance, model_ref, instance.transform, GROUP_STATIC, std::nullopt, &scene_.bounds, -1, colour);
            continue;
        }

        // The index is taken before the character is stored, and `add_model` already names it as
        // owner. From here to the `push_back` nothing may skip the iteration or add another
        // skinned model, or the owner would point at the wrong character.
        const auto c = static_cast<std::uint32_t>(scene_.skinned_models.size());
        add_model(instance, model_ref, instance.transform, GROUP_OWNED, SkinOwner{c, std::nullopt}, &scene_.bounds);

        SkinnedModel character = skinned_model_of(skin, skeleton_it->second);
        character.name = name_bytes(level_, model_ref);
        character.transform = instance.transform;
        // The start animation is optional. Without tables, an id or a script for that id, the
        // character is still built and `extra` and `start_anim_id` keep their earlier values.
        if (tables_) {
            if (const std::optional<std::uint32_t> id = start_anim_id(*tables_, instance.tags, tables_->level_id)) {
                if (const auto script = tables_->anim_scripts.find(*id); script != tables_->anim_scripts.end()) {
                    character.extra = start_anim_of(script->second, anim_index_, skin.skeleton);
                    character.start_anim_id = *id;
                }
            }
        }

        // The copies made by `park_guard_skins` lie at y -1000000. The meshes of one copy share a
        // position, so they are collected in one record, whose tags and skin come from the first
        // mesh met; later meshes only add their index.
        if (instance.position.y <= PARKED_HEIGHT) {
            const auto parked = std::ranges::find_if(
                scene_.parked_skins, [&](const ParkedSkin& p) { return position_bits(p.position) == at; });
            if (parked != scene_.parked_skins.end()) {
                parked->characters.push_back(c);
            } else {
                ParkedSkin record{.tags = {}, .characters = {c}, .position = instance.position, .skin = skin_id};
                // Tags are flattened into one list of alternating tag and value, so two tags give
                // four numbers.
                for (const PlacementParam& tag : instance.tags) {
                    record.tags.push_back(tag.tag);
                    record.tags.push_back(tag.value);
                }
                scene_.parked_skins.push_back(std::move(record));
            }
            // A parked character is held without asking the spawner table, even if it came from a
            // placement.
            character.spawn_state = SPAWN_HELD;
            character.spawn_extra = 0;
        } else if (entity.placement) {
            if (const auto spawner = spawners.find(*entity.placement);
                spawner != spawners.end() && spawner->second.status != NO_SPAWNER) {
                // Status 1 with value 40 gives `spawn_extra` 40; status 3 with value 40 gives 0.
                character.spawn_state = spawner->second.status;
                const bool carries = character.spawn_state == SPAWN_SHOWN || character.spawn_state == SPAWN_HELD;
                character.spawn_extra = carries ? spawner->second.value : 0;
            }
        }
        // The level reader keeps no second model name, so `alt_name` stays absent.

        character_states_.push_back(entity.placement);
        // `character_states_` and `skinned_models` grow in step, one entry each, so one index
        // serves both. The other two builders keep this by pushing an empty state.
        scene_.skinned_models.push_back(std::move(character));

        // One weapon per character, whichever of its meshes comes first.
        if (!weapon_given.emplace(at, skin_id).second || !tables_ || !tables_->weapons) continue;
        const std::optional<std::uint32_t> w = held_weapon(instance.tags, skin_id, tables_->level_id);
        if (!w) continue;
        const WeaponTable& weapons = *tables_->weapons;
        const std::optional<WeaponEffect> effect = weapons.effect(static_cast<std::uint8_t>(*w));
        if (!effect) continue;
        // The hand's point kind also fixes the muzzle's, which is one higher: an unset byte gives
        // hand 0 and muzzle 1.
        const std::uint32_t point_kind = effect->byte == UNSET_POINT ? 0 : effect->byte;
        const std::vector<AttachPoint> points = attach_points(skin);
        const std::optional<AttachPoint> hand = first_attach_point(points, point_kind);
        const std::optional<EntityRef> weapon_model = indexed_model(level_, effect->word);
        if (!hand || !weapon_model) continue;

        // The weapon's model is added with the identity, because its place comes from the bone and
        // the attach matrix in the scene instance.
        auto add = [this, &instance](EntityRef m, std::uint8_t group, SkinOwner owner) {
            add_model(instance, m, IDENTITY, group, owner, nullptr);
        };
        // The weapon is attached twice with the same matrix, once on the hand's bone and once as a
        // detached copy with bone 0. Both belong to the same character.
        const SceneInstance held = bound_instance(c, hand->bone, attach_matrix(*hand));
        attach(add, scene_.instances, *weapon_model, GROUP_OWNED, held);
        SceneInstance detached = held;
        detached.bone = 0;
        detached.detached = 1;
        attach(add, scene_.instances, *weapon_model, GROUP_OWNED, detached);

        // From here on a missing piece costs only the muzzle flash; the weapon itself is already
        // attached.
        const std::optional<WeaponLight> light = weapons.light(static_cast<std::uint8_t>(*w));
        if (!light) continue;
        const std::optional<AttachPoint> muzzle = first_attach_point(points, point_kind + 1);
        const std::optional<EntityRef> flash_model = indexed_model(level_, light->word);
        if (!muzzle || !flash_model) continue;
        SceneInstance flash = bound_instance(c, muzzle->bone, attach_matrix(*muzzle));
        flash.flash = 1;
        flash.flash_colour = light->colour;
        attach(add, scene_.instances, *flash_model, GROUP_LOOSE, flash);
    }
}

// Builds characters that have no entity instances, by hanging a rigid model on each bone listed in
// the skin. They get no weapon, start animation or spawn state here.
void SceneBuilder::placed_part_characters() {
    const std::optional<std::size_t> primary = level_.primary_part();
    if (!primary || *primary >= level_.parts.size()) return;
    const std::vector<Placement>& placements = level_.parts[*primary].placements;

    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& placement = placements[i];
        if (placement.kind() != KIND_PART_CHARACTER) continue;
        const std::optional<std::uint32_t> skin_id = first_tag(placement.params, TAG_SKIN);
        if (!skin_id) continue;
        const auto skin_it = level_.skins.find(*skin_id);
        if (skin_it == level_.skins.end()) continue;
        const CharacterSkin& skin = skin_it->second;
        // A skin with a body part of its own in the level is drawn through its
        // entity instances.
        const bool has_body = std::ranges::any_of(skin.part_refs, [&](const std::optional<std::uint32_t>& part) {
            return part && indexed_model(level_, *part).has_value();
        });
        // Skins with a body already went through `placed_characters`; building them here too would
        // give the character a second time.
        if (has_body || skin.part_bones.empty()) continue;
        const auto skeleton_it = skeletons_.find(skin.skeleton);
        if (skeleton_it == skeletons_.end()) continue;

        // The index is provisional. If no model resolves, nothing has been added under it, and the
        // next placement can use the same number.
        const auto c = static_cast<std::uint32_t>(scene_.skinned_models.size());
        std::size_t count = 0;
        for (const auto& [bone, model_id] : skin.part_bones) {
            if (!model_id) continue;
            const std::optional<EntityRef> model = indexed_model(level_, *model_id);
            if (!model) continue;
            const MeshInstance tmpl = instance_of_placement(placement, *model, IDENTITY);
            // The owner names the scene instance by the index it is about to get, so `add_model`
            // must come before the `push_back` below. With 12 instances present, the model refers
            // to number 12 and `on_bone` becomes that entry.
            add_model(tmpl, *model, IDENTITY, GROUP_OWNED,
                      SkinOwner{c, static_cast<std::uint32_t>(scene_.instances.size())}, nullptr);
            SceneInstance on_bone;
            on_bone.bone = bone;
            on_bone.owner = c;
            scene_.instances.push_back(on_bone);
            ++count;
        }
        if (count == 0) continue;

        SkinnedModel character = skinned_model_of(skin, skeleton_it->second);
        // The placement's rotation and position sit on the character alone; its models carry the
        // identity, so the placement is not applied twice.
        character.transform = rotation_from_angles(placement.angles, placement.position);
        character_states_.push_back(std::nullopt);
        scene_.skinned_models.push_back(std::move(character));
        // The state list has no placement for these characters, so the pair of character and
        // placement index is the link back.
        scene_.placed_part_characters.emplace_back(c, i);
    }
}

// Builds the bodies for a match's occupied slots, far outside the world. The animation block is
// copied to the scene whenever there are tables, match or not; the bodies also need the block, the
// match settings and the skin table.
void SceneBuilder::parked_mp_bodies() {
    if (!tables_) return;
    // The flag tells an absent block from a present one that is all zeros, as the copy below is
    // 320 zero bytes in the first case.
    scene_.mp_anim_present = tables_->mp_anim_block ? 1 : 0;
    scene_.mp_anim_block = tables_->mp_anim_block.value_or(std::array<std::uint8_t, 320>{});
    if (!tables_->mp_anim_block || !match_settings_ || !tables_->mp_skins) return;

    const std::vector<MpSkin>& mp_skins = *tables_->mp_skins;
    const std::size_t skin_entries = mp_skins.size();
    // At least one human is assumed, and bots fill only what is left of the 16 slots: 14 humans
    // and 5 bots give 14 and 2. The sum therefore stays within 16 and the slot index below 16.
    const std::uint32_t humans = std::clamp<std::uint32_t>(match_settings_->humans, 1, MATCH_SLOTS);
    const std::uint32_t bots = std::min(MATCH_SLOTS - humans, match_settings_->bots);
    const std::vector<std::uint32_t> script_ids = mp_anim_script_ids(*tables_->mp_anim_block);

    // One template serves all slots. Each slot overwrites tags, position and transform, and each
    // mesh its part and model numbers, so nothing of these carries over from the slot before.
    MeshInstance tmpl = template_instance(level_);
    std::size_t built = 0;
    for (std::uint32_t s = 0; s < humans + bots; ++s) {
        const std::uint32_t k = match_settings_->slots[s].character;
        if (k >= skin_entries) {
            fmt::print(stderr, "mp body: slot {} character index {} is outside MP_skins (29 entries) \u2014 no body\n",
                       s, k);
            continue;
        }
        const std::uint32_t skin_id = mp_skin_word(mp_skins[k], 0);
        const auto skin_it = level_.skins.find(skin_id);
        if (skin_it == level_.skins.end()) {
            fmt::print(stderr, "mp body: slot {} skin {:08x} is not in this arena's archive\n", s, skin_id);
            continue;
        }
        const CharacterSkin& skin = skin_it->second;
        const auto skeleton_it = skeletons_.find(skin.skeleton);
        if (skeleton_it == skeletons_.end()) {
            fmt::print(stderr, "mp body: slot {} skin {:08x} skeleton {} not on the disc\n", s, skin_id, skin.skeleton);
            continue;
        }

        // The place follows the slot number, not the count of bodies built, so a skipped slot
        // leaves a gap: slot 3 is at x -1000003 whether or not slot 2 has a body.
        const Vec3 position{PARKED_BODY_AT - static_cast<float>(s), PARKED_BODY_AT, PARKED_BODY_AT};
        const Mat4 transform = rotation_from_angles(Vec3{}, position);
        tmpl.tags = {PlacementParam{.tag = TAG_SKIN, .value = skin_id}};
        tmpl.position = position;
        tmpl.transform = transform;

        MpBody body;
        for (const std::optional<std::uint32_t>& part : skin.part_refs) {
            if (!part) continue;
            const std::optional<EntityRef> model = indexed_model(level_, *part);
            if (!model) continue;
            const LevelEntity& mesh = level_.parts[model->part].entities[model->entity];
            // Unlike in `placed_characters`, a part that cannot follow bones is skipped here, not
            // drawn as a static model.
            if (!is_skinned_model(mesh) || skin.bone_map.empty()) continue;
            const auto c = static_cast<std::uint32_t>(scene_.skinned_models.size());
            tmpl.part = model->part;
            tmpl.mesh = model->entity;
            add_model(tmpl, *model, transform, GROUP_OWNED, SkinOwner{c, std::nullopt}, &scene_.bounds);
            character_states_.push_back(std::nullopt);
            SkinnedModel character = skinned_model_of(skin, skeleton_it->second);
            character.name = name_bytes(level_, *model);
            character.transform = transform;
            scene_.skinned_models.push_back(std::move(character));
            body.skinned_models.push_back(c);
        }
        // An empty body has added nothing to the scene, so skipping it leaves no stray models or
        // characters.
        if (body.skinned_models.empty()) {
            fmt::print(stderr, "mp body: slot {} skin {:08x} has no drawable main mesh in this arena\n", s, skin_id);
            continue;
        }

        // References are resolved per body, since the result depends on the skeleton. An id
        // without a script gets no entry; a script that resolves to nothing gets an empty list.
        for (const std::uint32_t id : script_ids) {
            const auto script = tables_->anim_scripts.find(id);
            if (script == tables_->anim_scripts.end()) continue;
            std::vector<std::pair<std::uint64_t, std::uint64_t>> sequences;
            for (const sim::ResolvedAnimRef& ref :
                 sim::resolve_anim_ref(script->second.records, anim_index_, skin.skeleton))
                sequences.emplace_back(ref.key, ref.position);
            body.animations.insert_or_assign(id, std::move(sequences));
        }
        // Skipped slots make the position in `mp_bodies` differ from the slot number, so the body
        // carries its own slot.
        body.slot = s;
        body.character = k;
        body.mp_skin = {mp_skin_word(mp_skins[k], 0), mp_skin_word(mp_skins[k], 1), mp_skin_word(mp_skins[k], 2)};
        body.skeleton_id = skin.skeleton;
        scene_.mp_bodies.push_back(std::move(body));
        ++built;
    }
    fmt::print(stderr, "mp bodies: {} parked ({} humans, {} bots)\n", built, humans, bots);
}

}  // namespace gw::scene
