// The tail's world effects, bound script objects, the full dynamic part list,
// the channel movers' touches and the live score of a running mission.
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/tick/tail.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/objects/channel_movers.hpp"
#include "game/mission/progress.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Records what the tail hands to the effect and object code.
class RecordingServices : public TailServices {
public:
    // One entry for each call, so the size tells how often the tail started anything at all.
    std::vector<std::vector<StartedEffect>> batches;
    // Handed back whatever effects are bound, so a test can place parts in the list without
    // building an effect.
    std::vector<world::WorldObject> bound_parts;

    void start_batch(std::span<const StartedEffect> started, std::vector<WorldEffect>& effects,
                     std::map<EffectKey, std::uint64_t>& active, const TickRefs& refs) override {
        // Copied, because the span only views a list of the caller's that does not outlive the
        // next tick.
        batches.emplace_back(started.begin(), started.end());
        // The base class still does the real work; the recording only listens in, and the effect
        // tables end up as they would without it.
        TailServices::start_batch(started, effects, active, refs);
    }
    std::vector<world::WorldObject> bound_effect_parts(std::span<const BoundEffect>) override { return bound_parts; }
};

// The value is built from both halves of the key, so each request can be recognised in a batch:
// effect 0x100 with sub id 1 gives 256 * 10 + 1 = 2561, which is 0xA01.
WorldFxRequest request(std::uint32_t effect, std::uint8_t sub_id, std::uint16_t kind = 1) {
    WorldFxRequest r;
    r.effect = effect;
    r.sub_id = sub_id;
    r.kind = kind;
    r.value = effect * 10u + sub_id;
    r.block[0] = static_cast<float>(effect);
    return r;
}

// An actor with its x in row 3 of the matrix. The part ids are only fillers next to the model id;
// the breakable test replaces them, since there they carry meaning.
script::ScriptEntity object_entity(std::uint8_t type, std::uint32_t id, float x = 0.0f) {
    script::ActorEntity o;
    o.type = type;
    o.id = id;
    o.matrix[3][0] = x;
    o.part_ids = {id + 1, id + 2};
    return script::ScriptEntity{o};
}

