/*
 * Builds the level's helicopters from placements and runs each through flying, attacking, leaving
 * and destruction. A step first honours the wait channel, then acts on the current state, and
 * afterwards adds up hits, emits smoke and checks for defeat. Path following, sight and shots are
 * separate helpers that the states call. Accumulated damage ties them together: it steers the
 * choice of path position, starts the smoke, breaks off attacks and finally ends the flight.
 * Random draws are made in a fixed order, some of them even when nothing comes of the result.
 */
#include "game/objects/copter.hpp"

#include <algorithm>
#include <cmath>

#include "formats/level/placement_tags.hpp"
#include "formats/level/records.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_COPTER = 0x2F;
constexpr std::uint32_t HELICOPTER_ACTOR_FLAGS = 0x00080008;
constexpr float SIGHT_MARGIN2 = 1.1185178f;  // a margin of 1.0576 around the eye
constexpr float NOSE = 4.0f;                 // the sight line starts this far ahead
constexpr std::uint32_t SMOKE_GATE = 0xCCCD;
constexpr float ATTACK_AFTER = 240.0f, ATTACK_FOR = 300.0f;
constexpr float RETREAT_DAMAGE = 100.0f;
constexpr std::uint16_t MISSILE_EVERY = 5;  // calls counted before the one that fires
constexpr std::uint16_t MISSILE_CODE = 0x71, MISSILE_CODE_LEVEL_8 = 0x61;
constexpr std::uint16_t GUN_CODE = 109, GUN_CODE_LEVEL_8 = 98;
constexpr std::uint32_t GUN_MOUNT_MULTIPLIER = 34534;
// Weights of the hit kinds 0 to 8.
constexpr std::array<float, 9> HIT_WEIGHTS{2.0f, 3.0f, 1.0f, 2.0f, 100.0f, 1.0f, 0.0f, 0.0f, 0.0f};
constexpr std::uint16_t KIND_4_UNCOUNTED = 0x10;
// The sines of the sight cone's two angles, formed once: the sight test runs
// every tick of every flying helicopter.
const float SIGHT_SIN_L = console_sin(2.3561945f);
const float SIGHT_SIN_M = console_sin(0.7853981f);

// Truncation toward zero that saturates, NaN giving 0.
std::int64_t saturating_trunc64(float x) {
    // NaN fails both range tests below, and casting it, like casting an out-of-range value, would
    // be undefined, so these tests must come before the cast.
    if (x != x) return 0;
    if (x >= 9.2e18f) return INT64_MAX;
    if (x <= -9.2e18f) return INT64_MIN;
    return static_cast<std::int64_t>(x);
}

using world::dot;
using world::scale;
using world::sub;
Vec3 added(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// A zero vector stays as it is.
Vec3 normalised(Vec3 v) {
    const float length = std::sqrt(dot(v, v));
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

void set_done_channel(std::uint16_t channel, Channels& channels, std::uint32_t frame) {
    if (channel != 0) channels.set(channel, 1, frame);
}

}  // namespace

float Copter::health_for(std::uint32_t difficulty) {
    switch (difficulty) {
        case 2: return 448.5f;
        case 3: return 598.0f;
        case 4: return 1196.0f;
        // Difficulties 2, 3 and 4 give 1.5, 2 and 4 times this base; other values fall back to it.
        default: return 299.0f;
    }
}

std::vector<Copter> Copter::build(std::span<const Placement> placements, std::span<const EnvPath> paths,
                                  std::uint32_t difficulty) {
    std::vector<Copter> out;
    // EnvObjects::build lists at most one path per placement, in placement
    // order; there the only path of a placement, so also its last, is found by
    // halving. Paths in any other order are searched from the end.
    const bool ascending = std::adjacent_find(paths.begin(), paths.end(), [](const EnvPath& a, const EnvPath& b) {
                               // Equal neighbours also count as unordered, because with two paths
                               // for one placement the last must win and the halving search would
                               // find the first.
                               return a.placement >= b.placement;
                           }) == paths.end();
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        // A kind-0x2F placement with parameter 0 set is a path only.
        if (p.kind() != KIND_COPTER) continue;
        const PlacementTags<10> tags(p);
        if (tags[0] != 0) continue;
        Copter c;
        if (ascending) {
            const auto at = std::lower_bound(paths.begin(), paths.end(), i,
                                             [](const EnvPath& e, std::size_t v) { return e.placement < v; });
            if (at != paths.end() && at->placement == i) c.path = static_cast<std::size_t>(at - paths.begin());
        } else {
            for (std::size_t j = paths.size(); j-- > 0;)
                if (paths[j].placement == i) {
                    c.path = j;
                    break;
                }
        }
        c.placement = i;
        c.transform = placed_turn(p.angles, p.position);
        c.script_ids = {tags[4], tags[5]};
        c.wait_channel = static_cast<std::uint16_t>(tags[6]);
        c.done_channel = static_cast<std::uint16_t>(tags[7]);
        c.delay_channel = static_cast<std::uint16_t>(tags[8]);
        c.delay = static_cast<std::uint16_t>(tags[9]);
        c.health = health_for(difficulty);
        out.push_back(std::move(c));
    }
    return out;
}

