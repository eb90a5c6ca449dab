/*
 * Tests the local player against two lists of spheres once a tick. The body is reduced to a
 * vertical segment with a radius, and each unfinished record is switched by its channels, filtered
 * by cel and then measured against that segment. Touches are remembered per record and per item
 * sphere in the zone state, which is what keeps messages from being queued again on later ticks.
 */
#include "game/sim/zone_records.hpp"

#include <algorithm>
#include <cmath>

#include "core/channels.hpp"
#include "game/world/body.hpp"

namespace gw::sim {
namespace {

constexpr float ZONE_REACH_SCALE = 1.5f;

// Ladders and guide lines hold the body upright and narrow.
bool narrow_mode(std::uint8_t mode) { return mode == world::body_mode::LADDER || mode == world::body_mode::GUIDE_LINE; }

bool listed(const std::vector<std::vector<std::uint64_t>>& cels, std::size_t record, std::optional<std::uint64_t> cel) {
    if (!cel || record >= cels.size()) return false;
    return std::ranges::find(cels[record], *cel) != cels[record].end();
}

// Both flags latch: clearing a channel later does not undo them. The caller checks `done` before
// this call, so an active record is still tested on the tick its finish channel is first seen.
void switch_by_channels(ZoneRecord& r, const Channels& channels) {
    if (r.activate_channel != 0 && channels.is_set(r.activate_channel)) r.active = true;
    if (r.finish_channel != 0 && channels.is_set(r.finish_channel)) r.done = true;
}

}  // namespace

// With y = 2.0 and h = 1.6, a standing body runs from 2.275 to 0.95, a crouching one from 1.05 to
// 0.85 and one on a ladder from 2.55 to 0.675.
ZoneSegment zone_segment(float y, float h, std::uint8_t mode, bool crouched) {
    if (narrow_mode(mode)) return {y + 0.55f, y + 0.275f - h, 0.275f};
    if (crouched) return {y + 0.1f - (h - 0.55f), y + 0.45f - h, 0.55f};
    return {y + 0.275f, y + 0.55f - h, 0.55f};
}

bool zone_touched(const ZoneSegment& s, float x, float z, Vec3 centre, float radius) {
    const float length = s.to - s.from;
    float y = s.from;
    if (std::fabs(length) >= ZONE_SEGMENT_EPSILON) {
        // The length may be negative, and the parameter still works: from 2.275 to 0.95, a centre
        // at 0.5 gives t = 1.34, clamped to 1, so the nearest height is 0.95.
        const float t = std::clamp((centre.y - s.from) / length, 0.0f, 1.0f);
        y = s.from + t * length;
    }
    const float dx = centre.x - x, dy = centre.y - y, dz = centre.z - z;
    const float reach = s.radius + ZONE_REACH_SCALE * radius;
    return dx * dx + dy * dy + dz * dz < reach * reach;
}

ZoneTouches step_zone_records(ZoneRecords& zones, const Channels& channels, const world::Body& body,
                              std::optional<std::uint64_t> cel, Vec3 item_point) {
    const ZoneSegment segment = zone_segment(body.position.y, body.eye_height, body.mode, body.crouched);
    for (std::size_t i = 0; i < zones.records.size(); ++i) {
        ZoneRecord& r = zones.records[i];
        if (r.done) continue;
        switch_by_channels(r, channels);
        if (!r.active || !listed(zones.cels, i, cel)) continue;
        if (!zone_touched(segment, body.position.x, body.position.z, r.centre, r.radius)) continue;
        // When several records are touched the last in the list wins, and with none touched the
        // former kind stays.
        zones.current_kind = r.kind;
        if (i >= zones.states.size()) zones.states.resize(zones.records.size(), 0);
        if (r.kind == MESSAGE_ZONE_KIND && body.mode != world::body_mode::GUIDE_LINE && zones.states[i] == 0)
            zones.timed_messages.push_back({ZONE_MESSAGE_CODE, ZONE_MESSAGE_TIME});
        // Set for every kind and mode, so a first touch on a guide line uses up the record's
        // message without queuing it.
        zones.states[i] = ZONE_TOUCHED;
    }

    // The held item marks each of its spheres once.
    ZoneTouches out;
    zones.item_hits.resize(zones.item_zones.size(), 0);
    for (std::size_t i = 0; i < zones.item_zones.size(); ++i) {
        const ItemZone& z = zones.item_zones[i];
        if (zones.item_hits[i] != 0) continue;
        const float dx = item_point.x - z.centre.x, dy = item_point.y - z.centre.y, dz = item_point.z - z.centre.z;
        // Unlike the body test, a point exactly on the sphere's surface counts.
        if (!(dx * dx + dy * dy + dz * dz <= z.radius * z.radius)) continue;
        zones.item_hits[i] = 1;
        zones.timed_messages.push_back({z.id, ZONE_MESSAGE_TIME});
        if (z.sound != 0) out.sounds.push_back(z.sound);
    }
    return out;
}

}  // namespace gw::sim
