/*
 * Builds volumes, currents and bodies from the placements of a level's primary part, then steps
 * and collides the bodies. The build order matters: currents attach to finished volumes, and
 * bodies copy their volume's current index. A step adds lift and flow to a body's impulse and
 * twist, then integrates and clears them; a collision turns gathered contacts and the world's push
 * into twist that the next step uses up. Shape 0 is the one that integration moves through space,
 * while the other shapes only turn there and are pulled back upright. The resulting transforms
 * leave through world_objects.
 */
#include "game/world/rigid_bodies.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/host_libm.hpp"
#include "formats/level/placement_tags.hpp"
#include "game/world/entity_lookup.hpp"
#include "game/world/geometry.hpp"
#include "game/world/tick_length.hpp"
#include "game/world/world.hpp"

namespace gw::world {

namespace {

constexpr float INERTIA_TWELFTH = 0.083333336f;
constexpr std::uint32_t KIND_WORD_POOL = 0xC023;   // a volume whose top is its surface
constexpr std::uint32_t KIND_WORD_DEPTH = 0xC047;  // a volume without a surface
constexpr std::uint8_t KIND_CURRENT = 0xDF;
constexpr std::uint8_t KIND_BODY = 0xD8;
constexpr std::uint32_t SOUND_SHAPE_0 = 0x2D8890;
constexpr std::uint32_t SOUND_OTHER_SHAPES = 0x2D6200;
constexpr std::uint16_t FLAG_STEPPED = 0x20;

bool in_box(const Vec3& p, const Vec3& min, const Vec3& max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// The volumes holding a point, visited in index order, as a scan of every
// volume meets them, but skipping whole blocks of volumes at a time: each
// block of consecutive volumes keeps the box around all of them, and a
// volume holds only points inside its block's box (in_box only compares). A
// volume with a NaN bound holds no point and is left out.
class VolumeIndex {
public:
    struct Holding {
        std::optional<std::size_t> first;  // the lowest index holding the point
        std::size_t count = 0;             // how many hold it, counted up to the asked limit
    };

    explicit VolumeIndex(const std::vector<Volume>& volumes) {
        order_.reserve(volumes.size());
        // NaN boxes must go before the blocks are grown: std::min and std::max keep or lose a NaN
        // depending on argument order, and a spoilt block box would hide its other volumes.
        for (std::size_t i = 0; i < volumes.size(); ++i)
            if (!has_nan(volumes[i].min) && !has_nan(volumes[i].max)) order_.push_back(i);
        for (std::size_t i = 0; i < order_.size(); ++i) {
            const Volume& v = volumes[order_[i]];
            // Block b covers positions 8b to 8b + 7 of order_, so 20 volumes make three blocks and
            // the last covers 16 to 19. holding relies on the same arithmetic.
            if (i % BLOCK == 0) {
                blocks_.push_back({v.min, v.max});
                continue;
            }
            Block& b = blocks_.back();
            b.min = {std::min(b.min.x, v.min.x), std::min(b.min.y, v.min.y), std::min(b.min.z, v.min.z)};
            b.max = {std::max(b.max.x, v.max.x), std::max(b.max.y, v.max.y), std::max(b.max.z, v.max.z)};
        }
    }

    // Stops at `limit` holders: the first is all a current needs, and a
    // second is all a body needs to count as in two or more.
    Holding holding(const std::vector<Volume>& volumes, const Vec3& p, std::size_t limit) const {
        Holding h;
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            if (!in_box(p, blocks_[b].min, blocks_[b].max)) continue;
            for (std::size_t i = b * BLOCK; i < std::min(order_.size(), (b + 1) * BLOCK); ++i) {
                const Volume& v = volumes[order_[i]];
                if (!in_box(p, v.min, v.max)) continue;
                // order_ ascends, so the first holder met is also the one with the lowest index.
                if (!h.first) h.first = order_[i];
                if (++h.count == limit) return h;
            }
        }
        return h;
    }

private:
    static constexpr std::size_t BLOCK = 8;
    struct Block {
        Vec3 min, max;
    };
    static bool has_nan(const Vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
    std::vector<std::size_t> order_;  // the volumes without a NaN bound, in index order
    std::vector<Block> blocks_;
};

// Parameters 0 and 3 are signed in the level data, like kind 228's value.
float signed_param(std::uint32_t value) { return static_cast<float>(static_cast<std::int32_t>(value)); }

// A zero inertia term turns freely about nothing: its reciprocal is 0, so no
// twist can make the body spin infinitely fast about that axis.
float reciprocal_or_zero(float f) { return f == 0.0f ? 0.0f : 1.0f / f; }

// The cell World::cell_at finds for `p`, and how many candidates it listed.
struct BodyCell {
    std::optional<std::uint64_t> cell;
    std::size_t candidates = 0;
};
BodyCell locate(const World& world, Vec3 p) {
    const CellLookup at = world.cell_at(p);
    return {at.cell, at.candidates.size()};
}

// Each row of the rotation dotted with v.
Vec3 rotate(const std::array<float, 9>& r, Vec3 v) {
    // The rows are the body's own axes in world terms, so this turns a world vector into body
    // axes; rotate_back undoes it.
    return {dot({r[0], r[1], r[2]}, v), dot({r[3], r[4], r[5]}, v), dot({r[6], r[7], r[8]}, v)};
}
// The transpose of the rotation times v.
Vec3 rotate_back(const std::array<float, 9>& r, Vec3 v) {
    return {(r[0] * v.x + r[3] * v.y) + r[6] * v.z, (r[1] * v.x + r[4] * v.y) + r[7] * v.z,
            (r[2] * v.x + r[5] * v.y) + r[8] * v.z};
}

// A NaN fails both comparisons and passes through unchanged.
float clamp4(float f) {
    if (f > 4.0f) return 4.0f;
    if (f < -4.0f) return -4.0f;
    return f;
}

// A NaN component counts as not above, so it cannot by itself make the answer true.
bool any_above(Vec3 v, float limit) {
    return std::fabs(v.x) > limit || std::fabs(v.y) > limit || std::fabs(v.z) > limit;
}

// Hamilton product a ⊗ b.
Quat hamilton(const Quat& a, const Quat& b) {
    // As a rotation the product turns by b first and then by a, which is why integrate puts the
    // new turn on the left: spin is about world axes.
    Quat q;
    q.w = ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z;
    q.x = ((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y;
    q.y = ((a.w * b.y - a.x * b.z) + a.y * b.w) + a.z * b.x;
    q.z = ((a.w * b.z + a.x * b.y) - a.y * b.x) + a.z * b.w;
    return q;
}

// Row i is where the body's axis i points in the world; the diagonal terms hold for a unit
// quaternion only. A quarter turn about +y has w = y = 0.7071, so the first row becomes (0, 0, -1)
// and the middle row stays (0, 1, 0).
std::array<float, 9> rotation_of(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    return {2.0f * (w * w + x * x) - 1.0f, 2.0f * (x * y + w * z),        2.0f * (x * z - w * y),
            2.0f * (x * y - w * z),        2.0f * (w * w + y * y) - 1.0f, 2.0f * (y * z + w * x),
            2.0f * (x * z + w * y),        2.0f * (y * z - w * x),        2.0f * (w * w + z * z) - 1.0f};
}

}  // namespace

// Without a primary part the result is empty. With a world, a body's volume is found through its
// cell; with a null world, through the volume boxes alone.
RigidBodies RigidBodies::build(const Level& level, const World* world) {
    RigidBodies out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    const std::vector<Placement>& placements = level.parts[*primary].placements;

    // One walk over the placements finds the volumes and notes, in placement
    // order, the currents and the bodies that the two loops below build.
    std::vector<std::size_t> current_at, body_at;
    for (std::size_t p = 0; p < placements.size(); ++p) {
        const Placement& placement = placements[p];
        if (placement.kind() == KIND_CURRENT) current_at.push_back(p);
        if (placement.kind() == KIND_BODY) body_at.push_back(p);
        const std::uint32_t word = placement.kind_word & 0xFFFF;
        if (word != KIND_WORD_POOL && word != KIND_WORD_DEPTH) continue;
        const auto resolved = objects::resolve_entity(level, *primary, placement);
        if (!resolved) continue;
        Volume v;
        // This holds the placement's index; the loop over the currents uses it to get back to the
        // placement of the volume.
        v.cell = static_cast<std::uint32_t>(p);
        v.min = resolved->entity->box_min;
        v.max = resolved->entity->box_max;
        // At -500 the surface lies below any body that is higher than that, so step gives such a
        // body no lift in a volume of this kind.
        v.surface = word == KIND_WORD_POOL ? v.max.y : -500.0f;
        out.volumes.push_back(v);
    }

    // The volumes do not move from here on; only their current changes.
    const VolumeIndex volume_index(out.volumes);
    for (const std::size_t at : current_at) {
        const Placement& placement = placements[at];
        const std::optional<std::size_t> holder = volume_index.holding(out.volumes, placement.position, 1).first;
        // A volume takes one current, from the first placement that lies in it and passes the
        // checks; later ones are dropped, as are currents outside every volume.
        if (!holder || out.volumes[*holder].has_current != 0) continue;
        Volume* const volume = &out.volumes[*holder];
        const Placement& pool = placements[volume->cell];
        const auto resolved = objects::resolve_entity(level, *primary, pool);
        // The radius is inverted further down, so zero and negative values are turned away here;
        // the negated test turns away NaN as well.
        if (!resolved || !(resolved->entity->bounds_radius > 0.0f)) continue;
        const LevelEntity& object = *resolved->entity;

        const Mat4 m = rotation_from_angles(pool.angles, pool.position);
        Vec3 lo = empty_box_min(), hi = empty_box_max();
        // A turned box can have its extremes at any corner, so all eight are carried over. Bits 0,
        // 1 and 2 choose the maximum of x, y and z: corner 5 is max x, min y, max z.
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 c{(corner & 1) != 0 ? object.box_max.x : object.box_min.x,
                         (corner & 2) != 0 ? object.box_max.y : object.box_min.y,
                         (corner & 4) != 0 ? object.box_max.z : object.box_min.z};
            const Vec3 t = transform_point(m, c);
            lo = {min_number(lo.x, t.x), min_number(lo.y, t.y), min_number(lo.z, t.z)};
            hi = {max_number(hi.x, t.x), max_number(hi.y, t.y), max_number(hi.z, t.z)};
        }
        Current current;
        current.origin = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        // (sin b, -sin a cos b, cos a cos b) for the first two angles a and b:
        // the third axis of the placement's rotation.
        const Mat4 turn = rotation_from_angles(placement.angles, {});
        current.direction = {turn[2][0], turn[2][1], turn[2][2]};
        const std::optional<std::uint32_t> p3 = PlacementTags<4>(placement).find(3);
        // The parameter counts tenths: 15 gives 1.5. When it is absent the strength is 0 and
        // flow_of returns no flow, though the volume still counts as having a current.
        const float w = p3 ? signed_param(*p3) * 0.1f : 0.0f;
        current.strength = w;
        current.active = w;
        current.inverse_extent = 1.0f / object.bounds_radius;
        volume->has_current = 1;
        // Read before the push_back below, the size is the index the new current will get.
        volume->current = out.currents.size();
        out.currents.push_back(current);
    }

    for (const std::size_t p : body_at) {
        const Placement& placement = placements[p];
        const auto resolved = objects::resolve_entity(level, *primary, placement);
        if (!resolved) continue;
        const LevelEntity& object = *resolved->entity;
        const PlacementTags<5> tags(placement);
        RigidBody body;
        body.shape = static_cast<std::uint16_t>(tags[2]);
        const std::optional<std::uint32_t> p0 = tags.find(0);
        // A missing or zero parameter means mass 3. One with its top bit set reads as negative,
        // which makes the inertia of a box with any size negative and fails the check below.
        body.mass = p0 && *p0 != 0 ? signed_param(*p0) : 3.0f;
        const Vec3 size = sub(object.box_max, object.box_min);
        const float sx2 = size.x * size.x, sy2 = size.y * size.y, sz2 = size.z * size.z;
        // Moments of a solid box about its middle, m(y² + z²)/12 and so on. Mass 3 and size 2 by 1
        // by 2 give 1.25, 2 and 1.25, which pass the check: no real solid has one moment above the
        // sum of the other two.
        const std::array<float, 3> inertia{body.mass * (sy2 + sz2) * INERTIA_TWELFTH,
                                           body.mass * (sx2 + sz2) * INERTIA_TWELFTH,
                                           body.mass * (sx2 + sy2) * INERTIA_TWELFTH};
        // A NaN term fails every comparison, so it fails the check.
        const bool valid = inertia[0] >= 0.0f && inertia[1] >= 0.0f && inertia[2] >= 0.0f &&
                           inertia[0] <= inertia[1] + inertia[2] && inertia[1] <= inertia[0] + inertia[2] &&
                           inertia[2] <= inertia[0] + inertia[1];
        if (valid) {
            body.inertia = inertia;
            body.inverse_mass = 1.0f / body.mass;
            for (std::size_t i = 0; i < 3; ++i) body.inverse_inertia[i] = reciprocal_or_zero(inertia[i]);
            body.sound = body.shape == 0 ? SOUND_SHAPE_0 : SOUND_OTHER_SHAPES;
        } else {
            body.mass = 0.0f;
        }
        body.inertia_valid = valid ? 1 : 0;

        // Shapes 0 and 3 take the bounding radius, 2 and 4 the shorter horizontal side, and the
        // rest half the horizontal diagonal: a 3 by 4 base gives 2.5.
        if (body.shape == 0 || body.shape == 3)
            body.radius = object.bounds_radius;
        else if (body.shape == 2 || body.shape == 4)
            body.radius = std::min(size.x, size.z);
        else
            body.radius = 0.5f * std::sqrt(sx2 + sz2);

        const Vec3 centre =
            transform_point(rotation_from_angles(placement.angles, placement.position), object.bounds_centre);
        const Volume* volume = nullptr;
        // multi_volume_count follows the way of looking up: candidate cells with a world, volume
        // boxes without one. Two or more count the body once.
        if (world != nullptr) {
            const BodyCell at = locate(*world, centre);
            if (at.cell) {
                for (const Volume& v : out.volumes) {
                    if (v.kind == 1 && v.cell == *at.cell) {
                        volume = &v;
                        break;
                    }
                }
            }
            if (at.candidates >= 2) ++out.multi_volume_count;
        } else {
            const VolumeIndex::Holding holding = volume_index.holding(out.volumes, centre, 2);
            if (holding.first) volume = &out.volumes[*holding.first];
            if (holding.count >= 2) ++out.multi_volume_count;
        }
        if (volume != nullptr) {
            // These are copies, so the currents must already be attached to the volumes, and a
            // later change to a volume does not reach the body. A body outside every volume keeps
            // its defaults.
            body.in_current = volume->has_current;
            body.current = volume->current;
            body.volume_kind = volume->kind;
            body.volume_cell = volume->cell;
            body.in_volume = 1;
            body.surface = volume->surface;
            body.top = volume->max.y;
        }

        // The body starts at rest: `anchor` is its velocity.
        body.position = placement.position;
        // This is how far the bottom of the model's box lies from the model's origin; step and
        // world_contacts use it to place the body's foot.
        body.lever = std::fabs(object.box_min.y);
        body.object_id = object.id;
        body.model = resolved->model_id;
        const std::optional<std::uint32_t> p4 = tags.find(4);
        body.impact_param = p4 && *p4 != 0 ? *p4 : 0xFFFFu;
        body.bounce = body.shape == 0 ? -0.5f : -0.75f;
        body.linear_damping_time = body.shape == 0 ? 1.0f : 0.0f;
        body.angular_damping_time = body.shape == 0 ? 31.0f : body.shape == 3 ? 250.0f : 25.0f;
        body.local_centre = object.bounds_centre;
        body.model_radius = object.bounds_radius;
        body.placement_index = static_cast<std::uint16_t>(p);
        body.contact_mode = body.shape == 0 ? 0x101 : 0;
        body.param3 = static_cast<std::uint8_t>(tags[3] & 0xFF);
        out.bodies.push_back(std::move(body));
    }
    return out;
}

Vec3 RigidBodies::flow_of(const Current& current, Vec3 p) const {
    if (current.active == 0.0f) return {};
    const float d = dot(sub(p, current.origin), current.direction);
    // The flow grows along the direction, from nothing one radius before the origin to full one
    // radius past it. With speed 2, strength 1 and radius 10, d = -10 gives 0, d = 0 gives 1 and d
    // = 10 gives 2. Further back than one radius the factor turns negative and the flow reverses.
    const float s = std::fabs(current.speed) * ((d * current.inverse_extent + 1.0f) * current.strength) * 0.5f;
    return scale(current.direction, s);
}

VolumeHit RigidBodies::volume_at(Vec3 p) const {
    // Volumes may overlap; the lowest index wins, the same choice VolumeIndex makes during the
    // build.
    for (const Volume& v : volumes) {
        if (!in_box(p, v.min, v.max)) continue;
        VolumeHit hit;
        hit.found = 1;
        hit.top = v.max.y;
        // The build only ever stores indices of its own currents.
        if (v.has_current != 0) hit.flow = flow_of(currents.at(v.current), p);
        return hit;
    }
    return {};
}

StepResult RigidBodies::step(std::size_t index, std::uint8_t phase, Rng& rng) {
    StepResult result;
    // An index past the bodies yields an empty result and draws nothing from rng.
    if (index >= bodies.size()) return result;
    RigidBody& b = bodies[index];
    // The body keeps the current it was given at build time; no volume is looked up again as it
    // moves.
    const Vec3 flow = b.in_current != 0 ? flow_of(currents.at(b.current), b.position) : Vec3{};
    if (b.in_volume == 1 && phase != 0 && b.surface > b.position.y) {
        // Half a unit from the top with mass 3 gives 0.5 * 3 * 0.4 = 0.6 plus the random part. The
        // draw happens only in this branch, so whether a body is lifted changes what rng gives to
        // those stepped after it.
        const float lift = std::fabs(b.position.y - b.top) * b.mass * 0.4f + rng.below(0.15f);
        b.impulse.y = b.impulse.y + lift;
        result.splashed = 1;
        result.position = b.position;
    }
    const Vec3 f = scale(flow, b.inverse_mass * TICK);
    if (b.shape == 0) {
        b.impulse = add(b.impulse, f);
    } else {
        // The flow pushes at the body's foot, below its centre.
        const float ry = ((b.lever + b.position.y) - b.radius) - b.position.y;
        b.impulse.x = b.impulse.x + f.x;
        b.impulse.y = b.impulse.y + f.y;
        // The twist is the cross product of the arm (0, ry, 0) with f, which has no y part.
        // Rounding aside, ry is lever - radius.
        b.twist.x = b.twist.x + f.z * ry;
        b.twist.y = b.twist.y + 0.0f;
        b.twist.z = b.twist.z + -ry * f.x;
        b.impulse.z = b.impulse.z + f.z;
    }
    // Integration comes last because it consumes and clears the impulse and twist gathered above.
    b.integrate(false, TICK);
    b.flags |= FLAG_STEPPED;
    return result;
}

void RigidBody::apply_impulses() {
    // A twist with no component above 2e-4 is lost rather than saved up, since integrate clears it
    // right after this call.
    if (any_above(twist, 2e-4f)) {
        // The gain in spin is worked out in body axes, where the inertia is just three numbers,
        // and capped at 4 either way per axis before it is turned back to the world.
        Vec3 l = rotate(rotation, twist);
        l.x = clamp4(l.x * inverse_inertia[0]);
        l.y = clamp4(l.y * inverse_inertia[2]);
        l.z = clamp4(l.z * inverse_inertia[1]);
        spin = add(spin, rotate_back(rotation, l));
    }
    // Other shapes take no linear speed from an impulse; for them only twist has an effect.
    if (shape == 0) anchor = add(anchor, scale(impulse, inverse_mass));
}

// With skip_impulses set, impulse and twist stay stored for a later call. A dt of 0 skips the
// damping and motion, whose formulas divide by dt, but still refreshes the rotation and the
// righting twist.
void RigidBody::integrate(bool skip_impulses, float dt) {
    if (!skip_impulses) {
        apply_impulses();
        impulse = {};
        twist = {};
    }
    if (dt != 0.0f) {
        const float t = angular_damping_time;
        if (t > 0.0f) {
            const float m = ((inertia[0] + inertia[1]) + inertia[2]) * 0.333f;
            // A body without inertia (no size, or not valid) has no damping
            // rate: m / m would be 0 / 0 and turn the spin into NaN.
            if (std::isfinite(m) && m > 0.0f) {
                // The m cancels, leaving e = exp(-dt / t). For a small dt, c is close to -1 / t,
                // so t = 31 takes about a thirty-first of the spin off per call.
                const float e = host_expf(-m / t / m * dt);
                const float c = -(1.0f - e) / dt;
                spin = add(spin, scale(spin, c));
            }
        }
        if (shape == 0) {
            const float tau = linear_damping_time;
            if (tau > 0.0f) {
                const float g = (host_expf(-dt / tau) - 1.0f) / dt;
                // Once multiplied by dt below, this lands the velocity exactly where gravity and a
                // drag of time constant tau would take it. The fall tends to 9.8 * tau, so tau = 1
                // levels off at 9.8 downward.
                drift = scale(add(anchor, {0.0f, 9.8f * tau, 0.0f}), g);
            } else {
                drift = {0.0f, -9.8f, 0.0f};
            }
        }
        spin = add(spin, scale(spin_rate, dt));
        if (shape == 0) {
            // Velocity is updated first, so the position moves with the new velocity.
            anchor = add(anchor, scale(drift, dt));
            position = add(position, scale(anchor, dt));
        }
        const float n2 = dot(spin, spin);
        // A spin this slow leaves the orientation as it is; the test also keeps the division by n
        // away from zero.
        if (any_above(spin, 2e-4f) && n2 != 0.0f) {
            const float n = std::sqrt(n2);
            const float h = dt * n * 0.5f;
            const float s = host_sinf(h);
            // The sine of h + pi/2 is the cosine of h, the quaternion's w. A spin of (0, 2, 0)
            // over dt = 0.5 gives n = 2 and h = 0.5, a turn of one radian about +y.
            const Quat turn{s * spin.x / n, s * spin.y / n, s * spin.z / n, host_sinf(h + 1.5707964f)};
            orientation = hamilton(turn, orientation);
        }
    }
    // The matrix is always derived from the quaternion, so a direct write to rotation lasts only
    // until the next call.
    rotation = rotation_of(orientation);
    if (shape != 0) {
        // Righting: a tipped body is turned back toward upright.
        const float k = inertia[1];
        // Together these add k times the cross product of the body's up axis with world up. An up
        // axis of (0.6, 0.8, 0) adds 0.6k about +z, which swings it back. The twist was already
        // used above, so this one acts at the next call.
        twist.x = twist.x - rotation[5] * k;
        twist.z = twist.z + rotation[3] * k;
    }
}

void RigidBody::damp_contact_spin(Vec3 n, Vec3 point) {
    const Vec3 r = sub(point, position);
    Vec3 t1;
    // t1 is built at right angles to n from the larger of its x and y, so that for a unit normal
    // the length l cannot be zero.
    if (std::fabs(n.y) >= std::fabs(n.x)) {
        const float l = std::sqrt(n.y * n.y + n.z * n.z);
        t1 = {0.0f / l, -n.z / l, n.y / l};
    } else {
        const float l = std::sqrt(n.x * n.x + n.z * n.z);
        t1 = {n.z / l, 0.0f / l, -n.x / l};
    }
    const Vec3 t2 = cross(n, t1);
    const float s1 = dot(anchor, t1), s2 = dot(anchor, t2), s3 = dot(anchor, n);
    const std::array<std::pair<Vec3, std::pair<float, float>>, 3> rows{
        {{t1, {s1, 0.01f}}, {t2, {s2, 0.01f}}, {n, {s3, 0.2f}}}};
    for (const auto& [axis, sk] : rows) {
        const auto [s, k] = sk;
        // Speeds up to 0.05 along an axis are left alone, and so is a NaN, which fails the
        // comparison.
        if (!(std::fabs(s) > 0.05f)) continue;
        // This is the twist of an impulse -k * s along the axis, applied at the contact point.
        // Only the turning is changed; a speed of 2 along t1 counts as 0.04 / 2 = 0.02.
        twist = sub(twist, scale(cross(r, axis), k * s));
    }
}

void RigidBody::point_contacts(std::span<const BodyContact> list, std::vector<CollideEvent>& events) {
    for (const BodyContact& c : list) {
        // Damping comes before the type is looked at, so contacts of the two ignored types still
        // slow the body.
        if (contact_mode != CONTACT_MODE_NO_SPIN) damp_contact_spin(c.normal, c.point);
        if (c.type == CONTACT_IGNORED_A || c.type == CONTACT_IGNORED_B) continue;
        if (c.type == CONTACT_PUSH) {
            const Vec3 j = scale(c.direction, c.magnitude * 0.5f);
            impulse = add(impulse, j);
            twist = add(twist, cross(sub(c.point, position), j));
            events.push_back({impact_param, position});
            continue;
        }
        const Vec3 s = sub(c.end, c.point);
        // The body is shifted out only when the correction is shorter than about 0.707: a length
        // of 0.6 gives 0.36 and is applied, 0.8 gives 0.64 and is not. Later contacts in the list
        // see the shifted position.
        if (dot(s, s) < 0.5f) position = add(position, s);
    }
}

// start, end and tracked are the caller's and move with each push, so every cell meets the capsule
// where the cells before it left it. The list of cells is fetched once, for the capsule's starting
// place.
SweepResult sweep_contacts(const World& world, std::uint64_t cell, Vec3& start, Vec3& end, float radius,
                           Vec3& tracked) {
    SweepResult result;
    std::optional<float> best;
    for (const std::uint64_t zone : world.cells_near_capsule(cell, start, end, radius)) {
        const Vec3 v = world.capsule_push_cell(zone, start, end, radius, tracked);
        if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) continue;
        // The point kept is that of the smallest push, while displacement sums them all: pushes of
        // 0.3 and then 0.1 report the second point. It is stored before its own push moves it on.
        const float m = std::sqrt(dot(v, v));
        // Equal pushes keep the earlier point.
        if (!best || *best > m) {
            best = m;
            result.point = tracked;
        }
        start = add(start, v);
        end = add(end, v);
        tracked = add(tracked, v);
        result.displacement = add(result.displacement, v);
        result.hit = true;
    }
    return result;
}

void RigidBody::world_contacts(const World& world, std::optional<std::uint64_t> cell, std::span<const BodyContact> list,
                               std::vector<CollideEvent>& events) {
    SweepResult swept;
    // Shape 3 and a body outside every cell are not swept, but their push contacts still count
    // below.
    if (shape != 3 && cell) {
        const Vec3 axis{rotation[3], rotation[4], rotation[5]};
        Vec3 tracked = add(position, scale(axis, radius - lever));
        // The capsule lies along the body's up axis: with radius 0.5 and lever 1 it runs from 0.9
        // to 0.5 below the position.
        Vec3 start = add(position, scale(axis, -1.8f * radius));
        Vec3 end = tracked;
        swept = sweep_contacts(world, *cell, start, end, radius, tracked);
        // The push is summed here, not added to the position.
        push_sum = add(push_sum, swept.displacement);
    }
    for (const BodyContact& c : list) {
        if (c.type != CONTACT_PUSH) continue;
        const Vec3 j = scale(c.direction, c.magnitude * 0.5f);
        Vec3 tau = cross(sub(c.point, position), j);
        // The shape limits the world axes a push may turn it about: shape 1 loses y, while 2, 3
        // and 4 keep only x, y and z respectively.
        switch (shape) {
            case 1: tau.y = 0.0f; break;
            case 2: tau.y = tau.z = 0.0f; break;
            case 3: tau.x = tau.z = 0.0f; break;
            case 4: tau.x = tau.y = 0.0f; break;
            default: break;
        }
        twist = add(twist, tau);
        events.push_back({impact_param, position});
    }
    const Vec3& d = push_sum;
    if (swept.hit && (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)) {
        const Vec3 r = sub(swept.point, position);
        // The cross product of r with twice the summed push, leaving out y: being pushed out of
        // the world tips the body but does not turn it about the vertical.
        twist.x = twist.x + (2.0f * d.z * r.y - 2.0f * d.y * r.z);
        twist.z = twist.z + (2.0f * d.y * r.x - 2.0f * d.x * r.y);
    }
}

void RigidBodies::collide(const World& world, std::size_t index, std::vector<CollideEvent>& events) {
    if (index >= bodies.size()) return;
    RigidBody& b = bodies[index];
    // Taking the list out leaves the body with none, so each contact is handled once.
    const std::vector<BodyContact> taken = std::exchange(b.contacts, {});
    const BodyCell at = locate(world, b.position);
    if (b.shape != 0)
        b.world_contacts(world, at.cell, taken, events);
    else
        b.point_contacts(taken, events);
    b.flags |= FLAG_STEPPED;
}

void RigidBodies::world_objects(std::vector<WorldObject>& out) const {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const RigidBody& b = bodies[i];
        const std::array<float, 9>& r = b.rotation;
        WorldObject o;
        // The low part of the key is the body's index. Objects are appended, so whatever out
        // already holds stays.
        o.key = static_cast<std::uint64_t>(i) | KEY_NO_EXCLUSION;
        o.model = b.model;
        o.transform = {{{r[0], r[1], r[2], 0.0f},
                        {r[3], r[4], r[5], 0.0f},
                        {r[6], r[7], r[8], 0.0f},
                        {b.position.x, b.position.y, b.position.z, 1.0f}}};
        out.push_back(o);
    }
}

RigidBodies::RigidBodies() = default;
RigidBodies::RigidBodies(const RigidBodies&) = default;
RigidBodies& RigidBodies::operator=(const RigidBodies&) = default;
RigidBodies::RigidBodies(RigidBodies&&) noexcept = default;
RigidBodies& RigidBodies::operator=(RigidBodies&&) noexcept = default;
RigidBodies::~RigidBodies() = default;

}  // namespace gw::world