// Samples the path, then advances, so the transform shows the position before this tick's move. A
// missing path counts as ended at once, which lets a leaving helicopter without an exit path still
// finish.
PathProgress Copter::follow_path(std::span<const EnvPath> paths, Rng& rng) {
    if (!path || *path >= paths.size()) return {true, false};
    const EnvPath& e = paths[*path];
    if (e.last_key == 0) return {};
    if (e.keys) {
        // A failed sample keeps the last transform, while the path position still advances.
        if (const auto m = e.keys->sample(0, e.last_key, path_position, true)) transform = *m;
    }
    path_position += e.speed;
    if (!(path_position > static_cast<float>(e.last_key))) return {false, true};

    if (delay_channel == NEVER_ATTACKS) done = 1;
    // The ratio is damage over nine tenths of health. With health 299, damage 100 and 3
    // alternatives it is about 0.37, and 0.37 * 3 + 0.5 truncates to order 1. From 0.5 up, here
    // about 134.6 damage, the order is drawn instead: a draw of 40000 gives 120000 >> 16 = 1.
    const float e_ratio = damage / (health - 0.1f * health);
    std::int64_t g = 0;
    if (e_ratio >= 0.5f)
        g = (std::int64_t{alternatives} * draw_low16(rng)) >> 16;
    else
        g = std::max<std::int64_t>(saturating_trunc64(e_ratio * static_cast<float>(alternatives) + 0.5f), 0);
    const std::int64_t order = std::min<std::int64_t>(g, alternatives);
    // The chosen record only gives the position; the helicopter keeps its
    // current path index.
    const EnvPath* chosen = &e;
    for (const EnvPath& o : paths)
        if (o.tag1 == e.tag1 && o.tag2 == order && o.tag0 != EnvPath::EXIT_PATH) {
            chosen = &o;
            break;
        }
    // When no record has the wanted order, chosen is still the current path and its own start key
    // applies.
    path_position = static_cast<float>(chosen->start_key);
    return {true, true};
}

// Range is measured to the target, but the cone and the blocking test use the eye. The cheap range
// and cone tests come first, so the world is queried for candidates that passed both.
bool Copter::can_see(const CopterContext& context, Vec3 target, Vec3 eye) const {
    const Vec3 p = position();
    const Vec3 d = sub(target, p);
    if (dot(d, d) > SIGHT_RANGE2) return false;
    const Vec3 r = sub(eye, p);
    const float t = dot(r, r);
    // An eye closer than the margin skips the cone test, whichever way the helicopter faces.
    if (t > SIGHT_MARGIN2) {
        const Vec3 f = forward();
        const float o = dot(r, f);
        const float l = SIGHT_SIN_L, m = SIGHT_SIN_M;
        // Both sines are about 0.7071, so this accepts an eye within 45 degrees of forward. An eye
        // 10 units straight ahead has t = 100 and o = 10, and 100 >= 50 passes.
        if (!(o > 0.0f && o * o >= (l * t) * l)) {
            // An eye outside the cone still passes if the cone's edge comes within the margin of
            // it. Here u is the eye's distance along that edge, so t - u * u is the squared gap.
            // An eye 10 units to the side gives u of about 7.07 and a gap of about 50, which
            // fails. The absolute value keeps rounding from putting a negative number under the
            // root.
            const float u = m * std::sqrt(std::fabs(t - o * o)) + l * o;
            if (u < 0.0f || (u * u - t) + SIGHT_MARGIN2 < 0.0f) return false;
        }
    }
    if (context.world == nullptr) return true;
    return context.world->segment_clear(added(p, scale(forward(), NOSE)), eye, SIGHT_FLAGS, context.skip_models, false);
}

std::optional<CopterShot> Copter::missile_shot(bool mount_flag, Vec3 source, float speed, Vec3 target, bool level_8) {
    // Five calls count up from 0 to 5 and the sixth fires and resets the counter. Calls are
    // counted, not ticks, so the count stands still while no launcher is present.
    if (missile_counter < MISSILE_EVERY) {
        ++missile_counter;
        return std::nullopt;
    }
    missile_counter = 0;
    // Aims half a unit above the target. If source and aim point coincide, the direction stays
    // zero.
    Vec3 d = sub(added(target, {0.0f, 0.5f, 0.0f}), source);
    if (std::sqrt(dot(d, d)) > 0.0f) d = normalised(d);
    if (mount_flag) missile_flag = 2;
    return CopterShot{CopterShotKind::Missile, level_8 ? MISSILE_CODE_LEVEL_8 : MISSILE_CODE,
                      added(source, scale(d, speed)), d, MISSILE_WORD};
}

