/*
 * Builds small levels with skinned characters, and one large crowd, for tests of the scene
 * builder. `CharacterLevel` collects models, skeletons, skins and placements in a single level
 * part; `build_character_scene` passes them with the tables to `scene::Scene::build`.
 * `character_crowd` fills all of this by remainders of a running number, so each mix of cases
 * comes out the same on every run. Two helpers then judge a built scene: `hash_characters` folds
 * its character data into one hash, and `palette_reference_faults` lists references that do not
 * fit.
 */
#include "support/scene/character_kit.hpp"

#include <algorithm>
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
    // The step is added before the value is returned, so the first read gives 1,000,000 ns.
    // Durations then depend on the number of reads and not on the machine.
    std::int64_t now_ns() override { return now_ += 1'000'000; }

private:
    std::int64_t now_ = 0;
};

}  // namespace

// The other methods write to `parts[0]` without a check, so the part has to exist from the start.
CharacterLevel::CharacterLevel() { level.parts.emplace_back().kind = 1; }

// Adds an entity with one four-vertex strip at `at` to part 0 and enters its id in the level's
// index, which is how skins and placements that know only the id can find it.
EntityRef CharacterLevel::add_model(std::uint32_t id, bool skinned, Vec3 at, std::string name, std::uint32_t flags) {
    LevelEntity model = mesh_model({packet({zigzag_strip(4, at.x, at.y, at.z)})}, {.flags = flags, .id = static_cast<std::int32_t>(id)});
    model.name = std::move(name);
    model.graphics.skin_info = skinned ? 1 : 0;
    std::vector<LevelEntity>& models = level.parts[0].entities;
    // Read before the push, while the size is still the position the new model will take.
    const EntityRef ref{0, models.size()};
    models.push_back(std::move(model));
    level.entity_index.emplace(static_cast<std::int32_t>(id), ref);
    return ref;
}

// Bone b gets the point (b, 0, 0), so a mixed-up bone shows in its x. The first word follows the
// id, 0x66666666 for id 6, and the other two are the same for every skeleton. Calling it again
// with the same id starts the points afresh.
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

// A second call with the same id replaces the parts and the bone map but keeps the part bones and
// attach points already added.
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
    // `at` throws for an unknown skin, so `add_skin` must come first; the same holds for
    // `add_attach_point`.
    level.skins.at(skin).part_bones.emplace_back(bone, model);
}

void CharacterLevel::add_attach_point(std::uint32_t skin, std::uint32_t kind, std::int32_t bone, Quat rotation,
                                      Vec3 offset) {
    SkinRecord r;
    // The record has two integer words and seven floats, so values are stored by their bits: the
    // quaternion's x and y as integers, and kind and bone as floats. Bone -1 becomes the bits
    // 0xFFFFFFFF, which as a float is a NaN, so it has to be read back with `bit_cast` and not by
    // conversion.
    r.words = {std::bit_cast<std::uint32_t>(rotation.x), std::bit_cast<std::uint32_t>(rotation.y)};
    r.values = {rotation.z, rotation.w, std::bit_cast<float>(kind), std::bit_cast<float>(bone),
                offset.x,   offset.y,   offset.z};
    level.skins.at(skin).records.push_back(r);
}

// Returns the position within part 0's placements, which later calls do not change.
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

MpSkin mp_skin(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) {
    MpSkin e{};
    const std::array<std::uint32_t, 4> words{w0, w1, w2, w3};
    // Each word is written low byte first, whatever the host's byte order: 0x05000001 becomes 01
    // 00 00 05.
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t b = 0; b < 4; ++b) e[4 * k + b] = static_cast<std::uint8_t>(words[k] >> (8 * b));
    return e;
}

WeaponTable weapon_table(std::size_t count) {
    WeaponTable t;
    t.weapons.resize(count);
    return t;
}

void set_weapon(WeaponTable& table, std::size_t n, const WeaponRecordBuilder& record) {
    // Grows the table just far enough; entries skipped on the way are left as default records.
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
                                   const mp::MatchStart* match, bool flagged_only) {
    // Every build gets a new clock and timeline, so times start from the same point each time and
    // no state passes between builds. The timeline is dropped on return.
    StepClock clock;
    scene::LoadTimeline timeline;
    return scene::Scene::build(level.level, flagged_only, level.skeletons, level.banks, tables, 1, match, timeline, clock);
}

