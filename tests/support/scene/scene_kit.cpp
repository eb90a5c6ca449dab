/*
 * Fills one scene and its simulation by hand with animated characters, then moves them by frame
 * number. The constructor loads the assets, adds each character to the scene and the simulation
 * under one shared index, and notes in the layout which index plays which part. step then writes
 * the state of a given frame from that number and the stored homes, not from the frame before, so
 * frames can be set up in any order. Palette items are optional and are moved at the end of step.
 * The hash functions at the end feed a computed frame to a StateHash, with counts and presence
 * flags ahead of the contents.
 */
#include "support/scene/scene_kit.hpp"

#include <array>
#include <utility>

#include "game/objects/drone.hpp"
#include "game/player/player_state.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/sim/sim.hpp"
#include "support/game/kit/characters.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {
namespace {

using kit::CastScript;
using kit::CastSequence;

constexpr std::uint32_t ACTOR_KEY = 0x07000010;
constexpr std::uint8_t ACTOR_A_SUB = 1, ACTOR_B_SUB = 2;
// The cut-scene entries: a second entry for actor B first (found while B's
// own is inactive, unless it is in the skip list), then A, then B.
constexpr std::size_t B_SECOND = 0, A_ENTRY = 1, B_ENTRY = 2;

// Script steps and track bindings name a sequence by its low 16 bits, while the animation banks
// are filled through the full id.
std::uint16_t sequence_number(std::uint8_t bones, CastSequence which) {
    return static_cast<std::uint16_t>(kit::cast_sequence(bones, which) & 0xFFFFu);
}

Mat4 placed(Vec3 at, float heading = 0.0f) { return rotation_from_angles({0.0f, heading, 0.0f}, at); }

// The skin of 60 bones the armed guard, the slot bodies and the player's body
// wear: a beam point (kind 11) on the head and hand points for weapon effect
// bytes 0 and 1 (kinds 1 to 4).
kit::SkinDesc armed_skin() {
    // Kind 11 appears twice, first with bone -1 and an offset of 9 on each axis, then on bone 5.
    // Taking the first match without looking at its bone would therefore give a plainly different
    // place. The rotations are unit quaternions, as 0.6 and 0.8 square to 0.36 and 0.64.
    kit::SkinDesc skin = kit::chain_skin(SceneKit::ARMED_SKIN, kit::character_skeleton(60));
    skin.attach_points = {
        {.rotation = {0.0f, 0.0f, 0.0f, 1.0f}, .kind = 11, .bone = -1, .offset = {9.0f, 9.0f, 9.0f}},
        {.rotation = {0.0f, 0.6f, 0.0f, 0.8f}, .kind = 11, .bone = 5, .offset = {0.125f, 0.25f, 0.0f}},
        {.rotation = {0.6f, 0.0f, 0.0f, 0.8f}, .kind = 3, .bone = 12, .offset = {0.0f, -0.125f, 0.25f}},
        {.rotation = {0.0f, 0.0f, 0.6f, 0.8f}, .kind = 1, .bone = 14, .offset = {0.25f, 0.0f, 0.0f}},
        {.rotation = {0.0f, 0.0f, 0.0f, 1.0f}, .kind = 4, .bone = 12, .offset = {0.0f, 0.0f, 0.5f}},
    };
    return skin;
}

kit::AnimKit scene_assets() {
    kit::AnimKit anim = kit::character_cast();
    // The constructor looks up ARMED_SKIN among these assets with at(), so the skin has to be
    // added here beside the cast's own.
    anim.skin(armed_skin());
    // The held item plays the 3-bone model's two full tracks; the dying body
    // and the level object their model's full sequence.
    anim.script({.id = SceneKit::HELD_SCRIPT,
                 .length = 20,
                 .steps = {kit::sequence_step(1, 10, sequence_number(3, CastSequence::Full)), kit::sound_event(4, 9),
                           kit::sequence_step(11, 20, sequence_number(3, CastSequence::FullB))}});
    anim.script({.id = SceneKit::DEATH_SCRIPT,
                 .length = 12,
                 .steps = {kit::sequence_step(1, 12, sequence_number(60, CastSequence::Full))}});
    anim.script({.id = SceneKit::OBJECT_SCRIPT,
                 .length = 12,
                 .steps = {kit::sequence_step(1, 12, sequence_number(6, CastSequence::Full))}});
    return anim;
}

// Every model key's tracks: the full sequences of its skeleton.
constexpr std::array<CastSequence, 3> TRACKS = {CastSequence::Full, CastSequence::FullB, CastSequence::Flagged};

scene::StartAnim start_anim() {
    scene::StartAnim a;
    a.frame_count = 30;
    a.loop = 1;
    // The ranges join without a gap: 1 to 12, 13 to 22 and 23 to 30 cover all 30 frames. The last
    // numbers, 0 to 2, match the three positions of a bank filled in TRACKS order.
    a.steps = {{1, 12, 0}, {13, 22, 1}, {23, 30, 2}};
    return a;
}

// A closed room around the scene, so every beam meets a wall.
std::unique_ptr<world::World> room() {
    kit::LevelKit k;
    const EntityRef walls = k.model({.name = "room", .collision = box({-40, -10, -40}, {40, 30, 40}, Facing::Inside)});
    k.place_instance(k.primary(), walls, 0x19, scale_translate(1, {0, 0, 0}));
    return k.world();
}

// Even guards walk and odd ones play the layered script, so a crowd of two or more mixes both.
std::uint32_t guard_script(std::size_t g, std::uint8_t bones) {
    return kit::cast_script(bones, g % 2 == 0 ? CastScript::Walk : CastScript::Layered);
}

void hash_matrix(StateHash& h, const Mat4& m) {
    for (const auto& row : m)
        for (const float v : row) h.f32(v);
}

// The count goes in first, so that two neighbouring lists cannot hash alike when a matrix moves
// from the end of one to the start of the next.
void hash_matrices(StateHash& h, const std::vector<Mat4>& list) {
    h.count(list.size());
    for (const Mat4& m : list) hash_matrix(h, m);
}

}  // namespace

