#include "support/app/demo_rooms.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

using namespace demo;

namespace {

// Cells of a room's sheets are this long at most, so the lamp's shading has
// corners enough to show.
constexpr float CELL = 5;
// The share of a box face's colour by the way it faces: ±x, ±y, ±z.
constexpr std::array<float, 3> FACE_SHARE{0.8f, 1.0f, 0.9f};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scaled(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

Colour times(Colour c, float k) {
    Colour out = c;
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(static_cast<float>(c[i]) * k), 0L, 255L));
    return out;
}

TestVertex vertex(Vec3 p, Colour colour) {
    TestVertex v;
    v.position = {p.x, p.y, p.z};
    v.uv = {p.x * 0.125f, p.z * 0.125f};
    v.colour = colour;
    v.normal = {0, 0, 0};  // the lamp is in the colours: no light of the renderer's adds to them
    return v;
}

// Bounds of the points, as a graphics box stores them: minimum then maximum.
class Bounds {
public:
    void add(Vec3 p) {
        lo_ = {std::min(lo_.x, p.x), std::min(lo_.y, p.y), std::min(lo_.z, p.z)};
        hi_ = {std::max(hi_.x, p.x), std::max(hi_.y, p.y), std::max(hi_.z, p.z)};
    }
    std::array<float, 6> box() const { return {lo_.x, lo_.y, lo_.z, hi_.x, hi_.y, hi_.z}; }

private:
    static constexpr float BIG = std::numeric_limits<float>::max();
    Vec3 lo_{BIG, BIG, BIG}, hi_{-BIG, -BIG, -BIG};
};

// A flat rectangle from `origin` spanned by the edges `u` and `v`.
struct Sheet {
    Vec3 origin, u, v;
    Colour colour;
};

// The sheet cut into cells, one strip per row of cells, each vertex lit by `lamp`.
void add_sheet(GfxBlockBuilder& b, const Sheet& s, Vec3 lamp) {
    const auto cells = [](Vec3 e) {
        const float length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(length / CELL)));
    };
    const std::size_t nu = cells(s.u), nv = cells(s.v);
    DmaChain chain;
    Bounds bounds;
    for (std::size_t j = 0; j < nv; ++j) {
        std::vector<TestVertex> row;
        for (std::size_t i = 0; i <= nu; ++i)
            for (const std::size_t dj : {0u, 1u}) {
                const Vec3 p = s.origin + scaled(s.u, static_cast<float>(i) / static_cast<float>(nu)) +
                               scaled(s.v, static_cast<float>(j + dj) / static_cast<float>(nv));
                row.push_back(vertex(p, lamp_lit(s.colour, p, lamp)));
                bounds.add(p);
            }
        chain.batch(0, row);
    }
    chain.ret();
    b.box(b.chain(std::move(chain)), bounds.box());
}

// A wall across x at `x` from z -half to +half, with a doorway when asked.
void add_cross_wall(std::vector<Sheet>& out, float x, bool doorway, Colour colour) {
    const float h = ROOM_HEIGHT, d = ROOM_HALF_DEPTH;
    if (!doorway) {
        out.push_back({{x, 0, -d}, {0, 0, 2 * d}, {0, h, 0}, colour});
        return;
    }
    const float w = DOOR_HALF_WIDTH;
    out.push_back({{x, 0, -d}, {0, 0, d - w}, {0, h, 0}, colour});
    out.push_back({{x, 0, w}, {0, 0, d - w}, {0, h, 0}, colour});
    out.push_back({{x, DOOR_HEIGHT, -w}, {0, 0, 2 * w}, {0, h - DOOR_HEIGHT, 0}, colour});
}

// The room's floor, ceiling and walls, the walls `inset` inside its box.
std::vector<Sheet> room_sheets(const RoomShape& room, float inset) {
    const float x0 = room.x0, x1 = x0 + ROOM_WIDTH, h = ROOM_HEIGHT, d = ROOM_HALF_DEPTH;
    const auto colour = [&room](Surface s) { return surface_colour(room.index, s); };
    std::vector<Sheet> out{
        {{x0, 0, -d}, {ROOM_WIDTH, 0, 0}, {0, 0, 2 * d}, colour(Surface::Floor)},
        {{x0, h, -d}, {ROOM_WIDTH, 0, 0}, {0, 0, 2 * d}, colour(Surface::Ceiling)},
        {{x0, 0, -d + inset}, {ROOM_WIDTH, 0, 0}, {0, h, 0}, colour(Surface::SouthWall)},
        {{x0, 0, d - inset}, {ROOM_WIDTH, 0, 0}, {0, h, 0}, colour(Surface::NorthWall)},
    };
    add_cross_wall(out, x0 + inset, room.west_door, colour(Surface::WestWall));
    add_cross_wall(out, x1 - inset, room.east_door, colour(Surface::EastWall));
    return out;
}

