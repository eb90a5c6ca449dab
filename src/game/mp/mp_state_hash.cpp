#include "game/mp/mp_state_hash.hpp"

#include <bit>

namespace gw::mp {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint32_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::uint16_t half(std::int16_t v) { return static_cast<std::uint16_t>(v); }

HashPoint point(Vec3 v) { return {bits(v.x), bits(v.y), bits(v.z)}; }

// A volume: present when bit 0 of its word is set; its offset, the head's
// word and the head's two corners. The turned offset follows from the
// offset and the owner's angles and is not fed.
std::optional<HashFormA> volume_record(const TriggerVolume& v) {
    if ((v.present & 1u) == 0) return std::nullopt;
    const auto& box = v.head.box;
    return HashFormA{.first = point(v.offset),
                     .value = v.head.present,
                     .second = {bits(box[0]), bits(box[1]), bits(box[2])},
                     .third = {bits(box[3]), bits(box[4]), bits(box[5])}};
}

// A placement: angles with the zero word, position with w, the seven
// property words and the entity id (the last triple's tail is zero), then
// its volume.
HashFormC placement_record(const ObjectivePlacement& p) {
    HashFormC r;
    r.arrays[0] = {bits(p.angles.x), bits(p.angles.y), bits(p.angles.z), p.zero_word};
    r.arrays[1] = {bits(p.position.x), bits(p.position.y), bits(p.position.z), bits(p.w)};
    r.arrays[2] = {p.properties[0], p.properties[1], p.properties[2], p.properties[3]};
    r.triples[0] = {p.properties[4], p.properties[5], p.properties[6]};
    r.triples[1] = {p.entity_id, 0, 0};
    r.triples[2] = point(p.volume.turned);
    r.triples[3] = {};
    r.record = volume_record(p.volume);
    return r;
}

// An item: status, flag and timer; the state in the high half of the word
// and the carrier in the low half; attacker, holder and side; its position
// and home; its volume.
HashFormB item_record(const ObjectiveItem& item) {
    return HashFormB{.lead = {item.status, item.flag2, item.timer},
                     .word = item.state << 32 | (item.carrier & 0xFFFFFFFFu),
                     .trail = {half(item.attacker), half(item.holder), item.side},
                     .first = point(item.pos),
                     .second = point(item.home),
                     .record = volume_record(item.volume)};
}

std::optional<HashPoint> optional_point(const std::optional<Vec3>& v) {
    if (!v) return std::nullopt;
    return point(*v);
}

}  // namespace

MpStateHashInput mp_state_hash_input(const MpState& mp) {
    const MatchStart& s = mp.setup;
    MpStateHashInput in;
    for (std::size_t k = 0; k < s.slots.size(); ++k)
        in.slot_entries[k] = {s.slots[k].team, s.slots[k].character, s.slots[k].health_bonus};
    in.settings_byte = s.running;
    in.settings_word = s.locational_damage;
    in.settings_half = s.running_word;
    in.settings_values = {s.enabled,     s.active,         s.team_play,  s.objective_scoring, s.player_total,
                          word(s.score_limit), word(s.duration), s.scenario, s.arena,   s.humans,
                          s.bots,        s.weapon_set,     s.spawn_rule, s.player_overlay, s.friendly_fire};
    in.settings_half_2 = 0;
    in.settings_tail = {s.gun_turrets, s.vehicles, s.bonus_weapon, s.destructibles, s.match_seed, s.triple_damage};
    in.code_records.reserve(s.bot_profiles.size());
    for (const BotProfile& p : s.bot_profiles) in.code_records.push_back(p.bytes);

    in.state_words = {mp.results_shown, mp.finished, mp.restarted};

    // A kill-feed line: its kind and the two slots as word pairs, low word
    // first, then its text; its ticks as the half.
    in.messages.reserve(mp.kill_feed.size());
    for (const KillFeedEntry& e : mp.kill_feed) {
        const auto lo = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
        const auto hi = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); };
        in.messages.push_back({.first = {lo(e.kind), hi(e.kind), lo(e.first), hi(e.first)},
                               .second = {lo(e.second), hi(e.second), e.text, 0},
                               .half = e.ticks});
    }

    for (std::size_t k = 0; k < mp.scores.size(); ++k) {
        const ScoreRecord& r = mp.scores[k];
        auto& out = in.scores[k];
        if (r.present != 0) out.position = point(r.pos);
        out.halves = {r.team_hit_timer, r.own_item_timer, half(r.last_killer), half(r.last_attacker)};
        out.score = bits(r.score);
        out.counter_a = word(r.kills);
        out.deaths = word(r.deaths);
        out.counter_b = word(r.spawn_kills);
        out.half = r.carry;
        out.byte = r.dead;
    }

    in.team_values = {bits(mp.team_scores[0]), bits(mp.team_scores[1]), mp.phase,
                      bits(mp.clock),          bits(mp.time_limit),     bits(mp.restart_timer),
                      bits(mp.run_time),       bits(mp.end_timer),      word(mp.top_score)};
    in.flags = {mp.time_up, mp.limit_reached};
    in.flags_word = mp.tick;

    const auto placements = [](const std::vector<ObjectivePlacement>& list) {
        std::vector<HashFormC> out;
        out.reserve(list.size());
        for (const ObjectivePlacement& p : list) out.push_back(placement_record(p));
        return out;
    };
    in.form_c_lists[0] = placements(mp.placements);
    for (std::size_t k = 0; k < mp.spots.size(); ++k) in.form_c_lists[k + 1] = placements(mp.spots[k]);

    in.form_b_pair = {item_record(mp.objectives[FLAG_0]), item_record(mp.objectives[FLAG_1])};
    in.point_pair = {optional_point(mp.bases[0]), optional_point(mp.bases[1])};
    in.form_b_list.reserve(mp.uplinks.size());
    for (const ObjectiveItem& u : mp.uplinks) in.form_b_list.push_back(item_record(u));
    for (std::size_t k = 0; k < in.form_b_four.size(); ++k) in.form_b_four[k] = item_record(mp.objectives[HILL + k]);

    in.marker = mp.marked_slot;
    in.marker_point = optional_point(mp.armed_pos);

    in.form_b_last = item_record(mp.objectives[CARRIED_ITEM]);
    in.last_points = {optional_point(mp.sites[0]), optional_point(mp.sites[1])};

    in.form_a_four = {volume_record(mp.base_volumes[0]), volume_record(mp.base_volumes[1]),
                      volume_record(mp.site_volumes[0]), volume_record(mp.site_volumes[1])};

    // A pending blast: its centre, radius and damage, its weapon kind in the
    // high half of the wide word and its owner (-1 for none) in the low half.
    in.track_half = mp.arm_ticks;
    in.tracks.reserve(mp.pending_blasts.size());
    for (const Blast& b : mp.pending_blasts)
        in.tracks.push_back({.point = point(b.centre),
                             .words = {bits(b.radius), bits(b.damage)},
                             .wide = std::uint64_t{b.weapon_kind} << 32 |
                                     static_cast<std::uint32_t>(static_cast<std::int32_t>(b.owner))});

    in.tail = {mp.target, mp.hunter};
    return in;
}

std::uint64_t mp_state_hash(const MpState& mp) { return state_hash(mp_state_hash_input(mp)); }

}  // namespace gw::mp
