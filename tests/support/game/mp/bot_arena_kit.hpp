// A small arena for the bots' line tests: a floor and one wall across it,
// with bots and target tables placed by field.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/console_math.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

// The floor y = 0 over x and z in [-100, 100]; a wall 10 high in the plane
// z = BOT_ARENA_WALL_Z for x in [-50, 50], blocking from both sides.
inline constexpr float BOT_ARENA_WALL_Z = 10.0f;

inline std::unique_ptr<world::World> bot_arena() {
    LevelFixture f;
    f.add_part(1, "arena");
    Triangles geometry = quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    append(geometry, thin_wall({-50, 0, BOT_ARENA_WALL_Z}, 100, 10, 0));
    f.add_placed(0, f.add_object(0, MapObject{"ARENA", 1, 0, geometry}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the arena did not build: " + built.error().message());
    return std::move(*built);
}

// A live target of `slot` at `pos` on `team`.
inline mp::BotTarget bot_target(std::uint64_t slot, Vec3 pos, std::uint32_t team = 0) {
    mp::BotTarget t;
    t.slot = slot;
    t.pos = pos;
    t.team = team;
    t.alive = true;
    return t;
}

// A bot with its eye at `eye`, facing `yaw` (0 looks along +x, pi/2 along +z).
inline mp::MpBot bot_at(Vec3 eye, float yaw = 0.0f) {
    mp::MpBot bot;
    bot.position = eye;
    bot.yaw = yaw;
    bot.unseen = 0xFFFFFFFFu;
    bot.current_goal = 0xFF;
    return bot;
}

}  // namespace gw::test
