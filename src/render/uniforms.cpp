// The frame's uniform words: header, the eye's slot, one slot per visible
// draw in sorted order, then the shard and particle batches. A draw's light
// pick is reused while the light list and its query stay the same.
#include <bit>
#include <cmath>
#include <cstring>

#include "render/renderer.hpp"

namespace gw::render {

namespace {

constexpr std::uint32_t HEADER_WORDS = 48;
constexpr std::uint32_t SLOT_WORDS = 20;
constexpr float EYE_REACH = 2.0f;
constexpr std::uint32_t EYE_LIGHT_FLAGS = 0x80;
// A palette row parked below this height is not drawn: its draw gets no lights.
constexpr float PARKED_Y = -9000.0f;

std::array<std::uint32_t, 5> query_bits(std::array<float, 3> position, float reach, std::uint32_t flags) {
    return {std::bit_cast<std::uint32_t>(position[0]), std::bit_cast<std::uint32_t>(position[1]),
            std::bit_cast<std::uint32_t>(position[2]), std::bit_cast<std::uint32_t>(reach), flags};
}

// Word by word: the library's compare of the five words is a call per draw,
// which took half the step's time when every pick comes from the cache.
bool same_query(const std::array<std::uint32_t, 5>& a, const std::array<std::uint32_t, 5>& b) {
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

void Renderer::build_uniforms(const Matrix& view_proj, const Matrix& sky_view_proj, std::array<float, 3> eye,
                              std::uint32_t anim_tick, std::array<float, 4> fog_words, float fog_k) {
    const std::uint64_t visible = sort_records.size();
    const std::uint64_t shards = shard_draws.size(), particles = particle_draws.size();
    uniform_words.assign(HEADER_WORDS + SLOT_WORDS * (1 + visible + shards + particles), 0.0f);
    auto slot_word = [&](std::uint64_t slot, std::uint32_t word) -> float& {
        return uniform_words[HEADER_WORDS + SLOT_WORDS * slot + word];
    };
    auto texture_of = [&](std::uint64_t material) {
        return material < material_frames.size() ? static_cast<float>(texture_index(material_frames[material], anim_tick))
                                                 : 0.0f;
    };
    for (std::uint64_t k = 0; k < particles; ++k)
        slot_word(visible + shards + 1 + k, 17) = texture_of(particle_draws[k].texture_slot);
    for (std::uint64_t j = 0; j < shards; ++j)
        slot_word(visible + 1 + j, 17) = texture_of(shard_draws[j].texture_slot);

    std::memcpy(uniform_words.data(), view_proj.data(), 64);
    std::memcpy(uniform_words.data() + 16, sky_view_proj.data(), 64);
    std::memcpy(uniform_words.data() + 32, fog_words.data(), 16);
    const float constants[4] = {8.0f, fog_k, 16777216.0f, 1.1328125f};
    std::memcpy(uniform_words.data() + 36, constants, 16);
    const auto right = unit_or(sky_view_proj[0], sky_view_proj[4], sky_view_proj[8], {1, 0, 0});
    const auto up = unit_or(sky_view_proj[1], sky_view_proj[5], sky_view_proj[9], {0, 1, 0});
    std::memcpy(uniform_words.data() + 40, right.data(), 12);
    std::memcpy(uniform_words.data() + 44, up.data(), 12);

    if (!objects::render_lights_equal(frame_lights, prev_lights)) {
        light_generation = light_generation == 0xFFFFFFFFu ? 1 : light_generation + 1;
        prev_lights = frame_lights;
    }
    if (light_cache.size() != draws.size() + 1)
        light_cache.assign(draws.size() + 1, LightCacheRecord{});

    auto pick = [&](LightCacheRecord& record, std::array<float, 3> position, float reach,
                    std::uint32_t flags) -> const objects::LightRows& {
        const auto query = query_bits(position, reach, flags);
        if (record.generation != light_generation || !same_query(record.query, query)) {
            record.generation = light_generation;
            record.query = query;
            record.result =
                objects::pick_for_render(frame_lights, {position[0], position[1], position[2]}, reach, flags);
        }
        return record.result;
    };
    auto put_lights = [&](std::uint64_t slot, const objects::LightRows& rows) {
        for (std::uint32_t row = 0; row < 4; ++row)
            std::memcpy(&slot_word(slot, 4 * row), rows[row].data(), 16);
    };

    // The eye's own slot (the snow pass).
    slot_word(0, 17) = bindless ? static_cast<float>(bindless->textures_before_snow) : 0.0f;
    put_lights(0, pick(light_cache[draws.size()], eye, EYE_REACH, EYE_LIGHT_FLAGS));

    for (std::uint64_t i = 0; i < visible; ++i) {
        const std::uint64_t slot = i + 1;
        const RenderDraw& d = draws[sort_records[i].draw];
        const auto layer = static_cast<DrawLayer>(d.layer);
        if (layer == DrawLayer::SkyCamera)
            slot_word(slot, 16) = 1.0f;
        slot_word(slot, 17) = texture_of(d.material);
        if (layer == DrawLayer::SkyCamera || layer == DrawLayer::SkyFixed)
            continue;
        std::array<float, 3> position = d.centre;
        float reach = d.radius;
        if ((layer == DrawLayer::Character || layer == DrawLayer::Effect) && d.node == NODE_AT_EYE) {
            position = eye;
            reach = EYE_REACH;
        } else {
            std::optional<std::uint64_t> entry;
            if (d.binding == 0 && d.slot < skin_layout.palette_bases.size())
                entry = skin_layout.palette_bases[d.slot];
            else if (d.binding % 2 == 1)
                entry = std::uint64_t{skin_layout.attachment_base} + d.attach_offset;
            if (entry && *entry < palette_positions.size()) {
                position = palette_positions[*entry];
                if (position[1] <= PARKED_Y)
                    continue;
                if (d.binding == 0 && d.slot < light_overrides.size() && (light_overrides[d.slot].flags & 1))
                    position = light_overrides[d.slot].position;
            }
        }
        put_lights(slot, pick(light_cache[sort_records[i].draw], position, reach, d.light_flags));
        if (layer == DrawLayer::World) {
            const std::array<std::uint32_t, 3> bits = {std::bit_cast<std::uint32_t>(d.centre[0]),
                                                       std::bit_cast<std::uint32_t>(d.centre[1]),
                                                       std::bit_cast<std::uint32_t>(d.centre[2])};
            for (const TintEntry& tint : tint_list)
                if (tint.centre_bits == bits) {
                    slot_word(slot, 18) = tint.green / 255.0f - 1.0f;
                    slot_word(slot, 19) = tint.blue / 255.0f - 1.0f;
                    break;
                }
        }
    }
}

}  // namespace gw::render
