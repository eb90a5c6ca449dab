// The geometry of a bot's hit-scan shot: the segment from the muzzle to the
// weapon's range, and how near it passes a point. Everything is single
// precision in a fixed order of operations, so that every peer decides the
// same hits.
#pragma once

#include "core/console_math.hpp"

namespace gw::sim {

// A shot from `start` to `end`; `span` is the end minus the start.
struct ShotSegment {
    Vec3 start;
    Vec3 end;
    Vec3 span;
    float length2 = 0.0f;  // |span|²
};

// Where the segment passes nearest to a point.
struct SegmentApproach {
    float t = 0.0f;      // the nearest point's parameter, within [0, 1]
    float miss2 = 0.0f;  // the squared distance from it to the point
};

// The segment from `origin` to `origin + direction × range`.
ShotSegment shot_segment(Vec3 origin, Vec3 direction, float range);

// The point of the segment at parameter `t`: start + t × span.
Vec3 segment_point(const ShotSegment& segment, float t);

// The segment's approach to `p`. Meaningful only for a segment with a
// length; the caller tests `length2` first.
SegmentApproach segment_approach(const ShotSegment& segment, Vec3 p);

}  // namespace gw::sim