// The six faces of a box as four-vertex strips, each face's colour by the way it faces.
std::vector<std::vector<TestVertex>> box_faces(Vec3 lo, Vec3 hi, Colour colour) {
    std::vector<std::vector<TestVertex>> faces;
    const auto face = [&](std::array<Vec3, 4> corners, std::size_t axis) {
        std::vector<TestVertex> strip;
        for (const Vec3& p : corners) strip.push_back(vertex(p, times(colour, FACE_SHARE[axis])));
        faces.push_back(std::move(strip));
    };
    for (const float x : {lo.x, hi.x}) face({{{x, lo.y, lo.z}, {x, lo.y, hi.z}, {x, hi.y, lo.z}, {x, hi.y, hi.z}}}, 0);
    for (const float y : {lo.y, hi.y}) face({{{lo.x, y, lo.z}, {hi.x, y, lo.z}, {lo.x, y, hi.z}, {hi.x, y, hi.z}}}, 1);
    for (const float z : {lo.z, hi.z}) face({{{lo.x, lo.y, z}, {hi.x, lo.y, z}, {lo.x, hi.y, z}, {hi.x, hi.y, z}}}, 2);
    return faces;
}

}  // namespace

Colour surface_colour(std::size_t room, Surface surface) {
    const Colour base = SURFACE_COLOURS[static_cast<std::size_t>(surface)];
    // Each room turns the colour's channels round by its number.
    const std::size_t turn = room % 3;
    return {base[turn % 3], base[(turn + 1) % 3], base[(turn + 2) % 3], base[3]};
}

Colour lamp_lit(Colour colour, Vec3 at, Vec3 lamp) {
    const float dx = at.x - lamp.x, dy = at.y - lamp.y, dz = at.z - lamp.z;
    const float near = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy + dz * dz) / LAMP_REACH);
    return times(colour, SHADE_FLOOR + (1.0f - SHADE_FLOOR) * near);
}

Vec3 room_lamp(const RoomShape& room) { return {room.x0 + ROOM_WIDTH / 2, ROOM_HEIGHT - 0.2f, 0}; }

GfxBlockBuilder room_graphics(const RoomShape& room) {
    GfxBlockBuilder b;
    // Drawn a hair inside the box, so two neighbours' walls never share a plane.
    for (const Sheet& s : room_sheets(room, DRAWN_WALL_INSET)) add_sheet(b, s, room_lamp(room));
    return b;
}

Triangles room_collision(const RoomShape& room) {
    const Vec3 centre{room.x0 + ROOM_WIDTH / 2, ROOM_HEIGHT / 2, 0};
    Triangles out;
    // On the box itself: the collision data stores its corners exactly.
    for (const Sheet& s : room_sheets(room, 0)) {
        const Vec3 a = s.origin, b = s.origin + s.u, c = s.origin + s.u + s.v, d = s.origin + s.v;
        const Triangles q = quad(a, b, c, d);
        // Each face's front looks into the room, where the bodies are.
        const std::array<double, 3> n = front_normal(q.front());
        const double toward = n[0] * (centre.x - a.x) + n[1] * (centre.y - a.y) + n[2] * (centre.z - a.z);
        append(out, toward > 0 ? q : flipped(q));
    }
    return out;
}

GfxBlockBuilder box_graphics(Vec3 lo, Vec3 hi, Colour colour) {
    DmaChain chain;
    for (const std::vector<TestVertex>& face : box_faces(lo, hi, colour)) chain.batch(0, face);
    chain.ret();
    GfxBlockBuilder b;
    b.box(b.chain(std::move(chain)), {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z});
    return b;
}

GfxBlockBuilder guard_body_graphics() {
    const float w = GUARD_HALF_WIDTH, head = GUARD_HEAD_HALF;
    const std::array<std::tuple<Vec3, Vec3, Colour>, 3> parts{{
        {{-w, GUARD_FEET, -w * 0.6f}, {w, GUARD_HIP, w * 0.6f}, GUARD_LEGS},
        {{-w, GUARD_HIP, -w * 0.7f}, {w, GUARD_NECK, w * 0.7f}, GUARD_TORSO},
        {{-head, GUARD_NECK, -head}, {head, GUARD_TOP, head}, GUARD_HEAD},
    }};
    DmaChain chain;
    for (const auto& [lo, hi, colour] : parts)
        for (std::vector<TestVertex> face : box_faces(lo, hi, colour)) {
            for (TestVertex& v : face) {
                v.weight = 1.0f;
                v.bone_a = 0;
                v.bone_b = 0;
            }
            chain.skinned_batch(0, face);
        }
    chain.ret();
    GfxBlockBuilder b;
    b.box(b.chain(std::move(chain)), {-w, GUARD_FEET, -w, w, GUARD_TOP, w});
    b.skin({0});
    return b;
}

}  // namespace gw::test