SceneKit::SceneKit(SceneKitOptions opts) : options(std::move(opts)) {
    // The simulation is created before anything else, because the rest of the constructor, the
    // character helper and step all write through it.
    sim::Sim& s = scene.sim.emplace();
    const kit::AnimKit anim = scene_assets();
    s.assets.scripts = anim.scripts();
    s.assets.seqs = anim.sequences();
    s.assets.skins = anim.skins();
    s.assets.skeletons = anim.skeletons();
    // The numbers 0 and 1 must agree with TRACKS, whose order puts Full first and FullB second in
    // the bank of the 3-bone skeleton. The held item's script plays exactly these two.
    s.assets.track_bindings = {{sequence_number(3, CastSequence::Full), {3, 0}},
                               {sequence_number(3, CastSequence::FullB), {3, 1}}};
    for (const std::uint8_t bones : kit::CAST_BONES)
        for (const CastSequence t : TRACKS)
            scene.anim_banks[bones].push_back(anim.sequences().at(kit::cast_sequence(bones, t)));

    // Appends one skinned model and one empty guard entry together, which keeps the two lists the
    // same length and lets one index serve both. It returns that index rather than a reference,
    // since later additions may move the models. An unknown skin or skeleton id throws from at().
    auto character = [&](std::uint32_t skin_id, const Mat4& transform) {
        scene::SkinnedModel m;
        m.skin = s.assets.skins.at(skin_id);
        const Skeleton& skeleton = s.assets.skeletons.at(m.skin.skeleton);
        m.bones = skeleton.points;
        m.skeleton_id = m.skin.skeleton;
        m.skeleton_bones = skeleton.bone_count;
        m.transform = transform;
        scene.skinned_models.push_back(std::move(m));
        s.character_guards.emplace_back();
        return static_cast<std::uint64_t>(scene.skinned_models.size() - 1);
    };

    // Guards, ten to a row, every one drawn by its own character.
    const bool extras = options.extras && options.guards >= 5;
    for (std::size_t g = 0; g < options.guards; ++g) {
        // The bone counts are dealt out in turn, so guard_bones must not be empty when there are
        // guards: the remainder would divide by zero.
        const std::uint8_t bones = options.guard_bones[g % options.guard_bones.size()];
        // Guard 13 is fourth in the second row: x is 3 * 2 - 9 = -3 and z is 1 * 2 - 5 = -3. Its
        // heading is 5 * 0.75 = 3.75.
        const Vec3 home{static_cast<float>(g % 10) * 2.0f - 9.0f, 0.0f, static_cast<float>(g / 10) * 2.0f - 5.0f};
        const float heading = static_cast<float>(g % 8) * 0.75f;
        objects::Drone d;
        d.in_play = 1;
        d.awake = 1;
        d.health = 100.0f;
        d.max_health = 100.0f;
        d.id = g;
        d.pos = home;
        d.facing = heading;
        d.character_id = kit::cast_skin(bones);
        d.anim_present = 1;
        d.anim_resource = guard_script(g, bones);
        // Guards 2, 5, 8 and so on get a second script as a blend layer, whose times step rewrites
        // to fit the fade length of 10.
        if (g % 3 == 2)
            d.blend_layers.push_back({.sequence = kit::cast_script(bones, CastScript::Ties), .fade_length = 10.0f});
        const std::uint64_t c = character(kit::cast_skin(bones), placed(home, heading));
        s.character_guards[c] = g;
        layout.guards.push_back(c);
        // step adds its offsets to these stored values instead of to the guard's current position,
        // so movement does not build up from call to call.
        guard_homes_.push_back(home);
        guard_headings_.push_back(heading);
        s.drones.guards.push_back(std::move(d));
    }
    // Guards 0 to 4 each take a special part here, which is why the extras need at least five
    // guards. Asking for them with fewer gives the plain guards alone.
    if (extras) {
        std::vector<objects::Drone>& guards = s.drones.guards;
        guards[0].self_index = 0;
        guards[0].glow_strength = 256;
        layout.glowing_guard = layout.guards[0];
        // Guard 1 may have been made with another bone count, so its record and its skinned model
        // both change over to the 60-bone skin. Skin, points, skeleton id and bone count have to
        // change together, or the model would describe two skeletons at once.
        guards[1].character_id = ARMED_SKIN;
        guards[1].anim_resource = guard_script(1, 60);
        guards[1].held_weapon = BEAM_WEAPON;
        scene.skinned_models[layout.guards[1]].skin = s.assets.skins.at(ARMED_SKIN);
        scene.skinned_models[layout.guards[1]].bones = s.assets.skeletons.at(60).points;
        scene.skinned_models[layout.guards[1]].skeleton_id = 60;
        scene.skinned_models[layout.guards[1]].skeleton_bones = 60;
        layout.beam_guard = layout.guards[1];
        guards[2].height_baked = 1;
        // The height goes into the stored home because step overwrites the guard's own position
        // from there.
        guard_homes_[2].y = 0.875f;
        layout.baked_guard = layout.guards[2];
        layout.leaving_guard = layout.guards[3];
        // Only the guard's record gets this id; the skinned model keeps the skin it was built
        // with.
        guards[4].character_id = MISSING_SKIN;
        layout.unposable_guard = layout.guards[4];
        // A second character is tied to guard 0, so two characters follow one guard's state.
        const std::uint64_t c = character(guards[0].character_id, placed({-9.0f, 0.0f, -7.0f}));
        s.character_guards[c] = 0;
        layout.shared_guard = c;
    }
    s.world = room();
    s.local_slot.body.emplace();
    s.local_slot.body->position = {0.0f, 1.625f, -6.0f};

    // Without extras the scene ends here: guards, room and player body. A request for palette
    // items is then not acted on, since they hang on characters made further down.
    if (!extras) {
        step(0);
        return;
    }

    // Plain characters on their start animations; the twin shows the same
    // character id and track frames as the first, so they share samples.
    const std::pair<std::uint8_t, Vec3> statics[] = {
        {3, {-6.0f, 0.0f, 8.0f}}, {6, {-3.0f, 0.5f, 8.0f}}, {60, {0.0f, 0.0f, 8.0f}}};
    for (const auto& [bones, at] : statics) {
        const std::uint64_t c = character(kit::cast_skin(bones), placed(at, 3.0f));
        scene.skinned_models[c].extra = start_anim();
        layout.statics.push_back(c);
    }
    scene.skinned_models[layout.statics[0]].floor_below = 0.25f;
    auto another = [&](std::uint8_t bones, Vec3 at) {
        const std::uint64_t c = character(kit::cast_skin(bones), placed(at));
        scene.skinned_models[c].extra = start_anim();
        layout.statics.push_back(c);
        return c;
    };
    layout.twin_static = another(3, {3.0f, 0.0f, 8.0f});
    layout.held_back = another(6, {6.0f, 0.0f, 8.0f});
    scene.skinned_models[*layout.held_back].spawn_state = 2;
    // Kept apart from the model because step moves the parked character away and needs this
    // transform to bring it back.
    parked_home_ = placed({9.0f, 0.0f, 8.0f});
    layout.parked = another(3, {9.0f, 0.0f, 8.0f});
    scene::ParkedSkin group;
    group.characters = {*layout.parked};
    group.skin = kit::cast_skin(3);
    scene.parked_skins.push_back(group);
    // The scene and the simulation each hold a record of the group, and both must name the same
    // skin and character.
    s.parked_skins.push_back({kit::cast_skin(3), {*layout.parked}});

    // Cut-scene actors A (6 bones) and B (60 bones).
    const std::uint64_t a = character(kit::cast_skin(6), placed({-4.0f, 0.0f, 12.0f}, 1.0f));
    // The binding carries 0x0200 with the actor's sub number in the low bits, so A has 0x0201 and
    // B 0x0202. The cut-scene entries hold the same key with the bare numbers 1 and 2.
    scene.skinned_models[a].script = scene::ActorBinding{ACTOR_KEY, 0x0200u | ACTOR_A_SUB};
    const std::uint64_t b = character(kit::cast_skin(60), placed({4.0f, 0.0f, 12.0f}, -1.0f));
    scene.skinned_models[b].script = scene::ActorBinding{ACTOR_KEY, 0x0200u | ACTOR_B_SUB};
    layout.actors = {a, b};
    s.cutscene_actors.resize(3);
    // This entry's active flag stays 1, as step changes only its frame and the skip list; the
    // flags of the other two entries are switched by step.
    s.cutscene_actors[B_SECOND] = {1,    kit::cast_skin(60), kit::cast_script(60, CastScript::Ties),
                                   0.0f, ACTOR_KEY,          ACTOR_B_SUB};
    s.cutscene_actors[A_ENTRY] = {1,    kit::cast_skin(6), kit::cast_script(6, CastScript::Walk),
                                  0.0f, ACTOR_KEY,         ACTOR_A_SUB};
    s.cutscene_actors[B_ENTRY] = {1,    kit::cast_skin(60), kit::cast_script(60, CastScript::Walk),
                                  0.0f, ACTOR_KEY,          ACTOR_B_SUB};

    // The match: the local player, a person, an empty slot and bots.
    mp::MpState& match = s.mp.emplace();
    match.setup.humans = HUMAN_SLOTS;
    match.local_slot = LOCAL_SLOT;
    mp::MpBot& live = match.bots.emplace_back();
    live.slot = LIVE_BOT;
    live.position = {6.0f, 1.0f, 2.0f};
    live.yaw = 0.5f;
    live.body.eye_height = 1.25f;
    // The first bot's fields are all written by now, since growing the list may move its elements
    // and end the reference to it. This order also makes the live bot bots[0], which step relies
    // on.
    mp::MpBot& dying = match.bots.emplace_back();
    dying.slot = DYING_BOT;
    dying.dead = 1;
    dying.position = {8.0f, 1.0f, 2.0f};
    dying.yaw = 2.0f;
    dying.respawn_tick = 150;
    for (const std::uint64_t slot : BODY_SLOTS) {
        // The bodies stand 2 apart in slot order: slot 3 would be at x 2.
        const float x = static_cast<float>(slot) * 2.0f - 4.0f;
        const std::uint64_t c = character(ARMED_SKIN, placed({x, 0.0f, -10.0f}));
        scene.slot_bodies.emplace_back(slot, c);
        s.slot_bodies.emplace_back(slot, c);
        layout.slot_bodies.push_back(c);
    }
    // This takes the body as it is now. Later steps turn s.local_slot.body and do not touch the
    // slot's copy.
    s.slots[LOCAL_SLOT].body = s.local_slot.body;
    s.slots[REMOTE_SLOT].body.emplace();
    s.slots[REMOTE_SLOT].body->eye_height = 1.5f;
    // step writes to layers[0] of both slots, so each needs its one layer before the first step.
    for (const std::uint64_t slot : {REMOTE_SLOT, LIVE_BOT}) {
        script::BodyAnimLayers& layers = s.slot_body_anims[slot];
        layers.layers.push_back({.manual_blend = true,
                                 .blend = 1.0f,
                                 .anim = kit::cast_script(60, CastScript::Walk),
                                 .length = 12.0f,
                                 .fade = 1.0f,
                                 .fade_max = 1.0f,
                                 .loops = true});
        layers.initialised = true;
    }
    s.slot_speeds[REMOTE_SLOT] = 2.0f;
    s.slot_speeds[LIVE_BOT] = 5.0f;
    // The person's weapon (2) hangs on the hand point of kind 3, the bot's
    // (5) on kind 4; both bend the body toward the aim. The held items have
    // view offsets of their own.
    WeaponTableBuilder weapons;
    weapons.weapon(2).body_aimed(1).effect(1).attachment(0);
    weapons.weapon(5).body_aimed(1).effect(1).attachment(1);
    weapons.weapon(HELD_WEAPONS[0]).view_offset(0.125f, -0.25f, 0.5f);
    weapons.weapon(HELD_WEAPONS[1]).view_offset(0.25f, -0.125f, 0.375f);
    s.weapons = weapons.build();
    s.slot_weapons[LIVE_BOT] = 5;

    // The held items: the 3-bone model, keyed by its skeleton like the statics.
    for (const std::uint8_t weapon : HELD_WEAPONS) {
        // One character is made per held weapon, in the order of HELD_WEAPONS, so held_items[0]
        // belongs to the first weapon. The palette items depend on that order.
        const std::uint64_t c = character(kit::cast_skin(3), scene::IDENTITY);
        scene.view_models[weapon] = c;
        s.view_model_weapons.insert(weapon);
        layout.held_items.push_back(c);
    }
    s.player.weapon_view_on = 1;
    s.player.shown_weapon = 1;
    s.player.gun.script = HELD_SCRIPT;

    // The player's own body, drawn only on a mounted gun.
    const std::uint64_t body = character(ARMED_SKIN, placed({0.0f, 0.0f, -6.0f}));
    scene.player_body = body;
    s.player_body = body;
    layout.player_body = body;

    // A level object that plays a script at a fraction.
    const std::uint64_t object = character(kit::cast_skin(6), placed({12.0f, 0.0f, 0.0f}, 0.5f));
    // OBJECT_KEY joins the character to its animation record. The record is fraction_driven, and
    // step supplies the fraction.
    scene.placed_part_characters.emplace_back(object, OBJECT_KEY);
    s.drones.animated_objects.push_back({.object_key = OBJECT_KEY, .script = OBJECT_SCRIPT, .fraction_driven = 1});
    layout.animated_object = object;

    // The items come before the first step, because step moves them only once the layout has a
    // palette and frame 0 must already include them.
    if (options.palette_items) add_palette_items();
    step(0);
}

