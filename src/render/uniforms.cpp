// The frame's uniform words: header, the eye's slot, one slot per visible
// draw in sorted order, then the shard and particle batches. A draw's light
// pick is reused while the light list and its query stay the same.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "render/renderer.hpp"

namespace gw::render {

namespace {

constexpr std::uint32_t HEADER_WORDS = 48;
constexpr std::uint32_t SLOT_WORDS = 20;
constexpr float EYE_REACH = 2.0f;
constexpr std::uint32_t EYE_LIGHT_FLAGS = 0x80;

LightQuery query_bits(std::array<float, 3> position, float reach, std::uint32_t flags) {
    return {std::bit_cast<std::uint32_t>(position[0]), std::bit_cast<std::uint32_t>(position[1]),
            std::bit_cast<std::uint32_t>(position[2]), std::bit_cast<std::uint32_t>(reach), flags};
}

// Word by word: the library's compare of the five words is a call per draw,
// which took half the step's time when every pick comes from the cache.
bool same_query(const LightQuery& a, const LightQuery& b) {
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4])) == 0;
}

std::array<float, 3> unit_or(float x, float y, float z, std::array<float, 3> fallback) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 1e-6f))
        return fallback;
    return {x / length, y / length, z / length};
}

}  // namespace

std::uint64_t texture_index(const MaterialFrames& frames, std::uint32_t anim_tick) {
    // A material of 0 ticks a frame (never in a valid level) stays on its first frame.
    if (frames.ticks_per_frame == 0 || frames.count == 0)
        return frames.first;
    return frames.first + (anim_tick / frames.ticks_per_frame) % frames.count;
}

std::vector<UniformDraw> uniform_draws_of(std::span<const RenderDraw> draws) {
    std::vector<UniformDraw> out;
    out.reserve(draws.size());
    for (const RenderDraw& d : draws) {
        UniformDraw u;
        u.material = static_cast<std::uint32_t>(std::min<std::uint64_t>(d.material, 0xFFFFFFFFu));
        const auto layer = static_cast<DrawLayer>(d.layer);
        u.sky_word = layer == DrawLayer::SkyCamera ? 1.0f : 0.0f;
        u.world = layer == DrawLayer::World;
        if (layer == DrawLayer::SkyCamera || layer == DrawLayer::SkyFixed)
            u.source = UniformDraw::SKY;
        else if ((layer == DrawLayer::Character || layer == DrawLayer::Effect) && d.node == NODE_AT_EYE)
            u.source = UniformDraw::EYE;
        else if (d.binding == 0 || d.binding % 2 == 1)
            u.source = UniformDraw::PALETTE;
        out.push_back(u);
    }
    return out;
}

std::vector<LightQuery> light_queries_of(std::span<const RenderDraw> draws) {
    std::vector<LightQuery> out;
    out.reserve(draws.size());
    for (const RenderDraw& d : draws)
        out.push_back(query_bits(d.centre, d.radius, d.light_flags));
    return out;
}

