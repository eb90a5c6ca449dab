/*
 * Turns the level's effect placements into live records and moves them on one tick at a time.
 * WorldFx::build gathers the effect definitions first, because emitters are sized from them, then
 * reads the primary part's placements and pairs the bolt ends last. After that, tick advances the
 * records, burst_at adds one-shot emitters, and particle_draws reads out what the last tick left.
 * Channels work both ways: they start flash timers and gate emitters, while fade marks and
 * emitters write to them. Placed records draw their variation from seeds based on the placement
 * index, whereas burst emitters draw from the shared rng.
 */
#include "game/objects/world_fx.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "formats/level/placement_tags.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/geometry.hpp"

namespace gw::objects {

namespace {

// Sprites built for this level id get 0 in their last byte; for any other id it is 1.
constexpr std::uint32_t SPECIAL_LEVEL = 0x07000043;
// A sprite placement that asks for the first model gets one of the two by a hash of its index; one
// that asks for the second keeps it.
constexpr std::uint32_t SPRITE_MODEL_A = 0x0600008C;
constexpr std::uint32_t SPRITE_MODEL_B = 0x0600008D;

// Tag words are unsigned, so a negative parameter has to pass through int32 first: 0xFFFFFFFF
// gives -1, not about 4.29 billion.
float signed_param(std::uint32_t v) { return static_cast<float>(static_cast<std::int32_t>(v)); }

Vec3 row3(const Mat4& m, std::size_t r) { return {m[r][0], m[r][1], m[r][2]}; }

using world::cross;

// The colour of a ramp value: each component clamped to 0..255 and truncated,
// red in the low byte up to alpha in the high byte.
std::uint32_t packed_colour(const std::array<float, 4>& c) {
    std::uint32_t out = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // A NaN counts as 0 and never reaches the conversion.
        const float v = c[i] > 0.0f ? std::min(c[i], 255.0f) : 0.0f;
        // For example {255, 128.9, 0, 300} packs to 0xFF0080FF: 128.9 truncates to 0x80 and 300 is
        // held at 255.
        out |= static_cast<std::uint32_t>(v) << (8 * i);
    }
    return out;
}

// The fade step: a tenth of what is left, at least 1, halves rounded away from zero.
std::uint8_t faded(std::uint8_t b) {
    if (b == 255) return b;
    // From 0 the step is 25.5, rounded to 26; from 250 it is 1. Without the floor of 1 the fade
    // would stall at 251, where a tenth of the remaining 4 rounds to 0.
    const float n = std::max(1.0f, static_cast<float>(255 - b) * 0.1f);
    const int step = static_cast<int>(std::round(n));
    return static_cast<std::uint8_t>(std::min(255, b + step));
}

// Adds the speed and brings the sum back into one period. The floor on the period keeps fmod from
// returning NaN for a zero period. fmod keeps the sign of the sum, so a negative result is lifted
// by one period: offset 0.1 with speed -0.3 and period 1 gives -0.2, then 0.8.
float wrapped_offset(float offset, float speed, float period) {
    const float p = std::max(period, 1e-6f);
    float v = std::fmod(offset + speed, p);
    if (v < 0.0f) v += p;
    return v;
}

// Builds the emitter for one placement, with one particle slot for each of the definition's count.
// The caller must have found the definition already.
FxEmitter placement_emitter(std::uint64_t index, const Placement& pl, const EffectDef& def) {
    FxEmitter e;
    e.particles.resize(def.count);
    e.placement = static_cast<std::int64_t>(index);
    e.orientation = pl.orientation;
    e.matrix_mode = 0;
    e.matrix = placed_turn(pl.angles, pl.position);
    e.position = pl.position;
    e.angles = pl.angles;
    const PlacementTags<6> t(pl);
    e.def_id = t[0];
    const std::uint32_t p1 = t[1];
    // Tag 0 becomes -1, which the countdown in tick_emitter skips, so the emitter never expires.
    // Tag 1 becomes 0, which marks it expired below, so each slot is started at most once. Larger
    // tags are ticks: 60 lasts about 60 ticks.
    e.lifetime = p1 == 0 ? -1.0f : p1 == 1 ? 0.0f : static_cast<float>(p1) * TICK;
    e.blink_period = signed_param(t[5]);
    // The index as seed makes emitters that share a definition throw different particles, yet the
    // same ones on each load.
    e.seed = static_cast<std::uint32_t>(index);
    e.enable_channel = static_cast<std::uint16_t>(t[2]);
    e.disable_channel = static_cast<std::uint16_t>(t[3]);
    e.output_channel = static_cast<std::uint16_t>(t[4]);
    e.on = 1;
    e.expired = e.lifetime == 0.0f ? 1 : 0;
    e.burst = 0;
    return e;
}

// Decides only whether new particles may start; those already in flight run on behind a closed
// gate. Channel 0 stands for no condition, and a disable channel past the end of the channel list
// does not block.
bool emitter_gate(const FxEmitter& e, const Channels& channels) {
    if (e.on != 1) return false;
    if (e.enable_channel != 0 && channels.value(e.enable_channel) == 0) return false;
    return e.disable_channel == 0 || e.disable_channel >= channels.values.size() ||
           channels.value(e.disable_channel) == 0;
}

// One emitter's tick, steps 1 to 9 of the world-effects tick.
void tick_emitter(FxEmitter& e, const EffectDef& def, Channels& channels, std::uint32_t frame, Rng& rng,
                  std::FILE* log) {
    // Cleared first and raised again further down if a particle is still moving, so the channel
    // falls on the first tick without one. A particle started in this tick raises it only on the
    // next.
    if (e.output_channel != 0) channels.set(e.output_channel, 0, frame);

    if (e.blink_period > 0.0f) {
        e.blink_timer += TICK;
        // The on phase lasts half as long as the off phase: a period of 4 gives a little over 2
        // on, then a little over 4 off. A period of 0 or less never blinks.
        const float limit = e.on == 1 ? e.blink_period * 0.5f : e.blink_period;
        if (e.blink_timer > limit) {
            e.blink_timer = 0.0f;
            e.on = e.on == 1 ? 0 : 1;
        }
    }

    if (e.lifetime > 0.0f) {
        e.lifetime -= TICK;
        if (e.lifetime < 0.0f) e.expired = 1;
    }

    // Taken after the blink step, so a flip in this tick already counts.
    const bool open = emitter_gate(e, channels);

    bool alive = false;
    for (FxParticle& p : e.particles) {
        if (p.age < p.life) {
            // The colour is sampled at the fraction of life already spent, before the age moves
            // on. Life is above age in this branch, which keeps the division away from zero.
            p.colour = packed_colour(sample_keys(def.colour_keys, p.age * (1.0f / p.life)));
            p.position = {p.position.x + p.velocity.x * TICK, p.position.y + p.velocity.y * TICK,
                          p.position.z + p.velocity.z * TICK};
            // Applied after the move, so this tick's gravity shows in the position only from the
            // next tick.
            p.velocity.y -= def.gravity * TICK * 9.8f;
            p.age += TICK;
            alive = true;
        } else {
            // Clearing just the alpha byte is enough to hide a finished particle, since
            // particle_draws skips an alpha of 0.
            p.colour &= 0x00FFFFFFu;
        }
    }

    if (alive && e.output_channel != 0) channels.set(e.output_channel, 1, frame);

    if (def.count != 0 && def.per_tick != 0 && e.done == 0 && open) {
        // New particles missed the colour pass above, so they get the first key's colour here.
        // With no keys it is 0, which is not drawn.
        const std::uint32_t first_colour = def.colour_keys.empty() ? 0u : packed_colour(def.colour_keys.front().values);
        bool have_frame = false;
        std::array<Vec3, 3> rows{};
        std::uint32_t started = 0;
        for (FxParticle& p : e.particles) {
            if (started >= def.per_tick) break;
            // A slot that has outlived its life is reused only while the emitter has not expired.
            // After that only slots never used before may start, and this lets a burst larger than
            // per_tick spread over several ticks without repeating.
            const bool free = p.age >= FX_NEVER_USED_AGE || (p.age > p.life && e.expired == 0);
            if (!free) continue;
            ++started;
            p.age = 0.0f;
            std::array<float, 4> r{};
            if (e.burst != 0) {
                for (float& v : r) v = rng.centered(1.0f);
                // Read at every use, so a long run can be switched on and off.
                if (switch_present("GW_RNGLOG")) fmt::print(log, "[rnglog] emitter_burst +4 (draw #{})\n", rng.draws);
            } else {
                // The seed steps once per particle, and the xor with 1 to 4 gives it four separate
                // values. This path leaves the shared rng untouched, so the number of placed
                // emitters does not shift the draws that bursts get.
                e.seed += GOLDEN;
                for (std::uint32_t k = 0; k < 4; ++k) r[k] = unit_hash(e.seed ^ (k + 1));
            }
            const float theta = r[1] * def.polar_spread + def.polar_base;
            const float phi = r[0] * def.azimuth_spread + def.azimuth_base;
            const float speed = r[2] * def.speed_spread + def.speed_base;
            p.life = r[3] * def.life_spread + def.life_base;
            // Theta is measured from the local y axis and phi turns around it. Theta 0 gives (0,
            // speed, 0), which the frame below turns into a flight straight along its middle row.
            const float sin_theta = console_sin(theta);
            const Vec3 l{console_cos(phi) * sin_theta * speed, console_cos(theta) * speed,
                         console_sin(phi) * sin_theta * speed};
            // The frame is the same for all particles of the tick, so it is built once, and only
            // when one really starts. Bursts carry theirs in the matrix; placed emitters derive it
            // from row 1 of their orientation.
            if (!have_frame) {
                rows = e.matrix_mode == 1 ? std::array<Vec3, 3>{row3(e.matrix, 0), row3(e.matrix, 1), row3(e.matrix, 2)}
                                          : basis_from_normal(row3(rotation_from_quaternion(e.orientation), 1));
                have_frame = true;
            }
            p.velocity = {(l.x * rows[0].x + l.y * rows[1].x) + l.z * rows[2].x,
                          (l.x * rows[0].y + l.y * rows[1].y) + l.z * rows[2].y,
                          (l.x * rows[0].z + l.y * rows[1].z) + l.z * rows[2].z};
            p.position = e.position;
            p.colour = first_colour;
        }
    }

    const bool empty =
        std::all_of(e.particles.begin(), e.particles.end(), [](const FxParticle& p) { return p.life <= p.age; });
    // Once done has left 0 no particle can start, so the emitter stays empty and done reaches 3 on
    // the third empty tick, when WorldFx::tick erases it. An emitter that has not expired may
    // stand empty for as long as it likes.
    if (empty && (e.done != 0 || e.expired == 1)) ++e.done;  // removed once past 2
}

}  // namespace

