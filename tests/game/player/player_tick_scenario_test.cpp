// Twelve hundred ticks of the whole player tick over a synthetic level, driven
// as the scene step drives it: the test moves the body, lets the trigger
// through the fire gate and calls the tick with all five inputs (bursts of
// fire, reloads, the use key on the ladder, on both doors and on the fixed
// gun, the gadget button, an objective event); the last two hundred ticks go
// through the tick's entry after a level end is queued. The guards, the
// generator and the HUD feed run inside the tick. The state is hashed every
// tick and the hash taken every sixty; two runs agree and the values are
// frozen (they must agree in every build).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/state_hash.hpp"
#include "game/mission/mission.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/player_tick.hpp"
#include "support/game/player/level_kit.hpp"

namespace gw::player {
namespace {

namespace at = test::player_level;

constexpr std::uint32_t TICKS = 1200;
constexpr std::uint32_t ENTRY_FROM = 1000;  // the level end is queued here; the entry runs from here on
constexpr std::uint32_t NEXT_LEVEL = 0x7000006;

struct Scenario {
    std::vector<std::uint64_t> hashes;  // after ticks 59, 119, ...
    std::string log;
    bool ladder_mounted = false;
    std::uint8_t weapon_on_gun = 0;  // the weapon in hand the tick after the fixed gun's press
};

void hash_player_state(StateHash& h, const test::PlayerLevel& level) {
    const PlayerState& p = level.player;
    const WeaponState& w = p.weapon;
    h.u32(w.clip);
    h.u32(w.reserve);
    h.f32(w.cooldown);
    h.u32(w.queued_shots);
    for (const std::uint8_t b : {w.current, w.requested, w.previous, w.switch_state, w.gun_phase}) h.u8(b);
    h.u32(p.gun.script);
    h.f32(p.gun.time);
    for (const std::uint8_t b :
         {p.trigger_held, p.pull_fired, p.shot_allowed, p.trigger_latch, p.shown_weapon, p.crosshair_state,
          static_cast<std::uint8_t>(p.use_held ? 1 : 0), static_cast<std::uint8_t>(p.beam_hit ? 1 : 0)})
        h.u8(b);
    h.u8(p.look_target ? p.look_target->kind : 0xFF);
    h.u64(p.look_target ? p.look_target->index : 0);
    h.u32(p.mission_over.flag);
    h.u32(p.mission_over.level);
    const HudFeed& hud = p.hud;
    for (const auto& list : hud.text_lists) h.count(list.size());
    for (const std::size_t n : {hud.pickup_texts.size(), hud.objective_texts.size(), hud.status_texts.size(),
                                hud.message_stack.size(), hud.text_requests.size()})
        h.count(n);
    for (const float f : {hud.pickup_alpha, hud.message_alpha, hud.objective_alpha, hud.status_alpha, hud.marker_alpha})
        h.f32(f);
    h.u32(static_cast<std::uint32_t>(hud.scope_timer));
    h.u8(hud.scope_phase);
    h.u8(hud.scope_reset);
    h.u32(hud.view_mode);
    h.u32(hud.door_hint_count);
    h.u32(hud.prop_hint_cooldown);
    const world::Body& b = *level.slot.body;
    h.f32(b.position.x);
    h.f32(b.position.y);
    h.f32(b.position.z);
    h.f32(b.heading);
    h.u8(b.mode);
    const ai::Drones& d = *level.run.d;
    for (const objects::Door& door : d.doors.doors) {
        h.u16(door.state);
        h.f32(door.pos01);
    }
    for (const ai::FixedGun& g : d.fixed_guns) {
        h.u8(g.mounted);
        h.u8(g.flags);
    }
    h.u32(d.level_fade.running);
    h.u32(d.level_fade.fade_ticks);
    h.count(d.missions.mission_events.size());
    for (const std::int16_t v : d.inventory.loaded) h.u16(static_cast<std::uint16_t>(v));
    for (const std::int16_t v : d.inventory.rounds) h.u16(static_cast<std::uint16_t>(v));
}

// Where the feet stand at tick t, and the notice byte the scene step gives.
struct Stand {
    Vec3 feet;
    std::uint8_t notice = 0xFF;
};

Stand stand_at(std::uint32_t t, const test::PlayerLevel& level) {
    const std::vector<objects::Door>& doors = level.run.d->doors.doors;
    if (t >= 200 && t < 230) return {{at::LADDER.x, 0.0f, at::LADDER.z - 0.5f}, 6};
    if (t >= 300 && t < 320) return {{doors[0].sph_pos.x, 0.0f, doors[0].sph_pos.z - 1.0f}};
    if (t >= 400 && t < 420) return {{doors[1].sph_pos.x, 0.0f, doors[1].sph_pos.z - 1.0f}};
    if (t >= 500 && t < 540) return {{at::FIXED_GUN.x, 0.0f, at::FIXED_GUN.z - 1.0f}};
    const float s = 0.01f * static_cast<float>(t % 400);
    return {{at::START.x + s, 0.0f, at::START.z - 0.5f * s}};
}

Scenario run_scenario() {
    test::PlayerLevel level(12, 24);
    ai::Drones& d = *level.run.d;
    Scenario out;
    StateHash h;
    testing::internal::CaptureStderr();
    for (std::uint32_t t = 0; t < TICKS; ++t) {
        d.frame_counter = t;
        const Stand stand = stand_at(t, level);
        world::Body& body = *level.slot.body;
        if (t == 230) {
            // The scene step lets the body off the ladder.
            body.mode = world::body_mode::WALK;
            body.guide.reset();
        }
        if (body.mode == world::body_mode::WALK) level.place(stand.feet);
        level.slot.notice = stand.notice;
        if (t == 530) level.player.weapon.requested = test::arms::PISTOL;
        if (t == 600) level.player.hud.gadget_button = 1;
        if (t == 700) d.missions.mission_events.push_back({script::MissionEvent::OBJECTIVE, 1, 0, 3, 0});
        if (t == ENTRY_FROM)
            d.missions.mission_events.push_back({script::MissionEvent::NEXT_LEVEL, 0, 0, NEXT_LEVEL, 0});

        const std::uint8_t fire = t % 50 >= 10 && t % 50 < 16 ? 1 : 0;
        const std::uint8_t reload = t % 200 == 120 ? 1 : 0;
        const std::uint8_t use =
            (t >= 205 && t < 209) || (t >= 305 && t < 308) || (t >= 405 && t < 407) || (t >= 505 && t < 507) || t == 310
                ? 1
                : 0;
        // A slow look from side to side.
        const float side = 0.002f * static_cast<float>(static_cast<std::int32_t>(t % 100) - 50);
        const Vec3 view = t % 100 < 50 || use != 0 ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{side, 0.0f, 1.0f};
        Vec3 aim = view;
        PlayerSim parts = level.player_sim();
        const SlotPoints sp = local_slot_points(level.slot);
        if (t < ENTRY_FROM) {
            // The scene step's gate, as the entry runs it: every tick, with the trigger.
            const bool gate = fire_trigger_gate(parts, fire != 0);
            level.player.shot_allowed = fire != 0 && gate ? 1 : 0;
            const std::uint8_t activity = fire | reload | use;
            player_tick(parts, sp.floor, sp.floor, sp.eye, view, aim, fire, fire, reload, use, activity);
        } else {
            player_tick_entry(parts, sp.eye, aim, fire, 0);
        }
        if (t == 208) out.ladder_mounted = body.mode == world::body_mode::GUIDE_LINE;
        if (t == 506) out.weapon_on_gun = level.player.weapon.current;

        h.u64(test::hash_tick_state(d));
        hash_player_state(h, level);
        if (t % 60 == 59) out.hashes.push_back(h.value());
    }
    out.log = testing::internal::GetCapturedStderr();
    return out;
}

std::size_t count_of(const std::string& log, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
}

TEST(PlayerTickScenario, TwelveHundredTicksAgreeAndStayFrozen) {
    const Scenario a = run_scenario();
    const Scenario b = run_scenario();
    ASSERT_EQ(a.hashes.size(), TICKS / 60);
    EXPECT_EQ(a.hashes, b.hashes);
    EXPECT_EQ(a.log, b.log);
    // The run reaches what it is for: the ladder, one line per door press, the
    // fixed gun with the empty hand.
    EXPECT_TRUE(a.ladder_mounted);
    EXPECT_EQ(count_of(a.log, "[door] door #0 "), 2u) << a.log;
    EXPECT_EQ(count_of(a.log, "[door] door #1 "), 1u) << a.log;
    EXPECT_EQ(count_of(a.log, "[fixedgun] #0 (placement 990) mounted"), 1u) << a.log;
    EXPECT_EQ(a.weapon_on_gun, test::arms::HAND);

    const std::array<std::uint64_t, TICKS / 60> frozen{
        3472541453355221593u,  9860863977659059665u,  10204724345932308145u, 6363433853281952329u,
        2538293866239510026u,  10358740293300506232u, 7098446228745893031u,  8641717249730952411u,
        9400138802186928742u,  12281547166767179735u, 8185949327347593001u,  7542643454127921577u,
        14061475433958971482u, 6385449710038397062u,  9965739529818504384u,  1907193582908752350u,
        7721449482929000375u,  12971327230809479013u, 16167267761853231810u, 1357631310195004986u};
    std::string got;
    for (const std::uint64_t v : a.hashes) got += std::to_string(v) + "u, ";
    EXPECT_EQ(std::vector<std::uint64_t>(frozen.begin(), frozen.end()), a.hashes) << got;
}

}  // namespace
}  // namespace gw::player
