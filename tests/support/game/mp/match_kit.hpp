// The match tests' kit: match settings built by name, a flat arena world, the
// level's spawn and item placements in entity order, and the level-load order
// of the set-up calls. Inline, so the support library needs no simulation code.
// Weapon records for match tests come from support/exe/weapon_records.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/match_start.hpp"
#include "game/mp/mp_state.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// Match settings with the front end's defaults, changed field by field.
class MatchStartBuilder {
public:
    MatchStartBuilder& scenario(std::uint32_t code) {
        m_.scenario = code;
        return *this;
    }
    MatchStartBuilder& humans(std::uint32_t n) {
        m_.humans = n;
        return *this;
    }
    MatchStartBuilder& bots(std::uint32_t n) {
        m_.bots = n;
        return *this;
    }
    MatchStartBuilder& spawn_rule(std::uint32_t rule) {
        m_.spawn_rule = rule;
        return *this;
    }
    MatchStartBuilder& duration(std::int32_t seconds) {
        m_.duration = seconds;
        return *this;
    }
    MatchStartBuilder& score_limit(std::int32_t limit) {
        m_.score_limit = limit;
        return *this;
    }
    MatchStartBuilder& friendly_fire(std::uint32_t on) {
        m_.friendly_fire = on;
        return *this;
    }
    MatchStartBuilder& enabled(std::uint32_t on) {
        m_.enabled = on;
        return *this;
    }
    MatchStartBuilder& team(std::size_t slot, std::uint32_t side) {
        m_.slots.at(slot).team = side;
        return *this;
    }
    MatchStartBuilder& name(std::size_t slot, std::string text) {
        m_.slots.at(slot).name = std::move(text);
        return *this;
    }
    MatchStartBuilder& profile(const mp::BotProfile& p) {
        m_.bot_profiles.push_back(p);
        return *this;
    }
    mp::MatchStart build() const { return m_; }
    // The match state level load makes from these settings.
    mp::MpState state() const { return mp::MpState::create(m_); }

private:
    mp::MatchStart m_ = mp::MatchStart::defaults();
};

// A bot profile from its side (byte 15), character (byte 16) and health (4..5).
inline mp::BotProfile bot_profile(std::uint8_t side, std::uint8_t character, std::uint16_t health = 0) {
    mp::BotProfile p;
    p.bytes[4] = static_cast<std::uint8_t>(health & 0xFF);
    p.bytes[5] = static_cast<std::uint8_t>(health >> 8);
    p.bytes[15] = side;
    p.bytes[16] = character;
    return p;
}

// A floor at y = 0 from -100 to 100, with a 2-high block over x, z in 20..30
// so floor probes can land on two heights.
inline std::unique_ptr<world::World> arena_world() {
    LevelFixture f;
    f.add_part(1, "arena");
    Triangles geometry = quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    const Triangles top = quad({20, 2, 20}, {20, 2, 30}, {30, 2, 30}, {30, 2, 20});
    geometry.insert(geometry.end(), top.begin(), top.end());
    f.add_placed(0, f.add_object(0, MapObject{"ARENA", 1, 0, geometry}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the arena did not build: " + built.error().message());
    return std::move(*built);
}

struct SpawnPlacement {
    Vec3 pos;
    Vec3 angles;
    std::uint16_t side = 0;
};

struct ItemPlacement {
    Vec3 pos;
    Vec3 angles;
    std::uint32_t type = 0;
    std::uint32_t side = 0;
    std::optional<mp::LevelVolume> volume;
    std::uint32_t entity = 0;

    std::array<std::uint32_t, 7> properties() const { return {type, side, 0, 0, 0, 0, 0}; }
};

// A volume 1 around the placement: the lower corner gives the trigger offset.
inline mp::LevelVolume box_volume(Vec3 lower, Vec3 upper) {
    return {1, {lower.x, lower.y, lower.z, upper.x, upper.y, upper.z}};
}

// The arena's entities in level order, handed to the match state as level
// load does.
struct Arena {
    std::unique_ptr<world::World> world = arena_world();
    std::vector<std::variant<SpawnPlacement, ItemPlacement>> entities;

    Arena& spawn(Vec3 pos, float yaw, std::uint16_t side = 0) {
        entities.emplace_back(SpawnPlacement{pos, {0.0f, yaw, 0.0f}, side});
        return *this;
    }
    Arena& item(ItemPlacement p) {
        entities.emplace_back(std::move(p));
        return *this;
    }

    // The placements in entity order.
    void place(mp::MpState& s) const {
        for (const auto& e : entities) {
            if (const auto* sp = std::get_if<SpawnPlacement>(&e)) {
                s.add_spawn_point(sp->pos, sp->angles, sp->side, *world);
            } else {
                const ItemPlacement& ip = std::get<ItemPlacement>(e);
                s.add_placement(ip.pos, ip.angles, ip.type, ip.properties(), ip.entity, ip.volume);
            }
        }
    }

    // Level load's match set-up without the bodies: create, placements,
    // clock, objectives, bots. The caller names the first target
    // (`start_target_rules`) where its test needs one.
    mp::MpState load(const mp::MatchStart& settings, Rng& rng) const {
        mp::MpState s = mp::MpState::create(settings);
        place(s);
        s.reset_clock();
        s.init_objectives(rng);
        s.setup_slots(rng);
        return s;
    }
};

}  // namespace gw::test
