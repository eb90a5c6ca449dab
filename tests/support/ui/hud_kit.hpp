// Simulations for the HUD's widgets, set up through the fields the HUD reads:
// the local player's view (eye, yaw, pitch, the two zooms, the weapon, the
// sun), the guards of the roster, the two caption lists, a collision world of
// one wall, and a match's names of players and bots. The font and the sprite
// table are the draw list kit's.
//
//   sim::Sim s = test::HudSimKit().eye({0, 1, 0}).yaw(0.5f).zoom(4.0f, 2.0f).weapon(0x54).build();
//   std::unique_ptr<world::World> w = test::one_wall_world(5.0f);  // the wall z = 5, x and y in -4..4
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/player/match_link.hpp"
#include "game/sim/sim.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

class HudSimKit {
public:
    HudSimKit() { sim_.local_slot.body.emplace(); }

    // The eye point: the body stands upright, so its eye is where it is.
    HudSimKit& eye(Vec3 p) {
        sim_.local_slot.body->position = p;
        sim_.local_slot.body->crouch_blend = 0.0f;
        return *this;
    }
    HudSimKit& yaw(float radians) {
        sim_.local_slot.body->heading = radians;
        return *this;
    }
    // The pitch value: times π/2 the look angle.
    HudSimKit& pitch(float value) {
        sim_.local_slot.body->pitch = value;
        return *this;
    }
    // The scope's zoom factor and the eased zoom that narrows the projection.
    HudSimKit& zoom(float view_zoom, float projection_zoom) {
        sim_.player.zoom = view_zoom;
        sim_.player.held_view.zoom = projection_zoom;
        return *this;
    }
    HudSimKit& weapon(std::uint8_t number) {
        sim_.player.weapon.current = number;
        return *this;
    }
    HudSimKit& sun(Vec3 direction) {
        sim_.drones.far_point = direction;
        return *this;
    }
    // A guard on the roster, in play and awake unless told otherwise.
    struct Guard {
        Vec3 pos;
        float health = 100.0f;
        std::uint8_t state = 0;
        std::uint8_t in_play = 1, awake = 1;
        bool listed = true;
    };
    HudSimKit& guard(const Guard& g) {
        objects::Drone d;
        d.pos = g.pos;
        d.health = g.health;
        d.state = g.state;
        d.in_play = g.in_play;
        d.awake = g.awake;
        if (g.listed) sim_.drones.spawned_guards.push_back(sim_.drones.guards.size());
        sim_.drones.guards.push_back(std::move(d));
        return *this;
    }
    // An index on the roster with no guard behind it.
    HudSimKit& listed_index(std::uint64_t index) {
        sim_.drones.spawned_guards.push_back(index);
        return *this;
    }
    // A line of caption list 0 (the script text mode's) or 1, `time_left` of `total` ticks.
    HudSimKit& caption(std::size_t list, std::string text, float time_left, float total) {
        player::HudText line;
        line.text = std::move(text);
        line.time_left = time_left;
        line.total = total;
        line.list_style = true;
        sim_.player.hud.text_lists.at(list).push_back(std::move(line));
        return *this;
    }
    HudSimKit& script_text_mode(bool on) {
        sim_.player.script_text_mode = on ? 1 : 0;
        return *this;
    }
    sim::Sim build() { return std::move(sim_); }

private:
    sim::Sim sim_;
};

// A world of one wall across z = `z`, from -4 to 4 in x and y, hit from both sides.
inline std::unique_ptr<world::World> one_wall_world(float z) {
    LevelFixture f;
    f.add_part(1, "main");
    Triangles wall = quad({-4, -4, z}, {-4, 4, z}, {4, 4, z}, {4, -4, z});
    append(wall, flipped(wall));
    f.add_placed(0, f.add_object(0, MapObject{"WALL", 1, 0, wall}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the wall level did not build");
    return std::move(*built);
}

// A match's names: the humans' names by slot (none: no name set), then the
// bots' character indexes from the slot after the last human.
inline player::MatchNames match_names(const std::vector<std::optional<std::string>>& humans,
                                      const std::vector<std::uint32_t>& bot_characters) {
    player::MatchNames n;
    n.humans = static_cast<std::uint32_t>(humans.size());
    for (std::size_t i = 0; i < humans.size(); ++i) n.names.at(i) = humans[i];
    for (std::size_t i = 0; i < bot_characters.size(); ++i) n.bot_name_index.at(humans.size() + i) = bot_characters[i];
    return n;
}

}  // namespace gw::test
