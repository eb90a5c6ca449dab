/*
 * Answers queries about a scene's drawable state: camera-facing squares for weather and effects,
 * triangles of breakable shards, the layout of palette rows and colours, and the posed vertices.
 * posed_vertices draws on many of the helpers: it collects multipliers, attachment lights and
 * alphas once, poses the scene through frame_state_for, then settles each vertex's position,
 * colour and alpha from its VertexExtra. Without a simulation the square and shard queries return
 * empty lists, while the light and alpha tables keep a neutral entry per instance or character.
 * Colours are packed with the first channel in the lowest byte.
 */
#include "scene/render_queries.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>

#include "formats/level/records.hpp"
#include "game/sim/sim.hpp"
#include "scene/colour_mults.hpp"
#include "scene/draw_bindings.hpp"
#include "scene/frame_state.hpp"
#include "scene/object_rows.hpp"
#include "scene/palette_items.hpp"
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

// A particle's side is numerator / denominator; env_particle_half_size takes half of it.
struct ParticleScale {
    float numerator, denominator;
};
// The weather's particle size on the levels 0x7000002 to 0x700000D.
constexpr std::array<ParticleScale, 12> PARTICLE_SCALES = {{
    {23836.564f, 40000.0f}, {10010.12f, 40000.0f}, {22386.102f, 40000.0f}, {45628.945f, 115960.0f},
    {19234.445f, 51304.0f}, {10010.12f, 40000.0f}, {31482.938f, 76212.0f}, {10010.12f, 40000.0f},
    {10010.12f, 40000.0f},  {10010.12f, 40000.0f}, {48868.355f, 40000.0f}, {47035.418f, 40000.0f},
}};
// Entry 0 of PARTICLE_SCALES belongs to this level and the following levels take the next entries,
// so the table's order must not change.
constexpr std::uint32_t FIRST_SCALED_LEVEL = 0x7000002;
// The half side for levels outside the table, already halved, unlike the table's ratios.
constexpr float PLAIN_HALF_SIZE = 0.1251265f;
// Grey at half alpha: the weather's particles take their look from the texture.
constexpr std::uint32_t PARTICLE_COLOUR = 63u | 63u << 8 | 63u << 16 | 127u << 24;