namespace {

constexpr std::uint8_t GUARD_SKELETON = 6, VIEW_SKELETON = 7;
// The id ranges counted up from these bases must not meet. The guards' twelve models end at
// 0x0200010C, below the lamp's 0x02000110, and the 114 view skins run from 0x05000101 to
// 0x05000172.
constexpr std::uint32_t GUARD_SKIN = 0x05000001;  // four skins from here
constexpr std::uint32_t GUARD_PARTS = 0x02000101;  // three models per skin from here
constexpr std::uint32_t STATIC_SKIN = 0x05000010, STATIC_MODEL = 0x02000110;
constexpr std::uint32_t BONE_SKIN = 0x05000020, BONE_MODELS = 0x02000500;
constexpr std::uint32_t VIEW_SKINS = 0x05000100, VIEW_PARTS = 0x02000400;
constexpr std::uint32_t HELD_MODELS = 0x02000200, FLASH_MODELS = 0x02000300, FP_FLASH = 0x02000380;
constexpr std::uint32_t SLEEVE = 0x020009d0, OPTIONAL_MODEL = 0x02000390;
constexpr std::uint32_t FLOOR_MODEL = 0x02000120;
constexpr std::uint32_t START_SCRIPT = 0x06000501, MP_SCRIPT = 0x06000502;

// Makes a record of kind 0, with a first frame, a last frame and the low part of an animation id,
// such as 0x31 for 0x04000031.
SequenceRecord anim_entry(std::uint16_t start, std::uint16_t end, std::uint16_t anim) {
    return SequenceRecord{.values = {start, end, anim}, .kind = 0};
}

}  // namespace