TEST(WorldEffects, RestartOnlyAnIdleRestartableEffectAndStartTheRestAsNew) {
    auto level = test::empty_level_refs();
    RecordingServices services;
    level->refs.tail_services = &services;
    const TickArgs a{level->refs, level->view, nullptr};
    Drones d;
    d.world_fx_requests = {request(0x100, 1), request(0x200, 0)};
    world_effects_and_bound_objects(d, a);
    ASSERT_EQ(d.tail.world_effects.size(), 2u);
    ASSERT_EQ(services.batches.size(), 1u);
    // Each entry is the index of the effect, the request's value and the two halves of its key.
    EXPECT_EQ(services.batches[0], (std::vector<StartedEffect>{{0, 0xA01, 0x100, 1}, {1, 0x1400, 0x200, 0}}));
    EXPECT_EQ(d.tail.active_effects.at({0x100, 1}), 0u);

    // Effect 0 is idle and restartable, effect 1 still runs.
    d.tail.world_effects[0].restartable = 1;
    // Timer, live flag and progress get leftovers here, so the checks below can tell a real
    // restart from an effect left as it was.
    d.tail.world_effects[0].timer = 9;
    d.tail.world_effects[0].live = 0;
    d.tail.world_effects[0].progress = {3, 4};
    d.tail.world_effects[1].restartable = 1;
    // This effect is restartable too, but it is in state 2, so the request may not take it over.
    d.tail.world_effects[1].state = 2;
    WorldFxRequest again = request(0x100, 1);
    // Differs from the first request in this one value, to show that a restart takes over the new
    // request's block.
    again.block[5] = 7.0f;
    d.world_fx_requests = {again, request(0x200, 0)};
    world_effects_and_bound_objects(d, a);
    ASSERT_EQ(d.tail.world_effects.size(), 3u);  // the running one got a second effect
    const WorldEffect& restarted = d.tail.world_effects[0];
    EXPECT_EQ(restarted.timer, 0);
    EXPECT_EQ(restarted.restartable, 0);
    EXPECT_EQ(restarted.live, 1);
    EXPECT_EQ(restarted.progress, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(restarted.block[5], 7.0f);
    ASSERT_EQ(services.batches.size(), 2u);
    // The restarted effect keeps index 0 and the new one gets index 2. Both go out in a single
    // batch, in the order of the requests.
    EXPECT_EQ(services.batches[1], (std::vector<StartedEffect>{{0, 0xA01, 0x100, 1}, {2, 0x1400, 0x200, 0}}));
    // Two effects now share this key, and the table names the newer one, 2, not the running effect
    // 1.
    EXPECT_EQ(d.tail.started_table.at({0x200, 0}), 2u);

    // A tick without requests starts nothing and forgets the last tick's starts.
    world_effects_and_bound_objects(d, a);
    // The test adds no requests after the second call, so that call must have used up its own.
    // Left in place, they would have made a third batch here.
    EXPECT_EQ(services.batches.size(), 2u);
    EXPECT_TRUE(d.tail.started_effects.empty());
}

TEST(WorldEffects, NewEffectsTakeTheirPlaceTargetAndKinds) {
    // A definition holds a point and a radius. Only effect 0x300 has one; 0x301 falls back to
    // radius 0.3 and a zero point.
    const std::map<std::uint32_t, EffectPlace> places{{0x300, {{1.0f, 2.0f, 3.0f}, 4.5f}}};
    struct Row {
        const char* name;
        std::uint32_t level, effect, target;
        std::uint16_t kind;
        std::uint32_t second_kind;
        // Targets 0 and 0xFFFF both mean that there is none.
        std::uint32_t has_target;
        float radius;
        // Second kind 44 turns into 4 only on level 0x7000008. The first row keeps 44 on another
        // level, and the last keeps 45 on that one, so both conditions are needed.
        std::uint32_t second_after;
        // Set for kind 6 alone, which only the second row uses.
        std::uint8_t kind_6;
    };
    const Row rows[] = {
        {"placed, with target", 0x7000001, 0x300, 5, 1, 44, 1, 4.5f, 44, 0},
        {"no definition", 0x7000001, 0x301, 0, 6, 3, 0, 0.3f, 3, 1},
        {"target 0xFFFF", 0x7000001, 0x301, 0xFFFF, 2, 0, 0, 0.3f, 0, 0},
        {"kind 44 on its level", 0x7000008, 0x301, 1, 2, 44, 1, 0.3f, 4, 0},
        {"other kinds on that level", 0x7000008, 0x301, 1, 2, 45, 1, 0.3f, 45, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto level = test::empty_level_refs(r.level);
        level->refs.effect_places = &places;
        const TickArgs a{level->refs, level->view, nullptr};
        Drones d;
        WorldFxRequest q = request(r.effect, 0, r.kind);
        q.target = r.target;
        q.second_kind = r.second_kind;
        q.position = {7.0f, 8.0f, 9.0f};
        q.params = {1.0f, 2.0f, 3.0f, 4.0f};
        d.world_fx_requests = {q};
        world_effects_and_bound_objects(d, a);
        ASSERT_EQ(d.tail.world_effects.size(), 1u);
        const WorldEffect& e = d.tail.world_effects[0];
        EXPECT_EQ(e.state, 0u);
        EXPECT_EQ(e.has_target, r.has_target);
        // Stored as it came, 0xFFFF included, so code that reads the target has to look at
        // has_target first.
        EXPECT_EQ(e.target, r.target);
        EXPECT_EQ(e.radius, r.radius);
        // The point comes from the definition and never from the request, whose position goes into
        // the two fields checked next.
        EXPECT_EQ(e.point, r.effect == 0x300 ? (Vec3{1, 2, 3}) : (Vec3{}));
        EXPECT_EQ(e.position, q.position);
        EXPECT_EQ(e.start_position, q.position);
        EXPECT_EQ(e.params, q.params);
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.second_kind, r.second_after);
        EXPECT_EQ(e.kind_6, r.kind_6);
        EXPECT_EQ(e.live, 1);
    }
}

TEST(WorldEffects, HeldWeaponKindsNeverEnterTheEffectLists) {
    auto level = test::empty_level_refs();
    const PickupModels models{{0, PickupModel{{0.0f, 0.25f, 0.0f}, 0.5f}}};
    level->refs.pickup_models = &models;
    RecordingServices services;
    level->refs.tail_services = &services;
    const TickArgs a{level->refs, level->view, nullptr};
    Drones d;
    // Kinds 7 and 11 are the held weapons: each request becomes a pickup and is taken out before
    // the effects are started.
    d.world_fx_requests = {request(0x400, 0, 7), request(0x401, 0, 11)};
    world_effects_and_bound_objects(d, a);
    EXPECT_EQ(d.pickups.size(), 2u);
    EXPECT_TRUE(d.tail.world_effects.empty());
    EXPECT_TRUE(d.tail.started_effects.empty());
    // Nothing was left to start, so start_batch was not called, not even with an empty list.
    EXPECT_TRUE(services.batches.empty());
}

TEST(BoundObjects, AScriptsBreakableObjectCarriesItsBreakableAlongThroughTheTick) {
    auto level = test::empty_level_refs();
    // A unit cube's corners: the box of the model placed at x.
    level->world->model_triangles[500] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1, 1}, {0, 0, 1}, {1, 0, 1}}};
    // Models 500 and 700 share one shape; 600 stays without triangles on purpose.
    level->world->model_triangles[700] = level->world->model_triangles[500];
    Drones d;
    d.breakables.items.resize(1);  // the level's own breakable stays whatever the script does
    script::ScriptEntity breakable = object_entity(32, 500, 1.5f);
    // For an object of type 32 the part ids are read as the kind of the breakable and its health,
    // here a pane with 40.
    breakable.get<script::ActorEntity>()->part_ids = {objects::BREAKABLE_PANE, 40};
    // Only entities 0 and 4 get a breakable: entity 1 is of type 33, entity 2 has a model without
    // a shape and entity 3 is not an actor. With the level's own breakable that makes three.
    d.script_scene.entities = {breakable, object_entity(33, 700), object_entity(32, 600),
                               script::ScriptEntity{script::AnimEntity{}}, object_entity(32, 700, 4.0f)};
    d.tick(level->refs, level->view, nullptr);
    ASSERT_EQ(d.breakables.items.size(), 3u);
    const objects::Breakable& pane = d.breakables.items[1];
    EXPECT_EQ(pane.link, 0u);  // the entity's index
    EXPECT_EQ(pane.kind, objects::BREAKABLE_PANE);
    EXPECT_EQ(pane.health, 40.0f);
    // The model's box runs from 0 to 1 on each axis, so x = 1.5 moves it to 1.5 through 2.5.
    EXPECT_EQ(pane.box_min, (Vec3{1.5f, 0, 0}));
    EXPECT_EQ(pane.box_max, (Vec3{2.5f, 1, 1}));
    EXPECT_EQ(d.breakables.items[2].link, 4u);  // model 600 has no shape in the world: none for entity 2
    // The object moves: its breakable follows, keeping its health.
    d.breakables.items[1].health = 12.0f;
    d.script_scene.entities[0].get<script::ActorEntity>()->matrix[3][0] = 3.0f;
    d.tick(level->refs, level->view, nullptr);
    ASSERT_EQ(d.breakables.items.size(), 3u);
    EXPECT_EQ(d.breakables.items[1].box_min, (Vec3{3.0f, 0, 0}));
    // Making the breakable afresh each tick would bring the health back to 40, so the damage has
    // to stay with the old record while the box moves.
    EXPECT_EQ(d.breakables.items[1].health, 12.0f);
    // The object is gone: so is its breakable; the others keep their order.
    d.script_scene.entities[0].free();
    // Freeing empties the entity but leaves its place in the list, so the later object is still
    // entity 4 and its link still holds.
    d.tick(level->refs, level->view, nullptr);
    ASSERT_EQ(d.breakables.items.size(), 2u);
    // The level's own breakable has no link; that sets it apart from those that go when their
    // object does.
    EXPECT_FALSE(d.breakables.items[0].link);
    EXPECT_EQ(d.breakables.items[1].link, 4u);
}

