/*
 * Turns a level's breakable placements into records, breaks them and moves what falls off.
 * Building copies each entity's collision triangles, and for panes its render triangles as well,
 * so a later hit needs only the record. A hit marks the record first, then picks the sound, finds
 * the struck face and appends to the shared shard or debris list, which the tick step moves and
 * empties. The order and number of random draws are part of the behaviour: an added, dropped or
 * moved draw changes every result drawn after it.
 */
#include "game/objects/breakables.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/geometry.hpp"

namespace gw::objects {

namespace {

constexpr float TICK_SECONDS = 0.016666668f;
// About 25 ticks of movement, since the waiting time before a shard starts is not taken from it.
const float SHARD_LIFE = std::bit_cast<float>(0x3ED55556u);  // 0.41666669
// Added to the y velocity once per moving tick, and velocities are in units per tick, so ten ticks
// take off about 0.109.
const float SHARD_GRAVITY = -0.010888890f;
const float DEBRIS_GRAVITY = -std::bit_cast<float>(0x3B326751u);  // two units above 9.8 / 3600
// Scales signed 16-bit normal components: a stored 16384 becomes 1.0 and -8192 becomes -0.5.
constexpr float NORMAL_UNIT = 0.00006103515625f;                  // 2^-14

using world::add;
using world::cross;
using world::dot;
using world::scale;
using world::sub;

// A zero normal has no direction and would divide by zero, so it becomes straight up.
Vec3 unit_normal(Vec3 n) {
    const float length2 = dot(n, n);
    if (length2 == 0.0f) return {0.0f, 1.0f, 0.0f};
    const float length = std::sqrt(length2);
    return {n.x / length, n.y / length, n.z / length};
}

// The flag tells an empty set from one whose points lie at the origin; the first point sets both
// corners, so the zero defaults never widen the box.
struct Bounds {
    bool any = false;
    Vec3 lo, hi;
    void take(Vec3 p) {
        if (!any) {
            lo = hi = p;
            any = true;
            return;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};

// One component at or beyond the limit, or a NaN, which fails the comparison, rejects the whole
// box.
bool stored_box(const LevelEntity& e) {
    for (const float c : {e.box_min.x, e.box_min.y, e.box_min.z, e.box_max.x, e.box_max.y, e.box_max.z})
        if (!(std::fabs(c) < NO_BOX)) return false;
    return true;
}

// Prefers the entity's stored box and falls back to its collision triangles. With neither, the
// result holds no point, and the caller must check that before reading the corners.
Bounds world_box(const LevelEntity& e, const Mat4& m) {
    Bounds b;
    if (stored_box(e)) {
        // A turn can make any of the eight corners the outermost one, so transforming just the two
        // stored corners would give a wrong box.
        for (const float x : {e.box_min.x, e.box_max.x})
            for (const float y : {e.box_min.y, e.box_max.y})
                for (const float z : {e.box_min.z, e.box_max.z}) b.take(transform_point(m, {x, y, z}));
        return b;
    }
    if (!e.collision) return b;
    const auto points = e.collision->triangle_points();
    if (!points) return b;
    for (const TrianglePoints& t : *points)
        for (const Vec3f& p : t) b.take(transform_point(m, {p[0], p[1], p[2]}));
    return b;
}

PieceVertex piece_vertex(const GfxVertex& v) {
    return {{float(v.colour[0]), float(v.colour[1]), float(v.colour[2]), float(v.colour[3])},
            {v.position[0], v.position[1], v.position[2]},
            v.uv};
}

struct DebrisRow {
    std::uint32_t model = 0;
    float speed = 0.0f;
    float spin = 0.0f;
    std::uint32_t life = 0;
};

constexpr float PI_8 = 0.39269909f, PI_4 = 0.78539819f, PI = 3.1415927f;
// Indexed by material class, so the position of a row is its meaning. An empty row has model 0,
// which makes no chunks and no draws.
constexpr std::array<DebrisRow, 23> DEBRIS_ROWS = {{
    {},
    {},
    {},
    {0x0200012B, 6.2f, PI_8, 55},
    {0x0200012B, 6.2f, PI_8, 55},
    {0x020001FF, 6.2f, PI_8, 55},
    {0x020001FF, 6.2f, PI_8, 55},
    {0x0200012A, 2.2f, PI_4, 55},
    {},
    {0x02000200, 2.2f, PI_4, 55},
    {0x0200012C, 6.2f, PI_4, 55},
    {0x020001FE, 2.2f, PI_4, 55},
    {0x02000220, 6.2f, PI_8, 35},
    {0x02000220, 6.2f, PI_8, 35},
    {0x02000220, 6.2f, PI_8, 35},
    {0x0200012D, 2.2f, PI_4, 55},
    {0x0200012D, 6.2f, PI, 55},
    {0x0200012C, 6.2f, PI_4, 55},
    {0x0200012C, 6.2f, PI, 55},
    {0x0200012A, 2.2f, PI_4, 55},
    {},
    {},
    {},
}};

PieceVertex lerp(const PieceVertex& a, const PieceVertex& b, float t) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    PieceVertex m;
    for (std::size_t k = 0; k < 4; ++k) m.colour[k] = mix(a.colour[k], b.colour[k]);
    for (std::size_t k = 0; k < 2; ++k) m.uv[k] = mix(a.uv[k], b.uv[k]);
    m.position = {mix(a.position.x, b.position.x), mix(a.position.y, b.position.y), mix(a.position.z, b.position.z)};
    return m;
}

}  // namespace

std::vector<BreakTriangle> packet_triangles(const CollisionData& mesh) {
    std::vector<BreakTriangle> out;
    const auto value = [&](std::uint64_t at) -> float {
        // The cast restores the sign of the 16-bit value, so 0xFFFF reads as -1.
        return at < mesh.pool.size() ? float(static_cast<std::int16_t>(mesh.pool[at])) : 0.0f;
    };
    for (const CollisionNode& node : mesh.nodes) {
        const auto* leaf = std::get_if<CollisionLeaf>(&node.kind);
        if (leaf == nullptr) continue;
        // A leaf's record indices count from its block, 32 values per block: block 3 starts at
        // value 96.
        const std::uint64_t base = std::uint64_t{leaf->block} * 32;
        const Vec3 offset{node.offset[0], node.offset[1], node.offset[2]};
        for (std::size_t t = leaf->first; t < leaf->end; ++t) {
            // Every leaf may claim a whole 16-bit range; the same bound as the
            // expansion keeps a hostile mesh from asking for billions.
            if (out.size() >= CollisionData::MAX_TRIANGLES) return out;
            // A missing record becomes four zero indices, so the triangle is still appended, with
            // its corners and normal all read from the start of the block.
            const std::array<std::uint16_t, 4> record =
                t < mesh.triangle_records.size() ? mesh.triangle_records[t] : std::array<std::uint16_t, 4>{};
            BreakTriangle tri;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint64_t at = base + record[k];
                // Each index names the first of three consecutive values. With offset 10 and scale
                // 0.5, a stored 6 becomes 13.
                tri.corners[k] = {offset.x + node.scale * value(at), offset.y + node.scale * value(at + 1),
                                  offset.z + node.scale * value(at + 2)};
            }
            const std::uint64_t n = base + record[3];
            // The normal is a direction, so the node's offset and scale are left out.
            tri.normal = {value(n) * NORMAL_UNIT, value(n + 1) * NORMAL_UNIT, value(n + 2) * NORMAL_UNIT};
            tri.material = t < mesh.materials.size() ? mesh.materials[t] : 0;
            out.push_back(tri);
        }
    }
    return out;
}

std::vector<BreakPiece> render_pieces(const Ps2Gfx& graphics) {
    std::vector<BreakPiece> out;
    for (const GfxPacket& packet : graphics.packets) {
        for (const GfxBatch& strip : packet.batches) {
            const std::vector<GfxVertex>& v = strip.vertices;
            // Each vertex from the third on closes a triangle with the two before it, so a strip
            // of five gives up to three and a strip of two gives none.
            for (std::size_t j = 2; j < v.size(); ++j) {
                const std::uint16_t mark = static_cast<std::uint16_t>(v[j].flag & 0xFFFF);
                // Skinned batches mark a restart in the top bit alone, the others with the full
                // 16-bit value. The mark drops only the triangle that ends at this vertex; the
                // vertex still serves the next two.
                const bool restart = strip.skinned != 0 ? (mark & 0x8000) != 0 : mark == 0xFFFF;
                if (restart) continue;
                // The batches keep no texture mode, so every piece carries
                // texture value 0; only drawing reads it.
                out.push_back({{piece_vertex(v[j - 2]), piece_vertex(v[j - 1]), piece_vertex(v[j])}, 0});
            }
        }
    }
    return out;
}

Breakables Breakables::build(const Level& level) {
    Breakables out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    const std::vector<Placement>& placements = level.parts[*primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != BREAKABLE_PLACEMENT_KIND) continue;
        Breakable b;
        b.placement = i;
        b.transform = placed_turn(p.angles, p.position);
        const std::optional<std::uint32_t> mask = p.find_param(2);
        // The parameter is stored inverted: 0x0005 becomes 0xFFFA. Zero or a missing parameter
        // stays 0 instead of turning into 0xFFFF.
        b.immune_mask = mask && *mask != 0 ? static_cast<std::uint16_t>(~*mask & 0xFFFF) : 0;
        b.kind = static_cast<std::uint8_t>(p.param(0) & 0xFF);
        b.health = float(static_cast<std::int32_t>(p.param(1)));
        if (const std::optional<EntityRef> ref = level.entity_of_placement(*primary, p)) {
            const LevelEntity& e = level.parts[ref->part].entities[ref->entity];
            // Without any point the record keeps its default box instead of taking over unset
            // corners.
            if (const Bounds box = world_box(e, b.transform); box.any) {
                b.box_min = box.lo;
                b.box_max = box.hi;
            }
            if (e.collision) b.triangles = packet_triangles(*e.collision);
            if (b.kind == BREAKABLE_PANE) b.pieces = render_pieces(e.graphics);
            // The entity's own id is used only if it resolves back to this same entity. Otherwise
            // the id is built from the position in the level with the top bit set: part 2, entity
            // 5 gives 0x80020005.
            const std::optional<EntityRef> back = e.id != -1 ? level.resolve(e.id) : std::nullopt;
            b.object_id = back == ref ? static_cast<std::uint32_t>(e.id)
                                      : 0x80000000u + static_cast<std::uint32_t>(ref->part) * 65536u +
                                            static_cast<std::uint32_t>(ref->entity);
            b.entity_flagged = (e.flags & 0x410u) != 0 ? 1 : 0;
        }
        // A placement without an entity is kept too; it has no triangles, so a hit breaks it and
        // reports nothing.
        out.items.push_back(std::move(b));
    }
    return out;
}

