/*
 * Builds a text report on a loaded level and its scene, and writes it to stderr when the GW_DRAWS
 * switch is present. The printing entry point reads the switches and passes them to the text
 * builder, which takes them as a plain value and so can run without the environment or the stream.
 * Counts are gathered in ordered maps first and printed afterwards, so grouped lines come out
 * sorted by key, not in the order met. The level and scene are only read.
 */
#include "app/load/load_diagnostics.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/load/load_services.hpp"
#include "core/switches.hpp"
#include "render/renderer.hpp"

namespace gw::app {
namespace {

constexpr std::uint8_t LOW_ALPHA = 124;   // a vertex alpha below this makes a batch "low alpha"
constexpr std::size_t LOW_ALPHA_LINES = 40;
// Zero-based, so the weapon table needs at least three records before this one may be read.
constexpr std::size_t PISTOL_RECORD = 2;
// The pistol's script words at 0xA0, 0xA4, ... 0xBC of its weapon record.
constexpr std::size_t PISTOL_FIRST_OFFSET = 0xA0, PISTOL_OFFSETS = 8;
constexpr std::size_t RECORD_WORDS_START = 48;  // `WeaponTable::word_at` counts words from here

// Null when either index is out of range; callers skip such a placement. The pointer refers into
// `level`, so it holds only while the level's parts stay unchanged.
const LevelEntity* mesh_of(const Level& level, const PlacedInstance& inst) {
    if (inst.part >= level.parts.size()) return nullptr;
    const LevelPart& part = level.parts[inst.part];
    return inst.entity < part.entities.size() ? &part.entities[inst.entity] : nullptr;
}

// One vertex below the limit is enough. Alpha 124 itself does not count, and a batch without
// vertices gives false.
bool has_low_alpha(const GfxBatch& batch) {
    return std::ranges::any_of(batch.vertices, [](const GfxVertex& v) { return v.colour[3] < LOW_ALPHA; });
}

// With a limit of 40, keys 0 to 39 are printed and the loop stops at the next. The cut follows key
// order, so the lines kept are not the ones with the highest counts.
template <class Map>
void counted_lines(std::string& out, std::string_view head, const Map& groups, std::size_t limit = SIZE_MAX) {
    std::size_t n = 0;
    for (const auto& [key, count] : groups) {
        if (n++ == limit) break;
        fmt::format_to(std::back_inserter(out), "{}: {} x{}\n", head, key, count);
    }
}

// Leaf numbers run on across packets, and an empty batch takes one too, so a number identifies the
// same batch of the mesh in every run.
void leaf_lines(std::string& out, const LevelEntity& mesh) {
    std::size_t leaf = 0;
    for (const GfxPacket& group : mesh.graphics.packets) {
        for (const GfxBatch& b : group.batches) {
            const std::array<std::uint64_t, 3> gs{b.alpha, b.test, b.zbuf};
            auto it = std::back_inserter(out);
            fmt::format_to(it, "leaf {} gs [{:#x}] tex {} verts {} ", leaf++, fmt::join(gs, ", "), b.texture_index,
                           b.vertices.size());
            // `minmax` and `front` both need at least one vertex, so an empty batch ends its line
            // with dashes here.
            if (b.vertices.empty()) {
                fmt::format_to(it, "alpha -..- rgb0 - p0 -\n");
                continue;
            }
            const auto [lo, hi] = std::ranges::minmax(b.vertices, {}, [](const GfxVertex& v) { return v.colour[3]; });
            const GfxVertex& v0 = b.vertices.front();
            const std::array<std::uint8_t, 3> rgb{v0.colour[0], v0.colour[1], v0.colour[2]};
            fmt::format_to(it, "alpha {}..{} rgb0 [{}] p0 [{}]\n", lo.colour[3], hi.colour[3], fmt::join(rgb, ", "),
                           fmt::join(v0.position, ", "));
        }
    }
}

}  // namespace

LoadDiagnosticSwitches load_diagnostic_switches() {
    LoadDiagnosticSwitches s;
    s.draws = switch_text("GW_DRAWS").has_value();
    // Read only under GW_DRAWS; GW_LEAVES alone has no effect.
    if (s.draws) s.leaves = switch_text("GW_LEAVES");
    return s;
}

// The text is both the grouping key and the start of the printed line, so draws alike in these six
// values are counted together.
std::string material_key(std::uint8_t layer, const scene::DrawState& draw) {
    return fmt::format("{} pass={} blend={} zwrite={} atest={} fog={}", render::layer_name(layer), draw.pass,
                       draw.blend, draw.zwrite, draw.atest, draw.fog);
}

// A record of kind 5 with values 1 and 2 gives "k5 1 2"; without values it gives "k5", with no
// trailing space.
std::vector<std::string> script_flag_names(const SequenceTable& script) {
    std::vector<std::string> out;
    out.reserve(script.records.size());
    for (const SequenceRecord& r : script.records)
        out.push_back(r.values.empty() ? fmt::format("k{}", r.kind)
                                       : fmt::format("k{} {}", r.kind, fmt::join(r.values, " ")));
    return out;
}

std::string load_diagnostics_text(const Level& level, const scene::Scene& scene, bool restricting,
                                  const LoadDiagnosticSwitches& switches) {
    std::string out;
    if (!switches.draws) return out;
    // Appends to the same string the helpers receive. It refers to the string itself, not a
    // position, so their appends and any reallocation leave it valid.
    auto it = std::back_inserter(out);

    struct Material {
        std::uint64_t records = 0, triangles = 0;
    };
    std::map<std::string, Material> materials;
    for (const scene::DrawRecord& d : scene.draws) {
        Material& m = materials[material_key(d.group, d.draw)];
        ++m.records;
        m.triangles += d.index_count / 3;
    }
    // The figure printed before "materials" is the number of draw records sharing the key.
    for (const auto& [key, m] : materials) fmt::format_to(it, "{}: {} materials, {} triangles\n", key, m.records, m.triangles);

    const InstanceList instances = level.queries(restricting);
    std::map<std::string, std::uint64_t> list1, flag48, low_alpha;
    std::map<std::pair<std::uint16_t, bool>, std::uint64_t> prims;
    // Counts go by placement: a mesh placed three times adds three to each of its groups.
    for (const PlacedInstance& inst : instances.instances) {
        const LevelEntity* mesh = mesh_of(level, inst);
        if (mesh == nullptr) continue;
        const std::string flag_key = fmt::format("{} flags {:#x}", mesh->name, mesh->flags);
        if ((mesh->flags & 0x1) != 0) ++list1[flag_key];
        if ((mesh->flags & 0xC) != 0) ++flag48[flag_key];
        // Must follow both flag counts. Flags 0x5 count under "list 1" and "flag 4/8", but the
        // mesh's batches stay out of the primitive and low-alpha counts.
        if ((mesh->flags & 0x1) != 0) continue;
        for (const GfxPacket& group : mesh->graphics.packets)
            for (const GfxBatch& b : group.batches) {
                const bool low = has_low_alpha(b);
                ++prims[{b.prim, low}];
                if (low) ++low_alpha[fmt::format("{} prim {:#x}", mesh->name, b.prim)];
            }
    }
    counted_lines(out, "list 1", list1);
    counted_lines(out, "flag 4/8", flag48);

    // Walks the textures of every part, whether or not a placement uses it.
    for (const LevelPart& part : level.parts)
        for (const Texture& t : part.textures.textures)
            if (t.frames > 1)
                fmt::format_to(it, "animated texture {:#010x}: {}x{} {} frames, rate {}\n", t.id, t.width, t.height,
                               t.frames, t.rate);

    std::vector<std::string> prim_texts;
    for (const auto& [key, count] : prims)
        prim_texts.push_back(fmt::format("({:#x}, {}): {}", key.first, key.second, count));
    fmt::format_to(it, "list-0 batch prims (prim, has low alpha): {{{}}}\n", fmt::join(prim_texts, ", "));

    if (scene.sim && scene.sim->weapons && scene.sim->weapons->weapons.size() > PISTOL_RECORD) {
        const WeaponTable& table = *scene.sim->weapons;
        for (std::size_t k = 0; k < PISTOL_OFFSETS; ++k) {
            const std::size_t offset = PISTOL_FIRST_OFFSET + 4 * k;
            // Turns a byte offset into a word index: 0xA0 is 160, and (160 - 48) / 4 = 28; the
            // last, 0xBC, gives 35.
            const std::uint32_t id = table.word_at(PISTOL_RECORD, (offset - RECORD_WORDS_START) / 4);
            const auto found = scene.sim->assets.scripts.find(id);
            // A word that matches no script id is passed over, so fewer than eight lines may
            // appear.
            if (found == scene.sim->assets.scripts.end()) continue;
            fmt::format_to(it, "PISTOL +{:#x} script {:08x} len {}: {}\n", offset, id, found->second.value,
                           fmt::join(script_flag_names(found->second), ", "));
        }
    }

    if (switches.leaves) {
        for (const PlacedInstance& inst : instances.instances) {
            const LevelEntity* mesh = mesh_of(level, inst);
            if (mesh == nullptr || mesh->name != *switches.leaves) continue;
            leaf_lines(out, *mesh);
            // Only the first placement with exactly this mesh name is listed; further placements
            // would mostly repeat it.
            break;
        }
    }

    counted_lines(out, "low alpha", low_alpha, LOW_ALPHA_LINES);
    fmt::format_to(it, "animated textures: {}\n", count_animated_textures(level));
    return out;
}

void print_load_diagnostics(const Level& level, const scene::Scene& scene, bool restricting) {
    const LoadDiagnosticSwitches switches = load_diagnostic_switches();
    if (!switches.draws) return;
    const std::string text = load_diagnostics_text(level, scene, restricting, switches);
    // Written by length, not as a format string, so a percent sign in a mesh name is harmless.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace gw::app