// Builds three perpendicular rows with the normal in the middle. The helper axis is x unless x is
// the larger of the normal's x and y, in which case it is y, so it is never parallel to a nonzero
// normal. For (0, 1, 0) the rows come out as the x, y and z axes.
std::array<Vec3, 3> basis_from_normal(Vec3 n) {
    const Vec3 a = std::fabs(n.y) >= std::fabs(n.x) ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 r2 = cross(a, n);
    const float length = std::sqrt((r2.x * r2.x + r2.y * r2.y) + r2.z * r2.z);
    // A zero normal has no frame: its rows stay zero rather than NaN.
    if (length > 0.0f) r2 = {r2.x / length, r2.y / length, r2.z / length};
    // The normal goes in as given and also scales the first row, so callers must pass a unit
    // vector to get unit rows.
    return {cross(n, r2), n, r2};
}

// Shapes a jagged line by shifting the middle of a to b and repeating on both halves. A call with
// 0 and 8 fills indices 1 to 7; index 0 is not written, and 8 stands for the far end, which has no
// element.
void bolt_subdivide(std::array<Vec3, 8>& points, std::uint32_t low, std::uint32_t high, Vec3 a, Vec3 b,
                    std::uint32_t& seed) {
    // Callers pass at most 8 for `high`, so every midpoint lies below 8.
    if (high < low || high - low < 2 || high > points.size()) return;
    const std::uint32_t s = seed;
    // The seed is shared by reference and moves on before the recursion, so each midpoint gets its
    // own shift. Swapping the two recursive calls would change the shape.
    seed = s + 0xDAA66D2Bu;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float d = std::sqrt((dx * dx + dy * dy) + dz * dz) * 0.5f;
    // Taking h off centres the shift: with ends 8 apart, d is 4 and h is 2, so a hash from 0 to 1
    // moves each coordinate by -2 to 2. Shorter halves get smaller shifts.
    const float h = d * 0.5f;
    const Vec3 mid{(a.x + b.x) * 0.5f + unit_hash((s + GOLDEN) ^ 0x1Eu) * d - h,
                   (a.y + b.y) * 0.5f + unit_hash((s + 0x3C6EF372u) ^ 0x1Eu) * d - h,
                   (a.z + b.z) * 0.5f + unit_hash((s + 0xDAA66D2Bu) ^ 0x1Eu) * d - h};
    const std::uint32_t m = (low + high) / 2;
    points[m] = mid;
    bolt_subdivide(points, low, m, a, mid, seed);
    bolt_subdivide(points, m, high, mid, b, seed);
}