namespace {

// The model ids the palette items and their records carry.
constexpr std::uint32_t PROJECTILE_MODEL = 0x02000301;
constexpr std::uint32_t CASING_MODEL = 0x02000302;
constexpr std::uint32_t KEYED_MODEL = 0x02000303;
constexpr std::uint32_t OTHER_KEYED_MODEL = 0x02000304;
constexpr std::uint32_t SPRITE_MODEL = 0x02000305;
constexpr std::uint64_t ITEM_KEY = 0x40;
// Used twice, in the casing item's pool slot and as the index of the casing record that
// step_palette_items moves; the two have to agree.
constexpr std::size_t CASING_SLOT = 2;
// A level whose clock starts at a fixed hour, so the hands stand apart.
constexpr std::uint32_t CLOCK_LEVEL = 0x07000005;

// The translation sits in the fourth row, the same place step writes to when it sinks the parked
// character.
Mat4 offset(Vec3 at) {
    Mat4 m = scene::IDENTITY;
    m[3] = {at.x, at.y, at.z, 1.0f};
    return m;
}

}  // namespace

// Needs the extras in place: it reads the beam guard, the held items, the statics and the slot
// bodies from the layout and the scene.
void SceneKit::add_palette_items() {
    std::vector<scene::SceneInstance>& items = scene.instances;
    // Returns the item's position in scene.instances, which is how the layout refers to it from
    // then on.
    const auto add = [&](scene::SceneInstance item) {
        items.push_back(std::move(item));
        return static_cast<std::uint32_t>(items.size() - 1);
    };
    const auto keyed = [&](std::uint64_t key) {
        scene::SceneInstance item;
        item.kind = 1;
        item.object_id = key;
        return add(item);
    };
    // The owner is a character index, not a guard or slot number. The small offset keeps the item
    // off the bone's origin, so a result that ignored the item's own transform would differ.
    const auto on_bone = [&](std::uint64_t character, std::int64_t bone) {
        scene::SceneInstance item;
        item.owner = static_cast<std::uint32_t>(character);
        item.bone = bone;
        item.transform = offset({0.125f, 0.0625f, -0.25f});
        return item;
    };

    PaletteItemLayout p;
    p.beam = keyed(6144);
    p.beam_vision = keyed(6145);
    p.halo = keyed(4096);
    p.laser = keyed(37);
    p.laser_dot = keyed(38);
    {
        scene::SceneInstance item;
        item.projectile_slot = scene::ModelSlot{0, PROJECTILE_MODEL};
        p.projectile = add(item);
    }
    {
        scene::SceneInstance item;
        item.pool_slot = scene::PoolSlot{CASING_SLOT, 1, CASING_MODEL};
        p.casing = add(item);
    }
    {
        scene::SceneInstance item;
        // The first number here is the key into keyed_objects, whereas for the casing it is a
        // position in the casing list.
        item.pool_slot = scene::PoolSlot{ITEM_KEY, 0, KEYED_MODEL};
        p.keyed = add(item);
    }
    // The slot numbers are the positions of the two sprites that step_palette_items fills, and the
    // second is the one marked vision_only.
    for (const std::uint16_t slot : {std::uint16_t{0}, std::uint16_t{1}}) {
        scene::SceneInstance item;
        item.particle_slot = scene::ModelSlot{slot, SPRITE_MODEL};
        (slot == 0 ? p.sprite : p.vision_sprite) = add(item);
    }
    const std::uint64_t beam_guard = *layout.beam_guard;
    {
        scene::SceneInstance item = on_bone(beam_guard, 14);
        item.flash = 1;
        p.guard_flash = add(item);
    }
    p.guard_item = add(on_bone(beam_guard, 5));
    p.unarmed_item = add(on_bone(layout.guards[2], 2));
    {
        // Held items use the 3-bone model, so bones 1 and 2 are the last ones available to this
        // item and the next.
        scene::SceneInstance item = on_bone(layout.held_items[0], 1);
        item.flash = 1;
        p.held_flash = add(item);
    }
    p.held_item = add(on_bone(layout.held_items[1], 2));
    // The three hands take bones 3, 4 and 5 of the third static, the 60-bone one; the first
    // static's 3-bone model has no such bones.
    for (std::uint8_t hand = 0; hand < 3; ++hand) {
        scene::SceneInstance item = on_bone(layout.statics[2], 3 + hand);
        item.spinner = 1;
        item.spinner_index = hand;
        p.clock_hands[hand] = add(item);
    }
    {
        // This item and the next form a pair on neighbouring bones, one hidden in the alternate
        // state and one for that state only, so the weapon switch in frames 80 to 89 tests both
        // sides.
        scene::SceneInstance item = on_bone(beam_guard, 6);
        item.hidden_in_alt_state = 1;
        p.swap_hidden = add(item);
    }
    {
        scene::SceneInstance item = on_bone(beam_guard, 7);
        item.alt_state_only = 1;
        p.swap_only = add(item);
    }
    std::uint64_t remote_body = 0;
    // Slot numbers are not character indices, so the person's body is found by searching the
    // pairs. If the slot were absent the weapon would hang on character 0.
    for (const auto& [slot, c] : scene.slot_bodies)
        if (slot == REMOTE_SLOT) remote_body = c;
    p.match_weapon = add(on_bone(remote_body, 12));
    scene.slot_weapon_instances[p.match_weapon] = {REMOTE_SLOT, 2};

    sim::Sim& s = sim();
    s.drones.level_id = CLOCK_LEVEL;
    // step_palette_items writes to shot 0 and sprites 0 and 1 without checking, so they must exist
    // before the first step.
    s.drones.shots.resize(1);
    s.drones.world_fx.sprites.resize(2);
    // Stored last, as its presence is what makes step call step_palette_items.
    layout.palette = p;
}

