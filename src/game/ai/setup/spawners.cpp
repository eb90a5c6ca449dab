/*
 * Runs a placed spawner, which brings in guards from a list of candidates wave by wave. A spawner
 * is built once from its placement and then stepped; a step handles start, stop, kill, the end of
 * all waves and the change of wave in that order, and returns early where one of them settles it.
 * Only then does it look for a free candidate far enough from the player and out of view. Guards
 * are known by index, and a step returns what to spawn or remove without touching the guard
 * records itself. Draws come from the shared generator, so their number and order affect whatever
 * draws after.
 */
#include "game/ai/setup/spawners.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t PARAM_MODE = 0;
constexpr std::uint32_t PARAM_GROUP = 1;
constexpr std::uint32_t PARAM_GROUP_SIZE = 2;
constexpr std::uint32_t PARAM_WAVES = 3;
constexpr std::uint32_t PARAM_START = 4;
constexpr std::uint32_t PARAM_STOP = 5;
constexpr std::uint32_t PARAM_DONE = 6;
constexpr std::uint32_t PARAM_KILL = 7;
constexpr std::uint32_t PARAM_MIN_DISTANCE = 8;

constexpr std::uint32_t DEFAULT_WAVES = 32000;
constexpr float DEFAULT_MIN_DISTANCE = 10.0f;

constexpr std::uint32_t MODE_TOP_UP = 2;
constexpr std::uint32_t MODE_WHOLE_WAVES = 3;

// Levels where a guard the player sees stays when the kill channel fires.
constexpr std::array<std::uint32_t, 5> SPARING_LEVELS{0x07000011, 0x07000012, 0x07000013, 0x07000016, 0x0700004A};
// Levels whose whole-wave spawners call out when a new wave is due.
constexpr std::uint32_t CUE_LEVEL_A = 0x0700000C;
constexpr std::uint32_t CUE_LEVEL_B = 0x0700000D;
constexpr std::uint32_t CUE_A = 0xD6;
constexpr std::uint32_t CUE_B = 0xD7;

// The view's planes: 30 degrees above and below the look direction, about
// 37.6 to either side, each let out by 2 units.
constexpr float VERTICAL_COS = 0.5f;
constexpr float VERTICAL_SIN = 0.86602545f;
constexpr float SIDE_COS = 0.6099943f;
constexpr float SIDE_SIN = 0.79240584f;
constexpr float PLANE_SLACK = -2.0f;
constexpr float MIN_SIDE_LENGTH = 0.000001f;
constexpr float SIDE_OFFSET = 0.5f;
constexpr float LOW_LINE_DROP = 0.8f;

Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec3 mix(float a, Vec3 u, float b, Vec3 v) { return {a * u.x + b * v.x, a * u.y + b * v.y, a * u.z + b * v.z}; }

const objects::Drone* guard_at(std::span<const objects::Drone> guards, std::uint64_t i) {
    return i < guards.size() ? &guards[i] : nullptr;
}

// A guard past the list (a clone appended after the pass began) is not in play.
bool living(std::span<const objects::Drone> guards, std::uint64_t i) {
    const objects::Drone* g = guard_at(guards, i);
    // The negated comparison lets a health that is not a number count as living.
    return g != nullptr && g->in_play != 0 && g->dead == 0 && !(g->health <= 0.0f);
}

bool drawn_before(std::span<const std::uint8_t> snapshot, std::uint64_t i) {
    // A guard past the end of the snapshot counts as not drawn, so a kill does not spare it.
    return i < snapshot.size() && snapshot[i] == 1;
}

// Where a candidate would appear: its template's position, else its own.
std::optional<Vec3> spawn_position(const SpawnerContext& c, std::uint64_t i) {
    if (c.templates != nullptr)
        if (const auto t = c.templates->find(i); t != c.templates->end()) return t->second.pos;
    if (const objects::Drone* g = guard_at(c.guards, i)) return g->pos;
    // With neither template nor record there is no position, and the step passes over the
    // candidate.
    return std::nullopt;
}

// A guard already in play is copied, which takes one unit of its skin's budget.
bool budget_allows(const SpawnerContext& c, std::uint64_t i) {
    const objects::Drone* g = guard_at(c.guards, i);
    if (g == nullptr || g->in_play == 0 || c.clone_budget == nullptr) return true;
    const auto entry =
        std::ranges::find(*c.clone_budget, g->character_id, &std::pair<std::uint32_t, std::uint32_t>::first);
    // A skin without an entry may not be copied, just like one whose count is 0. The budget is
    // only looked at here, not reduced.
    return entry != c.clone_budget->end() && entry->second != 0;
}

}  // namespace

bool Spawner::channel_set(const Channels& channels, std::uint32_t channel) {
    // Channel 0 stands for no channel and counts as unset, as does a number out of range, which
    // must not reach the lookup.
    return channel != 0 && channel < Channels::COUNT && channels.is_set(channel);
}