// Links each end to the nearest earlier end with the same key that no later end has taken. Ends
// that share a key therefore form a chain: A, B, C give the bolts B to A and C to B, with A listed
// in singles because nothing came before it.
BoltPairing WorldFx::pair_bolts(std::span<const BoltEnd> ends) {
    BoltPairing out;
    std::vector<bool> taken(ends.size(), false);
    for (std::size_t i = 0; i < ends.size(); ++i) {
        // j is one past the candidate, so 0 can mean that none was found without an unsigned index
        // running below zero.
        std::size_t j = i;
        while (j > 0 && (taken[j - 1] || ends[j - 1].key != ends[i].key)) --j;
        if (j == 0) {
            out.singles.push_back(ends[i].placement);
            continue;
        }
        const BoltEnd& earlier = ends[j - 1];
        taken[j - 1] = true;
        BoltPair bolt;
        // bolt_subdivide leaves index 0 alone, so this fill is what puts the start of the line at
        // end_a.
        bolt.points.fill(ends[i].position);
        bolt.word = ends[i].word;
        bolt.end_a = ends[i].position;
        bolt.end_b = earlier.position;
        bolt.seed = static_cast<std::uint32_t>(ends[i].placement);
        bolt.key = static_cast<std::uint16_t>(ends[i].key);
        out.bolts.push_back(bolt);
    }
    return out;
}

