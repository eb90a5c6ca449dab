#include "scene/render_queries.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "formats/level/records.hpp"
#include "game/sim/sim.hpp"
#include "scene/colour_mults.hpp"
#include "scene/draw_bindings.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {
namespace {

// A palette index beyond 32 bits cannot be bound; the layout stops the
// process rather than wrap into another range.
std::uint32_t row_word(std::uint64_t v) {
    if (v > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("palette layout beyond 32-bit rows");
    return static_cast<std::uint32_t>(v);
}

struct ParticleScale {
    float numerator, denominator;
};
// The weather's particle size on the levels 0x7000002 to 0x700000D.
constexpr std::array<ParticleScale, 12> PARTICLE_SCALES = {{
    {23836.564f, 40000.0f}, {10010.12f, 40000.0f}, {22386.102f, 40000.0f}, {45628.945f, 115960.0f},
    {19234.445f, 51304.0f}, {10010.12f, 40000.0f}, {31482.938f, 76212.0f}, {10010.12f, 40000.0f},
    {10010.12f, 40000.0f},  {10010.12f, 40000.0f}, {48868.355f, 40000.0f}, {47035.418f, 40000.0f},
}};
constexpr std::uint32_t FIRST_SCALED_LEVEL = 0x7000002;
constexpr float PLAIN_HALF_SIZE = 0.1251265f;
// Grey at half alpha: the weather's particles take their look from the texture.
constexpr std::uint32_t PARTICLE_COLOUR = 63u | 63u << 8 | 63u << 16 | 127u << 24;

Vec3 add3(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub3(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale3(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The two triangles of a camera-facing square of half side `h` at `p`.
void push_square(std::vector<LooseVertex>& out, const Vec3& p, const Vec3& right, const Vec3& up, float h,
                 std::uint32_t colour) {
    const Vec3 r = scale3(right, h), u = scale3(up, h);
    const Vec3 low_left = sub3(sub3(p, r), u), low_right = sub3(add3(p, r), u);
    const Vec3 high_right = add3(add3(p, r), u), high_left = add3(sub3(p, r), u);
    out.push_back({low_left, 0, 1, colour, 0});
    out.push_back({low_right, 1, 1, colour, 0});
    out.push_back({high_right, 1, 0, colour, 0});
    out.push_back({low_left, 0, 1, colour, 0});
    out.push_back({high_right, 1, 0, colour, 0});
    out.push_back({high_left, 0, 0, colour, 0});
}

constexpr float BYTE_SCALE = 255.0f;

std::uint8_t scaled_byte(std::uint8_t v, float factor) {
    const float x = std::round(static_cast<float>(v) * factor);  // half away from zero
    if (!(x > 0.0f)) return 0;
    return x >= BYTE_SCALE ? 255 : static_cast<std::uint8_t>(x);
}

// Clamped to [0, 255], then truncated.
std::uint32_t colour_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

float env_particle_half_size(std::uint32_t level_id) {
    if (level_id < FIRST_SCALED_LEVEL || level_id - FIRST_SCALED_LEVEL >= PARTICLE_SCALES.size()) return PLAIN_HALF_SIZE;
    const ParticleScale& s = PARTICLE_SCALES[level_id - FIRST_SCALED_LEVEL];
    return 0.5f * s.numerator / s.denominator;
}

std::vector<LooseVertex> Scene::env_particle_quads(const Vec3& right, const Vec3& up) const {
    std::vector<LooseVertex> out;
    if (!sim || !sim->drones.weather) return out;
    const auto& weather = *sim->drones.weather;
    const float h = env_particle_half_size(sim->drones.level_id);
    const std::size_t count = std::min(weather.particles.size(), weather.alive.size());
    out.reserve(count * 6);
    for (std::size_t i = 0; i < count; ++i) {
        if (weather.alive[i] == 0) continue;
        const Vec3 p{weather.particles[i].x, weather.particles[i].y, weather.particles[i].z};
        push_square(out, p, right, up, h, PARTICLE_COLOUR);
    }
    return out;
}

std::array<std::uint8_t, 4> scale_rgba_clamped(const std::array<std::uint8_t, 4>& colour,
                                               const std::array<float, 4>& factors) {
    return {scaled_byte(colour[0], factors[0]), scaled_byte(colour[1], factors[1]), scaled_byte(colour[2], factors[2]),
            scaled_byte(colour[3], factors[3])};
}

std::array<std::uint8_t, 4> scale_rgb_clamped(const std::array<std::uint8_t, 4>& colour,
                                              const std::array<float, 3>& factors) {
    return {scaled_byte(colour[0], factors[0]), scaled_byte(colour[1], factors[1]), scaled_byte(colour[2], factors[2]),
            colour[3]};
}

std::vector<std::optional<std::array<float, 4>>> attachment_light_colours(const Scene& scene) {
    std::vector<std::optional<std::array<float, 4>>> out(scene.instances.size());
    if (!scene.sim) return out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = attachment_light_colour(*scene.sim, scene.instances[i]);
    return out;
}

std::vector<DebrisGroup> Scene::debris_triangles() const {
    std::vector<DebrisGroup> groups;
    if (!sim || breakable_texture_slots.empty()) return groups;
    for (const objects::BreakShard& piece : sim->drones.breakables.shards) {
        if (!(piece.life > 0.0f)) continue;
        const auto slot = breakable_texture_slots.find(piece.texture);
        if (slot == breakable_texture_slots.end()) continue;
        const float fade = std::min(std::min(piece.life * 60.0f * 10.0f, 255.0f) / 255.0f, 1.0f);
        const Mat4 m = rotation_from_angles(piece.rotation, piece.centre);
        auto group = std::ranges::find(groups, slot->second, &DebrisGroup::texture);
        if (group == groups.end()) group = groups.insert(groups.end(), DebrisGroup{slot->second, {}});
        for (const objects::ShardVertex& c : piece.vertices) {
            const std::uint32_t colour = colour_byte(c.colour[0]) | colour_byte(c.colour[1]) << 8 |
                                         colour_byte(c.colour[2]) << 16 | colour_byte(c.colour[3] * fade) << 24;
            group->vertices.push_back({transform_point(m, c.position), c.uv[0], c.uv[1], colour, 0});
        }
    }
    return groups;
}

std::vector<SpriteGroup> Scene::effect_sprite_quads(const Vec3& right, const Vec3& up) const {
    std::vector<SpriteGroup> groups;
    if (!sim) return groups;
    for (const objects::FxDraw& sprite : sim->drones.world_fx.particle_draws()) {
        const auto slot = effect_texture_index.find(sprite.word);
        const std::uint32_t found = slot != effect_texture_index.end() ? 1 : 0;
        const std::uint64_t texture = found != 0 ? slot->second : 0;
        auto group = std::ranges::find_if(groups, [&](const SpriteGroup& g) {
            return g.found == found && g.blend == sprite.plain && (found == 0 || g.texture == texture);
        });
        if (group == groups.end()) group = groups.insert(groups.end(), SpriteGroup{found, texture, sprite.plain, {}});
        push_square(group->vertices, sprite.position, right, up, sprite.size * 0.5f, sprite.colour);
    }
    return groups;
}

PaletteLayout Scene::palette_layout() const {
    PaletteLayout l;
    std::uint64_t rows = 0, targets = 0;
    std::uint32_t channels = 0;
    l.char_rows.reserve(skinned_models.size());
    l.morph_target_bases.reserve(skinned_models.size());
    for (const SkinnedModel& c : skinned_models) {
        l.char_rows.push_back(row_word(rows));
        rows += std::uint64_t{palette_bone_count(c)} + 1;
        l.morph_target_bases.push_back(row_word(targets));
        targets += c.morph_targets ? c.morph_targets->size() : 0;
        channels = std::max<std::uint32_t>(channels, c.morph_channels);
    }
    l.morph_stride = (channels + 3) / 4;
    l.morph_target_count = row_word(targets);

    // Each range holds one past the largest index its records name.
    std::uint64_t objects = 0, world_objects = 0, pickups = 0;
    for (const VertexExtra& r : vertex_extras) {
        if (r.object_a_present == 1) objects = std::max<std::uint64_t>(objects, std::uint64_t{r.object_a} + 1);
        if (r.object_b_present == 1) world_objects = std::max<std::uint64_t>(world_objects, std::uint64_t{r.object_b} + 1);
        if (r.object_c_present == 1) pickups = std::max<std::uint64_t>(pickups, std::uint64_t{r.object_c} + 1);
    }
    const std::uint64_t characters = skinned_models.size(), attachments = instances.size();
    // Rows: characters, attachments, level objects, world objects, pick-ups.
    l.attach_row_base = row_word(rows);
    l.object_row_base = row_word(rows + attachments);
    l.world_row_base = row_word(l.object_row_base + objects);
    l.pickup_row_base = row_word(l.world_row_base + world_objects);
    l.row_count = row_word(l.pickup_row_base + pickups);
    // Colours: characters, attachments, pick-ups, level objects, world objects.
    l.attach_col_base = row_word(characters);
    l.pickup_col_base = row_word(characters + attachments);
    l.object_col_base = row_word(l.pickup_col_base + pickups);
    l.world_col_base = row_word(l.object_col_base + objects);
    l.col_count = row_word(l.world_col_base + world_objects);
    l.bindings = collect_bindings(l, *this, vertex_extras);
    return l;
}

}  // namespace gw::scene