std::optional<CopterShot> Copter::gun_shot(std::uint32_t frame, float time_factor, bool level_8, const CopterMount& a,
                                           const CopterMount& b, Vec3 target, Rng& rng) const {
    // Drawn before the checks below, so the random stream advances even on frames without a shot.
    const std::uint32_t r = draw_low16(rng);
    // The parity of the scaled draw picks the mount: r = 1 gives 0 and mount b, r = 2 gives 69068
    // >> 16 = 1 and mount a. The largest product still fits in 32 bits.
    const CopterMount& mount = ((r * GUN_MOUNT_MULTIPLIER) >> 16 & 1u) != 0 ? a : b;
    // A period that truncates to 0 never fires.
    const std::int64_t period = saturating_trunc64(60.0f * time_factor);
    if (!mount.present || period <= 0 || frame % static_cast<std::uint64_t>(period) != 0) return std::nullopt;
    Vec3 direction = scale(mount.direction, 1.5f * mount.speed);
    if (level_8) {
        const std::int64_t k = saturating_trunc64(8.0f / time_factor);
        // With a time factor of 1, k is 8, so draws up to 8191 pass: one shot in eight is aimed at
        // the target instead of along the mount.
        const std::uint32_t r2 = draw_low16(rng);
        // In 128 bits: k may be the saturated maximum.
        if (static_cast<__int128>(k) * r2 <= 0xFFFF) direction = normalised(sub(target, mount.position));
    }
    return CopterShot{CopterShotKind::Gun, level_8 ? GUN_CODE_LEVEL_8 : GUN_CODE, mount.position, direction, 0};
}