WorldFx WorldFx::build(const Level& level, std::uint32_t level_id) {
    WorldFx fx;
    // Definitions come from all parts, and a later part replaces an earlier one with the same id.
    // Placements come from the primary part alone; without one the result holds just the
    // definitions.
    for (const LevelPart& part : level.parts)
        for (const EffectDef& def : part.effect_defs) fx.defs.insert_or_assign(def.id, def);
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return fx;

    std::vector<BoltEnd> ends;
    const std::vector<Placement>& placements = level.parts[*primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& pl = placements[i];
        const std::uint64_t index = i;
        const auto index32 = static_cast<std::uint32_t>(index);
        switch (pl.kind()) {
            case FX_FADE_MARK: {
                const PlacementTags<2> t(pl);
                const Mat4 m = placed_turn(pl.angles, pl.position);
                fx.fade_marks.push_back({index,
                                         pl.position,
                                         row3(m, 1),
                                         static_cast<std::uint16_t>(t[1]),
                                         static_cast<std::uint16_t>(t[0]),
                                         {}});
                break;
            }
            case FX_SMOKE_VENT: {
                const PlacementTags<2> t(pl);
                const std::uint32_t p0 = t[0], p1 = t[1];
                // The defaults of 1 and 30 apply only when both tags are 0. A spread of 2 with a
                // period of 0 is taken as written, and tick passes such a vent by.
                const bool unset = p0 == 0 && p1 == 0;
                fx.smoke_vents.push_back({index, pl.position, unset ? 1.0f : signed_param(p0),
                                          unset ? 30 : static_cast<std::int32_t>(p1), index32});
                break;
            }
            case FX_DRIFT_SOURCE:
                fx.drift_sources.push_back({index, 0.0f, 0.0f, pl.position, index32, 0, pl.angles.y, 0.0f});
                break;
            case FX_SPRITE: {
                const PlacementTags<2> t(pl);
                std::uint32_t model = t[1];
                if (model == SPRITE_MODEL_A)
                    model = unit_hash(index32 ^ 0x5EEu) >= 0.5f ? SPRITE_MODEL_A : SPRITE_MODEL_B;
                fx.sprites.push_back({index, pl.position, pl.angles.y, t[0], model, unit_hash(index32 ^ 0x5EFu),
                                      static_cast<std::uint8_t>(level_id != SPECIAL_LEVEL ? 1 : 0)});
                break;
            }
            case FX_UV_SCROLL: {
                const PlacementTags<5> t(pl);
                // Tags 1 and 2 are in thousandths: 250 is stored as 0.25.
                fx.scrolls.push_back({index, static_cast<float>(t[1]) * 0.001f, static_cast<float>(t[2]) * 0.001f, 0.0f,
                                      0.0f, t[4], signed_param(t[0]), signed_param(t[3])});
                break;
            }
            case FX_FLASH_TIMER: {
                const PlacementTags<5> t(pl);
                // The timer loses 1 per tick, so a tag of 2 runs for 120 ticks. The length is
                // stored twice, as the running timer and as the full length that tick divides by.
                const float length = signed_param(t[1]) * 60.0f;
                fx.flash_timers.push_back({index, length, length, 0.0f, static_cast<std::uint16_t>(t[0]),
                                           static_cast<std::uint16_t>(t[2]), static_cast<std::uint8_t>(t[3]),
                                           static_cast<std::uint8_t>(t[4]), 0});
                break;
            }
            case FX_BOLT_END: {
                const PlacementTags<3> t(pl);
                ends.push_back({index, t[0], t[1], t[2], pl.position});
                break;
            }
            case FX_EMITTER: {
                // A placement whose definition is unknown gets no emitter.
                const auto def = fx.defs.find(PlacementTags<1>(pl)[0]);
                if (def != fx.defs.end()) fx.emitters.push_back(placement_emitter(index, pl, def->second));
                break;
            }
            default: break;
        }
    }
    BoltPairing pairing = pair_bolts(ends);
    fx.bolts = std::move(pairing.bolts);
    fx.bolt_singles = std::move(pairing.singles);
    return fx;
}