void SceneKit::step_palette_items(std::uint32_t f) {
    sim::Sim& s = sim();
    // Despite its name this only converts a whole number to float; nothing is divided.
    const auto frac = [](std::uint32_t n) { return static_cast<float>(n); };
    s.drones.frame_counter = f;
    s.drones.tail.statistics.clock_elapsed = f * 37u;
    // step has already set the vision mode to 0 for these late frames, so this must run after that
    // assignment to last.
    if (f >= 110) s.player.vision_mode = 1;
    s.player.weapon.switch_state = f >= 80 && f < 90 ? player::switch_state::VARIANT_SWAP : player::switch_state::IDLE;

    // The laser: on for fifteen frames of twenty, hitting for the first eight.
    player::LaserRecord& laser = s.player.laser;
    const std::uint32_t l = f % 20;
    laser.state = l < 8 ? player::laser_state::HIT : l < 15 ? player::laser_state::MISS : player::laser_state::NONE;
    laser.origin = {0.0f, 1.5f, -6.0f};
    laser.end = {0.5f + frac(l) * 0.125f, 1.0f, 20.0f};
    laser.hit_point = laser.end;
    laser.normal = {0.0f, 0.0f, -1.0f};

    // A projectile flying across the room, then stopped.
    objects::Shot& shot = s.drones.shots[0];
    shot.flight = f % 16 < 10 ? 1 : 2;
    shot.model = PROJECTILE_MODEL;
    shot.pos = {-2.0f + frac(f % 16) * 0.25f, 1.25f, 0.5f};
    shot.dir = {0.6f, 0.0f, 0.8f};
    shot.speed = 0.5f;

    // A casing that flies for six frames, lies landed for two, then is freed.
    objects::Casing& casing = s.drones.casings.items[CASING_SLOT];
    const std::uint32_t age = f % 12;
    casing.state = age < 8 ? objects::CASING_FLYING : objects::CASING_FREE;
    casing.landed = age >= 6 ? 1 : 0;
    casing.model = CASING_MODEL;
    casing.age = frac(age);
    casing.position = {1.0f + frac(age) * 0.0625f, 1.5f - frac(age) * 0.125f, 3.0f};
    casing.velocity = {0.0625f, 0.25f - frac(age) * 0.03125f, 0.125f};
    casing.spin = {0.3f, 0.2f, 0.1f};

    // The keyed object: its model, then another model, then gone.
    switch ((f / 10) % 3) {
        // A cycle of thirty frames. In the first ten the record matches the item's own model and
        // rises 0.125 a frame, and in the next ten it names a model the item does not carry. After
        // that it is removed, and repeating the removal changes nothing.
        case 0: s.drones.keyed_objects[ITEM_KEY] = {KEYED_MODEL, offset({-1.0f, frac(f % 10) * 0.125f, 4.0f})}; break;
        case 1: s.drones.keyed_objects[ITEM_KEY] = {OTHER_KEYED_MODEL, offset({-1.0f, 0.0f, 4.0f})}; break;
        default: s.drones.keyed_objects.erase(ITEM_KEY); break;
    }

    // Two sprites: one turning and pulsing, hidden now and then; one seen
    // only through the goggles.
    std::vector<objects::FxSprite>& sprites = s.drones.world_fx.sprites;
    sprites[0].model = SPRITE_MODEL;
    sprites[0].position = {2.0f, 2.0f, 5.0f};
    sprites[0].yaw = frac(f) * 0.0625f;
    sprites[0].scale = 0.5f + frac(f % 8) * 0.0625f;
    sprites[0].hidden = f % 25 >= 20 ? 1 : 0;
    sprites[1].model = SPRITE_MODEL;
    sprites[1].position = {-2.0f, 2.0f, 5.0f};
    sprites[1].vision_only = 1;

    // The beam guard fires every sixth frame; the player every fifth.
    objects::Drone& guard = s.drones.guards[1];
    // The tick is the latest multiple of six: frame 14 gives tick 12 and a rotation of 2 * 0.25 =
    // 0.5. The list is replaced rather than added to, so it holds a single shot.
    guard.flash_records = {{.tick = f - f % 6, .rotation = frac(f % 6) * 0.25f, .offsets = {0.125f, 0.25f}}};
    s.player.last_shot_tick = f - f % 5;
}

