/*
 * Builds path records from level placements and simulates a cloud of weather particles around the
 * viewer. A new cloud starts dead; each step either scatters it whole on a pending reset, or
 * drifts the wind, clips the level's boxes to a cube ahead of the viewer, moves the live particles
 * and tries to respawn a few dead ones inside those boxes. Creation and stepping draw from the
 * caller's generator, so the order and number of draws are part of the result: changing either
 * gives another cloud for the same seed.
 */
#include "game/objects/environment.hpp"

#include <algorithm>
#include <cstring>

#include "formats/level/placement_tags.hpp"
#include "formats/level/records.hpp"
#include "game/objects/object_helpers.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_ENV_PATH = 0x2F;
constexpr float ONE_THIRTIETH = 0.033333335f;
constexpr float WIND_LIMIT = 0.01f;
// A unit draw times this, less the half step, changes the wind by at most 0.0002 either way, so
// going from calm to the limit takes about 50 steps or more.
constexpr float WIND_STEP = 0.0004f;
constexpr float WIND_HALF_STEP = 0.0002f;
constexpr float CUBE_SPAN = 30.0f;
constexpr float AHEAD = 7.5f;
constexpr float RESPAWN_DROP = 1054.0f;
constexpr std::uint32_t LEVEL_7 = 0x07000007;
constexpr std::uint32_t LEVEL_9 = 0x07000009, LEVEL_11 = 0x0700000B;

// A unit draw of the weather generator times a constant, rounded toward zero,
// as every product of a unit value here is formed.
float unit_times(Rng& rng, float k) { return rtz_mul(rng.next_unit(), k); }

// ((span · r) - span/2) + base: product toward zero, then two plain sums.
float scatter(Rng& rng, float base) { return (unit_times(rng, CUBE_SPAN) - Weather::HALF_SIZE) + base; }

// The live particles moved by their velocity slot (index AND 31), ending those
// that pass their limit: without branches in the loop, as the cloud holds
// thousands of particles.
template <bool Rising>
void move_particles(WeatherParticle* __restrict ps, std::uint8_t* __restrict live, std::size_t n,
                    const Vec3* __restrict velocity) {
    // Particle 33 uses slot 1. The limit is a ceiling when rising and a floor when falling. Dead
    // particles keep their position, and one that ends here has the dead height added to its y.
    // The three arrays must not overlap, as __restrict promises the compiler.
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& v = velocity[i & (Weather::VELOCITY_SLOTS - 1)];
        WeatherParticle& p = ps[i];
        const bool on = live[i] != 0;
        const float x = p.x + v.x, y = p.y + v.y, z = p.z + v.z;
        const bool ends = on && (Rising ? y > p.limit : y < p.limit);
        p.x = on ? x : p.x;
        p.z = on ? z : p.z;
        p.y = on ? (ends ? y + Weather::DEAD_HEIGHT : y) : p.y;
        live[i] = static_cast<std::uint8_t>(on && !ends);
    }
}

// Strict on each side, so a point on an edge is outside. Height is left to the caller.
bool inside_xz(const Box& b, float x, float z) { return b.min.x < x && x < b.max.x && b.min.z < z && z < b.max.z; }

}  // namespace

// Keys per thirtieth of a second scaled by 30 over the rate: 31 keys at rate 30 give 1.0, at rate
// 60 give 0.5. Rate 0 is caught first to avoid the division.
float env_path_speed(std::uint16_t key_count, std::uint32_t rate) {
    if (rate == 0) return 0.0f;
    const auto last = static_cast<std::uint16_t>(key_count - 1);
    return (static_cast<float>(last) * ONE_THIRTIETH) * (30.0f / static_cast<float>(rate));
}

EnvObjects EnvObjects::build(std::span<const Placement> placements,
                             std::span<const std::vector<std::uint8_t>> key_path_blocks) {
    EnvObjects out;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != KIND_ENV_PATH) continue;
        const PlacementTags<11> tags(p);
        EnvPath e;
        // One word packs the key count (low half) and the rate (high half): 0x001E001F is 31 keys
        // at rate 30. A non-zero tag 10 replaces that rate.
        const auto k = static_cast<std::uint16_t>(p.key_path_word & 0xFFFFu);
        const std::uint32_t tag10 = tags[10];
        const std::uint32_t rate = tag10 != 0 ? tag10 : p.key_path_word >> 16;
        const std::size_t block = p.key_path_index & 0xFFFFu;
        // Without a count or a valid block the record is still added, just without keys read into
        // it.
        if (k != 0 && block < key_path_blocks.size()) e.keys = KeyPath::read_keys(key_path_blocks[block]);
        e.placement = i;
        e.speed = env_path_speed(k, rate);
        e.last_key = static_cast<std::uint16_t>(k - 1);
        e.tag1 = static_cast<std::uint16_t>(tags[1]);
        e.start_key = std::min(static_cast<std::uint16_t>(tags[3]), e.last_key);
        e.tag2 = static_cast<std::uint16_t>(tags[2]);
        e.tag0 = static_cast<std::uint16_t>(tags[0]);
        out.paths.push_back(std::move(e));
    }
    return out;
}