Vec3 add3(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub3(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale3(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// The two triangles of a camera-facing square of half side `h` at `p`.
void push_square(std::vector<LooseVertex>& out, const Vec3& p, const Vec3& right, const Vec3& up, float h,
                 std::uint32_t colour) {
    // right and up set the plane of the square; with unit vectors its side is 2h.
    const Vec3 r = scale3(right, h), u = scale3(up, h);
    const Vec3 low_left = sub3(sub3(p, r), u), low_right = sub3(add3(p, r), u);
    const Vec3 high_right = add3(add3(p, r), u), high_left = add3(sub3(p, r), u);
    // Both triangles share the diagonal from low_left to high_right. The low corners take v = 1
    // and the high ones v = 0, so the texture's v runs downwards.
    out.push_back({low_left, 0, 1, colour, 0});
    out.push_back({low_right, 1, 1, colour, 0});
    out.push_back({high_right, 1, 0, colour, 0});
    out.push_back({low_left, 0, 1, colour, 0});
    out.push_back({high_right, 1, 0, colour, 0});
    out.push_back({high_left, 0, 0, colour, 0});
}

constexpr float BYTE_SCALE = 255.0f;
// The player's vision_mode value under which attachment lights are dimmed.
constexpr std::uint32_t RENDER_MODE_DIM = 1;

std::uint8_t scaled_byte(std::uint8_t v, float factor) {
    const float x = std::round(static_cast<float>(v) * factor);  // half away from zero
    // Written as a negated test so that NaN gives 0 along with zero and negatives. Both limits are
    // settled before the cast, because converting an out-of-range float to a byte is undefined.
    // For example, 101 * 0.5 = 50.5 rounds to 51, and 200 * 2 gives 255.
    if (!(x > 0.0f)) return 0;
    return x >= BYTE_SCALE ? 255 : static_cast<std::uint8_t>(x);
}

// Clamped to [0, 255], then truncated.
std::uint32_t colour_byte(float v) {
    // The negated test sends NaN to 0 too. Unlike scaled_byte this drops the fraction: 50.9 gives
    // 50.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint32_t>(v);
}

std::uint32_t colour_word(const std::array<std::uint8_t, 4>& c) {
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[3]} << 24;
}

template <class T>
const T* entry_at(const std::vector<T>& list, std::uint64_t i) {
    // An index past the end gives null, which the callers turn into a neutral value, so a stale or
    // unset index in a record does no harm to the lookup.
    return i < list.size() ? &list[i] : nullptr;
}

// A world object's room light where its row puts it, for a lit record whose
// row is not parked; else the record's own colour.
constexpr float PARKED_ROW_HEIGHT = -9999.0f;
ColourMult world_object_colour(const Scene& scene, std::uint64_t index, const RowLight& light) {
    const ColourMult own{light.colour.x, light.colour.y, light.colour.z};
    // Only flag 1 asks for the room's light. Flag 2 does not arrive here, since vertex_mult has
    // already answered it with white.
    if (light.flag != 1) return own;
    const Mat4 row = world_object_row(scene, index).row;
    // A NaN height also counts as parked, because the comparison is negated.
    if (!(row[3][1] > PARKED_ROW_HEIGHT)) return own;
    // The light's point is carried through the object's current row, so a moved object takes the
    // colour of the place it is in now. scene.sim is dereferenced unchecked: vertex_mult calls
    // this only with a simulation.
    const std::optional<world::ZoneColour> zone =
        world::cel_for_point(scene.cels, scene.sim->drones.channels, transform_point(row, light.point));
    if (!zone) return own;
    const Vec3 c = world::colour_to_floats(*zone);
    return {c.x, c.y, c.z};
}

// The multiplier of one vertex: what its record binds it to decides, and
// nothing changes while no character has a multiplier.
ColourMult vertex_mult(const Scene& scene, const ColourMultTables& tables, const VertexExtra& r) {
    if (tables.characters.empty()) return WHITE_MULT;
    // The tests run in a fixed order and the first binding present wins: object_a, object_b,
    // object_c, instance, then the owner character. A record with both object_c and an instance is
    // coloured as a pick-up.
    if (r.object_a_present == 1) {
        const RowLight* light = entry_at(scene.fixture_lights, r.object_a);
        return light != nullptr && light->flag != 2 ? ColourMult{light->colour.x, light->colour.y, light->colour.z}
                                                    : WHITE_MULT;
    }
    if (r.object_b_present == 1) {
        const RowLight* light = entry_at(scene.object_lights, r.object_b);
        return scene.sim && light != nullptr && light->flag != 2 ? world_object_colour(scene, r.object_b, *light)
                                                                 : WHITE_MULT;
    }
    if (r.object_c_present == 1) {
        const ColourMult* m = entry_at(tables.pickups, r.object_c);
        return m != nullptr ? *m : WHITE_MULT;
    }
    if (r.instance_present == 1) {
        const ColourMult* m = entry_at(tables.attachments, r.instance);
        return m != nullptr ? *m : WHITE_MULT;
    }
    const ColourMult* m = entry_at(tables.characters, r.owner);
    return m != nullptr ? *m : WHITE_MULT;
}

// The factor on a vertex's alpha: objects and pick-ups are drawn as they
// are, attachments with their draw alpha, characters with their own.
float vertex_alpha_factor(const VertexExtra& r, std::span<const float> draw_alphas, std::span<const float> characters) {
    if (r.object_a_present == 1 || r.object_b_present == 1) return 1.0f;
    if (r.instance_present == 1) {
        // A record with both bindings counts as a pick-up here as well, so its alpha ignores the
        // attachment's draw alpha.
        if (r.object_c_present == 1) return 1.0f;
        return r.instance < draw_alphas.size() ? draw_alphas[r.instance] : 1.0f;
    }
    if (r.object_c_present == 1) return 1.0f;
    return r.owner < characters.size() ? characters[r.owner] : 1.0f;
}

}  // namespace

float env_particle_half_size(std::uint32_t level_id) {
    // Level 0x700000D gives index 11, the last entry; 0x700000E gives 12 and falls back to the
    // plain size.
    if (level_id < FIRST_SCALED_LEVEL || level_id - FIRST_SCALED_LEVEL >= PARTICLE_SCALES.size()) return PLAIN_HALF_SIZE;
    const ParticleScale& s = PARTICLE_SCALES[level_id - FIRST_SCALED_LEVEL];
    // For level 0x7000002 this is 0.5 * 23836.564 / 40000, about 0.298.
    return 0.5f * s.numerator / s.denominator;
}

std::vector<LooseVertex> Scene::env_particle_quads(const Vec3& right, const Vec3& up) const {
    std::vector<LooseVertex> out;
    if (!sim || !sim->drones.weather) return out;
    const auto& weather = *sim->drones.weather;
    const float h = env_particle_half_size(sim->drones.level_id);
    // particles and alive are read in step, so the shorter one sets the limit.
    const std::size_t count = std::min(weather.particles.size(), weather.alive.size());
    // Six vertices per square; dead particles are skipped, so this is an upper bound.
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
    // The fourth channel, alpha, passes through untouched.
    return {scaled_byte(colour[0], factors[0]), scaled_byte(colour[1], factors[1]), scaled_byte(colour[2], factors[2]),
            colour[3]};
}

std::vector<std::optional<std::array<float, 4>>> attachment_light_colours(const Scene& scene) {
    // One entry per instance, in instance order; an entry stays empty when the instance has no
    // matching light, and posed_vertices then falls back to the multiplier tables.
    std::vector<std::optional<std::array<float, 4>>> out(scene.instances.size());
    if (!scene.sim) return out;
    const sim::Sim& sim = *scene.sim;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const SceneInstance& a = scene.instances[i];
        if (a.light_flag == 0 || a.light_index >= sim.attachment_lights.size()) continue;
        const sim::AttachmentLight& light = sim.attachment_lights[a.light_index];
        // The index alone is not enough: the light found there must carry the id the instance
        // remembers, or it belongs to something else.
        if (light.id != a.light_id) continue;
        // Dimming touches only the fourth factor, which scales alpha. An intensity of 51 gives 51
        // / 255 = 0.2, so a vertex alpha of 200 becomes 40.
        const float v = sim.player.vision_mode == RENDER_MODE_DIM ? dimmed_intensity(light.intensity) : light.intensity;
        out[i] = std::array<float, 4>{light.colour.x / BYTE_SCALE, light.colour.y / BYTE_SCALE,
                                      light.colour.z / BYTE_SCALE, v / BYTE_SCALE};
    }
    return out;
}