// An identity matrix with x in row 3, the same place where object_entity puts it.
Mat4 at_x(float x) {
    Mat4 m{};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
    m[3][0] = x;
    return m;
}

TEST(DynamicParts, ListEverySourceInOrderWithItsKey) {
    auto level = test::empty_level_refs();
    RecordingServices services;
    services.bound_parts = {{0xB0, 900, at_x(9)}};
    level->refs.tail_services = &services;
    level->world->set_external_objects({{0xE0, 950, at_x(10)}});
    Drones d;
    d.frame_counter = 50;
    d.script_scene.entities = {object_entity(0x10, 500)};
    // Door 1 gets no model and is left out, yet door 2 keeps its own index: its key ends in 2, not
    // 1.
    d.doors.doors.resize(3);
    d.doors.doors[0].glist = 300;
    d.doors.doors[2].glist = 302;
    // The second object has model 0 and is still listed, unlike a door or mover without a model.
    d.tail.movables_first = {{400, at_x(1)}, {0, at_x(2)}};
    d.path_movers.movers.resize(3);
    d.path_movers.movers[1].model_id = 501;
    d.path_movers.movers[2].model_id = 502;
    d.rigid_bodies.bodies.resize(1);
    d.rigid_bodies.bodies[0].model = 600;
    // The second object of the third list is never solid (0x20).
    d.tail.movables_third = {{700, at_x(3), 5, 0x10}, {701, at_x(4), 6, 0x20}, {702, at_x(5), 7, 0}};
    const std::vector<world::WorldObject> out = build_dynamic_parts(d, level->refs, level->view);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> got;
    for (const world::WorldObject& o : out) got.emplace_back(o.key, o.model);
    // The bit names the source and the low part the object: 40 for doors, 41 for path movers, 44
    // for the third list and 47 for the first. Bit 45 is added for a third-list object with flag
    // 0x10. Script entities carry their bare index, so door 2 is 2^40 + 2 while entity 0 is plain
    // 0.
    const std::uint64_t b40 = std::uint64_t{1} << 40, b41 = std::uint64_t{1} << 41, b44 = std::uint64_t{1} << 44,
                        b45 = std::uint64_t{1} << 45, b47 = std::uint64_t{1} << 47;
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> want{
        {0, 500},
        {b40, 300},
        {b40 + 2, 302},
        {b47, 400},
        {b47 + 1, 0},  // the first list keeps every object
        {b41 + 1, 501},
        {b41 + 2, 502},  // the index counts the skipped mover
        {0xB0, 900},
        {world::KEY_NO_EXCLUSION, 600},
        {b44 + 5 + b45, 700},
        {b44 + 7, 702},
        {0xE0, 950},
    };
    // Compared as one sequence, so moving a source to another place in the list fails just as a
    // wrong key does.
    EXPECT_EQ(got, want);
    // Entry 3 is the first object of the first list, and its matrix came through unchanged.
    EXPECT_EQ(out[3].transform[3][0], 1.0f);
}