std::optional<BreakHit> Breakables::hit(std::size_t index, const Vec3& start, const Vec3& end, Rng& rng,
                                        const std::optional<BreakGuardContext>& guards) {
    Breakable& item = items[index];
    if (item.broken == 1) return std::nullopt;
    // Marked before any of the returns below, so even a hit that reports nothing breaks the item,
    // and a second hit makes no draws.
    item.broken = 1;
    item.broken_frame = frame;

    const auto choose_sound = [&]() -> std::uint16_t {
        if (item.kind == BREAKABLE_PANE) return SOUND_GLASS;
        rng.step();
        // The mask clears the lowest bit, leaving 32768 even values, of which 13435 are below the
        // limit: about 41 percent for the first sound if the bits are evenly spread.
        return (rng.b & 0xFFFEu) < 26870u ? SOUND_BREAK_A : SOUND_BREAK_B;
    };
    const Vec3 centre = scale(add(item.box_min, item.box_max), 0.5f);
    BreakHit result{item.link, item.placement, centre, 0, item.kind};
    // A linked item ends here: it gives a sound and its box centre, but alerts no guard and throws
    // no pieces.
    if (item.link) {
        result.sound = choose_sound();
        return result;
    }
    // Tested before the sound is chosen, so an item without triangles uses no draw.
    if (item.triangles.empty()) return std::nullopt;
    result.sound = choose_sound();

    if (item.kind != BREAKABLE_PANE && guards && guards->mode != 2 && (guards->mode & 1) == 0 &&
        guards->level_id == ALERT_LEVEL) {
        for (std::size_t g = 0; g < guards->guards.size(); ++g) {
            const BreakGuard& guard = guards->guards[g];
            if (guard.active != 1 || guard.type != ALERT_GUARD_TYPE) continue;
            if (guard.hit_points <= 0.0f) break;
            // Drawn even when there is no message list, so the sequence does not depend on whether
            // the caller collects messages. Two bits of the draw pick a kind from 0x40 to 0x43.
            rng.step();
            if (guards->messages != nullptr) guards->messages->push_back({g, 0x40u + ((rng.b >> 14) & 3u)});
        }
    }

    const Vec3 position = item.position();
    const Vec3 rel = sub(start, position);
    const Vec3 dir = sub(end, start);
    const BreakTriangle* struck = nullptr;
    float best = 0.0f;
    for (const BreakTriangle& tri : item.triangles) {
        // Only faces turned against the direction of the shot can be struck; one seen from behind
        // or edge-on is passed over.
        if (dot(tri.normal, dir) >= 0.0f) continue;
        const Vec3 e1 = sub(tri.corners[1], tri.corners[0]);
        const Vec3 e2 = sub(tri.corners[2], tri.corners[0]);
        const Vec3 pv = cross(dir, e2);
        const float det = dot(e1, pv);
        // A segment nearly parallel to the triangle's plane would make the division below blow up.
        if (std::fabs(det) < 1e-9f) continue;
        const float inv = 1.0f / det;
        const Vec3 tv = sub(rel, tri.corners[0]);
        const float u = dot(tv, pv) * inv;
        const Vec3 qv = cross(tv, e1);
        const float v = dot(dir, qv) * inv;
        const float t = dot(e2, qv) * inv;
        // u and v place the crossing inside the triangle, and t is the fraction of the way from
        // start to end, so a face beyond the end is not struck. Written as a negation, the test
        // also rejects NaN.
        if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f && t >= 0.0f && t <= 1.0f)) continue;
        if (struck == nullptr || t < best) {
            struck = &tri;
            best = t;
        }
    }
    // When the segment meets no face, as may happen with a pane worn down by contact, the first
    // triangle lends its normal and material and the box centre serves as the point of impact.
    const BreakTriangle& chosen = struck != nullptr ? *struck : item.triangles.front();
    const Vec3 hit_point = struck != nullptr ? add(position, add(rel, scale(dir, best))) : centre;
    const Vec3 normal = unit_normal(chosen.normal);

    if (item.kind == BREAKABLE_PANE) {
        // One budget for the whole pane: each piece gets what the earlier ones left. The call
        // never makes more than it is given, so the unsigned subtraction cannot wrap.
        std::size_t left = MAX_SHARDS_PER_HIT;
        for (const BreakPiece& piece : item.pieces) {
            if (left == 0) break;
            left -= hit_children(shards, piece, position, hit_point, normal, rng, left);
        }
    } else {
        // The low six bits give the class, and class 0 is treated as 16. The struck face decides
        // it for all triangles, so every chunk of one hit has the same model.
        const std::uint8_t material = chosen.material & 0x3F;
        spawn_material_debris(debris, item.triangles, position, material == 0 ? 16 : material, rng);
    }
    return result;
}