Spawner Spawner::from_placement(std::uint64_t index, const Placement& placement, std::vector<std::uint64_t> candidates,
                                const Channels& channels) {
    Spawner s;
    // Taken before the move below, after which the parameter's size can no longer be relied on.
    const std::uint64_t count = candidates.size();
    s.candidates = std::move(candidates);
    s.used.assign(count, 0);
    s.placement = index;
    const std::uint32_t size = placement.param(PARAM_GROUP_SIZE);
    // A candidate serves once per wave, so a group larger than the list could not be filled: size
    // 6 with 4 candidates becomes 4, and 0 also means all of them.
    s.group_size = size != 0 && size <= count ? size : count;
    s.mode = placement.param(PARAM_MODE);
    s.group_id = placement.param(PARAM_GROUP);
    const std::uint32_t waves = placement.param(PARAM_WAVES);
    s.waves = waves != 0 ? waves : DEFAULT_WAVES;
    s.start_channel = placement.param(PARAM_START);
    s.stop_channel = placement.param(PARAM_STOP);
    s.done_channel = placement.param(PARAM_DONE);
    // The parameter holds the distance's bit pattern.
    const std::uint32_t distance = placement.param(PARAM_MIN_DISTANCE);
    s.min_distance = distance != 0 ? std::bit_cast<float>(distance) : DEFAULT_MIN_DISTANCE;
    s.kill_channel = placement.param(PARAM_KILL);
    s.active = s.start_channel == 0;
    // The first wave ignores distance and view, but only if the spawner could already start when
    // it was built. One started later by its channel follows both rules from its first guard.
    s.initial_wave =
        (s.start_channel == 0 || channel_set(channels, s.start_channel)) && !channel_set(channels, s.stop_channel);
    s.done = count == 0;
    return s;
}

SpawnResult Spawner::step(const SpawnerContext& c) {
    if (done) return {};
    // The kill is remembered, so it goes on after the channel is cleared. It also passes the wait
    // for the start channel below.
    if (channel_set(c.channels, kill_channel)) kill = true;
    if (!active && !kill) {
        if (!channel_set(c.channels, start_channel)) return {};
        active = true;
        start_channel = 0;
    }
    // Stop is tested before kill: while both hold, nothing is removed, but the spawner is not done
    // and the kill goes ahead once the stop channel clears.
    if (channel_set(c.channels, stop_channel)) {
        active = false;
        if (!kill) done = true;
        return {};
    }

    if (kill) {
        const bool sparing = std::ranges::find(SPARING_LEVELS, c.level_id) != SPARING_LEVELS.end();
        SpawnResult out{SpawnResult::Kind::Remove, 0, {}};
        std::uint64_t spared = 0;
        for (const std::uint64_t i : guards) {
            if (!living(c.guards, i)) continue;
            if (sparing && drawn_before(c.drawn_before, i))
                ++spared;
            else
                out.removed.push_back(i);
        }
        // Removed guards leave the list at once, so they are not reported twice. Spared ones stay,
        // and the following steps try again until none is spared; only then is the spawner done.
        std::erase_if(guards, [&](std::uint64_t i) { return std::ranges::find(out.removed, i) != out.removed.end(); });
        if (spared == 0) {
            done = true;
            active = false;
        }
        return out;
    }

    // Dropping the dead first makes the size and emptiness tests below speak of living guards.
    std::erase_if(guards, [&](std::uint64_t i) { return !living(c.guards, i); });

    if (wave >= waves) {
        // With a done channel the spawner waits for its last guard to fall before setting it.
        // Without one it ends at once, unless a kill channel could still have to remove living
        // guards.
        if (done_channel != 0) {
            if (guards.empty()) {
                c.channels.set(done_channel, 1, c.frame);
                done = true;
                active = false;
            }
        } else if (guards.empty() || kill_channel == 0) {
            done = true;
            active = false;
        }
        return {};
    }

    // Changing waves takes a step of its own. Clearing the used marks lets every candidate serve
    // again, and the easier rules of the first wave end here.
    if (spawned_this_wave >= group_size) {
        ++wave;
        spawned_this_wave = 0;
        initial_wave = false;
        allowed = false;
        std::ranges::fill(used, 0);
        return {};
    }

    if ((c.level_id == CUE_LEVEL_A || c.level_id == CUE_LEVEL_B) && mode == MODE_WHOLE_WAVES && guards.empty() &&
        wave > 0) {
        speech_flag = 1;
        // The coin is drawn on each step that finds the group empty after the first wave, so
        // failed spawn attempts repeat both the cue and the draw.
        speech_line = c.rng.coin() == 0 ? CUE_A : CUE_B;
    }
    // Topping up refills whenever a guard is missing. Whole waves wait for an empty group, and the
    // permission then lasts until the wave is complete, because a step brings in one guard at
    // most.
    if (mode == MODE_TOP_UP)
        allowed = guards.size() < group_size;
    else if (mode == MODE_WHOLE_WAVES && (guards.empty() || initial_wave))
        allowed = true;
    if (!allowed || guards.size() >= group_size) return {};

    if (used.size() < candidates.size()) used.resize(candidates.size(), 0);
    const std::uint64_t attempts = group_size - guards.size();
    const auto count = static_cast<std::uint32_t>(candidates.size());
    for (std::uint64_t attempt = 0; attempt < attempts; ++attempt) {
        // Each attempt uses one generator step, whether or not it finds a place.
        c.rng.step();
        if (count == 0) continue;
        const std::uint32_t r = c.rng.b & 0xFFFFu;
        // Scales the 16-bit draw to 0 up to count - 1: with 8 candidates, a draw of 0x8000 gives
        // 4.
        std::uint32_t skip = count * r >> 16;
        std::optional<std::size_t> pick;
        Vec3 at;
        for (std::size_t k = 0; k < candidates.size() && !pick; ++k) {
            if (used[k] != 0) continue;
            const std::optional<Vec3> p = spawn_position(c, candidates[k]);
            // The negated comparison also turns away a distance that is not a number.
            if (!p || (!initial_wave && !(length(minus(*p, c.view.position)) >= min_distance))) continue;
            // Only eligible candidates are counted off, while the draw ranged over all of them.
            // With 8 candidates, 3 eligible and a skip of 4, nothing is picked and the attempt is
            // spent.
            if (skip-- == 0) {
                pick = k;
                at = *p;
            }
        }
        if (!pick) continue;
        const std::uint64_t i = candidates[*pick];
        // View and budget are tested on the picked candidate alone. A refusal costs the attempt
        // and leaves the candidate unmarked, so a later attempt may pick it again.
        if (!initial_wave && spawn_point_seen(c.view, c.world, at)) continue;
        if (!budget_allows(c, i)) continue;
        used[*pick] = 1;
        // The index is listed once, but the spawn still counts toward the wave.
        if (std::ranges::find(guards, i) == guards.end()) guards.push_back(i);
        ++spawned_this_wave;
        return {SpawnResult::Kind::Spawn, i, {}};
    }
    return {};
}

