// The projectile pass of a combat tick: steering, the step with its random
// first part and its arc, the contact tests against the world, the bodies and
// the objective, homing and acceleration; then the guided views and the
// removal of spent shots. Every contact is decided against the targets as the
// tick began, so two shots reaching one body both hit it.
#include "game/mp/projectile_pass.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/world/world.hpp"

namespace gw::mp {

namespace {

constexpr float TURN_STEP = 0.024543693f;    // π/128: one full steer per tick
constexpr float HALF_PI = 1.5707964f;
constexpr float GRAVITY_STEP = 0.0027222226f;  // taken off an arcing shot's height each tick
constexpr float MIN_SEGMENT = 1.0f;            // a short step still tests a metre ahead
constexpr float BODY_BELOW = 1.1f;             // the cylinder reaches this far below the position
constexpr float BODY_ABOVE_HEAD = 0.15f;
constexpr float HEAD_BAND = 0.3f;   // down from the cylinder's top
constexpr float LEGS_BAND = 0.95f;  // up from its bottom
constexpr float SIDE_OFFSET = 0.22f;
constexpr float HOMING_REACH = 1000.0f;
constexpr float HOMING_CONE = 0.66f;
constexpr float HOMING_PULL = 0.0333f;
constexpr float HOMING_MAX_TURN = 0.01f;
constexpr float ACCELERATION = 0.02f;  // of the full speed per tick
constexpr std::uint8_t LINGER_TICKS = 15;

Vec3 add(Vec3 p, Vec3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
Vec3 sub(Vec3 p, Vec3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Vec3 scale(Vec3 p, float s) { return {p.x * s, p.y * s, p.z * s}; }
float dot(Vec3 p, Vec3 q) { return (p.x * q.x + p.y * q.y) + p.z * q.z; }

// The bound is `limit`, not necessarily 1. A NaN fails both comparisons and comes back unchanged.
float clamp_unit(float v, float limit) { return v < -limit ? -limit : (v > limit ? limit : v); }

Vec3 point_at(Vec3 start, Vec3 d, float t) { return {start.x + d.x * t, start.y + d.y * t, start.z + d.z * t}; }

float length_of(Vec3 v) { return std::sqrt(dot(v, v)); }

// The result points into the caller's span, so it must not outlive the targets passed in.
const ShotTarget* first_alive(std::span<const ShotTarget> targets, std::uint64_t id) {
    const auto it = std::ranges::find_if(targets, [&](const ShotTarget& t) { return t.alive != 0 && t.id == id; });
    return it == targets.end() ? nullptr : &*it;
}

// The body the segment meets first; the earlier target on equal parameters.
struct BodyContact {
    // Null means that no body was met, and `t` then says nothing.
    const ShotTarget* target = nullptr;
    float t = 0.0f;
};
BodyContact first_body(Vec3 start, Vec3 d, std::uint64_t owner, std::span<const ShotTarget> targets) {
    // Bodies outside the segment's horizontal box widened by a metre cannot
    // be met: the cylinder is 0.35 wide, and the margin dwarfs the rounding
    // of the exact test, so skipping them changes no result.
    constexpr float MARGIN = 1.0f;
    const float x0 = std::min(start.x, start.x + d.x) - MARGIN, x1 = std::max(start.x, start.x + d.x) + MARGIN;
    const float z0 = std::min(start.z, start.z + d.z) - MARGIN, z1 = std::max(start.z, start.z + d.z) + MARGIN;
    BodyContact best;
    for (const ShotTarget& target : targets) {
        if (target.alive == 0 || target.id == owner) continue;
        // A negated inclusion, so a body with a NaN coordinate is skipped as well.
        if (!(target.position.x >= x0 && target.position.x <= x1 && target.position.z >= z0 &&
              target.position.z <= z1))
            continue;
        const std::optional<float> t = body_cylinder_hit(start, d, target);
        if (t && (best.target == nullptr || *t < best.t)) best = {&target, *t};
    }
    return best;
}

// The owner goes into a signed field here; `step_objects` casts it back to the unsigned id when it
// credits the hits.
Blast blast_at(const Projectile& p, Vec3 centre) {
    return {centre, p.blast_radius, p.damage, p.weapon, static_cast<std::int64_t>(p.owner)};
}

// Scales the look pair to a yaw and a pitch within -1..1, with both signs reversed. Yaw is full
// once look.x reaches π/128, so half of that gives -0.5. Pitch carries a further factor of π/2 and
// is full already at a look.y of 1/64.
void steer(Projectile& p, const LookPair& look) {
    const float yaw = clamp_unit(look.x * 1.0f / -TURN_STEP, 1.0f);
    const float pitch = clamp_unit(look.y * -HALF_PI / TURN_STEP, 1.0f);
    turn_direction(p.direction, yaw, pitch);
}

// Keeps or finds a lock, then bends the direction towards it. An existing lock is dropped only
// when its target is no longer alive in the list: reach, cone and sight are tested when locking,
// not while following.
void home(Projectile& p, const world::World& world, std::span<const ShotTarget> targets) {
    if (p.has_target != 0 && first_alive(targets, p.target) == nullptr) {
        p.has_target = 0;
        p.target = 0;
    }
    if (p.has_target == 0) {
        if (const std::optional<std::uint64_t> lock = homing_lock(world, p.position, p.direction, p.owner, targets)) {
            p.has_target = 1;
            p.target = *lock;
        }
    }
    if (p.has_target == 0) return;
    const ShotTarget* target = first_alive(targets, p.target);
    if (target == nullptr) return;
    const Vec3 to = sub(target->position, p.position);
    const float distance = length_of(to);
    if (!(distance > 0.0f)) return;
    const Vec3 n{to.x / distance, to.y / distance, to.z / distance};
    Vec3& u = p.direction;
    // Each axis closes 3.33% of its gap to the unit vector at the target, at most 0.01 a tick. A
    // gap of 0.2 moves it by 0.00666; gaps above about 0.3 hit the limit.
    u.x += clamp_unit((n.x - u.x) * HOMING_PULL, HOMING_MAX_TURN);
    u.y += clamp_unit((n.y - u.y) * HOMING_PULL, HOMING_MAX_TURN);
    u.z += clamp_unit((n.z - u.z) * HOMING_PULL, HOMING_MAX_TURN);
    // Changing the axes one by one alters the length, and the step is speed times direction, so
    // the vector must be made unit length again or homing would change the shot's pace.
    const float length = length_of(u);
    if (length > 0.0f) u = {u.x / length, u.y / length, u.z / length};
}

}  // namespace

// Solves a·t² + b·t + c = 0 for the horizontal distance to the axis, then checks the height at
// that t. Starting 2 m short of the axis with d.x = 4: a = 16, b = -16, c = 3.8775, the
// discriminant is 7.84 and t = (16 - 2.8) / 32 = 0.4125, which is 1.65 m along, or 0.35 m from the
// axis.
std::optional<float> body_cylinder_hit(Vec3 start, Vec3 d, const ShotTarget& target) {
    const float ox = start.x - target.position.x, oz = start.z - target.position.z;
    const float a = d.x * d.x + d.z * d.z;
    const float c = (ox * ox + oz * oz) - BODY_RADIUS_SQUARED;
    float t = 0.0f;
    // Without horizontal travel the division by 2a is unusable, so the start itself must lie in
    // the circle and t stays 0.
    if (a < 1e-12f) {
        if (!(c <= 0.0f)) return std::nullopt;
    } else {
        const float b = 2.0f * (d.x * ox + d.z * oz);
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f) return std::nullopt;
        // The smaller root is the point of entry; the larger one would be where the segment leaves
        // the circle.
        t = c <= 0.0f ? 0.0f : (-b - std::sqrt(disc)) / (2.0f * a);
        if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
    }
    const float height = start.y + d.y * t;
    if (!(height >= target.position.y - BODY_BELOW && height <= target.head_height + BODY_ABOVE_HEAD))
        return std::nullopt;
    return t;
}

// Each test also checks the rivals that could block it, so a loser falls through to the next. With
// body 0.7, world 0.5 and objective 0.6, the world rules out the objective, then the body, and the
// result is World.
Contact first_contact(std::optional<float> body, std::optional<float> world, std::optional<float> objective) {
    if (objective && !(body && *body <= *objective) && !(world && *world < *objective)) return Contact::Objective;
    if (body && !(world && *world < *body)) return Contact::Body;
    if (world) return Contact::World;
    return Contact::None;
}

// The head is tested before the legs and wins where the bands overlap on a low body. The head band
// starts 0.15 below `head_height`, and the legs end 0.15 below the position.
std::uint16_t hit_part(Vec3 point, const ShotTarget& target) {
    if (point.y >= (target.head_height + BODY_ABOVE_HEAD) - HEAD_BAND) return PART_HEAD;
    if (point.y < (target.position.y - BODY_BELOW) + LEGS_BAND) return PART_LEGS;
    const float s = console_sin(target.heading), c = console_cos(target.heading);
    // The horizontal offset projected on the body's sideways axis. With sine 0 and cosine 1 it is
    // just the difference in x; beyond 0.22 either way the round hits the side.
    const float across = c * (point.x - target.position.x) - s * (point.z - target.position.z);
    return (across < 0.0f ? -across : across) > SIDE_OFFSET ? PART_SIDE : PART_BODY;
}

std::optional<std::uint64_t> homing_lock(const world::World& world, Vec3 position, Vec3 direction,
                                         std::uint64_t owner, std::span<const ShotTarget> targets) {
    std::optional<std::uint64_t> lock;
    float best = 0.0f;
    for (const ShotTarget& target : targets) {
        if (target.alive == 0 || target.id == owner) continue;
        const Vec3 to = sub(target.position, position);
        const float distance = length_of(to);
        // Leaves out a target exactly at the position too, since the cosine below divides by the
        // distance.
        if (!(distance > 0.0f && distance <= HOMING_REACH)) continue;
        if (lock && !(distance < best)) continue;
        // This is a cosine only while `direction` has unit length; a longer vector would widen the
        // cone.
        const float cosine = dot(direction, to) / distance;
        if (!(cosine > HOMING_CONE)) continue;
        // The sight test last: it is the only costly one.
        if (world.first_hit(position, target.position).has_value()) continue;
        lock = target.id;
        best = distance;
    }
    return lock;
}

// The pointer leads into `combat.projectiles`: adding a shot or the removal at the end of the pass
// can invalidate it.
const Projectile* guided_projectile(const CombatState& combat, std::uint64_t slot) {
    const auto it = std::ranges::find_if(combat.projectiles, [&](const Projectile& p) {
        return p.owner == slot && p.guided == 1 && p.spent != 1;
    });
    return it == combat.projectiles.end() ? nullptr : &*it;
}

// Takes each shot through steering, step, contact and movement, in list order. That order is part
// of the result, because first steps draw from the shared `rng`. Spent shots are only marked
// during the loop and erased at the end, so the references and the list stay valid throughout.
void CombatState::step_projectiles(const world::World& world, std::span<const ShotTarget> targets,
                                   const std::optional<ObjectiveSphere>& objective,
                                   const std::array<LookPair, COMBAT_SLOTS>& looks, Rng& rng, std::uint32_t frame,
                                   std::vector<Blast>& new_blasts, std::vector<HitRecord>& hits) {
    for (Projectile& p : projectiles) {
        if (p.spent != 0) continue;
        // The step that passes the range is still flown, shortened; the shot is removed here one
        // tick later.
        if (p.travelled > p.range) {
            p.spent = 1;
            continue;
        }
        if (p.guided != 0 && p.owner < COMBAT_SLOTS) steer(p, looks[p.owner]);

        float step = p.speed;
        // The first step is half the speed plus a random part, and it skips the arc. It takes one
        // draw per shot, so an added or dropped draw would shift all later ones.
        if (p.first_step != 0) {
            p.first_step = 0;
            step = p.speed * (0.5f + rng.below(0.5f));
        } else if (p.arcing != 0) {
            // Gravity acts on the velocity, which is then split back into direction and speed.
            // `step` was read before, so this tick moves along the new direction at the old speed.
            const Vec3 v{p.speed * p.direction.x, p.speed * p.direction.y - GRAVITY_STEP, p.speed * p.direction.z};
            const float length = length_of(v);
            if (length > 1e-9f) {
                p.direction = {v.x / length, v.y / length, v.z / length};
                p.speed = length;
            }
        }
        p.travelled += step;
        // With range 100, 95 travelled and a step of 10, the total becomes 105 and the clipped
        // step 5.
        const float clipped = p.travelled > p.range ? step - (p.travelled - p.range) : step;
        // Contacts are tested over at least a metre, but the shot moves only by `clipped`. A step
        // of 0.4 can thus already hit something 0.8 ahead.
        const float tested = std::max(clipped, MIN_SEGMENT);
        const Vec3 start = p.position;
        const Vec3 d = scale(p.direction, tested);
        const Vec3 end = add(start, d);

        const std::optional<world::SweepHit> wall = world.segment_sweep(start, end, false, true);
        const BodyContact body = first_body(start, d, p.owner, targets);

        // All three parameters are fractions of the same `d`, which is what lets `first_contact`
        // compare them.
        std::optional<float> body_t, wall_t, objective_t;
        if (body.target != nullptr) body_t = body.t;
        if (wall) wall_t = wall->fraction;
        Vec3 closest;
        if (objective && dot(d, d) >= 1e-9f) {
            // The parameter of the nearest approach to the centre, not of the entry into the
            // sphere. The guard above keeps the division from a zero length.
            const float t_o = std::clamp(dot(sub(objective->centre, start), d) / dot(d, d), 0.0f, 1.0f);
            closest = point_at(start, d, t_o);
            const Vec3 off = sub(closest, objective->centre);
            if (dot(off, off) <= objective->radius * objective->radius) objective_t = t_o;
        }
        const Contact contact = first_contact(body_t, wall_t, objective_t);
        // A direct hit and a blast are separate records: `step_objects` handles the blast later in
        // the same tick and may add a blast hit on the same target.
        if (contact == Contact::Objective) {
            hits.emplace_back(ObjectiveHit{p.damage, p.owner});
            if (p.explodes != 0) new_blasts.push_back(blast_at(p, closest));
        } else if (contact == Contact::Body) {
            const Vec3 point = point_at(start, d, body.t);
            hits.emplace_back(RoundHit{hit_part(point, *body.target), p.weapon, p.damage, p.direction, point,
                                       body.target->id, p.owner});
            if (p.explodes != 0) new_blasts.push_back(blast_at(p, point));
        } else if (contact == Contact::World) {
            if (p.explodes != 0) new_blasts.push_back(blast_at(p, point_at(start, d, wall->fraction)));
        }
        if (contact != Contact::None) {
            p.spent = 1;
            continue;
        }

        p.position = add(p.position, scale(p.direction, clipped));
        // Homing runs after the move, from the new position, so its turn first counts on the next
        // tick.
        if (p.homing != 0) home(p, world, targets);
        // A shot fired at a quarter of full speed gains 2% of the full speed per tick, none in its
        // firing frame. Without an arc it stands at 0.99 after 37 gains, and the 38th is the last.
        if (p.accelerating != 0 && p.fired_frame != frame && p.speed < p.max_speed)
            p.speed += p.max_speed * ACCELERATION;
    }

    // One walk for the 16 slots: which of them own a live guided shot.
    std::uint32_t flying_mask = 0;
    // The owner test also keeps the shift within the mask's width.
    for (const Projectile& p : projectiles)
        if (p.guided == 1 && p.spent != 1 && p.owner < COMBAT_SLOTS) flying_mask |= 1u << p.owner;
    for (std::size_t slot = 0; slot < COMBAT_SLOTS; ++slot) {
        // `net_shot_spread` sets `active`; this loop only clears it. When the last guided shot is
        // gone the slot gets 15 linger ticks, which count down from the following tick.
        GuidedBytes& g = guided[slot];
        const bool flying = (flying_mask >> slot & 1u) != 0;
        if (flying && g.active == 1) continue;
        if (!flying && g.active == 1) {
            g = {0, LINGER_TICKS};
            continue;
        }
        if (g.linger > 0) --g.linger;
    }

    // Erasing keeps the order of the remaining shots, on which the draws and `guided_projectile`
    // depend.
    std::erase_if(projectiles, [](const Projectile& p) { return p.spent != 0; });
}

}  // namespace gw::mp