std::size_t Breakables::hit_children(std::vector<BreakShard>& shards, const BreakPiece& piece, const Vec3& position,
                                     const Vec3& hit_point, const Vec3& normal, Rng& rng, std::size_t limit) {
    // Depth first with an explicit stack: the (b, m, o) half is cut and
    // emitted before the (m, a, o) half, as the draws must follow.
    std::vector<std::array<PieceVertex, 3>> stack{piece.vertices};
    std::size_t made = 0;
    while (!stack.empty() && made < limit) {
        const std::array<PieceVertex, 3> v = stack.back();
        stack.pop_back();
        const Vec3 p0 = v[0].position, p1 = v[1].position, p2 = v[2].position;
        const Vec3 c{((p0.x + p1.x) + p2.x) / 3.0f, ((p0.y + p1.y) + p2.y) / 3.0f, ((p0.z + p1.z) + p2.z) / 3.0f};
        const Vec3 w = add(position, c);
        const float d2 = distance2(hit_point, w);
        const float e01 = distance2(p0, p1), e12 = distance2(p1, p2), e20 = distance2(p2, p0);
        // Not finite: no edge would ever fit the limit and the cutting would
        // never end, so such a triangle makes nothing.
        if (!std::isfinite(d2) || !std::isfinite(e01) || !std::isfinite(e12) || !std::isfinite(e20)) continue;
        // The largest squared edge a shard may have, growing with distance: at d2 = 8 it is 4, so
        // edges up to 2 pass. The bounds keep it between 0.5 near the impact and 100 far away.
        const float limit_sq = std::min(std::max(d2 * 0.5f, 0.5f), 100.0f);
        const float longest = std::max(std::max(e01, e12), e20);
        if (longest <= limit_sq) {
            // A finished shard costs three draws and a cut costs one. Separate declarators run
            // from left to right, which keeps the three in order.
            const float r1 = rng.next_unit(), r2 = rng.next_unit(), r3 = rng.next_unit();
            const float k = d2 * 10.0f;
            const float dist = std::sqrt(d2);
            // Speed falls off with distance but is capped at 0.1 per tick, which applies within
            // 1.25 units of the impact; at 5 units it is 0.025.
            const float s = std::min(0.125f / dist, 0.1f);
            BreakShard shard;
            // Corners are stored relative to the centroid, so that the shard can turn about its
            // own middle while only the centre moves.
            for (std::size_t i = 0; i < 3; ++i) shard.vertices[i] = {v[i].colour, v[i].uv, sub(v[i].position, c)};
            shard.centre = w;
            shard.velocity = scale(normal, s);
            shard.spin = {(r1 - 0.5f) / k, (r2 - 0.5f) / k, (r3 - 0.5f) / k};
            shard.life = SHARD_LIFE;
            // Works out to a quarter of a second per unit of distance, so the break spreads
            // outwards: a shard 4 units away waits about one second.
            shard.delay = (dist * TICK_SECONDS) * 15.0f;
            shard.texture = piece.texture;
            shards.push_back(shard);
            ++made;
            continue;
        }
        std::size_t ia, ib, io;
        // ia and ib are the ends of the longest edge and io is the corner opposite. On equal
        // lengths e12 goes before e20 and e20 before e01; another order would cut different shards
        // from the same draws.
        if (e12 >= e01 && e12 >= e20) {
            ia = 2, ib = 1, io = 0;
        } else if (e20 < std::max(e01, e12)) {
            ia = 1, ib = 0, io = 2;
        } else {
            ia = 0, ib = 2, io = 1;
        }
        // For a draw from 0 to 1 the cut lies between a quarter and three quarters of the edge, so
        // neither half is a sliver and the edges shrink with each round.
        const float t = 0.5f * rng.next_unit() + 0.25f;
        const PieceVertex m = lerp(v[ia], v[ib], t);
        stack.push_back({m, v[ia], v[io]});
        stack.push_back({v[ib], m, v[io]});
    }
    return made;
}

