/*
 * Keeps the list of point lights and turns it into the four rows that light a draw. The add
 * functions advance the shared random stream once for each light they make, so the order of calls
 * changes later random values. The tick then ages, switches and flickers the lights in list order,
 * and iter copies them into render lights. pick_for_render filters those by one draw's sphere and
 * flags, sorts them by distance relative to radius and keeps the best two.
 */
#include "game/objects/lights.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gw::objects {

namespace {

constexpr std::uint32_t LIGHT_KIND_WORD = 0x4E;
// Bits 8 to 12 and bit 14 are ignored in the match: 0x014E is still a light, 0x204E is not.
constexpr std::uint32_t LIGHT_KIND_MASK = 0xA0FF;
constexpr std::uint16_t BLINKING = 4096;  // flicker values from here on blink
constexpr std::uint16_t FLICKER_COUNT_BITS = 0x0FFF;
constexpr std::uint16_t FLICKER_RESTART = 0xF000;
constexpr std::size_t MAX_CANDIDATES = 30;
constexpr float SEARCHLIGHT_POOL = 4.0f;  // a searchlight lights draws within 4 units of its spot
constexpr float SEARCHLIGHT_BRIGHTNESS = 50.0f;

// The counter part of a random high half, scaled to [0, base).
// Worked in 32 bits (a u16 product overflows `int`) and wrapped to 16.
std::uint16_t seeded(std::uint16_t base, const Rng& rng) {
    // The result runs from base to just under twice base: base 100 with a half of 0x8000 gives 100
    // + 50 = 150. A base of 0 gives 0.
    const std::uint32_t h = rng.b & 0xFFFFu;
    const std::uint32_t p = base;
    return static_cast<std::uint16_t>(p + ((h * p) >> 16));
}

// 1/radius²; the console's float unit has no infinity, so a quotient that
// overflows (radius 0) stays the largest finite float.
float inverse_square(float radius) {
    const float q = 1.0f / (radius * radius);
    return std::isinf(q) ? std::numeric_limits<float>::max() : q;
}

// Cuts off the fraction, so 0.5 gives 127. Clamping comes before the cast because converting an
// out-of-range float to an integer type is undefined.
std::uint8_t colour_byte(float unit) {
    const float v = unit * 255.0f;
    if (!(v > 0.0f)) return 0;  // also NaN
    return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

float light_radius(const RenderLight& l) { return 1.0f / std::sqrt(l.inv_radius_sq); }

// A light of no radius (the largest finite 1/radius²) scores worst, so the
// sort never meets 0/0.
float score_of(const RenderLight& l, float distance) {
    if (!(l.inv_radius_sq < std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    // Distance in units of half the radius, lower being better: 5 units from a light of radius 10
    // scores 1.
    return distance / (light_radius(l) * 0.5f);
}

float distance3(const std::array<float, 4>& p, Vec3 c) {
    const float dx = p[0] - c.x, dy = p[1] - c.y, dz = p[2] - c.z;
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

float distance_across(const std::array<float, 4>& p, Vec3 c) {
    const float dx = p[0] - c.x, dz = p[2] - c.z;
    return std::sqrt(dx * dx + dz * dz);
}

struct Candidate {
    const RenderLight* light = nullptr;
    float distance = 0.0f;
    float score = 0.0f;
};

// The distance that decides a light, or none when the draw does not take it.
std::optional<float> reach(const RenderLight& l, Vec3 centre, float radius, std::uint32_t flags) {
    const bool effects = (flags & DRAW_EFFECT_LIGHTS) != 0;
    if ((flags & DRAW_LIT_BY_WORLD) != 0) {
        if (effects ? l.on == 0 : l.on != 1) return std::nullopt;
        if (l.kind == LIGHT_SEARCHLIGHT) {
            // A searchlight is measured from the spot it lights, not from its lamp, and height,
            // its radius and the draw's sphere play no part.
            const float d = distance_across(l.target, centre);
            return d <= SEARCHLIGHT_POOL ? std::optional(d) : std::nullopt;
        }
        if (effects && l.kind == 1) return std::nullopt;
    } else {
        if (l.on != 1) return std::nullopt;
        // With the effect flag only kinds above 2 remain; without it, all but ordinary lights and
        // searchlights.
        if (effects ? l.kind <= 2 : (l.kind == LIGHT_ORDINARY || l.kind == LIGHT_SEARCHLIGHT)) return std::nullopt;
    }
    const float d = distance3(l.position, centre);
    // The two spheres must touch or overlap. A NaN distance fails the comparison and gives none.
    return d <= radius + light_radius(l) ? std::optional(d) : std::nullopt;
}

}  // namespace

std::size_t DynamicLights::add(float radius, float intensity, Vec3 position, std::uint32_t colour,
                               std::uint16_t channel, std::uint16_t life, std::uint8_t kind, std::uint16_t blink,
                               Rng& rng) {
    rng.step();
    // Written where it stays: a record built elsewhere and copied in has its
    // narrow fields read back by the copy's wide loads before they retire.
    DynamicLight& l = lights.emplace_back();
    l.position = position;
    l.radius = radius;
    l.intensity = intensity;
    // One more than asked, because step removes a light on the tick that finds 1: a life of 3
    // lasts through three steps and goes in the fourth. 65535 wraps to 0.
    l.life = static_cast<std::uint16_t>(life + 1);
    l.channel = channel;
    l.blink_ticks = blink;
    l.steady_base = static_cast<std::uint16_t>(blink >> 1);
    l.flicker = seeded(blink, rng);
    l.on = 1;
    l.colour = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                static_cast<std::uint8_t>(colour >> 16)};
    l.kind = kind;
    return lights.size() - 1;
}

void DynamicLights::add_level_lights(const Level& level, std::size_t primary_part, Rng& rng) {
    if (primary_part >= level.parts.size()) return;
    for (const MapLight& m : level.parts[primary_part].lights) {
        // The value goes unused, as these lights do not flicker, but leaving out the step would
        // shift the random values that follow.
        rng.step();
        DynamicLight l;
        l.position = m.position;
        l.radius = m.radius;
        l.intensity = 1.0f;
        l.on = 1;
        l.colour = {colour_byte(m.colour.x), colour_byte(m.colour.y), colour_byte(m.colour.z)};
        lights.push_back(l);
    }
}

void DynamicLights::add_placed_light(const Level& level, std::size_t part, std::size_t placement, Rng& rng) {
    if (part >= level.parts.size() || placement >= level.parts[part].placements.size()) return;
    const Placement& p = level.parts[part].placements[placement];
    if ((p.kind_word & LIGHT_KIND_MASK) != LIGHT_KIND_WORD) return;
    auto low16 = [&](std::uint32_t tag) { return static_cast<std::uint16_t>(p.param(tag)); };
    DynamicLight l;
    l.position = p.position;
    l.radius = static_cast<float>(p.param(0));
    l.intensity = 1.0f;
    l.colour = {static_cast<std::uint8_t>(p.param(1)), static_cast<std::uint8_t>(p.param(2)),
                static_cast<std::uint8_t>(p.param(3))};
    l.channel = low16(4);
    l.blink_ticks = low16(5);
    const std::uint16_t period = low16(6);
    l.blink_mask = low16(7);
    l.light_value = low16(8) != 0 ? low16(8) : 0xFFFF;
    rng.step();
    l.flicker = seeded(period, rng);
    l.steady_base = static_cast<std::uint16_t>(period >> 1);
    l.on = 1;
    lights.push_back(l);
}

void DynamicLights::step(const Channels& channels, std::uint32_t frame, Rng& rng) {
    bool expired = false;
    std::vector<bool> gone(lights.size(), false);
    for (std::size_t i = 0; i < lights.size(); ++i) {
        DynamicLight& l = lights[i];
        if (l.life != 0) {
            // Only marked here and removed after the loop. A light on its last tick still runs the
            // flicker code below, so it can still take a random step.
            if (l.life == 1) gone[i] = expired = true;
            --l.life;
        }
        // Channel 0 leaves the state alone. For a flickering light the code below overwrites what
        // is set here.
        if (l.channel != 0) l.on = channels.is_set(l.channel) ? 1 : 0;
        if (l.blink_ticks == 0) continue;
        // A steady count that has run down to 0 starts the blinking phase, which counts up in the
        // low twelve bits.
        if ((l.flicker & FLICKER_COUNT_BITS) == 0) l.flicker = FLICKER_RESTART;
        if (l.flicker < BLINKING) {
            l.on = 1;
            --l.flicker;
            continue;
        }
        ++l.flicker;
        // Lit when every mask bit is set in the frame number: mask 4 gives four ticks off, then
        // four on. Mask 0 keeps it lit.
        l.on = (frame & l.blink_mask) == l.blink_mask ? 1 : 0;
        const auto count = static_cast<std::int16_t>(l.flicker & FLICKER_COUNT_BITS);
        // With blink_ticks 10 the phase ends on the eleventh blinking tick; a steady_base of 5
        // then gives 5 to 9 steady ticks.
        if (count > static_cast<std::int16_t>(l.blink_ticks)) {
            rng.step();
            l.flicker = seeded(l.steady_base, rng);
        }
    }
    if (!expired) return;
    // Closes the gaps in place and keeps the order. Lights behind a removed one move down, so
    // indices that add returned for them no longer fit.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lights.size(); ++i)
        if (!gone[i]) lights[kept++] = lights[i];
    lights.resize(kept);
}

std::vector<RenderLight> DynamicLights::iter(std::span<const DynamicLight> lights,
                                             std::span<const DynamicLight> transient,
                                             const Searchlights& searchlights) {
    std::vector<RenderLight> out;
    out.reserve(lights.size() + transient.size());
    for (const auto list : {lights, transient}) {
        for (const DynamicLight& l : list) {
            RenderLight r;
            r.owner_tag = l.owner ? 1 : 0;
            r.owner_index = l.owner.value_or(0);
            r.position = {l.position.x, l.position.y, l.position.z, 1.0f};
            Vec3 target = l.position;
            if (l.kind == LIGHT_SEARCHLIGHT)
                target = searchlights.lit_point(l.owner ? std::uint64_t{*l.owner} : ~std::uint64_t{0});
            r.target = {target.x, target.y, target.z, 1.0f};
            r.colour = {static_cast<float>(l.colour[0]), static_cast<float>(l.colour[1]),
                        static_cast<float>(l.colour[2])};
            r.intensity = l.intensity;
            r.inv_radius_sq = inverse_square(l.radius);
            r.on = l.on;
            r.kind = l.kind;
            out.push_back(r);
        }
    }
    return out;
}

LightRows pick_for_render(std::span<const RenderLight> lights, Vec3 centre, float radius, std::uint32_t flags) {
    std::array<Candidate, MAX_CANDIDATES> candidates{};
    std::size_t count = 0;
    for (const RenderLight& l : lights) {
        // Stops once thirty lights have passed reach; a later one is not considered even if it
        // would score better.
        if (count == MAX_CANDIDATES) break;
        const std::optional<float> d = reach(l, centre, radius, flags);
        if (!d) continue;
        // Insertion keeps equal scores in list order: a stable sort.
        const Candidate c{&l, *d, score_of(l, *d)};
        std::size_t at = count++;
        while (at > 0 && c.score < candidates[at - 1].score) {
            candidates[at] = candidates[at - 1];
            --at;
        }
        candidates[at] = c;
    }
    LightRows rows{};
    for (std::size_t slot = 0; slot < std::min<std::size_t>(count, 2); ++slot) {
        const Candidate& c = candidates[slot];
        const RenderLight& l = *c.light;
        rows[slot] = {l.position[0], l.position[1], l.position[2], 1.0f};
        // A spot fades with horizontal distance: 50 at its centre, 25 at 2 units, 0 at 4. Since
        // reach takes searchlights only within 4 units, this does not go negative.
        const float brightness = l.kind == LIGHT_SEARCHLIGHT
                                     ? (1.0f - 0.25f * distance_across(l.target, centre)) * SEARCHLIGHT_BRIGHTNESS
                                     : l.intensity;
        rows[slot + 2] = {l.colour.x * brightness, l.colour.y * brightness, l.colour.z * brightness, l.inv_radius_sq};
    }
    return rows;
}

bool render_lights_equal(std::span<const RenderLight> a, std::span<const RenderLight> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const RenderLight& x = a[i];
        const RenderLight& y = b[i];
        // The index is compared only when both lights have an owner.
        const bool same_owner =
            (x.owner_tag == 1) == (y.owner_tag == 1) && (x.owner_tag != 1 || x.owner_index == y.owner_index);
        if (!same_owner || x.position != y.position || x.target != y.target || !(x.colour == y.colour) ||
            x.intensity != y.intensity || x.inv_radius_sq != y.inv_radius_sq || x.on != y.on || x.kind != y.kind)
            return false;
    }
    return true;
}

// With unit normals, a centre 3 units outside a plane and a radius of 5 give 2 and pass, so a
// sphere that crosses a plane counts. The negated test makes NaN fail.
bool sphere_in_planes(Vec3 centre, float radius, const LightPlanes& planes) {
    for (const auto& p : planes)
        if (!((((p[0] * centre.x + p[1] * centre.y) + p[2] * centre.z) + p[3]) + radius >= 0.0f)) return false;
    return true;
}

}  // namespace gw::objects