// Adds a one-shot emitter facing along the normal, or returns null for an unknown id. The pointer
// refers into the emitters list, so use it before the next burst_at or tick, either of which can
// move the elements.
FxEmitter* WorldFx::burst_at(std::uint32_t id, Vec3 point, Vec3 normal) {
    const auto def = defs.find(id);
    if (def == defs.end()) return nullptr;
    FxEmitter e;
    e.particles.resize(def->second.count);
    e.placement = -1;
    e.matrix_mode = 1;
    const std::array<Vec3, 3> rows = basis_from_normal(normal);
    for (std::size_t r = 0; r < 3; ++r) e.matrix[r] = {rows[r].x, rows[r].y, rows[r].z, 0.0f};
    e.matrix[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    e.position = point;
    e.def_id = id;
    e.lifetime = 0.0f;
    e.on = 1;
    // A lifetime of 0 never enters the countdown that would set this, so it has to be set here for
    // the emitter to finish and be removed.
    e.expired = 1;
    e.burst = 1;
    emitters.push_back(std::move(e));
    return &emitters.back();
}

std::vector<FxDraw> WorldFx::particle_draws() const {
    std::vector<FxDraw> out;
    for (const FxEmitter& e : emitters) {
        const auto def = defs.find(e.def_id);
        if (def == defs.end()) continue;
        // Rounds the count down to a multiple of four: a definition with 10 particles draws the
        // first 8, and one with 3 draws none.
        const std::size_t n = std::min<std::size_t>(def->second.count & ~3u, e.particles.size());
        for (std::size_t i = 0; i < n; ++i) {
            const FxParticle& p = e.particles[i];
            if ((p.colour >> 24) == 0) continue;
            out.push_back({p.position, def->second.draw_size, p.colour, def->second.draw_word,
                           static_cast<std::uint8_t>(def->second.draw_flag == 0 ? 1 : 0)});
        }
    }
    return out;
}

void WorldFx::tick(Channels& channels, std::uint32_t frame, ParticleList& particles, Rng& rng, std::FILE* log) {
    for (FadeMark& mark : fade_marks) {
        for (std::uint8_t& b : mark.fade) b = faded(b);
        // A value set on the mark's channel lasts no longer than the next tick.
        if (mark.channel != 0) channels.set(mark.channel, 0, frame);
    }

    for (SmokeVent& vent : smoke_vents) {
        if (vent.period <= 0) continue;
        vent.seed += GOLDEN;
        const std::uint32_t s = vent.seed;
        // Passes about once in period ticks, so a period of 30 gives a puff every 30 ticks on
        // average. The seed moves on even when nothing spawns; otherwise the same roll would
        // repeat for ever.
        if (unit_hash(s ^ 7u) * static_cast<float>(vent.period) >= 1.0f) continue;
        const float size = unit_hash(s ^ 3u) * 0.05f + 0.05f;
        // Scatters the puff over a square around the vent at its own height: with a spread of 1, a
        // hash of 0.75 lands at +0.5.
        const Vec3 at{vent.position.x + unit_hash(s ^ 1u) * 2.0f * vent.spread - vent.spread, vent.position.y,
                      vent.position.z + unit_hash(s ^ 2u) * 2.0f * vent.spread - vent.spread};
        spawn_particle(particles, rng,
                       {SMOKE_SPRITE, at, {}, size, 2.0f * size, 1, 0xFF7F7F7Fu, 6, static_cast<float>(vent.period)},
                       FlowSample{});
    }

    std::vector<DriftPiece> kept;
    kept.reserve(drift_pieces.size());
    for (const DriftPiece& piece : drift_pieces) {
        const std::uint32_t s = piece.seed + GOLDEN;
        // Dropping the piece when fade is not above its step keeps the unsigned subtraction below
        // from wrapping. Pieces released here have a step of 0, so only their life of 256 ticks
        // ends them.
        if (piece.life <= 0 || piece.fade <= piece.fade_step) continue;
        DriftPiece next = piece;
        // The y term varies from a rise of 0.025 to a drop of 0.05, so a piece flutters but sinks
        // by 0.0125 a tick on average.
        next.position = {piece.position.x + piece.velocity.x,
                         piece.position.y + piece.velocity.y - (unit_hash(s ^ 0x1Eu) * 0.075f - 0.025f),
                         piece.position.z + piece.velocity.z};
        next.angles = {piece.angles.x + piece.angular_rates.x, piece.angles.y + piece.angular_rates.y,
                       piece.angles.z + piece.angular_rates.z};
        next.velocity.x += unit_hash(s ^ 0x1Fu) * 0.005f - 0.0025f;
        next.velocity.z += unit_hash(s ^ 0x20u) * 0.005f - 0.0025f;
        next.seed = s;
        next.life = static_cast<std::int16_t>(piece.life - 1);
        next.fade = static_cast<std::uint8_t>(piece.fade - piece.fade_step);
        kept.push_back(next);
    }
    drift_pieces = std::move(kept);

    for (std::size_t k = 0; k < drift_sources.size(); ++k) {
        DriftSource& src = drift_sources[k];
        src.seed += GOLDEN;
        const std::uint32_t s = src.seed;
        // About one tick in 30 releases a piece. This runs after the pieces were moved, so a new
        // one stays at its source until the next tick.
        if (unit_hash(s ^ 0xBu) * 30.0f >= 1.0f) continue;
        ++src.released;
        DriftPiece piece;
        piece.position = src.position;
        // The two axes take separate speeds of 0.01 to 0.03, so pieces scatter around the source's
        // yaw; at yaw 0 they leave along z.
        piece.velocity = {(unit_hash(s ^ 0xFu) * 0.02f + 0.01f) * console_sin(src.yaw), 0.0f,
                          (unit_hash(s ^ 0x10u) * 0.02f + 0.01f) * console_cos(src.yaw)};
        piece.angular_rates = {unit_hash(s ^ 0x14u) * 0.1f - 0.05f, unit_hash(s ^ 0x15u) * 0.1f - 0.05f,
                               unit_hash(s ^ 0x16u) * 0.1f - 0.05f};
        piece.seed = (src.released << 8) ^ s;
        piece.life = 256;
        // An index into drift_sources, not a placement index, so reordering that list would break
        // the link.
        piece.source = static_cast<std::uint16_t>(k);
        piece.fade = 255;
        piece.fade_step = 0;
        drift_pieces.push_back(piece);
    }

    for (UvScroll& scroll : scrolls) {
        scroll.offset_u = wrapped_offset(scroll.offset_u, scroll.speed_u, scroll.period);
        scroll.offset_v = wrapped_offset(scroll.offset_v, scroll.speed_v, scroll.period);
    }

    std::uint32_t flash = 0;
    for (FlashTimer& t : flash_timers) {
        if (t.started == 0) {
            // The channel matters only for the start. Once started, the timer runs out even if the
            // channel drops, and it does not start again.
            if (t.channel >= channels.values.size() || channels.value(t.channel) == 0) continue;
            t.started = 1;
        }
        t.timer -= 1.0f;
        if (t.timer <= 0.0f) {
            t.timer = 0.0f;
            t.value = 0.0f;
            continue;
        }
        // The timer began equal to length and is still above 0 here, so length cannot be 0. The
        // value falls from about 5 towards 0.
        if (t.drives_value != 0) t.value = t.timer * 5.0f / t.length;
        if (t.drives_flash != 0) {
            // The factor 382 holds the flash at full strength for about the first third: with a
            // length of 120 it stays at 255 until the timer is near 80, and at 40 it is 127. When
            // several timers drive the flash, the last in the list wins.
            const float a = std::clamp(t.timer * 382.0f / t.length, 0.0f, 255.0f);
            flash_level = t.timer;
            flash_alpha = static_cast<float>(static_cast<int>(a)) / 255.0f;
            flash = 1;
        }
    }
    // The level and alpha keep their old values when no timer drives them, so only this flag tells
    // whether a flash is running.
    flash_on = flash;

    if (!bolts.empty()) {
        if ((bolts_visible & 1) == 0) {
            for (BoltPair& bolt : bolts) bolt.visible = 0;
        } else {
            if (bolt_refresh == 1) {
                BoltPair& first = bolts.front();
                first.seed += GOLDEN;
                // The recursion advances a copy, so the stored seed moves by exactly one step per
                // refresh.
                std::uint32_t seed = first.seed;
                bolt_subdivide(first.points, 0, 8, first.end_a, first.end_b, seed);
            }
            for (BoltPair& bolt : bolts) bolt.visible = 1;
            // Reached only while the bolts are shown, so a refresh asked for while they are hidden
            // waits until they appear.
            bolt_refresh = 0;
        }
    }

    if (!defs.empty()) {
        for (FxEmitter& e : emitters) {
            const auto def = defs.find(e.def_id);
            if (def != defs.end()) tick_emitter(e, def->second, channels, frame, rng, log);
        }
    }
    // Erased after the loop, since removing an emitter inside it would shift the elements being
    // walked.
    std::erase_if(emitters, [](const FxEmitter& e) { return e.done > 2; });
}

WorldFx::WorldFx() = default;
WorldFx::WorldFx(const WorldFx&) = default;
WorldFx& WorldFx::operator=(const WorldFx&) = default;
WorldFx::WorldFx(WorldFx&&) noexcept = default;
WorldFx& WorldFx::operator=(WorldFx&&) noexcept = default;
WorldFx::~WorldFx() = default;

}  // namespace gw::objects
