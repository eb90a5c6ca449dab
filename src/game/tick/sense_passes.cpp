// The senses' shared passes as the tick runs them, with the tick's own work
// between them: the navigation danger marks (thrown weapons, shots and the
// player's bullets) and the trigger activators.
#include <optional>
#include <utility>
#include <vector>

#include "game/ai/senses/awareness.hpp"
#include "game/ai/senses/hearing.hpp"
#include "game/ai/shared_services.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {

namespace {

// The danger radius and mark of a weapon; none for a weapon that marks nothing.
std::optional<std::pair<float, std::uint16_t>> danger_of(std::uint16_t weapon) {
    switch (weapon) {
        case 42:
        case 44:
        case 45:
        case 46:
        case 47:
        case 52:
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 108: return std::pair<float, std::uint16_t>{12.0f, 256};
        case 54: return std::pair<float, std::uint16_t>{3.0f, 512};
        case 55: return std::pair<float, std::uint16_t>{8.0f, 256};
        default: return std::nullopt;
    }
}

// Both lists of link counters start the tick at zero, one counter per link
// of every navigation path; the second then takes the danger marks.
void mark_lists(Drones& d, const TickArgs& a) {
    SharedPassServices& s = shared_services(a.refs);
    d.node_lists_a.clear();
    d.node_lists_b.clear();
    if (a.refs.nav != nullptr) {
        d.node_lists_a = node_lists(*a.refs.nav);
        d.node_lists_b = node_lists(*a.refs.nav);
    }
    auto mark = [&](std::uint16_t weapon, Vec3 point) {
        if (const auto m = danger_of(weapon)) s.mark_danger(d.node_lists_b, a.refs.nav, point, m->first, m->second);
    };
    // Thrown objects, projectiles and the player's shots not yet finished, in
    // that order. A placed charge of weapon 55 marks nothing while it lies armed.
    for (const ThrownWeapon& t : d.thrown_weapons) {
        if (t.state >= 2 || (t.weapon == 55 && t.deployed != 0)) continue;
        mark(t.weapon, t.position);
    }
    for (const objects::Shot& p : d.shots)
        if (p.flight < 2) mark(p.weapon, p.pos);
    for (const PlayerBullet& b : d.player_bullets)
        if (b.done == 0) mark(b.weapon, b.pos);
}

void trigger_activators(Drones& d, const TickArgs& a) {
    std::vector<script::TriggerProbe> list;
    const PlayerView& v = a.view;
    if (d.activator_override) {
        list = collect_slot_capsules(*d.activator_override);
    } else {
        const std::uint8_t first = v.flags[0], second = v.flags[1], third = v.flags[2];
        const std::uint8_t not_first = first == 0 ? 1 : 0, not_second = second == 0 ? 1 : 0;
        list.push_back({v.capsule_bottom, v.capsule_top, v.capsule_radius, 0, 0,
                        static_cast<std::uint8_t>(second != 0 ? not_first : 0), not_second});
        const Vec3 p = v.body_pos;
        if (second == 0)
            list.push_back({{p.x, p.y - 0.6f + 0.55f, p.z}, {p.x, p.y - 0.6f + 1.86f, p.z}, 0.55f, 0, 0, not_first, 0});
        if (v.capsule_radius == 0.55f && third != 0 && second == 0)
            list.push_back({v.capsule_top, {p.x, p.y + 1.26f, p.z}, 0.55f, script::PROBE_ANONYMOUS, 0, 0, 0});
        if (first == 0)
            list.push_back({v.capsule_bottom, v.capsule_top, v.capsule_radius, script::PROBE_PLAYER_SWEPT, 0, 0, 1});
    }
    d.trigger_probes = append_guard_capsules(std::move(list), d.guards);
}

}  // namespace

void guard_awareness(Drones& d, const TickArgs& a) { awareness_pass(d, a, d.music_director.music_cues); }

void hearing_and_activators(Drones& d, const TickArgs& a) {
    hearing_pass(d, a);
    mark_lists(d, a);
    threat_pass(d, a);
    trigger_activators(d, a);
}

}  // namespace gw::ai