// Writes one entry per box in the same order, also for boxes outside the cube, whose minimum then
// exceeds their maximum. A box from x 20 to 40 against a cube ending at 15 becomes 20 to 15 and
// does not overlap. The flag looks at x and z only, so height does not rule a box out. `out` is
// cleared but reused, which saves an allocation per step.
void clip_boxes_to_cube(std::span<const Box> boxes, Vec3 c, std::vector<ClippedBox>& out) {
    const Vec3 lo{c.x - Weather::HALF_SIZE, c.y - Weather::HALF_SIZE, c.z - Weather::HALF_SIZE};
    const Vec3 hi{c.x + Weather::HALF_SIZE, c.y + Weather::HALF_SIZE, c.z + Weather::HALF_SIZE};
    out.clear();
    out.reserve(boxes.size());
    for (const Box& b : boxes) {
        ClippedBox k;
        k.box.min = {std::max(b.min.x, lo.x), std::max(b.min.y, lo.y), std::max(b.min.z, lo.z)};
        k.box.max = {std::min(b.max.x, hi.x), std::min(b.max.y, hi.y), std::min(b.max.z, hi.z)};
        k.overlaps = static_cast<std::uint8_t>(k.box.min.z < k.box.max.z && k.box.min.x < k.box.max.x);
        out.push_back(k);
    }
}

std::vector<ClippedBox> clip_boxes_to_cube(std::span<const Box> boxes, Vec3 c) {
    std::vector<ClippedBox> out;
    clip_boxes_to_cube(boxes, c, out);
    return out;
}

std::size_t Weather::particle_count(std::uint8_t mode, std::uint32_t level_id) {
    if (mode == 0) return 4096;
    // A closed range of ids, so 0x0700000A gets 128 as well. The other modes ignore the level.
    if (mode == 1) return level_id >= LEVEL_9 && level_id <= LEVEL_11 ? 128 : 64;
    return 2048;
}

Weather Weather::create(std::uint8_t mode, std::uint32_t level_id, std::vector<Box> boxes, Rng& rng) {
    Weather w;
    w.mode = mode;
    w.boxes = std::move(boxes);
    const bool calm = level_id == LEVEL_7 || level_id == LEVEL_8;
    const float side = calm ? 0.004f : 0.04f, side_half = calm ? 0.002f : 0.02f;
    const bool rising = mode == 2;
    for (Vec3& v : w.base_velocities) {
        // Drawn x, y, z; the products toward zero, the sums plain.
        v.x = unit_times(rng, side) - side_half;
        // Downward speed lies between 0.025 and 0.1 per step. A draw of 0.5 gives 0.0625 down,
        // which mode 2 turns into 0.015625 up.
        v.y = flip_sign(unit_times(rng, 0.075f) + 0.025f);
        v.z = unit_times(rng, side) - side_half;
        if (rising) v = {v.x * 0.25f, flip_sign(v.y) * 0.25f, v.z * 0.25f};
    }
    w.velocities = w.base_velocities;
    const std::size_t n = particle_count(mode, level_id);
    w.particles.assign(n, WeatherParticle{0.0f, DEAD_HEIGHT, 0.0f, 0.0f});
    // With no particle alive, the cloud fills through the limited respawns of each step unless a
    // reset is pending.
    w.alive.assign(n, 0);
    return w;
}