void spawn_material_debris(std::vector<BreakDebris>& debris, std::span<const BreakTriangle> triangles,
                           const Vec3& position, std::uint8_t material_class, Rng& rng) {
    // The class may be as high as 63 while the table has 23 rows, so the bound must come before
    // the lookup.
    if (triangles.empty() || material_class >= DEBRIS_ROWS.size()) return;
    const DebrisRow& row = DEBRIS_ROWS[material_class];
    if (row.model == 0) return;
    const std::uint32_t half = row.life / 2;
    for (const BreakTriangle& tri : triangles) {
        BreakDebris d;
        d.model = row.model;
        d.scale = rng.below(0.1f) + 0.4f;
        // Half the row's life plus a draw below that half: for 55 ticks, 27 plus a draw below 27.
        d.life = half + rng.below_int(half);
        // These three results are thrown away, since the velocity comes from the normal, but the
        // draws move the generator on; without them the spins below would take other values.
        for (int k = 0; k < 3; ++k) (void)rng.centered(row.speed);
        d.spin.x = rng.centered(row.spin);
        d.spin.y = rng.centered(row.spin);
        d.spin.z = rng.centered(row.spin);
        const Vec3 sum = add(add(tri.corners[0], tri.corners[1]), tri.corners[2]);
        d.position = add({sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f}, position);
        // Half the row's speed, turned from seconds into ticks: 6.2 gives about 0.052 per tick
        // along the normal.
        d.velocity = scale(tri.normal, (0.5f * row.speed) * TICK_SECONDS);
        debris.push_back(d);
    }
}