bool spawn_point_seen(const SpawnView& view, const world::World* world, Vec3 point) {
    const float look_length = length(view.look);
    const Vec3 d{view.look.x / look_length, view.look.y / look_length, view.look.z / look_length};
    // Yaw comes from the horizontal part alone, which keeps the right vector level. Looking along
    // +z gives yaw 0, right (1, 0, 0) and up (0, 1, 0).
    const float yaw = console_atan2(d.x, d.z);
    const SineCosine sc = console_sin_cos(yaw);
    const float s = sc.sin, co = sc.cos;
    const Vec3 right{co, 0.0f, -s};
    const Vec3 up{-s * d.y, s * d.x + co * d.z, -co * d.y};

    const Vec3 v = minus(point, view.eye);
    // Failing any one plane puts the point out of view. The slack lets in points just behind the
    // eye: looking along +z, one unit back gives -0.5 and passes, five units back gives -2.5 and
    // fails.
    if (!(dot(mix(VERTICAL_COS, d, VERTICAL_SIN, up), v) >= PLANE_SLACK)) return false;
    if (!(dot(mix(VERTICAL_COS, d, -VERTICAL_SIN, up), v) >= PLANE_SLACK)) return false;
    if (!(dot(mix(SIDE_COS, d, SIDE_SIN, right), v) >= PLANE_SLACK)) return false;
    if (!(dot(mix(SIDE_COS, d, -SIDE_SIN, right), v) >= PLANE_SLACK)) return false;
    // Without a world nothing can block the line, so being inside the planes is enough.
    if (world == nullptr) return true;

    Vec3 side;
    // A level offset across the line of sight: for v = (0, 0, 10) it is (-0.5, 0, 0). The length
    // test avoids dividing by zero when the point lies at the eye.
    if (const float l = length(v); l > MIN_SIDE_LENGTH) side = {SIDE_OFFSET * -v.z / l, 0.0f, SIDE_OFFSET * v.x / l};
    // Any one clear line lets the final ray decide.
    const std::array<Vec3, 4> ends{point, Vec3{point.x + side.x, point.y, point.z + side.z},
                                   Vec3{point.x - side.x, point.y, point.z - side.z},
                                   Vec3{point.x, point.y - LOW_LINE_DROP, point.z}};
    // With all four lines blocked the point is hidden. Otherwise it counts as seen only if the ray
    // to the point itself hits nothing.
    if (std::ranges::all_of(ends, [&](const Vec3& e) { return world->segment_blocked(view.eye, e, true, false); }))
        return false;
    return !world->cast_ray(view.eye, point, false, false, false).nearest;
}

}  // namespace gw::ai
