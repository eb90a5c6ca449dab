// The gadget and view tests' kit: the gun kit's arsenal with the gadgets
// added, a floor with an optional wall across the view, live guards, crate
// models for look-target objects and doors, props as the view sees them, and
// the player standing at the origin looking along +z. Inline, so the support
// library needs no simulation code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"
#include "game/objects/props.hpp"
#include "game/objects/use_objects.hpp"
#include "game/player/player_tick.hpp"
#include "game/sim/sim.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/player/gun_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// The gadgets' ammunition kind and the range their records give.
inline constexpr std::uint8_t GADGET_AMMO = 6;
inline constexpr float GADGET_RANGE = 8.0f;
inline constexpr std::uint16_t GADGET_CLIP = 8;
inline constexpr std::uint8_t GADGETS[] = {74, 75, 76, 77, 78, 79, 81, 82, 83, 86, 87, 88};

// The gun kit's arsenal with gadgets 74 to 79, 81 to 83 and 86 to 88, each
// with a fire script, one round a shot and a clip of 8; weapon 80 keeps its
// own record.
inline WeaponTableBuilder gadget_arsenal() {
    WeaponTableBuilder b = gun_arsenal();
    for (const std::uint8_t w : GADGETS)
        b.weapon(w)
            .slot(w)
            .model(0x05000000u + w)
            .ammo_kind(GADGET_AMMO)
            .idle_script(idle_script(w))
            .fire_script(gun_script(GunRole::Fire, w))
            .rounds_per_shot(1)
            .clip_size(GADGET_CLIP)
            .fire_interval(1)
            .range(GADGET_RANGE)
            .u16(0x28, 1);
    return b;
}

inline player::GunScripts gadget_scripts() {
    player::GunScripts s = gun_scripts();
    for (const std::uint8_t w : GADGETS) {
        gun_script_entry(s, idle_script(w), IDLE_FRAMES);
        gun_script_entry(s, gun_script(GunRole::Fire, w), FIRE_FRAMES);
    }
    return s;
}

// A floor at y = 0 and, with `wall_z`, a wall facing both ways across the z
// axis at that z (x and y within 20 of the origin).
inline std::unique_ptr<world::World> floor_and_wall(std::optional<float> wall_z) {
    LevelFixture f;
    f.add_part(1, "main");
    Triangles t = quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    if (wall_z) {
        const float z = *wall_z;
        const Triangles wall = quad({-20, -20, z}, {20, -20, z}, {20, 20, z}, {-20, 20, z});
        append(t, wall);
        append(t, flipped(wall));
    }
    f.add_placed(0, f.add_object(0, MapObject{"ROOM", 1, 0, t}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the room did not build: " + built.error().message());
    return std::move(*built);
}

// A guard in play, awake, drawn and alive, standing with `pos` (its middle) there.
inline objects::Drone live_guard(Vec3 pos, std::uint8_t team = 2) {
    objects::Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.drawn = 1;
    g.health = 100.0f;
    g.pos = pos;
    g.team = team;
    return g;
}

// A crate model: a box of half size `half` around the model's origin, its
// faces turned outward.
inline constexpr std::uint32_t CRATE_MODEL = 0x0A000001;
inline void add_crate_model(world::World& w, float half = 0.5f, std::uint32_t model = CRATE_MODEL) {
    add_pick_model(w, model, box({-half, -half, -half}, {half, half, half}, Facing::Outside));
}

inline Mat4 placed_at(Vec3 at) {
    Mat4 m{};
    m[0] = {1, 0, 0, 0};
    m[1] = {0, 1, 0, 0};
    m[2] = {0, 0, 1, 0};
    m[3] = {at.x, at.y, at.z, 1};
    return m;
}

// A look-target object: the crate at `at`, ready, standing there.
inline objects::UseObject crate_object(Vec3 at) {
    objects::UseObject o = pickable(CRATE_MODEL, at, 1.0f, placed_at(at));
    o.position = at;
    return o;
}

// A door whose shape is the crate, standing at `at`, closed.
inline objects::Door crate_door(Vec3 at) {
    objects::Door d;
    d.glist = CRATE_MODEL;
    d.transform = placed_at(at);
    return d;
}

// A prop with a shape and the world box [min, max].
inline objects::ViewProp view_prop(Vec3 min, Vec3 max, std::uint8_t kind = 0, std::uint8_t channel = 0) {
    objects::ViewProp p;
    p.shape = 1;
    p.box = {min, max};
    p.kind = kind;
    p.channel = channel;
    return p;
}

// The player with `weapon` in hand standing at the origin (heading +z), the
// gadget arsenal, the floor and an optional wall; `ctx` and `in` are the
// tick's context and inputs looking along +z from the body's eye.
struct LookBench {
    std::unique_ptr<sim::Sim> s;
    player::PlayerInputs in;
    player::PlayerContext ctx;

    explicit LookBench(std::uint8_t weapon = 2, std::optional<float> wall_z = std::nullopt) {
        PlayerSimBuilder b;
        b.weapons = gadget_arsenal();
        b.scripts = gadget_scripts();
        b.start = weapon;
        s = b.build();
        s->world = floor_and_wall(wall_z);
        add_crate_model(*s->world);
        s->drones.level_id = 0x7000001;
        s->player.weapon.clip = 3;
        look({0.0f, 0.0f, 1.0f});
    }
    // The tick's inputs and context for a view from the body's eye.
    void look(Vec3 view) {
        const player::SlotPoints sp = player::local_slot_points(s->local_slot);
        in = {sp.floor, sp.floor, sp.eye, view};
        player::PlayerSim p = parts();
        ctx = player::player_context(p, in);
    }
    Vec3 eye() const { return in.eye; }
    // A point `ahead` along the view from the eye, moved `right` along +x.
    Vec3 ahead(float distance, float right = 0.0f) const {
        return {in.eye.x + in.view.x * distance + right, in.eye.y + in.view.y * distance,
                in.eye.z + in.view.z * distance};
    }
    // A prop with a shape across the view from `near` to `far` ahead of the
    // eye, 2 wide and from the floor to 1 above the eye.
    objects::ViewProp prop_ahead(float near, float far, std::uint8_t kind = 0, std::uint8_t channel = 0) const {
        return view_prop({in.eye.x - 1.0f, 0.0f, in.eye.z + near}, {in.eye.x + 1.0f, in.eye.y + 1.0f, in.eye.z + far},
                         kind, channel);
    }
    player::PlayerSim parts() { return sim::player_sim(*s); }
};

}  // namespace gw::test
