// Phase b6 of the scene build.
#include "scene/build_materials.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "scene/scene_builder.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

namespace {

constexpr std::uint8_t FIRST_INSTANCE_KIND = 3;
constexpr std::uint32_t FLOAT_EXPONENT = 0x7F800000;

// The bounding sphere around the anchor: the batch's own radius grown to its
// farthest vertex; vertices at an infinite or NaN distance do not count.
float draw_radius(const Batch& batch) {
    // Works on squared distances and takes one root at the end. With a radius of 2 and a vertex
    // offset by (3, 4, 0), 25 beats 4 and the result is 5.
    float r2 = batch.radius * batch.radius;
    const Vec3 c = batch.centre;
    for (const BatchVertex& v : batch.vertices) {
        const float dx = v.position.x - c.x, dy = v.position.y - c.y, dz = v.position.z - c.z;
        const float d2 = (dx * dx + dy * dy) + dz * dz;
        // A plain comparison would drop a NaN but let an infinity through, and one infinite square
        // would make the whole radius infinite.
        if ((std::bit_cast<std::uint32_t>(d2) & FLOAT_EXPONENT) == FLOAT_EXPONENT) continue;
        if (d2 > r2) r2 = d2;
    }
    return std::sqrt(r2);
}

// Leaves first_index to the caller, since it depends on how many indices the scene already holds.
DrawRecord draw_record(const BatchKey& key, const Batch& batch) {
    DrawRecord d;
    if (key.texture) {
        d.texture_present = 1;
        d.texture_part = key.texture->part;
        d.texture_index = key.texture->index;
    }
    // The third word says how to read the other two: for an owner they are an index and a value
    // stored one too high, so w1 = 5 gives tag 1 and last 4.
    const auto& [w0, w1, w2] = key.anchor;
    if (w2 == OWNER_TAG) {
        d.object_index = w0;
        d.object_tag = w1 != 0 ? 1 : 0;
        d.object_last = w1 - 1;  // wraps for 0
    }
    // Zone 0 and no zone both store index 0; cel_found tells them apart.
    d.cel_found = batch.anchor_zone ? 1 : 0;
    d.cel_index = static_cast<std::int16_t>(batch.anchor_zone.value_or(0));
    d.anchor = batch.centre;
    d.radius = draw_radius(batch);
    d.owner = static_cast<std::uint32_t>(key.room_zone);
    d.special = batch.cel;
    d.index_count = static_cast<std::uint32_t>(batch.indices.size());
    d.switch_channel = static_cast<std::uint8_t>(w0 & 0xFF);
    // State 2 marks a batch that is not switched. The channel byte above is filled whatever the
    // tag, so read the state first.
    d.switch_state = w2 == SWITCH_TAG ? (w1 != 0 ? 1 : 0) : 2;
    d.mesh_flags = key.model_flags;
    d.draw = key.draw.stored();
    d.group = key.kind;
    return d;
}

}  // namespace

AssembledMaterials assemble_materials(std::map<BatchKey, Batch> batches, Scene& scene) {
    AssembledMaterials out;
    std::size_t vertices = 0, indices = 0, extras = 0;
    for (const auto& [key, batch] : batches) {
        vertices += batch.vertices.size();
        indices += batch.indices.size();
        extras += batch.skin.size();
    }
    scene.vertices.reserve(scene.vertices.size() + vertices);
    scene.indices.reserve(scene.indices.size() + indices);
    scene.vertex_extras.reserve(scene.vertex_extras.size() + extras);

    while (!batches.empty()) {
        // Taken out of the map, so its storage goes as soon as it is copied.
        auto node = batches.extract(batches.begin());
        const BatchKey& key = node.key();
        const Batch& batch = node.mapped();
        // Tested first, so a batch without triangles adds no draw, texture or vertices and cannot
        // mark the start of the instances.
        if (batch.indices.empty()) continue;
        // Runs before the batch's vertices go in, so the count covers just what was appended ahead
        // of the first instance batch.
        if (key.kind >= FIRST_INSTANCE_KIND && !out.instance_batch_met) {
            out.instance_batch_met = true;
            scene.static_vertex_count = scene.vertices.size();
        }
        DrawRecord d = draw_record(key, batch);
        d.first_index = static_cast<std::uint32_t>(scene.indices.size());
        scene.draws.push_back(d);
        if (key.texture) out.textures.push_back(*key.texture);

        // Taken before the vertices are appended: with 100 already there, index 2 of the batch
        // becomes 102.
        const auto base = static_cast<std::uint32_t>(scene.vertices.size());
        const std::size_t at = scene.indices.size();
        scene.indices.resize(at + batch.indices.size());
        std::uint32_t* dst = scene.indices.data() + at;
        const std::uint32_t* src = batch.indices.data();
        for (std::size_t i = 0; i < batch.indices.size(); ++i) dst[i] = src[i] + base;
        scene.vertices.insert(scene.vertices.end(), batch.vertices.begin(), batch.vertices.end());
        scene.vertex_extras.insert(scene.vertex_extras.end(), batch.skin.begin(), batch.skin.end());
    }

    // unique drops neighbouring duplicates, so the sort has to come first.
    std::ranges::sort(out.textures);
    const auto [first, last] = std::ranges::unique(out.textures);
    out.textures.erase(first, last);
    return out;
}

void SceneBuilder::materials() {
    AssembledMaterials assembled = assemble_materials(batches_.take(), scene_);
    used_textures_ = std::move(assembled.textures);
    instance_batch_met_ = assembled.instance_batch_met;
}

}  // namespace gw::scene