// Fills the level first with skeletons, skins and models, then with weapons, scripts and
// placements, and last sets up the match. The numbers of guards and match slots come from
// `options`; everything else is fixed.
CrowdScene character_crowd(const CharacterCrowd& options) {
    CrowdScene c;
    CharacterLevel& k = c.level;
    k.add_skeleton(GUARD_SKELETON, 20);
    k.add_skeleton(VIEW_SKELETON, 12);
    // One looping animation of 30 frames and one of 12 that does not loop; the scripts below name
    // both.
    k.banks[GUARD_SKELETON].push_back(AnimChannelBlock{.channels = {}, .id = 0x04000031, .frame_count = 30,
                                                       .looping = 1, .skeleton = GUARD_SKELETON});
    k.banks[GUARD_SKELETON].push_back(AnimChannelBlock{.channels = {}, .id = 0x04000032, .frame_count = 12,
                                                       .looping = 0, .skeleton = GUARD_SKELETON});

    // The guard skins: three skinned parts each, the hand (kind 0) behind a
    // point without a bone, the flash point (kind 1), and the hand of weapons
    // whose kind byte is 2.
    for (std::uint32_t s = 0; s < 4; ++s) {
        std::vector<std::optional<std::uint32_t>> parts;
        for (std::uint32_t p = 0; p < 3; ++p) {
            const std::uint32_t id = GUARD_PARTS + 3 * s + p;
            // Part p starts at x = p and carries skin and part in its name, so parts can be told
            // apart in a built scene.
            k.add_model(id, true, {static_cast<float>(p), 1.0f, 0.0f}, fmt::format("guard {} part {}", s, p));
            parts.emplace_back(id);
        }
        k.add_skin(GUARD_SKIN + s, GUARD_SKELETON, parts, 20);
        k.add_attach_point(GUARD_SKIN + s, 0, -1);
        // The rotation is a quarter turn about y, since 0.7071 is the sine and cosine of 45
        // degrees; together with the uneven offset it shows a swapped axis or a lost rotation.
        k.add_attach_point(GUARD_SKIN + s, 0, 7, {0.0f, 0.70710677f, 0.0f, 0.70710677f}, {0.1f, 0.2f, 0.3f});
        k.add_attach_point(GUARD_SKIN + s, 1, 7, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.5f});
        k.add_attach_point(GUARD_SKIN + s, 2, 8);
        k.add_attach_point(GUARD_SKIN + s, 3, 9);
    }
    // An entity whose model is not skinned: drawn as a static with the cel tint.
    k.add_model(STATIC_MODEL, false, {}, "lamp", 0x800);
    k.add_skin(STATIC_SKIN, GUARD_SKELETON, {STATIC_MODEL}, 20);
    // A skin drawn only through its bone models.
    k.add_skin(BONE_SKIN, GUARD_SKELETON, {0x02000999}, 20);
    k.add_model(BONE_MODELS, true);
    k.add_model(BONE_MODELS + 1, true);
    k.add_part_bone(BONE_SKIN, 3, BONE_MODELS);
    // A part bone without a model sits between two that have one, to show that the entry is passed
    // over and the next still found.
    k.add_part_bone(BONE_SKIN, 4, std::nullopt);
    k.add_part_bone(BONE_SKIN, 5, BONE_MODELS + 1);

    // Weapons: view skins over seven part-bone models, twenty third-person
    // models, five flash models; classes 17, 26 and 27 and optional models on some.
    k.add_model(SLEEVE, true, {}, "sleeve");
    k.add_model(FP_FLASH, true);
    k.add_model(OPTIONAL_MODEL, true);
    k.add_model(0x02000132, true);
    // The three counts match the remainders taken in the weapon loop, 7, 20 and 5, so every id
    // formed there has a model.
    for (std::uint32_t m = 0; m < 7; ++m) k.add_model(VIEW_PARTS + m, true);
    for (std::uint32_t m = 0; m < 20; ++m) k.add_model(HELD_MODELS + m, true);
    for (std::uint32_t m = 0; m < 5; ++m) k.add_model(FLASH_MODELS + m, true);
    c.tables = character_tables(0x07000005);
    // `character_tables` has just filled the optional, so it can be dereferenced here.
    WeaponTable& weapons = *c.tables.weapons;
    for (std::uint32_t w = 1; w <= 114; ++w) {
        WeaponRecordBuilder r;
        // Remainders 0, 1 and 2 of nine select the special classes and the rest keep their own
        // number: weapons 18, 19, 20 and 21 get 17, 26, 27 and 21.
        const std::uint16_t cls = w % 9 == 0 ? 17 : w % 9 == 1 ? 26 : w % 9 == 2 ? 27 : static_cast<std::uint16_t>(w);
        // Multiples of five win over multiples of three: weapon 15 gets 255, weapon 9 gets 2 and
        // weapon 7 gets 0.
        r.slot(cls).model(VIEW_SKINS + w).effect(HELD_MODELS + w % 20).attachment(w % 5 == 0 ? 255 : w % 3 == 0 ? 2 : 0);
        // Every fourth weapon is given no flash model and no colour, so the case without them
        // occurs too.
        if (w % 4 != 0) r.u32(0x4C, FLASH_MODELS + w % 5).flash_colour(static_cast<std::uint8_t>(w), 7, 200);
        r.muzzle_flash(FP_FLASH).word_5c(w % 9 == 0 ? VIEW_PARTS : 0);
        // Of the multiples of six, 12 and 24 name a model that view skins also use, while 6 and 18
        // name the separate optional model.
        if (w % 6 == 0) r.flags_68(0x800).u32(0x7C, w % 12 == 0 ? VIEW_PARTS + 1 : OPTIONAL_MODEL);
        set_weapon(weapons, w, r);
        const std::uint32_t skin = VIEW_SKINS + w;
        k.add_skin(skin, VIEW_SKELETON, {}, 12);
        // Neighbouring weapons share a model, because the second part of w is the first of w + 1;
        // weapon 6 uses models 6 and 0.
        k.add_part_bone(skin, 1, VIEW_PARTS + w % 7);
        k.add_part_bone(skin, 2, VIEW_PARTS + (w + 1) % 7);
        // Each kind from 0 to 11 sits on the bone of the same number, all within the twelve bones,
        // and its x offset grows by 0.01 so that kinds can be told apart.
        for (std::uint32_t kind = 0; kind <= 11; ++kind)
            k.add_attach_point(skin, kind, static_cast<std::int32_t>(kind % 12), {0, 0, 0, 1},
                               {0.01f * static_cast<float>(kind), 0, 0});
    }
    c.tables.digit_models = std::array<std::uint32_t, 10>{};
    for (std::uint32_t d = 0; d < 10; ++d) {
        (*c.tables.digit_models)[d] = 0x02000600 + d;
        k.add_model(0x02000600 + d, true);
    }

    // Start animations: a script naming both bank animations, taken from the
    // guard table's row for most guards and from tag 1 for every fifth.
    c.tables.anim_scripts[START_SCRIPT] = SequenceTable{
        .records = {anim_entry(1, 30, 0x31), SequenceRecord{.values = {9}, .kind = 1}, anim_entry(31, 42, 0x32)},
        .id = 42, .value = 3, .flag = true};
    // Names only the 12-frame animation, so a body started from the match's script differs from
    // one started from `START_SCRIPT`.
    c.tables.anim_scripts[MP_SCRIPT] = SequenceTable{.records = {anim_entry(1, 12, 0x32)}, .id = 12, .value = 0,
                                                     .flag = false};
    c.tables.drone_anim_rows.assign(422, {});
    // A row's entry has 16 bits, so only the low half of the script id, 0x0501, is stored.
    for (auto& row : c.tables.drone_anim_rows) row[0] = static_cast<std::uint16_t>(START_SCRIPT & 0xFFFF);

    // Spawner groups: each of every third guard's own group shows it; a
    // shared group of two shows the first two of its members and holds the
    // rest back; a holding group holds all of its members with a value.
    constexpr std::uint32_t SHARED_GROUP = 7, HOLDING_GROUP = 9;
    // In these spawner placements tag 1 is the group and tag 2 the number of members to show: two
    // here, none in the next.
    k.place(0xF1, {0.0f, 0.0f, -1.0f}, {{0, 2}, {1, SHARED_GROUP}, {2, 2}});
    k.place(0xF1, {0.0f, 0.0f, -2.0f}, {{0, 2}, {1, HOLDING_GROUP}, {2, 0}, {4, 5}});
    for (std::size_t g = 0; g < options.guards; ++g) {
        const auto skin = static_cast<std::uint32_t>(GUARD_SKIN + g % 4);
        const auto own_group = static_cast<std::uint32_t>(100 + g);
        // Guards 0, 3 and 6 get their own groups 100, 103 and 106, guards 1 and 4 the shared one,
        // guard 2 the holding one and guard 5 group 0, for which no spawner is placed.
        const std::uint32_t group = g % 3 == 0 ? own_group : g % 3 == 1 ? SHARED_GROUP : g % 2 == 0 ? HOLDING_GROUP : 0;
        std::vector<PlacementParam> tags{{0, skin}, {4, group}};
        // Guards 0, 7, 14 and so on carry no weapon. The others count through 1 to 114 and start
        // over: guard 113 has weapon 114 and guard 114 has weapon 1.
        if (g % 7 != 0) tags.push_back({9, static_cast<std::uint32_t>(1 + g % 114)});
        if (g % 5 == 0) tags.push_back({1, START_SCRIPT});
        // Guards stand two units apart along x, each turned 0.25 further than the last, so
        // position and angle both identify the guard.
        k.place(0x0F, {2.0f * static_cast<float>(g), 0.0f, 3.0f}, std::move(tags), -1,
                {0.0f, 0.25f * static_cast<float>(g), 0.0f});
        // The spawner comes right after its guard and shows one member, the guard itself, since no
        // other guard shares the group.
        if (g % 3 == 0) k.place(0xF1, {2.0f * static_cast<float>(g), 0.0f, 0.0f}, {{0, 2}, {1, own_group}, {2, 1}});
    }
    k.place(0x10, {5.0f, 0.0f, -5.0f}, {{0, STATIC_SKIN}});
    // A floor under the guards' row, so they find the floor below them.
    const EntityRef floor = k.add_model(FLOOR_MODEL, false, {}, "floor");
    // This reference points into the entity vector, so no model may be added while it is in use:
    // growth could move the entities.
    GfxBatch& strip = k.level.parts[floor.part].entities[floor.entity].graphics.packets[0].batches[0];
    // The floor reaches past the last guard: with 8 guards that one stands at x = 14 and the floor
    // ends at 26. It lies at y = -0.25, just under their feet at 0.
    const float far_x = 2.0f * static_cast<float>(options.guards) + 10.0f;
    strip.vertices = {strip_vertex(-10.0f, -0.25f, -10.0f), strip_vertex(far_x, -0.25f, -10.0f),
                      strip_vertex(-10.0f, -0.25f, 10.0f), strip_vertex(far_x, -0.25f, 10.0f)};
    k.place(0x19, {}, {}, static_cast<std::int32_t>(FLOOR_MODEL));
    // Places the skin that has only bone models, clear of the guards at negative x.
    k.place(0xF3, {-4.0f, 0.0f, 1.0f}, {{0, BONE_SKIN}}, -1, {0.0f, 1.0f, 0.0f});

    // The match: its skins are the four guard skins in turn.
    c.tables.mp_skins = std::vector<MpSkin>{};
    // The skin repeats every four entries, but the other three words are unique to each: entry 1
    // holds 5, 6, 7 and entry 2 holds 9, 10, 11. Two entries with the same skin can therefore
    // still be told apart.
    for (std::uint32_t e = 0; e < 29; ++e) c.tables.mp_skins->push_back(mp_skin(GUARD_SKIN + e % 4, 4 * e + 1, 4 * e + 2, 4 * e + 3));
    c.tables.mp_anim_block = std::array<std::uint8_t, 320>{};
    (*c.tables.mp_anim_block)[0] = static_cast<std::uint8_t>(MP_SCRIPT);
    (*c.tables.mp_anim_block)[1] = static_cast<std::uint8_t>(MP_SCRIPT >> 8);
    (*c.tables.mp_anim_block)[2] = static_cast<std::uint8_t>(MP_SCRIPT >> 16);
    (*c.tables.mp_anim_block)[3] = static_cast<std::uint8_t>(MP_SCRIPT >> 24);
    c.match.humans = static_cast<std::uint32_t>(std::min<std::size_t>(options.slots, 4));
    // Depends on `humans` from the line before: 10 slots make 4 humans and 6 bots, and 3 slots
    // make 3 humans and none.
    c.match.bots = static_cast<std::uint32_t>(options.slots - c.match.humans);
    for (std::size_t n = 0; n < 16; ++n) {
        // All 16 slots get a character, used or not, but only the used ones get a skin. Character
        // n leads to the match skin `GUARD_SKIN + n % 4`, the same one `slot_skins` holds for slot
        // n.
        c.match.slots[n].character = static_cast<std::uint32_t>(n % 29);
        if (n < options.slots) c.tables.slot_skins[n] = GUARD_SKIN + static_cast<std::uint32_t>(n % 4);
    }
    return c;
}