TEST(DynamicParts, ALevelWithoutObjectsStillGivesRigidBodiesAndTheWorldsOwnParts) {
    auto level = test::empty_level_refs();
    level->world->set_external_objects({{0xE0, 950, at_x(10)}});
    Drones d;
    d.rigid_bodies.bodies.resize(2);
    const std::vector<world::WorldObject> out = build_dynamic_parts(d, level->refs, level->view);
    // The two bodies are listed even with their models left at the default, and the world's own
    // part comes after them.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].key, 0xE0u);
}

TEST(DynamicParts, AThirdListObjectThatYieldsLeavesTheWorldWhileThePlayerStandsInIt) {
    // Model 700's box is the cube of side 2 around its origin. The first
    // object yields to the player, the second is never solid, the third always.
    auto level = test::empty_level_refs();
    // The tick writes the parts into this world, and the test reads the boxes back from the same
    // one.
    level->refs.dynamic_world = level->world.get();
    // One triangle is enough: its corners reach -1 and 1 on each axis, so its bounds are the whole
    // cube.
    level->world->model_triangles[700] = {{{-1, -1, -1}, {1, 1, 1}, {1, -1, 1}}};
    Drones d;
    d.tail.movables_third = {{700, at_x(3), 5, 0x10}, {700, at_x(6), 6, 0x20}, {700, at_x(9), 7, 0}};
    const std::uint64_t b44 = std::uint64_t{1} << 44, b45 = std::uint64_t{1} << 45;
    struct Row {
        const char* name;
        // At y = -0.5 the tested point is at 0.4, inside the box from -1 to 1. At y = 0.1 it is at
        // 1.0, right on the top face, and that does not count as inside.
        Vec3 player;  // the point tested lies 0.9 above it
        std::vector<std::uint64_t> keys;
    };
    const Row rows[] = {
        {"inside the yielding box", {3.0f, -0.5f, 0.0f}, {b44 + 7}},
        {"beside it", {0.0f, -0.5f, 0.0f}, {b44 + b45 + 5, b44 + 7}},
        {"on its top face", {3.0f, 0.1f, 0.0f}, {b44 + b45 + 5, b44 + 7}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The level and the drones are shared by the rows, so the box that left in the first row
        // has to come back in the second.
        level->view.body_pos = r.player;
        d.tick(level->refs, level->view, nullptr);
        std::vector<std::uint64_t> keys;
        // Keys from 2^44 up to, but not including, 2^46 are the third list's, with or without bit
        // 45; parts from other sources are left out.
        for (const world::ObjectBox& b : level->world->object_boxes())
            if (b.key >= b44 && b.key < 2 * b45) keys.push_back(b.key);
        EXPECT_EQ(keys, r.keys);
    }
}

TEST(DynamicParts, AType32ObjectHeldByAnEffectLeavesItsPartToTheEffect) {
    struct Row {
        const char* name;
        std::uint8_t type, present;
        std::uint64_t entity;
        std::uint8_t hold;
        std::uint32_t tick;
        bool listed;
    };
    // The first row meets every condition: type 32, a present record, the right entity, a hold and
    // a tick other than the current one. Each further row breaks just one of them, and the part is
    // back in the list.
    const Row rows[] = {
        {"held", 32, 1, 0, 1, 7, false},          {"bound this tick", 32, 1, 0, 1, 50, true},
        {"not held", 32, 1, 0, 0, 7, true},       {"absent record", 32, 0, 0, 1, 7, true},
        {"another entity", 32, 1, 1, 1, 7, true}, {"another type", 33, 1, 0, 1, 7, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TickRefs refs;
        Drones d;
        // The current tick. The row bound at 50 is therefore still listed, and the one bound at 7
        // is not.
        d.frame_counter = 50;
        d.script_scene.entities = {object_entity(r.type, 500)};
        d.tail.bound_effects = {{r.present, r.entity, r.hold, r.tick}};
        EXPECT_EQ(build_dynamic_parts(d, refs, PlayerView{}).size(), r.listed ? 1u : 0u);
    }
}

TEST(ChannelMovers, TouchedByThePlayerBoxOrABulletOnly) {
    Drones d;
    d.path_movers.movers.resize(4);
    d.player_position = {10.0f, 5.0f, 10.0f};
    // Mover 2's value of 1 does not come through in the result: from this list only a 2 is taken.
    d.bullet_touch_flags = {0, 2, 1, 2, 2};  // longer than the movers: the rest is ignored
    // The same bit that the part list gives path movers, as 2 * 2^40 is 2^41; the low part is the
    // mover's index.
    const std::uint64_t tag2 = std::uint64_t{2} << 40;
    const Vec3 p = d.player_position;
    // The edges of the player's box, 0.4 to each side, 0.95 up and 1.15 down: x up to 10.4, y from
    // 3.85 to 5.95, z from 9.6. The boxes below use these same floats, so a touch is exact
    // equality.
    const float x_hi = p.x + 0.4f, y_hi = p.y + 0.95f, y_lo = p.y - 1.15f, z_lo = p.z - 0.4f;
    const std::vector<world::ObjectBox> boxes{
        {tag2 + 0, {x_hi, y_hi, 9.0f}, {11.0f, 7.0f, z_lo}},                           // touching corners count
        {tag2 + 2, {std::nextafter(x_hi, 20.0f), 5.0f, 10.0f}, {11.0f, 6.0f, 11.0f}},  // just off in x
        {(std::uint64_t{3} << 40) + 3, {9, 4, 9}, {11, 6, 11}},                        // another tag
        {tag2 + 9, {9, 4, 9}, {11, 6, 11}},                                            // no such mover
        {tag2 + 3, {9, 2, 9}, {11, y_lo, 11}},                                         // touching from below
    };
    // 1 stands for the player and 2 for a bullet, added together. Mover 0 has the player's touch
    // only, mover 1 the bullet's, mover 2 misses by one float step and mover 3 has both.
    EXPECT_EQ(mover_touches(d, boxes), (std::vector<std::uint8_t>{1, 2, 0, 3}));
}

TEST(ChannelMovers, RunInTheTailWithTheBulletsTouches) {
    auto level = test::empty_level_refs();
    const TickArgs a{level->refs, level->view, nullptr};
    Drones d;
    d.frame = 3;
    for (int i = 0; i < 2; ++i) {
        // Two movers alike but for their channels, 9 and 10, both waiting for a touch, so any
        // difference afterwards comes from the bullet flags.
        objects::PathObject m;
        for (int k = 0; k < 3; ++k) m.keys.keys.push_back({Quat{}, Vec3{static_cast<float>(k), 0.0f, 0.0f}});
        m.keys.prepare();
        m.rate = 10;
        m.state = script::MOVER_WAITING;
        m.flags = script::MOVER_TOUCH_1;
        m.channel = static_cast<std::uint16_t>(9 + i);
        m.stop_time = -1.0f;
        d.path_movers.movers.push_back(m);
    }
    // Only the first mover is hit: it leaves the waiting state and sets its channel, while the
    // second shows that nothing starts on its own.
    d.bullet_touch_flags = {2, 0};
    timers_and_mover_sounds(d, a);
    EXPECT_EQ(d.path_movers.movers[0].state, script::MOVER_ONCE);
    EXPECT_EQ(d.channels.value(9), 1);
    EXPECT_EQ(d.path_movers.movers[1].state, script::MOVER_WAITING);
    EXPECT_EQ(d.channels.value(10), 0);
}

TEST(LiveScore, ScoresTheRunningMissionWithoutCommittingIt) {
    script::Progress p;
    script::MissionRecord& r = p.missions[3];
    r.level = 0x7000010;
    r.thresholds = {100, 200, 300, 400};
    r.has_run_stats = 1;
    // Marker values. The live score comes to 200, so a commit would overwrite both of them.
    r.best = 77;
    r.last = 5;
    r.categories = {};
    r.categories[0].par = 10;
    r.categories[0].points = 100;
    // Equal to the category's par of 10, which earns its full 100 points. The bonus of 100 then
    // brings the score to 200.
    p.run_stats.stat_c0 = 10;
    p.live_word = 0x1234;
    p.live_summary(0x7000010, 2);
    const script::RatingSnapshot& s = p.live_score;
    EXPECT_EQ(s.present, 1u);
    EXPECT_EQ(s.level_id, 0x7000010u);
    EXPECT_EQ(s.tag, 6u);
    EXPECT_EQ(s.count_b, 100u);                                  // the sum
    EXPECT_EQ(s.extra, (std::array<std::uint32_t, 2>{1, 100}));  // multiplier and bonus at difficulty 2
    EXPECT_EQ(s.score, 200u);                                    // sum + bonus
    EXPECT_EQ(s.count_c, 77u);                                   // best, untouched
    // The score of 200 is exactly the second threshold, and the tier comes out as 2.
    EXPECT_EQ(s.tier, 2u);
    EXPECT_EQ(s.live, p.run_stats);
    EXPECT_EQ(s.live_word, 0x1234u);
    EXPECT_EQ(s.setting, 2u);
    EXPECT_EQ(r.best, 77u);
    EXPECT_EQ(r.last, 5u);  // nothing committed

    // No record for the mission: the stored summary stays.
    p.live_summary(0x7000020, 2);
    EXPECT_EQ(p.live_score, s);
}

TEST(LiveScore, TheTailRefreshesItOnlyWhileDronesHoldsAProgressRecord) {
    Drones d;
    d.missions.mission.mission = 0x7000010;
    d.difficulty = 1;
    // Without a progress record the call must do nothing about the score, and above all must not
    // create the record.
    count_statistics(d, 60);
    EXPECT_FALSE(d.progress.has_value());
    d.progress.emplace();
    // Has to match the mission id set above, since the record is looked up by its level and not by
    // its place in the list.
    d.progress->missions[0].level = 0x7000010;
    d.progress->missions[0].has_run_stats = 1;
    count_statistics(d, 61);
    EXPECT_EQ(d.progress->live_score.present, 1u);
    // The setting is the difficulty the drones hold, passed on by the tail.
    EXPECT_EQ(d.progress->live_score.setting, 1u);
}

}  // namespace
}  // namespace gw::ai
