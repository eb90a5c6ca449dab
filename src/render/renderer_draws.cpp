// The renderer's per-draw tables: its draw list from the scene's records,
// the material of each draw and the rigid pieces of the characters' draws.
#include <cmath>
#include <cstdio>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "render/renderer.hpp"

namespace gw::render {

namespace {

// The smallest draw worth splitting into pieces.
constexpr std::uint32_t MIN_SPLIT_INDICES = 768;

// The palette entry a vertex follows rigidly, or -1. Both entries must agree, no morph may apply,
// and the weight must be exactly 1 or 0. The upper bound rejects the default 0xFFFFFFFF of a
// record without skin and keeps every accepted entry non-negative after the cast, so it can't be
// mistaken for -1 or for the -2 used in `split_rigid_mesh_runs`.
std::int32_t rigid_entry(const SkinRecord& skin) {
    if (skin.a != skin.b || skin.morph_base >= 0 || (skin.weight != 1.0f && skin.weight != 0.0f) ||
        skin.a > 0x7FFFFFFFu)
        return -1;
    return static_cast<std::int32_t>(skin.a);
}

}  // namespace

const char* layer_name(std::uint8_t layer) {
    switch (layer) {
    case 0: return "SkyCamera";
    case 1: return "SkyFixed";
    case 2: return "World";
    case 3: return "Character";
    case 4: return "Effect";
    default: return "Unknown";
    }
}

// `zwrite` is reduced to a bool, so records with different nonzero values still get equal keys and
// share a pipeline.
scene::Draw draw_key(const scene::DrawState& state) {
    return {.pass = state.pass, .blend = state.blend, .zwrite = state.zwrite != 0, .atest = state.atest,
            .fog = state.fog};
}

std::uint64_t uniform_buffer_size(std::uint64_t draws) {
    constexpr std::uint64_t BATCHES = 32;  // 16 shard and 16 particle batches at most
    // The second size is larger for small draw counts: with 0 draws it is 192 + 80 * 33 = 2832
    // against 512, with 13 it is 3872 against 3840. From 14 draws on the first one wins (4096
    // against 3952).
    return std::max<std::uint64_t>(256 * draws + 512, 192 + 80 * (1 + draws + BATCHES));
}

std::vector<std::uint64_t> material_indices(const scene::Scene& scene) {
    // Looked up at each build: a renderer is built once per level.
    const bool trace = switch_present("GW_TEX_TRACE");
    std::vector<std::uint64_t> out;
    out.reserve(scene.draws.size());
    for (const scene::DrawRecord& d : scene.draws) {
        std::uint64_t index = 0;
        if (d.texture_present != 0)
            for (std::size_t m = 0; m < scene.decoded_textures.size(); ++m)
                if (scene.decoded_textures[m].archive == d.texture_part &&
                    scene.decoded_textures[m].index == d.texture_index) {
                    // Shifted by one because 0 means white; the first of several equal texture
                    // keys wins.
                    index = m + 1;
                    break;
                }
        // Index 0 covers two cases, which the printed key tells apart: "None" for a draw without a
        // texture, "Some(...)" for a texture key that no decoded texture has.
        if (index == 0 && trace) {
            const std::string key = d.texture_present != 0
                                        ? fmt::format("Some(({}, {}))", d.texture_part, d.texture_index)
                                        : std::string("None");
            const std::string line = fmt::format(
                "gpu: WHITE FALLBACK material: L={} pass={} blend={} atest={} key={} (first_index={} count={})\n",
                layer_name(d.group), d.draw.pass, d.draw.blend, d.draw.atest, key, d.first_index, d.index_count);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        out.push_back(index);
    }
    return out;
}

std::vector<RenderDraw> collect_renderer_draws(const scene::Scene& scene,
                                               std::span<const scene::Draw> pipeline_keys,
                                               std::span<const std::uint64_t> materials, const SkinLayout& layout) {
    std::vector<RenderDraw> out;
    const std::size_t count = std::min(scene.draws.size(), materials.size());
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const scene::DrawRecord& d = scene.draws[i];
        RenderDraw r;
        const scene::Draw key = draw_key(d.draw);
        // The first equal key wins; a draw whose key is not in the list keeps pipeline 0.
        for (std::size_t p = 0; p < pipeline_keys.size(); ++p)
            if (pipeline_keys[p] == key) {
                r.pipeline = p;
                break;
            }
        r.material = materials[i];
        r.first_index = d.first_index;
        r.index_count = d.index_count;
        r.centre = {d.anchor.x, d.anchor.y, d.anchor.z};
        r.radius = d.radius;
        const bool cel = d.cel_found != 0;
        // A found cel takes precedence over the -2 mark. The cut to 16 bits holds cel numbers to
        // 65535 at most, clear of NODE_AT_EYE and NO_NODE.
        r.node = cel                 ? static_cast<std::uint32_t>(static_cast<std::uint16_t>(d.cel_index))
                 : d.special == -2 ? NODE_AT_EYE
                                   : NO_NODE;
        r.chain = key.pass == 1 && cel ? r.node : NO_NODE;
        // Renderer node i is draw i: a World draw with a cel is its own entry.
        if (d.group == static_cast<std::uint8_t>(DrawLayer::World) && cel && i <= 0xFFFF)
            r.cel = static_cast<std::uint16_t>(i);
        r.light_flags = d.mesh_flags;
        r.group_bit = d.switch_channel;
        r.group_mode = d.switch_state;
        r.pass = key.pass;
        r.layer = d.group;
        // A tag other than 2 selects the attachment rows. With tag 2, only a Character draw whose
        // owner has a palette base gets a character slot; the rest keep binding 2, no palette
        // rows.
        if (d.object_tag != 2) {
            r.binding = 1;
            r.attach_offset = d.object_index;
        } else if (d.group == static_cast<std::uint8_t>(DrawLayer::Character) &&
                   d.owner < layout.palette_bases.size()) {
            r.binding = 0;
            r.slot = d.owner;
        }
        out.push_back(r);
    }
    return out;
}

std::vector<TextureBinding> collect_hud_groups(
    TextureBinding white, std::span<const std::pair<std::uint32_t, scene::DecodedTexture>> textures,
    const std::function<TextureBinding(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>, std::string)>&
        make) {
    std::vector<TextureBinding> out;
    out.reserve(textures.size() + 1);
    // White takes index 0, so the texture at position i of the list ends up at i + 1.
    out.push_back(std::move(white));
    for (const auto& [id, texture] : textures)
        out.push_back(make(texture.width, texture.height, texture.pixels, {}));
    return out;
}

std::vector<std::vector<Piece>> split_rigid_mesh_runs(const scene::Scene& scene,
                                                      std::span<const SkinRecord> skin_attrs) {
    // One list per scene draw, index for index; an empty list means the draw is not split.
    // `skin_attrs` is indexed by absolute vertex number, unlike `SkinLayout::skin_records`, which
    // starts at the first dynamic vertex.
    std::vector<std::vector<Piece>> out(scene.draws.size());
    for (std::size_t i = 0; i < scene.draws.size(); ++i) {
        const scene::DrawRecord& d = scene.draws[i];
        // `first_index` is checked before it is subtracted, as the unsigned difference would
        // otherwise wrap. Adding the two 32-bit fields instead could wrap too: 4294967000 + 768
        // gives 472.
        if (d.group == static_cast<std::uint8_t>(DrawLayer::World) || d.index_count < MIN_SPLIT_INDICES ||
            d.index_count % 3 != 0 || d.first_index > scene.indices.size() ||
            d.index_count > scene.indices.size() - d.first_index)
            continue;
        std::vector<Piece> pieces;
        for (std::uint32_t t = 0; t < d.index_count; t += 3) {
            std::int32_t entry = -2;  // not yet known
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t v = scene.indices[d.first_index + t + k];
                // Stays -1 for a vertex outside either table or with a non-finite position, which
                // makes its whole triangle non-rigid.
                std::int32_t e = -1;
                if (v < skin_attrs.size() && v < scene.vertices.size()) {
                    const Vec3& p = scene.vertices[v].position;
                    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                        e = rigid_entry(skin_attrs[v]);
                }
                // The first vertex sets the entry and any later mismatch turns it to -1 for good:
                // 7, 7, 7 gives 7, while 7, 9, 9 gives -1.
                entry = entry == -2 || entry == e ? e : -1;
            }
            // Only neighbouring triangles merge, so the pieces cover the draw without gaps and in
            // index order. Triangles with entries 4, 4, -1, 4 make three pieces of 6, 3 and 3
            // indices.
            if (!pieces.empty() && pieces.back().entry == entry)
                pieces.back().index_count += 3;
            else
                pieces.push_back({d.first_index + t, 3, entry});
        }
        if (pieces.size() >= 2)
            out[i] = std::move(pieces);
    }
    return out;
}