// Two scenes hash alike only if the same values come in the same order, so adding, dropping or
// moving a field changes the result and any stored hash with it. List sizes go in ahead of their
// items, so that items cannot pass from one list to the next unnoticed.
void hash_characters(StateHash& h, const scene::Scene& scene) {
    h.add(scene.skinned_models.size());
    for (const scene::SkinnedModel& m : scene.skinned_models) {
        h.add(m.skin.id).add(m.skin.skeleton).add(m.skin.part_refs.size()).add(m.skin.records.size());
        h.add(m.bones).add(m.skeleton_word).add(m.skeleton_word2).add(m.skeleton_id).add(m.skeleton_bones);
        h.add(m.name).add(m.alt_name).add(m.transform).add(m.spawn_state).add(m.spawn_extra);
        // The presence flag is hashed even when there is no value, so that a missing `extra`
        // differs from a default one; the other optionals here are handled alike.
        h.add(m.extra.has_value());
        if (m.extra) {
            h.add(m.extra->entries.size()).add(m.extra->frame_count).add(m.extra->word).add(m.extra->loop);
            h.add(m.extra->steps.size());
            for (const scene::StartAnimStep& st : m.extra->steps) h.add(st.start).add(st.end).add(st.track);
        }
        h.add(m.script.has_value());
        if (m.script) h.add(m.script->script).add(m.script->stream);
        h.add(m.floor_below);
    }
    h.add(scene.instances.size());
    for (const scene::SceneInstance& i : scene.instances) {
        h.add(i.kind).add(i.object_id).add(i.pool_slot.has_value());
        if (i.pool_slot) h.add(i.pool_slot->slot).add(i.pool_slot->pool_kind).add(i.pool_slot->model_id);
        h.add(i.script_bound).add(i.script_id).add(i.script_model).add(i.stream).add(i.copy).add(i.bone);
        h.add(i.transform);
        // The order is fixed, projectile before particle, so a slot that moves from one to the
        // other changes the hash.
        for (const std::optional<scene::ModelSlot>& slot : {i.projectile_slot, i.particle_slot}) {
            h.add(slot.has_value());
            if (slot) h.add(slot->slot).add(slot->model_id);
        }
        h.add(i.flash).add(i.flash_colour).add(i.owner).add(i.ammo_marker).add(i.ammo_marker_point);
        h.add(i.load_marker).add(i.load_marker_point).add(i.spinner).add(i.spinner_index).add(i.detached);
        h.add(i.alt_state_only).add(i.hidden_in_alt_state).add(i.digit).add(i.digit_position).add(i.digit_value);
    }
    h.add(scene.view_models.size());
    for (const auto& [w, m] : scene.view_models) h.add(w).add(m);
    h.add(scene.slot_bodies.size());
    for (const auto& [slot, m] : scene.slot_bodies) h.add(slot).add(m);
    h.add(scene.slot_weapon_instances.size());
    for (const auto& [instance, sw] : scene.slot_weapon_instances) h.add(instance).add(sw.first).add(sw.second);
    h.add(scene.player_body);
    h.add(scene.parked_skins.size());
    for (const scene::ParkedSkin& p : scene.parked_skins) h.add(p.tags).add(p.characters).add(p.position).add(p.skin);
    h.add(scene.placed_part_characters.size());
    for (const auto& [m, placement] : scene.placed_part_characters) h.add(m).add(placement);
    h.add(scene.mp_bodies.size());
    for (const scene::MpBody& b : scene.mp_bodies) {
        h.add(b.skinned_models).add(b.slot).add(b.character).add(b.mp_skin).add(b.skeleton_id);
        h.add(b.animations.size());
        for (const auto& [id, refs] : b.animations) {
            h.add(id).add(refs.size());
            for (const auto& [key, position] : refs) h.add(key).add(position);
        }
    }
    h.add(scene.mp_anim_present).add(scene.mp_anim_block).add(scene.bounds.min).add(scene.bounds.max);
}

// Returns one line per fault, so an empty result means that every reference fits, and a failing
// test can print exactly which extras are wrong.
std::vector<std::string> palette_reference_faults(const scene::Scene& scene) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < scene.vertex_extras.size(); ++i) {
        const scene::VertexExtra& e = scene.vertex_extras[i];
        if (e.instance_present != 0) {
            // The range is checked first, because the owner comparison in the next branch indexes
            // `instances` with this number.
            if (e.instance >= scene.instances.size())
                faults.push_back(fmt::format("extra {}: instance {} past {}", i, e.instance, scene.instances.size()));
            else if (scene.instances[e.instance].owner != e.owner)
                faults.push_back(fmt::format("extra {}: instance {} belongs to {}, not {}", i, e.instance,
                                             scene.instances[e.instance].owner, e.owner));
        }
        // Owner 0 is let through even when the scene has no skinned models. Any other owner must
        // be a valid index: with 3 models, 2 passes and 3 is reported.
        if (e.owner != 0 && e.owner >= scene.skinned_models.size())
            faults.push_back(fmt::format("extra {}: owner {} past {}", i, e.owner, scene.skinned_models.size()));
    }
    return faults;
}

}  // namespace gw::test