float SceneKit::frame_time(std::uint32_t frame) { return static_cast<float>(frame) * 0.5f; }

scene::ViewRecord SceneKit::view(std::uint32_t frame) {
    // show_all is set for the last five of every fifty frames, and flashes_on for odd frames, so
    // both states of each come up early in a run.
    return {.camera_right = {1.0f, 0.0f, 0.0f},
            .camera_up = {0.0f, 1.0f, 0.0f},
            .show_all = static_cast<std::uint8_t>(frame % 50 >= 45 ? 1 : 0),
            .flashes_on = static_cast<std::uint8_t>(frame % 2)};
}

void SceneKit::step(std::uint32_t f) {
    sim::Sim& s = sim();
    const auto frac = [](std::uint32_t n) { return static_cast<float>(n); };

    for (std::size_t g = 0; g < s.drones.guards.size(); ++g) {
        objects::Drone& d = s.drones.guards[g];
        const std::uint32_t k = static_cast<std::uint32_t>(g);
        // Guards run three frames apart in a loop of 24 and advance half a frame per step. At
        // frame 5 guard 2 has (5 + 6) * 0.5 = 5.5, and the integer division below gives the whole
        // frame, 5.
        d.anim_frame = frac((f + 3 * k) % 24) * 0.5f;
        d.anim_frame_index = (f + 3 * k) % 24 / 2;
        d.pos = {guard_homes_[g].x + frac(f % 50) * 0.0625f, guard_homes_[g].y,
                 guard_homes_[g].z + frac((f + k) % 30) * 0.03125f};
        d.facing = guard_headings_[g] + frac(f % 64) * 0.03125f;
        // Guards 1, 5, 9 and so on twist and aim, and guards 3, 7, 11 turn their heads. The
        // subtracted constants put the values on both sides of zero: twist runs from -0.08 to
        // 0.07.
        if (g % 4 == 1) {
            d.twist = frac(f % 16) * 0.01f - 0.08f;
            d.aim_pitch = frac(f % 10) * 0.02f - 0.1f;
        }
        if (g % 4 == 3) d.head_yaw = frac(f % 20) * 0.02f - 0.2f;
        for (objects::BlendLayer& l : d.blend_layers) {
            // Time climbs from 1 to 10 while the remaining fade falls from 10 to 1, so neither
            // reaches zero.
            l.time = frac(f % 10) + 1.0f;
            l.fade_left = frac(10 - f % 10);
        }
    }
    if (layout.leaving_guard) {
        objects::Drone& d = s.drones.guards[3];
        // In play for 25 frames and out for the next 25. Both flags change together.
        d.in_play = d.awake = (f / 25) % 2 == 0 ? 1 : 0;
    }
    if (s.local_slot.body) s.local_slot.body->heading = frac(f % 100) * 0.015625f;
    // Past this line the code indexes cut-scene actors, slots, bots and animated objects that
    // exist only with the extras.
    if (!options.extras || !layout.parked) return;

    // The parked character leaves play every other 40 frames.
    scene.skinned_models[*layout.parked].transform = parked_home_;
    // Row 3, column 1 is the height, so the character drops far below the room during frames 40 to
    // 79. The full transform was restored just before, which undoes the drop in the next 40.
    if ((f / 40) % 2 == 1) scene.skinned_models[*layout.parked].transform[3][1] = -1000000.0f;

    // Actor A plays throughout but for ten frames; B's own entry plays a
    // third of the time, its second entry the next third, and the last third
    // that entry is skipped.
    const std::uint32_t phase = (f / 20) % 3;
    s.cutscene_actors[A_ENTRY].active = f >= 100 && f < 110 ? 0 : 1;
    s.cutscene_actors[A_ENTRY].frame = frac(f % 40) * 0.5f;
    // Frames 0 to 19 are phase 0, 20 to 39 phase 1 and 40 to 59 phase 2, after which the pattern
    // repeats.
    s.cutscene_actors[B_ENTRY].active = phase == 0 ? 1 : 0;
    s.cutscene_actors[B_ENTRY].frame = frac(f % 30) + 1.0f;
    s.cutscene_actors[B_SECOND].frame = frac(f % 12);
    // Cleared on every step, so the list holds at most one entry and a skip does not outlast its
    // phase.
    s.cutscene_skips.clear();
    if (phase == 2) s.cutscene_skips.push_back(B_SECOND);

    // The person walks, turns and aims, and lies dying from frame 70 to 99;
    // the live bot walks; the dying bot stays.
    world::Body& remote = *s.slots[REMOTE_SLOT].body;
    remote.position = {4.0f + frac(f % 40) * 0.0625f, 1.625f, -2.0f};
    remote.heading = frac(f % 64) * 0.0625f;
    // Counts from 1 at frame 70 to 30 at frame 99. Starting at 1 matters because 0 is the value
    // for a living slot.
    s.slot_dead[REMOTE_SLOT] = f >= 70 && f < 100 ? f - 69 : 0;
    mp::MpState& match = *s.mp;
    match.bots[0].position = {6.0f + frac(f % 30) * 0.0625f, 1.0f, 2.0f};
    match.bots[0].yaw = 0.5f + frac(f % 32) * 0.03125f;
    for (const std::uint64_t slot : {REMOTE_SLOT, LIVE_BOT}) {
        script::BodyAnimLayers& layers = s.slot_body_anims[slot];
        // Adding the slot number sets the two bodies at different points of the loop. The result
        // runs from 1 to 12, the layer's length.
        layers.layers[0].time = frac((f + static_cast<std::uint32_t>(slot)) % 12) + 1.0f;
        layers.look_angles = {frac(f % 32) * 0.015625f - 0.25f, frac(f % 16) * 0.015625f - 0.125f};
        layers.move_phase = frac(f % 9) * 0.125f;
    }

    // The held item: the scope rifle, zoomed for ten frames, then weapon 7;
    // the goggles show the guards' glow for fifteen frames.
    s.player.weapon.current = f < HELD_SWAP_FRAME ? HELD_WEAPONS[0] : HELD_WEAPONS[1];
    s.player.gun.time = frac(f % 20);
    s.player.zoom = f >= 50 && f < 60 ? 2.0f : 1.0f;
    // The zoom is held in two places, and both get the same value so that the player and the held
    // view agree.
    s.player.held_view.zoom = s.player.zoom;
    s.player.vision_mode = f >= 30 && f < 45 ? 2 : 0;

    // Runs from 0 to 0.96 over 25 frames and then starts again, so it does not reach 1.
    s.drones.animated_objects[0].fraction = frac(f % 25) * 0.04f;
    if (layout.palette) step_palette_items(f);
}