CopterStep Copter::step(std::span<const EnvPath> paths, Channels& channels, ParticleList& particles,
                        std::uint32_t frame, bool crash_now, Rng& rng, CopterContext& context) {
    CopterStep out;
    if (wait_channel != 0) {
        if (channels.value(wait_channel) == 0) return out;
        // Clearing the number makes the wait a one-time gate: if the channel later drops to 0, the
        // helicopter keeps going.
        wait_channel = 0;
        out.activated = true;
    }
    if (delay != 0) {
        // Counts down in whatever state the helicopter is, once past the wait; a delay of 3 sets
        // the channel on the third step.
        --delay;
        if (delay == 0 && delay_channel != 0) channels.set(delay_channel, 1, frame);
    }
    const bool level_8 = context.level_id == LEVEL_8;
    const float tf = context.time_factor;
    // The switch may change the state, but the hit handling below must go by the state this tick
    // began in.
    const CopterState dispatched = state;
    switch (state) {
        case CopterState::Start:
            // Counts the paths of the helicopter's group, its own included, and keeps the exit
            // path apart. follow_path scales its choice by this count, so it has to be taken
            // before the first flight tick.
            if (path && *path < paths.size()) {
                const std::uint16_t group = paths[*path].tag1;
                for (std::size_t j = 0; j < paths.size(); ++j) {
                    if (paths[j].tag1 != group) continue;
                    if (paths[j].tag0 == EnvPath::EXIT_PATH)
                        exit_path = j;
                    else
                        ++alternatives;
                }
            }
            state = CopterState::Fly;
            break;
        case CopterState::Fly:
            out.moved = follow_path(paths, rng).moved;
            if (delay_channel != NEVER_ATTACKS && context.attacks_allowed) {
                ++attack_timer;
                // The timer is tested first, so sight is not checked before it is due. It is not
                // reset on a failed look, so the helicopter looks again on the next tick.
                if (static_cast<float>(attack_timer) >= ATTACK_AFTER / tf &&
                    can_see(context, context.target, context.eye)) {
                    const std::uint32_t r = draw_low16(rng);
                    state = CopterState::Attack;
                    attack_timer = 0;
                    recent_damage = 0.0f;
                    // Gives 0 to 9: a draw of 40000 gives 6. Odd values fire missiles and even
                    // ones the guns. The mode lives in the context, so the caller must carry it
                    // through the whole attack.
                    context.attack_mode = static_cast<std::uint8_t>((r * 10) >> 16);
                }
            }
            break;
        case CopterState::Attack: {
            out.shots.push_back(CopterShot{CopterShotKind::AttackMarker, 0, position(), {}, 0});
            out.moved = follow_path(paths, rng).moved;
            ++attack_timer;
            if (context.attacks_allowed) {
                if ((context.attack_mode & 1u) != 0) {
                    const CopterMount& l = context.launcher;
                    if (l.present) {
                        if (auto s = missile_shot(l.mount != 0, l.position, l.speed, context.target, level_8))
                            out.shots.push_back(*s);
                    }
                } else if (auto s = gun_shot(frame, tf, level_8, context.gun_a, context.gun_b, context.target, rng)) {
                    out.shots.push_back(*s);
                }
            }
            // The sight check applies while attacks are allowed; otherwise the attack lasts until
            // its time or the damage limit runs out.
            if (static_cast<float>(attack_timer) > ATTACK_FOR * tf || recent_damage > RETREAT_DAMAGE ||
                (context.attacks_allowed && !can_see(context, context.target, context.eye))) {
                state = CopterState::Fly;
                attack_timer = 0;
                recent_damage = 0.0f;
            }
            break;
        }
        case CopterState::Leaving: {
            const PathProgress p = follow_path(paths, rng);
            out.moved = p.moved;
            if (p.ended) {
                // The switch to the exit path waits for the end of the current one, and the exit
                // path is flown from its beginning.
                path = exit_path;
                path_position = 0.0f;
                set_done_channel(done_channel, channels, frame);
                state = CopterState::LeavingOnExit;
            }
            break;
        }
        case CopterState::LeavingOnExit: {
            const PathProgress p = follow_path(paths, rng);
            out.moved = p.moved;
            if (p.ended) {
                set_done_channel(done_channel, channels, frame);
                done = 1;
            }
            break;
        }
        case CopterState::Destroyed:
            set_done_channel(done_channel, channels, frame);
            done = 1;
            out.destroyed = true;
            out.position = position();
            // Returns before hits, smoke and the defeat check, so the final tick adds nothing
            // more.
            return out;
        case CopterState::Unused: break;
    }

    if (dispatched != CopterState::LeavingOnExit) {
        hit_this_tick = 0;
    }
    // Hits are no longer counted once the tick began on the exit path.
    if (dispatched != CopterState::LeavingOnExit && !hits.empty()) {
        // Summed kind by kind, so the order of the additions is fixed by kind.
        for (std::uint8_t kind = 0; kind < HIT_WEIGHTS.size(); ++kind)
            for (const CopterHit& h : hits) {
                // Written as a negation so that a NaN amount is skipped along with zero and
                // negative ones.
                if (h.kind != kind || !(h.amount > 0.0f)) continue;
                // Set before the weight is applied, so a hit of weight 0 or an uncounted kind 4 is
                // still noticed. An amount of 5 adds 15 damage as kind 1 and 500 as kind 4.
                hit_this_tick = 1;
                if (kind == 4 && (h.flags & KIND_4_UNCOUNTED) != 0) continue;
                const float w = h.amount * HIT_WEIGHTS[kind];
                damage += w;
                recent_damage += w;
            }
        hits.clear();
    }

    // The draw comes last, so an undamaged helicopter takes nothing from the random stream. Draws
    // of 52429 and above pass, about one tick in five.
    if (damage > 0.5f * health && smoke_point && draw_low16(rng) >= SMOKE_GATE) {
        rng.step();  // drawn and not used
        // The puff fades as damage grows: at 75 percent of health the alpha is 0.25 * 127 = 31.75,
        // stored as 31. Past full damage the clamp holds it at 0 before the narrowing cast.
        const float alpha = std::clamp((1.0f - damage / health) * 127.0f, 0.0f, 255.0f);
        const float size = rng.below(2.0f) + 3.0f;
        particles.spawn_rising_puff(rng, *smoke_point, size, static_cast<std::uint8_t>(alpha));
    }

    // Excluding both leaving states makes the defeat happen once. The new state is acted on from
    // the next step.
    if (state != CopterState::Leaving && state != CopterState::LeavingOnExit && damage > health) {
        state = crash_now ? CopterState::Destroyed : CopterState::Leaving;
        // Set in both outcomes, so a helicopter that is still flying away already counts as
        // destroyed.
        destroyed = 1;
        set_done_channel(done_channel, channels, frame);
    }
    return out;
}

void copter_actor_add(NisActors& actors, std::uint64_t placement, std::uint64_t model_id, const Mat4& transform,
                      std::uint16_t channel, const Channels& channels) {
    CharacterInstance c;
    c.placement_index = placement;
    c.model_id = static_cast<std::uint32_t>(model_id);
    c.flags = HELICOPTER_ACTOR_FLAGS;
    c.transform = transform;
    c.previous_transform = transform;
    // Channel 0 means no condition, so the actor is shown. A channel past the end of the table is
    // treated like one with value 0 and hides it.
    c.hidden = channel != 0 && (channel >= channels.values.size() || channels.values[channel] == 0);
    actors.push_back(std::move(c));
}

}  // namespace gw::objects
