// A level for the whole player tick: the guard tick's synthetic level
// (`LevelRun`: patrolling guards, its doors, scripts, music and casings) with
// the local player standing in it, the player's arsenal, two doors that the
// use key opens, a ladder, a fixed gun, props whose hints name channels, a
// text table and the recording match. The player's tick runs the guard tick
// itself (its guard pass), so the kit's `player_sim` hands it the level's
// tables. Inline, so the support library needs no simulation code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/text/text_table.hpp"
#include "game/objects/doors.hpp"
#include "game/player/player_tick.hpp"
#include "game/tick/tick.hpp"
#include "support/game/player/match_fake.hpp"
#include "support/game/player/player_kit.hpp"
#include "support/game/tick/level_run_kit.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::test {

// Where the kit's things stand.
namespace player_level {
inline constexpr Vec3 START{10.0f, 0.0f, 12.0f};   // the player's feet at the start
inline constexpr Vec3 LADDER{14.0f, 0.0f, 12.0f};  // the ladder's centre
inline constexpr Vec3 FIXED_GUN{18.0f, 1.1f, 13.0f};
inline constexpr std::uint64_t FIXED_GUN_PLACEMENT = 990;
inline constexpr std::uint8_t HINT_CHANNEL_OFF = 70;  // a prop hint's channel that stays 0
inline constexpr std::uint8_t HINT_CHANNEL_ON = 71;   // and one that is set
inline constexpr std::uint8_t PROP_KIND_HINT = 10;
inline constexpr std::uint32_t TEXT_COUNT = 16;  // texts 0x02000001 to 0x02000010
}  // namespace player_level

// The texts of the kit's table: bank 2, string k is "text k".
inline TextTable player_level_texts() {
    TextTableBuilder b;
    for (std::uint32_t k = 1; k <= player_level::TEXT_COUNT; ++k) b.add_string("text " + std::to_string(k));
    b.fixups({0, 0, 0});
    const BuiltTextTable built = b.build();
    auto parsed = TextTable::parse(Bytes(built.bytes.data(), built.bytes.size()));
    if (!parsed) throw std::runtime_error("the kit's text table did not parse");
    return std::move(*parsed);
}

struct PlayerLevel {
    LevelRun run;
    WeaponTable weapons = arsenal().build();
    player::GunScripts scripts = arsenal_scripts();
    TextTable texts = player_level_texts();
    RecordingMatch match;
    player::PlayerState player;
    player::PlayerSlot slot;
    bool with_match = false;  // hand the tick the recording match (else the neutral link)

    explicit PlayerLevel(std::size_t guards, std::size_t props = 3) : run(guards) {
        namespace at = player_level;
        ai::Drones& d = *run.d;
        const world::World& w = *run.level->world;
        slot.body = world::Body::spawn(w, at::START, 0.0f);
        slot.notice = 0xFF;
        d.inventory = objects::Inventory::empty(weapons.weapons.size(), AMMO_KINDS);
        for (std::size_t k = 0; k < d.inventory.rounds.size(); ++k) d.inventory.rounds[k] = 40;
        for (std::size_t i = 0; i < d.inventory.loaded.size(); ++i) d.inventory.loaded[i] = 12;
        player.weapon = player::WeaponState::start(arms::PISTOL, 12, 40);
        player.gun = {idle_script(arms::PISTOL), 0.0f, 1.0f};

        // The first two of the run's doors answer the use key.
        for (std::size_t i = 0; i < 2 && i < d.doors.doors.size(); ++i) {
            objects::Door& door = d.doors.doors[i];
            door.use_pick = 0;
            door.flags |= objects::DOOR_USE_KEY_BIT;
        }

        d.ladders = {HeadingSegment{0, at::LADDER, 0.0f, 1.5f, 0}};

        d.fixed_guns = {ai::FixedGun{at::FIXED_GUN_PLACEMENT, 0, 1}};
        d.fixed_gun_targets = {ai::UseTarget{at::FIXED_GUN, 1.5f}};

        // Props along the walk: a third with no channel, a third whose
        // channel stays 0, a third whose channel is set; every fourth is of
        // the hint kind, every fifth destroyed.
        d.channels.set(at::HINT_CHANNEL_ON, 1, 0);
        for (std::size_t i = 0; i < props; ++i) {
            objects::Prop p;
            p.placement = 2000 + i;
            const float x = 4.0f + static_cast<float>(i % 40) * 0.5f;
            const float z = 6.0f + static_cast<float>(i / 40) * 0.5f;
            p.position = {x, 0.5f, z};
            p.radius = 0.4f;
            p.box = {{x - 0.2f, 0.0f, z - 0.2f}, {x + 0.2f, 1.0f, z + 0.2f}};
            p.health = 100.0f;
            p.channel = i % 3 == 0 ? 0 : (i % 3 == 1 ? at::HINT_CHANNEL_OFF : at::HINT_CHANNEL_ON);
            p.part_kind = i % 4 == 0 ? at::PROP_KIND_HINT : 1;
            p.done = i % 5 == 4 ? 1 : 0;
            d.props.props.push_back(p);
            // The view's hints test the same props by their boxes.
            d.view_props.push_back(objects::ViewProp{.destroyed = p.done,
                                                     .shape = static_cast<std::uint32_t>(i),
                                                     .box = p.box,
                                                     .kind = p.part_kind,
                                                     .channel = p.channel});
        }
    }

    PlayerLevel(const PlayerLevel&) = delete;
    PlayerLevel& operator=(const PlayerLevel&) = delete;

    // The parts of the level the player's tick works on.
    player::PlayerSim player_sim() {
        return {.player = player,
                .drones = *run.d,
                .slot = slot,
                .world = run.level->world.get(),
                .weapons = &weapons,
                .gun_scripts = &scripts,
                .sounds = run.level->refs.sounds,
                .multiplayer = with_match,
                .texts = &texts,
                .refs = &run.level->refs,
                .match = with_match ? &match : nullptr};
    }

    // Stands the body with its feet at `feet` (the scene step's move).
    void place(Vec3 feet, float heading = 0.0f) {
        world::Body& b = *slot.body;
        const float eye_height = b.eye_height;
        b.position = {feet.x, feet.y + eye_height, feet.z};
        b.previous_position = b.position;
        b.heading = heading;
    }
};

}  // namespace gw::test