void hash_frame_state(StateHash& h, const scene::FrameState& state) {
    h.count(state.characters.size());
    for (const scene::CharPose& p : state.characters) {
        h.add(p.skin.has_value());
        // A character without a skin adds only its flag; its bones and root are left out, so
        // differences there do not change the hash.
        if (!p.skin) continue;
        hash_matrices(h, *p.skin);
        hash_matrices(h, p.bones);
        hash_matrix(h, p.root);
    }
    hash_matrices(h, state.palette);
    h.add(state.hidden_flags);
    // The flag is hashed before the early return, so an absent map and an empty one give different
    // input: the empty one also adds a count of 0.
    h.add(state.attachment_map.has_value());
    if (!state.attachment_map) return;
    h.count(state.attachment_map->size());
    // Entries are fed in the map's own iteration order, key first and then the entry count, so a
    // matrix that moves to another key changes the hash.
    for (const auto& [key, entries] : *state.attachment_map) {
        h.u32(std::get<0>(key));
        h.u8(std::get<1>(key));
        h.u32(std::get<2>(key));
        h.count(entries.size());
        for (const scene::ScriptObjectEntry& e : entries) {
            hash_matrix(h, e.matrix);
            h.u32(e.alpha);
        }
    }
}

void hash_skin_out(StateHash& h, const scene::SkinOut& out) {
    h.count(out.size());
    for (const std::optional<std::vector<Mat4>>& entry : out) {
        // An entry that is present but holds no matrices adds a flag and a count of 0, which sets
        // it apart from an absent one.
        h.add(entry.has_value());
        if (entry) hash_matrices(h, *entry);
    }
}

}  // namespace gw::test
