// The whole match state fed to a state hash, field by field in declaration
// order, for the golden values of the match tests. Each list goes in with its
// length first, so moving an entry from one list to the next changes the hash.
#pragma once

#include <cstdint>

#include "game/mp/match_start.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::test {

// Feeds a match state to the hasher through one entry point, hash_state, which calls a helper for
// each nested record: items and placements pass their volumes on to hash_volume, and the settings
// and bots have helpers of their own. The helpers return nothing and keep no state; the hasher
// passed by reference carries everything from call to call. The sequence of adds is therefore part
// of each golden value, and a new field has no effect on the hash until it is added here.
inline void hash_volume(StateHasher& h, const mp::TriggerVolume& v) {
    h.add(v.present).add(v.offset).add(v.head.present).add(v.head.box).add(v.turned);
}

// Serves both the objectives and the uplinks, so a field added here alters the hash through both
// lists.
inline void hash_item(StateHasher& h, const mp::ObjectiveItem& o) {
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

inline void hash_placement(StateHasher& h, const mp::ObjectivePlacement& p) {
    hash_volume(h, p.volume);
    h.add(p.angles).add(p.zeros).add(p.zero_word).add(p.position).add(p.w).add(p.properties).add(p.entity_id);
}

inline void hash_setup(StateHasher& h, const mp::MatchStart& s) {
    // The slots go in without a count, unlike the bot profiles below, whose number varies with the
    // settings.
    for (const mp::MatchSlot& slot : s.slots)
        h.add_text(slot.name).add(slot.team).add(slot.character).add(slot.health_bonus).add(slot.map_markers);
    // The cast gives the hasher a 64-bit count whatever the width of size_t on the platform.
    h.add(static_cast<std::uint64_t>(s.bot_profiles.size()));
    for (const mp::BotProfile& p : s.bot_profiles) h.add(p.bytes);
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
inline void hash_bot(StateHasher& h, const mp::MpBot& b) {
    // A bot field missing from this chain can change without the hash noticing. The ranges and
    // their copy, and the bot's position and its body's, go in separately, so a pair that falls
    // out of step shows up.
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

inline void hash_state(StateHasher& h, const mp::MpState& s) {
    // The mark goes in first, ahead of the objectives; moving it would change the hash even for an
    // unchanged state.
    h.add(s.marked_slot);
    for (const mp::ObjectiveItem& o : s.objectives) hash_item(h, o);
    h.add(s.sounds);
    h.add(static_cast<std::uint64_t>(s.announcements.size()));
    // The argument is added even when has_argument is zero, so a leftover value there still
    // counts.
    for (const mp::Announcement& a : s.announcements) h.add(a.text).add(a.has_argument).add(a.argument);
    h.add(static_cast<std::uint64_t>(s.kill_feed.size()));
    for (const mp::KillFeedEntry& e : s.kill_feed) h.add(e.kind).add(e.first).add(e.second).add(e.text).add(e.ticks);
    h.add(static_cast<std::uint64_t>(s.uplinks.size()));
    for (const mp::ObjectiveItem& o : s.uplinks) hash_item(h, o);
    h.add(static_cast<std::uint64_t>(s.pending_blasts.size()));
    for (const mp::Blast& b : s.pending_blasts)
        h.add(b.centre).add(b.radius).add(b.damage).add(b.weapon_kind).add(b.owner);
    h.add(s.banner.shown).add(s.banner.text).add(s.bases).add(s.sites);
    for (const mp::TriggerVolume& v : s.base_volumes) hash_volume(h, v);
    for (const mp::TriggerVolume& v : s.site_volumes) hash_volume(h, v);
    h.add(s.armed_pos).add(s.zone_sound_time).add(s.arm_ticks).add(s.fuse).add(s.target).add(s.hunter);
    hash_setup(h, s.setup);
    h.add(static_cast<std::uint64_t>(s.spawns.size()));
    for (const mp::SpawnPoint& p : s.spawns) h.add(p.pos).add(p.unset_word).add(p.angles).add(p.use_tick).add(p.in_use);
    h.add(s.spawn_counts).add(s.spawn_total);
    h.add(static_cast<std::uint64_t>(s.placements.size()));
    for (const mp::ObjectivePlacement& p : s.placements) hash_placement(h, p);
    // Each inner list is preceded by its own length. Placements A and B both in the first of two
    // lists feed 2, A, B, 0; one in each feeds 1, A, 1, B. Without the lengths both cases would
    // feed A, B.
    for (const auto& list : s.spots) {
        h.add(static_cast<std::uint64_t>(list.size()));
        for (const mp::ObjectivePlacement& p : list) hash_placement(h, p);
    }
    h.add(static_cast<std::uint64_t>(s.bots.size()));
    for (const mp::MpBot& b : s.bots) hash_bot(h, b);
    h.add(static_cast<std::uint64_t>(s.kill_history.size()));
    for (const mp::KillPair& k : s.kill_history) h.add(k.killer).add(k.victim);
    h.add(s.removed_items);
    // The kind is narrowed to one byte and goes in beside the name, so two winners with the same
    // text but different kinds still differ.
    h.add(static_cast<std::uint8_t>(s.winner_name.kind)).add_text(s.winner_name.name);
    // Records are hashed in full even when present is zero, so stale scores in an absent slot
    // matter.
    for (const mp::ScoreRecord& r : s.scores)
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
    // The has_value flag added just before tells an absent weapon from a present one; the contents
    // follow only when set, since reading an empty optional is undefined behaviour.
    if (s.forced_weapon) h.add(s.forced_weapon->weapon).add(s.forced_weapon->clip);
}

}  // namespace gw::test