void Weather::step(Rng& rng, Vec3 viewer, float heading) {
    if (reset != 0) {
        reset = 0;
        const float limit = viewer.y - AHEAD;
        for (std::size_t i = 0; i < particles.size(); ++i) {
            alive[i] = 1;
            // Drawn x, z, y but stored x, y, z. Putting the draws straight into the braces would
            // evaluate them in storage order and hand each coordinate a different number.
            const float x = scatter(rng, viewer.x);
            const float z = scatter(rng, viewer.z);
            const float y = scatter(rng, viewer.y);
            particles[i] = {x, y, z, limit};
        }
        return;
    }
    // Mode 1 draws nothing here and keeps its wind as it is.
    if (mode != 1) {
        wind_x = std::clamp(wind_x + (unit_times(rng, WIND_STEP) - WIND_HALF_STEP), -WIND_LIMIT, WIND_LIMIT);
        wind_z = std::clamp(wind_z + (unit_times(rng, WIND_STEP) - WIND_HALF_STEP), -WIND_LIMIT, WIND_LIMIT);
    }
    // Moves the cube 7.5 ahead along the heading; heading 0 points along +z. The height stays the
    // viewer's.
    centre = {viewer.x + AHEAD * console_sin(heading), viewer.y,
              viewer.z + AHEAD * console_sin(console_add(heading, HALF_PI))};
    clip_boxes_to_cube(boxes, centre, near_boxes);
    // With no box near, the cloud stands still for this step, though the wind has already drifted
    // and used its draws.
    if (std::none_of(near_boxes.begin(), near_boxes.end(), [](const ClippedBox& b) { return b.overlaps != 0; })) return;

    for (std::size_t k = 0; k < VELOCITY_SLOTS; ++k) {
        // Built from the base velocities each step, so the wind is added once and does not pile
        // up.
        const Vec3 b = base_velocities[k];
        velocities[k] = {b.x + wind_x, b.y + lift, b.z + wind_z};
    }
    const Vec3 drift{wind_x, lift, wind_z};
    const bool rising = mode == 2, dust = mode == 1;
    const std::size_t n = particles.size();

    // The first 21 particles dead at the start of the step are the ones that
    // get a respawn attempt (one counts whether or not a box takes it, so a
    // step draws at most 2 + 3 x 21 numbers). Moving the live ones draws
    // nothing, and a particle is either moved or respawned in a step, never
    // both, so the moves can run first as one pass over the whole cloud.
    std::array<std::size_t, RESPAWNS_PER_STEP> respawn{};
    std::size_t respawns = 0;
    // The list is taken before the move, so a particle that ends in this step waits for a later
    // one. The scan starts at index 0 each time and gives the lowest dead indices first.
    for (const std::uint8_t *at = alive.data(), *end = at + n; respawns < RESPAWNS_PER_STEP && at < end; ++at) {
        at = static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
        respawn[respawns++] = static_cast<std::size_t>(at - alive.data());
    }

    // Dust moves by the wind alone: every slot holds the same vector.
    std::array<Vec3, VELOCITY_SLOTS> step_velocity = velocities;
    if (dust) step_velocity.fill(drift);
    if (rising)
        move_particles<true>(particles.data(), alive.data(), n, step_velocity.data());
    else
        move_particles<false>(particles.data(), alive.data(), n, step_velocity.data());

    for (std::size_t r = 0; r < respawns; ++r) {
        const std::size_t i = respawn[r];
        WeatherParticle& p = particles[i];
        // The three coordinates are drawn before the box test, so a failed attempt uses as many
        // numbers as a successful one.
        const float x = scatter(rng, centre.x);
        const float z = scatter(rng, centre.z);
        const ClippedBox* taker = nullptr;
        if (rising) {
            const float y = scatter(rng, viewer.y);
            for (const ClippedBox& b : near_boxes)
                if (b.overlaps != 0 && inside_xz(b.box, x, z)) {
                    taker = &b;
                    break;
                }
            if (taker != nullptr) {
                // The start is lifted to the box floor, and the ceiling is the lower of the box
                // top and 7.5 above the viewer. With a box from 0 to 5, the viewer at 2 and a
                // drawn y of -3, it starts at 0 and ends above 5.
                p = {x, std::max(y, taker->box.min.y), z, std::min(taker->box.max.y, viewer.y + AHEAD)};
                alive[i] = 1;
            } else {
                // Stays dead and is parked far below, so it is found again by the next scan.
                p = {x, y - RESPAWN_DROP, z, 0.0f};
            }
            continue;
        }
        // Falling particles start 7.5 to 15 above the viewer. The box floor must lie below that
        // height, but the top is not tested, so one may start above its box.
        const float y = (unit_times(rng, AHEAD) + AHEAD) + viewer.y;
        for (const ClippedBox& b : near_boxes)
            if (b.overlaps != 0 && inside_xz(b.box, x, z) && b.box.min.y < y) {
                taker = &b;
                break;
            }
        if (taker != nullptr) {
            // With the viewer at 2, a box floor at 0 gives the limit 0, while a floor at -10 gives
            // -5.5.
            p = {x, y, z, std::max(taker->box.min.y, viewer.y - AHEAD)};
            alive[i] = 1;
        } else {
            p = {x, y - RESPAWN_DROP, z, 0.0f};
        }
    }
}

Weather env_particles_new(std::uint8_t mode, std::vector<Box> boxes, std::uint32_t level_id, Rng& rng) {
    constexpr std::uint32_t LEVEL_5 = 0x07000005, LEVEL_6 = 0x07000006;
    constexpr float DUST_LIFT = -0.5f;
    Weather w = Weather::create(mode, level_id, std::move(boxes), rng);
    // Parked as the weather record is made: third coordinate at the dead height.
    std::ranges::fill(w.particles, WeatherParticle{0.0f, 0.0f, Weather::DEAD_HEIGHT, 0.0f});
    // In mode 1 this is the whole vertical motion, because the step replaces the per-slot
    // velocities with the drift.
    w.lift = mode == 1 ? DUST_LIFT : 0.0f;
    // On these two levels the first step scatters the full cloud at once.
    w.reset = static_cast<std::uint8_t>(level_id == LEVEL_5 || level_id == LEVEL_6);
    return w;
}

}  // namespace gw::objects