std::vector<DebrisGroup> Scene::debris_triangles() const {
    std::vector<DebrisGroup> groups;
    if (!sim || breakable_texture_slots.empty()) return groups;
    for (const objects::BreakShard& piece : sim->drones.breakables.shards) {
        // Skips spent shards, and any with a NaN life.
        if (!(piece.life > 0.0f)) continue;
        const auto slot = breakable_texture_slots.find(piece.texture);
        if (slot == breakable_texture_slots.end()) continue;
        // A shard stays at full alpha until its life falls below 255 / 600 = 0.425, then fades in
        // proportion: a life of 0.2125 gives 127.5 / 255 = 0.5.
        const float fade = std::min(std::min(piece.life * 60.0f * 10.0f, 255.0f) / 255.0f, 1.0f);
        const Mat4 m = rotation_from_angles(piece.rotation, piece.centre);
        auto group = std::ranges::find(groups, slot->second, &DebrisGroup::texture);
        // Groups stand in order of first appearance. insert may move the whole list, so the
        // iterator it returns replaces the old one.
        if (group == groups.end()) group = groups.insert(groups.end(), DebrisGroup{slot->second, {}});
        for (const objects::ShardVertex& c : piece.vertices) {
            const std::uint32_t colour = colour_byte(c.colour[0]) | colour_byte(c.colour[1]) << 8 |
                                         colour_byte(c.colour[2]) << 16 | colour_byte(c.colour[3] * fade) << 24;
            // Shard vertices are stored around the shard's own origin; m turns them and sets them
            // at its centre.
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
        // Sprites without a texture all get 0 here, so they gather in one group per blend value
        // whatever their words were.
        const std::uint64_t texture = found != 0 ? slot->second : 0;
        auto group = std::ranges::find_if(groups, [&](const SpriteGroup& g) {
            return g.found == found && g.blend == sprite.plain && (found == 0 || g.texture == texture);
        });
        if (group == groups.end()) group = groups.insert(groups.end(), SpriteGroup{found, texture, sprite.plain, {}});
        // size is the full side while push_square wants half of it: a size of 2 gives h = 1.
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
        // One row for the root besides the bones. Characters with 20 and 15 bones start at rows 0
        // and 21, and the total is 37.
        rows += std::uint64_t{palette_bone_count(c)} + 1;
        l.morph_target_bases.push_back(row_word(targets));
        targets += c.morph_targets ? c.morph_targets->size() : 0;
        channels = std::max<std::uint32_t>(channels, c.morph_channels);
    }
    // Four channels go into one unit, rounded up: 5 channels give 2, and 0 give 0. The widest
    // character sets the stride for all.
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
    // The counts are 64-bit, so each sum is formed in 64 bits and row_word sees an overflow before
    // it can wrap. With 37 character rows, 4 attachments, 3 level objects, no world objects and 2
    // pick-ups, the bases are 37, 41, 44 and 44, and row_count is 46.
    l.object_row_base = row_word(rows + attachments);
    l.world_row_base = row_word(l.object_row_base + objects);
    l.pickup_row_base = row_word(l.world_row_base + world_objects);
    l.row_count = row_word(l.pickup_row_base + pickups);
    // Colours: characters, attachments, pick-ups, level objects, world objects.
    l.attach_col_base = row_word(characters);
    // A character takes one colour however many rows it has, and pick-ups come before level
    // objects here, unlike in the rows. With 2 characters and the counts above, the bases are 2,
    // 6, 8 and 11, and col_count is 11.
    l.pickup_col_base = row_word(characters + attachments);
    l.object_col_base = row_word(l.pickup_col_base + pickups);
    l.world_col_base = row_word(l.object_col_base + objects);
    l.col_count = row_word(l.world_col_base + world_objects);
    // Must come last: collect_bindings is handed the layout and needs the bases filled in.
    l.bindings = collect_bindings(l, *this, vertex_extras);
    return l;
}

ColourMultTables colour_mult_tables(const Scene& scene) {
    ColourMults m = colour_mults(scene, false, nullptr, nullptr);
    ColourMultTables out{std::move(m.characters), std::move(m.pickups), {}};
    // Only three components of each attachment colour are kept. Without attachment colours the
    // table stays empty and vertex_mult gives attachments white.
    if (m.attachments) {
        out.attachments.reserve(m.attachments->size());
        for (const PaletteColour& c : *m.attachments) out.attachments.push_back({c[0], c[1], c[2]});
    }
    return out;
}

std::vector<float> character_alphas(const Scene& scene) {
    std::vector<float> out(scene.skinned_models.size(), 1.0f);
    if (!scene.sim) return out;
    const sim::Sim& sim = *scene.sim;
    for (std::size_t k = 0; k < out.size() && k < sim.character_guards.size(); ++k) {
        const std::optional<std::uint64_t>& guard = sim.character_guards[k];
        // A character without a guard, or with an index outside the guard list, keeps its alpha of
        // 1.
        if (!guard || *guard >= sim.drones.guards.size()) continue;
        // body_glow runs on a byte scale: 51 gives 0.2, and values beyond 0 to 255 are held to 0
        // and 1.
        out[k] = std::clamp(sim.drones.guards[*guard].body_glow / BYTE_SCALE, 0.0f, 1.0f);
    }
    return out;
}

std::vector<LooseVertex> Scene::posed_vertices(std::uint64_t browse, std::uint64_t browse_number, float time,
                                               const ViewRecord& view) const {
    const ColourMultTables mults = colour_mult_tables(*this);
    const std::vector<std::optional<std::array<float, 4>>> lights = attachment_light_colours(*this);
    const std::vector<float> char_alphas = character_alphas(*this);
    const std::optional<std::vector<EffectDrawEntry>> effects =
        sim ? std::optional(effect_draw_list(*sim)) : std::nullopt;
    const std::vector<float> draw_alphas = collect_draw_alphas(*this, effects ? &*effects : nullptr);

    // Posed as the palette poses them, each vertex carried by what its draw
    // record binds it to.
    const FrameState state = frame_state_for(*this, browse, browse_number, time, view, false, nullptr, nullptr);
    // The static vertices lie first and are not posed. Limiting their count to the list's size
    // keeps the subtraction below from wrapping.
    const std::size_t first = std::min<std::size_t>(static_vertex_count, vertices.size());
    // vertex_extras[k] describes vertices[first + k], so the shorter range sets the limit: 1000
    // static of 1500 vertices with 480 extras gives 480 results.
    const std::size_t count = std::min(vertices.size() - first, vertex_extras.size());
    std::vector<LooseVertex> out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const Vertex& v = vertices[first + k];
        const VertexExtra& r = vertex_extras[k];
        const Vec3 p = anchored_point(*this, view, time, state, {}, r);

        std::array<std::uint8_t, 4> colour = v.colour;
        const std::optional<std::array<float, 4>>* light =
            r.instance_present == 1 ? entry_at(lights, r.instance) : nullptr;
        // An attachment's own light replaces the multiplier instead of combining with it.
        if (light != nullptr && *light) {
            colour = scale_rgba_clamped(colour, **light);
        } else {
            const ColourMult m = vertex_mult(*this, mults, r);
            if (m != WHITE_MULT) colour = scale_rgb_clamped(colour, m);
        }
        // Applied after the colour step, so on a lit attachment the light's intensity and the draw
        // alpha both scale alpha, with rounding after each.
        colour[3] = scaled_byte(colour[3], vertex_alpha_factor(r, draw_alphas, char_alphas));

        // Each normal component goes through an unsigned byte first; a negative one would
        // otherwise extend its sign over the higher bytes, so that -1 filled the whole word
        // instead of adding 0xFF.
        const std::uint32_t last = static_cast<std::uint8_t>(v.normal[0]) |
                                   std::uint32_t{static_cast<std::uint8_t>(v.normal[1])} << 8 |
                                   std::uint32_t{static_cast<std::uint8_t>(v.normal[2])} << 16 |
                                   std::uint32_t{v.normal_mode} << 24;
        out.push_back({p, v.s, v.t, colour_word(colour), last});
    }
    return out;
}

}  // namespace gw::scene
