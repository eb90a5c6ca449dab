// The guard tick's test kit: an empty level with its references, guard
// builders, fakes of the later services that record what they were asked, and
// the hash of the state a tick leaves. Inline, so the support library needs
// no simulation code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "core/state_hash.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// A flat floor at y = 0, 200 by 200 around the origin, of `floor` material;
// with `cells`, a cell graph of those boxes (all taking part in point
// location, no portals).
inline std::unique_ptr<world::World> flat_world(std::optional<std::vector<world::CellBox>> cells = std::nullopt,
                                                std::uint8_t floor_material = material::PLAIN) {
    LevelFixture f;
    f.add_part(1, "main");
    const Triangles floor = quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100}, floor_material);
    f.add_placed(0, f.add_object(0, MapObject{"FLOOR", 1, 0, floor}), 0x8001, identity_transform());
    std::optional<world::WorldCellInput> input;
    if (cells) input = world::WorldCellInput{*cells, {}, std::vector<std::uint8_t>(cells->size(), 1)};
    auto built = world::World::build(f.level(), f.instances(), std::move(input));
    if (!built) throw std::runtime_error("the flat level did not build: " + built.error().message());
    return std::move(*built);
}

// A level with a flat world and empty tables. The references point into the
// record, which therefore never moves.
struct TickLevel {
    std::unique_ptr<world::World> world;
    ai::NavGraph nav;
    ai::TickRefs refs;
    ai::PlayerView view;

    TickLevel() = default;
    TickLevel(const TickLevel&) = delete;
    TickLevel& operator=(const TickLevel&) = delete;
};

inline std::unique_ptr<TickLevel> empty_level_refs(std::uint32_t level_id = 0x7000001, std::uint32_t difficulty = 2) {
    auto level = std::make_unique<TickLevel>();
    level->world = flat_world();
    level->refs.world = level->world.get();
    level->refs.nav = &level->nav;
    level->refs.level_id = level_id;
    level->refs.difficulty = difficulty;
    level->view.body_pos = {0.0f, 0.0f, 0.0f};
    level->view.eye = {0.0f, 1.6f, 0.0f};
    level->view.head = {0.0f, 1.15f, 0.0f};
    level->view.look = {0.0f, 0.0f, 1.0f};
    level->view.aim_point = {0.0f, 1.0f, 0.0f};
    return level;
}

// A guard standing in play at `pos`, awake, on team 1, listed under `placement`.
inline ai::Drone guard_at(Vec3 pos, std::uint64_t placement = 0) {
    ai::Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.team = 1;
    g.health = 100.0f;
    g.max_health = 100.0f;
    g.pos = pos;
    g.control_key = placement;
    return g;
}

// `count` guards on a line along x, 2 units apart, placements 1, 2, ...
inline std::vector<ai::Drone> guard_line(std::size_t count) {
    std::vector<ai::Drone> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(guard_at({2.0f * static_cast<float>(i), 0.0f, 5.0f}, i + 1));
    return out;
}

// A guard entry of the control list.
inline ai::ControlEntry guard_entry(std::uint64_t index) { return {index + 1, 0, index}; }

inline void hash_timer(StateHash& h, const std::optional<std::uint32_t>& t) {
    h.u8(t.has_value() ? 1 : 0);
    h.u32(t.value_or(0));
}

// The state a tick leaves, as the golden values of the tick's tests take it:
// the generator, the channels, the tick number, each guard's position, state,
// timers and flags, and the lengths of the tick's lists.
inline std::uint64_t hash_tick_state(const ai::Drones& d) {
    StateHash h;
    h.u64(d.rng.draws);
    h.u32(d.rng.a);
    h.u32(d.rng.b);
    for (std::size_t c = 0; c < d.channels.values.size(); ++c) {
        h.u8(d.channels.values[c]);
        h.u32(d.channels.set_frames[c]);
    }
    h.u32(d.frame);
    h.u32(d.frame_counter);
    h.u8(d.ai_active);
    h.u8(d.paused_tick);
    h.count(d.guards.size());
    for (const ai::Drone& g : d.guards) {
        h.f32(g.pos.x);
        h.f32(g.pos.y);
        h.f32(g.pos.z);
        h.f32(g.facing);
        h.f32(g.health);
        h.u8(g.state);
        h.u32(g.state_since);
        hash_timer(h, g.state_timer);
        hash_timer(h, g.second_timer);
        hash_timer(h, g.random_timer);
        h.u8(g.in_play);
        h.u8(g.awake);
        h.u8(g.dead);
        h.u8(g.team);
        h.u8(g.started);
        h.u8(g.drawn);
        h.count(g.state_log.size());
    }
    h.count(d.control_list.size());
    h.count(d.delayed_messages.size());
    h.count(d.noises.size());
    h.count(d.shots.size());
    h.count(d.hud_messages.size());
    h.count(d.subtitle_queue.size());
    h.count(d.spawned_guards.size());
    return h.value();
}

// Every operation a fake was asked for, in call order.
struct CallLog {
    std::vector<std::string> calls;
};

class RecordingPlayerServices : public ai::PlayerServices {
public:
    explicit RecordingPlayerServices(CallLog& log) : log_(log) {}
    float visibility_at(Vec3, bool) override { return note("visibility_at"), 1.0f; }
    void update_parts(ai::GuardState&, const ai::TickRefs&, Vec3, std::uint32_t) override { note("update_parts"); }
    std::vector<ai::DynamicPart> set_dynamic_parts(const ai::TickRefs&, std::uint32_t, std::uint32_t, float) override {
        return note("set_dynamic_parts"), std::vector<ai::DynamicPart>{};
    }

private:
    void note(const char* what) { log_.calls.emplace_back(what); }
    CallLog& log_;
};

class RecordingWorldAccess : public ai::WorldAccess {
public:
    explicit RecordingWorldAccess(CallLog& log) : log_(log) {}
    std::optional<std::uint16_t> anim_frames(std::uint32_t) override { return note("anim_frames"), std::nullopt; }
    std::vector<std::uint32_t> anim_cue_sounds(std::uint32_t, std::int32_t, std::int32_t) override {
        return note("anim_cue_sounds"), std::vector<std::uint32_t>{};
    }
    bool sound_flag(std::uint32_t) override { return note("sound_flag"), true; }

private:
    void note(const char* what) { log_.calls.emplace_back(what); }
    CallLog& log_;
};

}  // namespace gw::test