void Renderer::build_uniforms(const Matrix& view_proj, const Matrix& sky_view_proj, std::array<float, 3> eye,
                              std::uint32_t anim_tick, std::array<float, 4> fog_words, float fog_k) {
    const std::uint64_t visible = sort_records.size();
    const std::uint64_t shards = shard_draws.size(), particles = particle_draws.size();
    // Every word is written below, so only a growing buffer is cleared.
    uniform_words.resize(HEADER_WORDS + SLOT_WORDS * (1 + visible + shards + particles));
    float* const words = uniform_words.data();
    // A draw list other than the one the step knows: its inputs and light
    // picks start again.
    if (uniform_draws.size() != draws.size() || draw_light_queries.size() != draws.size()) {
        uniform_draws = uniform_draws_of(draws);
        draw_light_queries = light_queries_of(draws);
        light_cache.clear();
    }

    // The frame's texture word of each material, and 0 past the last.
    const std::uint64_t materials = material_frames.size();
    material_texture_words.resize(materials + 1);
    for (std::uint64_t m = 0; m < materials; ++m) {
        const MaterialFrames& frames = material_frames[m];
        material_texture_words[m] =
            static_cast<float>(frames.count > 1 ? texture_index(frames, anim_tick) : frames.first);
    }
    material_texture_words[materials] = 0.0f;
    const float* const texture_words = material_texture_words.data();
    auto texture_of = [&](std::uint64_t material) { return texture_words[std::min(material, materials)]; };

    std::memcpy(words, view_proj.data(), 64);
    std::memcpy(words + 16, sky_view_proj.data(), 64);
    std::memcpy(words + 32, fog_words.data(), 16);
    const float constants[4] = {8.0f, fog_k, 16777216.0f, 1.1328125f};
    std::memcpy(words + 36, constants, 16);
    const auto right = unit_or(sky_view_proj[0], sky_view_proj[4], sky_view_proj[8], {1, 0, 0});
    const auto up = unit_or(sky_view_proj[1], sky_view_proj[5], sky_view_proj[9], {0, 1, 0});
    const float axes[8] = {right[0], right[1], right[2], 0.0f, up[0], up[1], up[2], 0.0f};
    std::memcpy(words + 40, axes, 32);

    // A slot of no lights: words 16 to 19 are set by the caller.
    auto no_lights = [](float* slot) { std::memset(slot, 0, 16 * sizeof(float)); };
    auto tail = [](float* slot, float sky, float texture) {
        const float last[4] = {sky, texture, 0.0f, 0.0f};
        std::memcpy(slot + 16, last, sizeof last);
    };
    for (std::uint64_t j = 0; j < shards + particles; ++j) {
        float* const slot = words + HEADER_WORDS + SLOT_WORDS * (visible + 1 + j);
        no_lights(slot);
        tail(slot, 0.0f,
             texture_of(j < shards ? shard_draws[j].texture_slot : particle_draws[j - shards].texture_slot));
    }

    if (!objects::render_lights_equal(frame_lights, prev_lights)) {
        light_generation = light_generation == 0xFFFFFFFFu ? 1 : light_generation + 1;
        prev_lights = frame_lights;
    }
    if (light_cache.size() != draws.size() + 1 || light_rows.size() != light_cache.size()) {
        light_cache.assign(draws.size() + 1, LightCacheRecord{});
        light_cache_queries.assign(draws.size() + 1, LightQuery{});
        light_rows.assign(draws.size() + 1, CachedLightRows{});
    }
    const std::uint32_t generation = light_generation;

    LightCacheRecord* const cache = light_cache.data();
    LightQuery* const cache_queries = light_cache_queries.data();
    CachedLightRows* const cached_rows = light_rows.data();
    // Entry `at`'s lights for `query`, picked again when the list or the query changed.
    auto pick = [&](std::uint64_t at, const LightQuery& query) -> const objects::LightRows& {
        if (cache[at].generation != generation || !same_query(cache_queries[at], query)) [[unlikely]] {
            cache[at].generation = generation;
            cache_queries[at] = query;
            cached_rows[at].rows = objects::pick_for_render(
                frame_lights,
                {std::bit_cast<float>(query[0]), std::bit_cast<float>(query[1]), std::bit_cast<float>(query[2])},
                std::bit_cast<float>(query[3]), query[4]);
        }
        return cached_rows[at].rows;
    };
    auto put_lights = [](float* slot, const objects::LightRows& rows) { std::memcpy(slot, rows.data(), 64); };

    // The eye's own slot (the snow pass).
    put_lights(words + HEADER_WORDS, pick(draws.size(), query_bits(eye, EYE_REACH, EYE_LIGHT_FLAGS)));
    tail(words + HEADER_WORDS, 0.0f, bindless ? static_cast<float>(bindless->textures_before_snow) : 0.0f);

    // The lights of a draw whose pick is not simply kept: one to redo, or a
    // position other than its own centre; none for the sky or a parked
    // palette row (which also takes no tint).
    auto other_lights = [&](std::uint64_t at, const UniformDraw& d) -> const objects::LightRows* {
        if (d.source == UniformDraw::OWN)
            return &pick(at, draw_light_queries[at]);
        if (d.source == UniformDraw::SKY)
            return nullptr;
        if (d.source == UniformDraw::EYE)
            return &pick(at, query_bits(eye, EYE_REACH, draw_light_queries[at][4]));
        const RenderDraw& draw = draws[at];
        std::optional<std::uint64_t> entry;
        if (draw.binding == 0 && draw.slot < skin_layout.palette_bases.size())
            entry = skin_layout.palette_bases[draw.slot];
        else if (draw.binding % 2 == 1)
            entry = std::uint64_t{skin_layout.attachment_base} + draw.attach_offset;
        LightQuery query = draw_light_queries[at];
        if (entry && *entry < palette_positions.size()) {
            std::array<float, 3> position = palette_positions[*entry];
            if (position[1] <= PARKED_Y)
                return nullptr;
            if (draw.binding == 0 && draw.slot < light_overrides.size() && (light_overrides[draw.slot].flags & 1))
                position = light_overrides[draw.slot].position;
            query = query_bits(position, std::bit_cast<float>(query[3]), query[4]);
        }
        return &pick(at, query);
    };
    auto tint = [&](float* slot, std::uint64_t at) {
        const LightQuery& own = draw_light_queries[at];
        const std::array<std::uint32_t, 3> bits = {own[0], own[1], own[2]};
        for (const TintEntry& entry : tint_list)
            if (entry.centre_bits == bits) {
                slot[18] = entry.green / 255.0f - 1.0f;
                slot[19] = entry.blue / 255.0f - 1.0f;
                return;
            }
    };

    // Every slot is first written from its draw's kept pick; the draws whose
    // pick is not simply kept are listed and their lights written again
    // after. Without tints the loop makes no call and writes nothing but
    // the slots, so its values stay in registers.
    const bool tints = !tint_list.empty();
    if (uniform_redo.size() < visible)
        uniform_redo.resize(visible);
    std::uint64_t* const redo = uniform_redo.data();
    std::uint64_t redos = 0;
    // Made once with tints and once without, so the loop without spends no
    // register on them.
    auto write_slots = [&](auto with_tints) {
        const SortRecord* const sorted = sort_records.data();
        const UniformDraw* const inputs = uniform_draws.data();
        const LightCacheRecord* const records = light_cache.data();
        const CachedLightRows* const rows = light_rows.data();
        const std::uint32_t kept = generation;
        float* slot = words + HEADER_WORDS + SLOT_WORDS;
        for (std::uint64_t i = 0; i < visible; ++i, slot += SLOT_WORDS) {
            const std::uint64_t at = sorted[i].draw;
            const UniformDraw& d = inputs[at];
            put_lights(slot, rows[at].rows);
            tail(slot, d.sky_word, texture_of(d.material));
            // A draw of its own centre only ever has this one query: a pick
            // of this light list is still good.
            if (d.source != UniformDraw::OWN || records[at].generation != kept) [[unlikely]]
                redo[redos++] = i;
            else if constexpr (decltype(with_tints)::value)
                if (d.world)
                    tint(slot, at);
        }
    };
    if (tints)
        write_slots(std::true_type{});
    else
        write_slots(std::false_type{});
    for (std::uint64_t k = 0; k < redos; ++k) {
        const std::uint64_t i = redo[k];
        float* const slot = words + HEADER_WORDS + SLOT_WORDS * (i + 1);
        const std::uint64_t at = sort_records[i].draw;
        const objects::LightRows* const lights = other_lights(at, uniform_draws[at]);
        if (!lights) {
            no_lights(slot);
            continue;
        }
        put_lights(slot, *lights);
        if (tints && uniform_draws[at].world)
            tint(slot, at);
    }
}

}  // namespace gw::render