void Breakables::step_pieces() {
    for (BreakShard& s : shards) {
        if (!(s.life > 0.0f)) continue;
        // A waiting shard neither moves nor ages, so its full life begins once the delay has run
        // out.
        if (s.delay > 0.0f) {
            s.delay -= TICK_SECONDS;
            continue;
        }
        // The position moves before gravity is added, so the first moving tick uses the launch
        // velocity unchanged.
        s.centre = add(s.centre, s.velocity);
        s.rotation = add(s.rotation, s.spin);
        s.velocity.y += SHARD_GRAVITY;
        s.life -= TICK_SECONDS;
    }
    std::erase_if(shards, [](const BreakShard& s) { return !(s.life > 0.0f); });
    // A chunk leaves in the tick that finds it without life or alpha to lose.
    std::size_t kept = 0;
    // Survivors are moved down in place and keep their order. The write index never passes the
    // element being read, so no chunk is overwritten before its turn.
    for (BreakDebris& d : debris) {
        if (d.life == 0 || d.alpha < 2) continue;
        d.alpha = static_cast<std::uint8_t>(d.alpha - 1);
        d.life -= 1;
        d.position = add(d.position, d.velocity);
        d.rotation = add(d.rotation, d.spin);
        d.velocity.y += DEBRIS_GRAVITY;
        debris[kept++] = d;
    }
    debris.resize(kept);
}

Breakables::Breakables() = default;
Breakables::Breakables(const Breakables&) = default;
Breakables& Breakables::operator=(const Breakables&) = default;
Breakables::Breakables(Breakables&&) noexcept = default;
Breakables& Breakables::operator=(Breakables&&) noexcept = default;
Breakables::~Breakables() = default;

}  // namespace gw::objects