std::vector<DrawRange> draw_ranges_of(const std::vector<std::vector<Piece>>& pieces) {
    std::vector<DrawRange> out;
    out.reserve(pieces.size());
    for (const auto& list : pieces) {
        // An empty piece list leaves `lowest` above `highest`, an empty range. Entries 12, -1, 9
        // give 9 to 12 with `unskinned` set.
        DrawRange r;
        for (const Piece& p : list) {
            // Skipped before the cast, since -1 would become 0xFFFFFFFF and swallow `highest`.
            if (p.entry < 0) {
                r.unskinned = 1;
                continue;
            }
            r.lowest = std::min(r.lowest, static_cast<std::uint32_t>(p.entry));
            r.highest = std::max(r.highest, static_cast<std::uint32_t>(p.entry));
        }
        out.push_back(r);
    }
    return out;
}

std::pair<std::vector<std::optional<std::uint32_t>>, std::vector<NodeBox>> walk_nodes_of(
    std::span<const RenderDraw> draws, std::size_t cel_count) {
    std::vector<std::optional<std::uint32_t>> cels;
    std::vector<NodeBox> boxes;
    cels.reserve(draws.size());
    boxes.reserve(draws.size());
    for (const RenderDraw& d : draws) {
        // `d.cel` holds the draw's own index and serves only as a flag here; the cel number is in
        // `d.node`.
        cels.push_back(d.cel && d.node < cel_count ? std::optional<std::uint32_t>(d.node) : std::nullopt);
        const auto& c = d.centre;
        boxes.push_back({{c[0] - d.radius, c[1] - d.radius, c[2] - d.radius},
                         {c[0] + d.radius, c[1] + d.radius, c[2] + d.radius}});
    }
    return {std::move(cels), std::move(boxes)};
}

std::vector<std::uint8_t> isolated_cels_of(const world::CelGraph& graph) {
    // Every cel starts as isolated and is cleared once named. With four cels, one portal between 0
    // and 1, and cel 2 listing 3, the result is 0, 0, 1, 0: having a neighbour list does not clear
    // its owner.
    std::vector<std::uint8_t> out(graph.cells.size(), 1);
    // Numbers beyond the graph's cels are ignored.
    auto named = [&](std::uint64_t cel) {
        if (cel < out.size())
            out[cel] = 0;
    };
    for (const world::CelGraphPortal& portal : graph.portals) {
        named(portal.cell_a);
        named(portal.cell_b);
    }
    for (const auto& list : graph.attached_cells)
        for (std::uint32_t cel : list)
            named(cel);
    return out;
}

}  // namespace gw::render
