/*
 * Builds the guard tick's short lists, each function making one pass over its input and filtering
 * on state bytes. The slot builders pair with the guard appenders: a caller hands the slots' list
 * to the appender, which takes it by value and adds the guards behind it. Two of the functions
 * report places in the input span, and those hold only while that input list stays unchanged.
 * Taking the alerts is the one step here that writes to its input.
 */
#include "game/ai/tick_collections.hpp"

#include "game/ai/tick.hpp"

namespace gw::ai {

std::vector<GuardSegment> collect_guard_segments(std::span<const objects::Drone> guards) {
    std::vector<GuardSegment> out;
    for (const objects::Drone& g : guards)
        if (g.in_play == 1 && g.dead != 1)
            out.push_back({{g.pos.x, g.pos.y - 1.0f, g.pos.z}, {g.pos.x, g.pos.y + 0.8f, g.pos.z}});
    return out;
}

std::vector<objects::GuardSpot> collect_live_guard_points(std::span<const objects::Drone> guards) {
    std::vector<objects::GuardSpot> out;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        const objects::Drone& g = guards[i];
        // The stored index is the place in the whole span, not in the result: if only guards 0 and
        // 2 pass, the entries carry 0 and 2.
        if (g.in_play == 1 && g.awake == 1 && g.dead == 0 && g.health > 0.0f) out.push_back({i, g.pos});
    }
    return out;
}

std::vector<TriggerCapsule> collect_slot_capsules(std::span<const SlotView> slots) {
    std::vector<TriggerCapsule> out;
    for (const SlotView& s : slots) {
        if (s.active == 0) continue;
        const Vec3& p = s.position;
        if (s.guard_shape != 0) {
            // The slot's own top is used as given; only the lower end is derived.
            out.push_back({{p.x, p.y - 1.0f, p.z}, s.top, 0.4f, 0, 1, 1, 0});
        } else {
            // The 0.55 added to y0 equals the radius. With p.y at 10, y0 is 9.4 and the two ends
            // lie at 9.95 and 11.26; the slot's `top` plays no part.
            const float y0 = p.y - 0.6f;
            out.push_back({{p.x, y0 + 0.55f, p.z},
                           {p.x, y0 + 1.86f, p.z},
                           0.55f,
                           0,
                           0,
                           static_cast<std::uint8_t>(s.slot_flag == 0 ? 1 : 0),
                           0});
        }
    }
    return out;
}

std::vector<TriggerCapsule> append_guard_capsules(std::vector<TriggerCapsule> capsules,
                                                  std::span<const objects::Drone> guards) {
    // Only the awake byte decides here; being in play or dead is not looked at, unlike in
    // append_guard_spots.
    for (const objects::Drone& g : guards)
        if (g.awake != 0)
            capsules.push_back({{g.pos.x, g.pos.y - 1.0f, g.pos.z},
                                {g.pos.x, g.pos.y + 0.6f, g.pos.z},
                                0.4f,
                                g.character_id,
                                1,
                                1,
                                0});
    return capsules;
}

std::vector<DoorSpot> collect_slot_spots(std::span<const SlotView> slots, std::uint8_t players_ignored) {
    std::vector<DoorSpot> out;
    for (const SlotView& s : slots)
        if (s.active != 0) out.push_back({s.position, 0.4f, players_ignored});
    return out;
}

std::vector<DoorSpot> append_guard_spots(std::vector<DoorSpot> spots, std::span<const objects::Drone> guards) {
    for (const objects::Drone& g : guards)
        if (g.in_play == 1 && g.dead != 1)
            spots.push_back({g.pos, 0.4f, static_cast<std::uint8_t>(g.started == 0 ? 1 : 0)});
    return spots;
}

std::vector<objects::GuardAlert> take_guard_alerts(std::span<objects::Drone> guards) {
    std::vector<objects::GuardAlert> out;
    for (objects::Drone& g : guards) {
        // A guard skipped here keeps its pending word, so its alert is delivered by a later call,
        // once it is in play and awake.
        if (g.in_play != 1 || g.awake == 0) continue;
        const std::uint32_t pending = g.alert_pending;
        // Cleared after the copy is taken, so a second call does not report the same alert again.
        g.alert_pending = 0;
        if ((pending & 1) != 0) out.push_back(g.alert_record);
    }
    return out;
}

std::vector<std::vector<std::uint16_t>> zero_area_counters(std::span<const NavArea> areas) {
    std::vector<std::vector<std::uint16_t>> out;
    // An area without links still gets an empty inner list, which keeps entry i matched to area i.
    for (const NavArea& a : areas) out.emplace_back(a.link_lengths.size(), std::uint16_t{0});
    return out;
}

std::vector<std::uint64_t> collect_thrown_of_kind(std::span<const ThrownWeapon> thrown, std::uint16_t weapon) {
    std::vector<std::uint64_t> out;
    // Yields ascending indices into `thrown`; erasing an element shifts the ones after it.
    for (std::size_t i = 0; i < thrown.size(); ++i)
        if (thrown[i].weapon == weapon && thrown[i].burnt == 1 && thrown[i].state <= 1) out.push_back(i);
    return out;
}

std::vector<ThrownPoint> collect_thrown_points(std::span<const ThrownWeapon> thrown) {
    std::vector<ThrownPoint> out;
    // Weapons that are not yet burnt in are listed too, unlike in collect_thrown_of_kind.
    for (const ThrownWeapon& t : thrown)
        if (t.state < 2) out.push_back({t.position, t.weapon});
    return out;
}

}  // namespace gw::ai
