// Golden hash of a scripted match under every scenario code: the level-load
// set-up from forty placements with five bots, then two hundred kills, hits
// and objective hits. The same bits and the same number of draws in every
// build, optimised or not, with sanitizers or not, with either compiler.
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/match_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::mp {
namespace {

// A small fixed sequence for the script's choices.
struct Script {
    std::uint32_t state = 0x6C8E9CF5u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

void hash_volume(test::StateHasher& h, const TriggerVolume& v) {
    h.add(v.present).add(v.offset).add(v.head.present).add(v.head.box).add(v.turned);
}

void hash_item(test::StateHasher& h, const ObjectiveItem& o) {
    h.add(o.state).add(o.carrier);
    hash_volume(h, o.volume);
    h.add(o.pos)
        .add(o.home)
        .add(o.status)
        .add(o.flag2)
        .add(o.timer)
        .add(o.attacker)
        .add(o.holder)
        .add(o.side)
        .add(o.spare_word)
        .add(o.spare_byte);
}

void hash_placement(test::StateHasher& h, const ObjectivePlacement& p) {
    hash_volume(h, p.volume);
    h.add(p.angles).add(p.zeros).add(p.zero_word).add(p.position).add(p.w).add(p.properties).add(p.entity_id);
}

void hash_setup(test::StateHasher& h, const MatchStart& s) {
    for (const MatchSlot& slot : s.slots)
        h.add_text(slot.name).add(slot.team).add(slot.character).add(slot.health_bonus).add(slot.map_markers);
    h.add(static_cast<std::uint64_t>(s.bot_profiles.size()));
    for (const BotProfile& p : s.bot_profiles) h.add(p.bytes);
    h.add(s.enabled)
        .add(s.active)
        .add(s.team_play)
        .add(s.objective_scoring)
        .add(s.player_total)
        .add(s.score_limit)
        .add(s.duration)
        .add(s.scenario)
        .add(s.arena)
        .add(s.humans)
        .add(s.bots)
        .add(s.weapon_set)
        .add(s.spawn_rule)
        .add(s.player_overlay)
        .add(s.friendly_fire)
        .add(s.gun_turrets)
        .add(s.vehicles)
        .add(s.bonus_weapon)
        .add(s.destructibles)
        .add(s.match_seed)
        .add(s.running)
        .add(s.running_word)
        .add(s.locational_damage)
        .add(s.triple_damage);
}

// What the set-up gives a bot; the bot steps own the rest of the record.
void hash_bot(test::StateHasher& h, const MpBot& b) {
    h.add(b.slot)
        .add(b.list_position)
        .add(b.team)
        .add(b.character)
        .add(b.profile_health)
        .add(b.health)
        .add(b.max_health)
        .add(b.ranges.a)
        .add(b.ranges.b)
        .add(b.ranges.c)
        .add(b.ranges_copy.a)
        .add(b.ranges_copy.b)
        .add(b.ranges_copy.c)
        .add(b.position)
        .add(b.yaw)
        .add(b.body.position)
        .add(b.body.heading)
        .add(b.weapon)
        .add(b.clip)
        .add(b.regen_tick)
        .add(b.perk)
        .add(b.unseen)
        .add(b.sighting_time)
        .add(b.brain_state)
        .add(b.requested_state)
        .add(b.request_pending)
        .add(b.pickup_claim)
        .add(b.dead);
}

void hash_state(test::StateHasher& h, const MpState& s) {
    h.add(s.marked_slot);
    for (const ObjectiveItem& o : s.objectives) hash_item(h, o);
    h.add(s.sounds);
    h.add(static_cast<std::uint64_t>(s.announcements.size()));
    for (const Announcement& a : s.announcements) h.add(a.text).add(a.has_argument).add(a.argument);
    h.add(static_cast<std::uint64_t>(s.kill_feed.size()));
    for (const KillFeedEntry& e : s.kill_feed) h.add(e.kind).add(e.first).add(e.second).add(e.text).add(e.ticks);
    h.add(static_cast<std::uint64_t>(s.uplinks.size()));
    for (const ObjectiveItem& o : s.uplinks) hash_item(h, o);
    h.add(static_cast<std::uint64_t>(s.pending_blasts.size()));
    for (const Blast& b : s.pending_blasts) h.add(b.centre).add(b.radius).add(b.damage).add(b.weapon_kind).add(b.owner);
    h.add(s.banner.shown).add(s.banner.text).add(s.bases).add(s.sites);
    for (const TriggerVolume& v : s.base_volumes) hash_volume(h, v);
    for (const TriggerVolume& v : s.site_volumes) hash_volume(h, v);
    h.add(s.armed_pos).add(s.zone_sound_time).add(s.arm_ticks).add(s.fuse).add(s.target).add(s.hunter);
    hash_setup(h, s.setup);
    h.add(static_cast<std::uint64_t>(s.spawns.size()));
    for (const SpawnPoint& p : s.spawns) h.add(p.pos).add(p.unset_word).add(p.angles).add(p.use_tick).add(p.in_use);
    h.add(s.spawn_counts).add(s.spawn_total);
    h.add(static_cast<std::uint64_t>(s.placements.size()));
    for (const ObjectivePlacement& p : s.placements) hash_placement(h, p);
    for (const auto& list : s.spots) {
        h.add(static_cast<std::uint64_t>(list.size()));
        for (const ObjectivePlacement& p : list) hash_placement(h, p);
    }
    h.add(static_cast<std::uint64_t>(s.bots.size()));
    for (const MpBot& b : s.bots) hash_bot(h, b);
    h.add(static_cast<std::uint64_t>(s.kill_history.size()));
    for (const KillPair& k : s.kill_history) h.add(k.killer).add(k.victim);
    h.add(s.removed_items);
    h.add(static_cast<std::uint8_t>(s.winner_name.kind)).add_text(s.winner_name.name);
    for (const ScoreRecord& r : s.scores)
        h.add(r.present)
            .add(r.pos)
            .add(r.team_hit_timer)
            .add(r.own_item_timer)
            .add(r.score)
            .add(r.kills)
            .add(r.deaths)
            .add(r.spawn_kills)
            .add(r.spawn_tick)
            .add(r.last_killer)
            .add(r.last_attacker)
            .add(r.carry)
            .add(r.dead);
    h.add(s.team_scores)
        .add(s.phase)
        .add(s.clock)
        .add(s.time_limit)
        .add(s.restart_timer)
        .add(s.run_time)
        .add(s.end_timer)
        .add(s.top_score)
        .add(s.time_up)
        .add(s.limit_reached)
        .add(s.results_shown)
        .add(s.finished)
        .add(s.restarted)
        .add(s.tick)
        .add(s.forced_weapon.has_value());
    if (s.forced_weapon) h.add(s.forced_weapon->weapon).add(s.forced_weapon->clip);
}

// Forty placements: 24 spawn points over both floor heights (two of them of
// sides the match ignores) and 16 items of every type, some with a volume.
test::Arena forty_placements() {
    test::Arena arena;
    for (std::uint32_t i = 0; i < 24; ++i) {
        const float x = -40.0f + 3.5f * static_cast<float>(i);
        const float z = i % 3 == 0 ? 25.0f : static_cast<float>(i % 5) * 7.0f - 14.0f;
        const std::uint16_t side = i == 7 ? 2 : i == 15 ? 3 : static_cast<std::uint16_t>(i % 2);
        arena.spawn({x, 4.0f, z}, 0.3f * static_cast<float>(i) - 2.0f, side);
    }
    for (std::uint32_t i = 0; i < 16; ++i) {
        test::ItemPlacement p;
        p.pos = {static_cast<float>(i) * 4.0f - 30.0f, 0.5f, 10.0f - static_cast<float>(i)};
        p.angles = {0.1f * static_cast<float>(i), 1.7f - 0.4f * static_cast<float>(i), -0.25f * static_cast<float>(i)};
        p.type = i % 10;
        p.side = i / 10 + (i % 3 == 0 ? 1 : 0);
        if (i % 2 == 0) p.volume = test::box_volume({0.5f, -1.0f, 0.25f * static_cast<float>(i)}, {2.0f, 3.0f, 4.0f});
        p.entity = 0x100 + i;
        arena.item(p);
    }
    return arena;
}

// What a match's script reached, so the hash is known to cover the rules.
struct Reach {
    std::size_t announcements = 0, blasts = 0, feed = 0, history = 0;
    float team_total = 0.0f;
    bool target = false;
};

// One match: the set-up, the three humans placed, then the script.
Reach play(const test::Arena& arena, std::size_t row, Script& script, test::StateHasher& h) {
    const std::uint32_t code = scenario_table[row].code;
    MatchStart settings = test::MatchStartBuilder{}
                              .scenario(code)
                              .humans(3)
                              .bots(5)
                              .spawn_rule(static_cast<std::uint32_t>(row % 3))
                              .friendly_fire(static_cast<std::uint32_t>(row % 2))
                              .score_limit(4)
                              .team(1, 1)
                              .name(0, "Ann")
                              .name(1, "Bo")
                              .name(2, "Cy")
                              .build();
    Rng rng = Rng::for_level(0x07000000u + static_cast<std::uint32_t>(row));
    MpState s = arena.load(settings, rng);
    s.start_target_rules(rng);
    for (std::uint64_t slot = 0; slot < 3; ++slot) {
        const std::uint32_t point = s.choose_spawn(static_cast<std::uint16_t>(s.setup.slots[slot].team), slot, rng);
        s.scores[slot].present = 1;
        s.scores[slot].pos = s.spawns.at(point).pos;
    }

    constexpr std::array<std::size_t, 5> CARRIABLE = {FLAG_0, FLAG_1, HALF_0, HALF_1, CARRIED_ITEM};
    constexpr std::array<std::uint16_t, 5> CARRY_BIT = {1, 1, 4, 8, 2};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 7> damages = {0.5f, 25.0f, 150.0f, 700.0f, -3.0f, nan, 1999.5f};
    const std::array<std::uint64_t, 10> killers = {0, 1, 2, 3, 4, 5, 6, 7, 16, 40};
    for (int event = 0; event < 200; ++event) {
        const std::uint32_t kind = script.below(10);
        if (kind < 4) {
            const std::uint64_t victim = script.below(8);
            if (script.below(3) == 0) {
                const std::uint32_t role = script.below(5);
                ObjectiveItem& item = s.objectives[CARRIABLE[role]];
                if (item.state != ObjectiveItem::ABSENT) {
                    item.state = ObjectiveItem::CARRIED;
                    item.carrier = victim;
                    item.status = 1;
                    s.scores[victim].carry |= CARRY_BIT[role];
                }
            }
            const bool by_slot = script.below(4) != 0;
            const std::uint64_t killer = killers[script.below(10)];
            const bool drop_now = script.below(5) == 0;
            s.register_kill(victim, by_slot, killer, drop_now, false, rng);
        } else if (kind < 7) {
            const std::uint64_t victim = script.below(8);
            s.allow_hit(victim, script.below(8));
        } else if (kind < 9) {
            const float damage = damages[script.below(7)];
            s.hit_objective(damage, script.below(8));
        } else {
            // A second passes: the quiet timers run down, the dead come back
            // and a round that ended starts again.
            for (ScoreRecord& r : s.scores) {
                r.team_hit_timer = r.team_hit_timer > 60 ? static_cast<std::uint16_t>(r.team_hit_timer - 60) : 0;
                r.own_item_timer = r.own_item_timer > 60 ? static_cast<std::uint16_t>(r.own_item_timer - 60) : 0;
                r.dead = 0;
            }
            s.phase = 0;
        }
    }
    hash_state(h, s);
    h.add(rng.draws).add(rng.a).add(rng.b);
    return {s.announcements.size(),
            s.pending_blasts.size(),
            s.kill_feed.size(),
            s.kill_history.size(),
            s.team_scores[0] * s.team_scores[0] + s.team_scores[1] * s.team_scores[1],
            s.target.has_value()};
}

TEST(MpRulesGolden, TwoHundredScriptedEventsUnderEveryScenario) {
    const test::Arena arena = forty_placements();
    Script script;
    test::StateHasher h;
    for (std::size_t row = 0; row < scenario_table.size(); ++row) {
        const Reach r = play(arena, row, script, h);
        const std::uint32_t code = scenario_table[row].code;
        SCOPED_TRACE(code);
        EXPECT_GT(r.feed, 0u);
        EXPECT_GT(r.history, 0u);
        // Items are carried and dropped where the scenario has them, the
        // defended item goes up, sides score, and the target role is handed on.
        const bool carried = code == 0x20000004 || code == 0x20000100 || code == 0x20000200;
        EXPECT_EQ(r.announcements > 0, carried);
        EXPECT_EQ(r.blasts > 0, code == 0x20000040 || code == 0x20000080);
        if (code == 0x20000002 || code == 0x20000040 || code == 0x20000080) {
            EXPECT_GT(r.team_total, 0.0f);
        }
        EXPECT_EQ(r.target, code == 0x400);
    }
    EXPECT_EQ(h.value(), 0x6766F3B0DCD9A978u) << std::hex << "0x" << h.value();
}

}  // namespace
}  // namespace gw::mp
