// A scripted collision world for the guards' feet, step and sight code: a
// floor with a step and a gap, walls of two slide classes, a moving lift and
// sight blockers, answering by plain geometry and counting every query.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/guard_world.hpp"

namespace gw::test {

struct GroundCalls {
    int walk = 0, rays = 0, objects = 0, segments = 0, query_g = 0, body_lines = 0, lines_e = 0, lines_d = 0, cels = 0;
    int total() const { return walk + rays + objects + segments + query_g + body_lines + lines_e + lines_d + cels; }
};

// A wall across x = `x` (blocks every segment that crosses it between the heights).
struct XWall {
    float x = 0.0f;
    float y0 = -100.0f, y1 = 100.0f;
};

class GroundFake final : public ai::GuardWorld {
public:
    // The floor height under (x, z); none: a gap.
    std::function<std::optional<float>(float, float)> floor = [](float, float) { return std::optional<float>{0.0f}; };
    ai::WalkPush push{};
    std::vector<std::pair<Vec3, Vec3>> walk_args;
    std::vector<float> walk_steps;
    std::optional<ai::GroundMotion> lift;
    // Where the lift is: none means everywhere.
    std::function<bool(Vec3)> on_lift;
    std::vector<XWall> walls;             // block segment_clear, query_g, body_line_clear, ray_query_d
    std::vector<XWall> own_walls;         // block segment_clear only (the guard's own object)
    std::vector<ai::LineSurface> line_e;  // answers of ray_query_e in turn; past the end: `line_e_after`
    ai::LineSurface line_e_after{};
    std::uint8_t cel_answer = 2;
    float g = -9.8f;
    mutable GroundCalls calls;
    mutable std::vector<std::pair<Vec3, Vec3>> segments;

    float gravity() const override { return g; }
    ai::WalkPush walk_step(Vec3 start, Vec3 end, float step) const override {
        ++calls.walk;
        const_cast<GroundFake*>(this)->walk_args.emplace_back(start, end);
        const_cast<GroundFake*>(this)->walk_steps.push_back(step);
        return push;
    }
    ai::RayProbe cast_ray(Vec3 from, Vec3 to, bool, bool, bool) const override {
        ++calls.rays;
        const std::optional<float> f = floor(from.x, from.z);
        if (!f || *f > from.y || *f < to.y) return {};
        return {true, (from.y - *f) / (from.y - to.y)};
    }
    std::optional<ai::GroundMotion> object_query(Vec3 from, Vec3) const override {
        ++calls.objects;
        if (on_lift && !on_lift(from)) return std::nullopt;
        return lift;
    }
    bool segment_clear(Vec3 a, Vec3 b, std::uint32_t) const override {
        ++calls.segments;
        segments.emplace_back(a, b);
        return !crosses(walls, a, b) && !crosses(own_walls, a, b);
    }
    bool query_g(std::uint64_t, std::uint64_t, Vec3 a, Vec3 b, std::uint32_t) const override {
        ++calls.query_g;
        segments.emplace_back(a, b);
        return !crosses(walls, a, b);
    }
    bool body_line_clear(Vec3 a, Vec3 b) const override {
        ++calls.body_lines;
        return !crosses(walls, a, b);
    }
    ai::LineSurface ray_query_e(Vec3, Vec3) const override {
        const std::size_t k = static_cast<std::size_t>(calls.lines_e++);
        return k < line_e.size() ? line_e[k] : line_e_after;
    }
    bool ray_query_d(Vec3 a, Vec3 b, bool, bool) const override {
        ++calls.lines_d;
        return crosses(walls, a, b);
    }
    std::uint8_t segment_reaches_cel(std::uint64_t, Vec3, Vec3, std::uint64_t) const override {
        ++calls.cels;
        return cel_answer;
    }

    static bool crosses(const std::vector<XWall>& list, Vec3 a, Vec3 b) {
        for (const XWall& w : list) {
            if ((a.x - w.x) * (b.x - w.x) > 0.0f || a.x == b.x) continue;
            const float t = (w.x - a.x) / (b.x - a.x);
            const float y = a.y + t * (b.y - a.y);
            if (y >= w.y0 && y <= w.y1) return true;
        }
        return false;
    }
};

}  // namespace gw::test
