// The level's zone records: spheres that the local player's body touches,
// each switched on and finished by a trigger channel and tested only in the
// cels it lists. A touch makes the record's kind the current zone kind and
// may queue a timed message; a second list of spheres reacts to the point of
// the held item instead.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"

namespace gw {
struct Channels;
}

namespace gw::world {
struct Body;
}

namespace gw::sim {

struct ZoneRecord {
    Vec3 centre;
    float radius = 0.0f;
    std::uint16_t activate_channel = 0;  // 0: never switched on by a channel
    std::uint16_t finish_channel = 0;
    std::uint8_t kind = 0;
    bool active = false;
    bool done = false;
    bool operator==(const ZoneRecord&) const = default;
};

// A sphere of the second list, touched by the held item's point.
struct ItemZone {
    Vec3 centre;
    float radius = 0.0f;
    std::uint32_t id = 0;     // queued as a timed message when touched
    std::uint32_t sound = 0;  // 0: silent
    bool operator==(const ItemZone&) const = default;
};

struct TimedMessage {
    std::uint32_t code = 0;
    float time = 0.0f;
    bool operator==(const TimedMessage&) const = default;
};

// What the simulation keeps of the zone records; empty until the level gives some.
struct ZoneRecords {
    std::vector<ZoneRecord> records;
    std::vector<std::vector<std::uint64_t>> cels;  // per record, the cels it is tested in
    std::vector<std::uint8_t> states;              // per record; 4 once touched
    std::uint8_t current_kind = 0;
    std::vector<ItemZone> item_zones;
    std::vector<std::uint8_t> item_hits;  // per item zone, 1 once the held item touched it
    std::vector<TimedMessage> timed_messages;
    bool operator==(const ZoneRecords&) const = default;
};

// The kind whose touch queues the timed message below once per record.
inline constexpr std::uint8_t MESSAGE_ZONE_KIND = 6;
inline constexpr std::uint32_t ZONE_MESSAGE_CODE = 0x01000291;
inline constexpr float ZONE_MESSAGE_TIME = 180.0f;
inline constexpr std::uint8_t ZONE_TOUCHED = 4;
// A segment shorter than this is taken as its lower end.
inline constexpr float ZONE_SEGMENT_EPSILON = 1e-6f;

// The body's vertical segment for the zone test: its two heights and radius.
struct ZoneSegment {
    float from = 0.0f, to = 0.0f;  // heights at parameters 0 and 1
    float radius = 0.0f;
};

// By the body's mode (ladder and guide line / crouching / any other) from its
// eye height y and eye height offset h.
ZoneSegment zone_segment(float y, float h, std::uint8_t mode, bool crouched);

// Whether a sphere at `centre` of `radius` touches the segment at (x, z):
// the segment's point nearest the centre's height (its parameter clamped to
// 0..1; a segment shorter than 1e-6 gives its `from` end) lies closer than
// the segment's radius + 1.5 × radius.
bool zone_touched(const ZoneSegment& s, float x, float z, Vec3 centre, float radius);

struct ZoneTouches {
    std::vector<std::uint32_t> sounds;  // the item zones' sounds to play, in list order
};

// One tick of the zone records for the body in cel `cel` (none: no record
// is tested, though channels still switch them), then the item zones
// against `item_point`.
ZoneTouches step_zone_records(ZoneRecords& zones, const Channels& channels, const world::Body& body,
                              std::optional<std::uint64_t> cel, Vec3 item_point);

}  // namespace gw::sim
