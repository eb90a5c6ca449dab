/*
 * Answers read-only questions about a scene: the 2-D overlay state, the palette rows of new
 * effects, and text lines about the characters' animations. The members that read the simulation
 * return an empty result while `sim` is null; the start-animation report reads the scene alone.
 * Both row queries take one path: they collect the ids issued since a mark, then `anchored_rows`
 * matches them against the pool slots of the instances. The browsing report gathers the distinct
 * skeletons, asks `skeleton_browse_line` for each one's text and joins what is not empty.
 */
#include "scene/app_queries.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "game/objects/level_services.hpp"
#include "game/script/script_queries.hpp"
#include "game/sim/guard_sequence.hpp"
#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {
namespace {

// The anchor kinds of the attachments that follow an effect node, and those
// that follow a flying piece's render slot.
constexpr std::uint8_t EFFECT_NODE_ANCHOR = 0;
constexpr std::uint8_t RENDER_SLOT_ANCHOR = 2;

// The fade the scripts ask for: a timed fade wins, else the screen fade,
// which may be bound to the running cut-scene camera.
ScreenFade script_fade(const ai::Drones& d, bool camera) {
    // The level falls in a straight line as `elapsed` approaches `total`: 15 of 60 gives 1 - 0.25
    // = 0.75. Both counts become floats first, so the quotient keeps its fraction.
    if (d.timed_fade.active == 1)
        return {true, 1.0f - static_cast<float>(d.timed_fade.elapsed) / static_cast<float>(d.timed_fade.total)};
    // A nonzero `fade_with_camera` ties this fade to the script camera, so it shows only while one
    // is active; with 0 it shows either way.
    if (d.screen_fade.active == 1 && (camera || d.fade_with_camera == 0)) return {true, d.screen_fade.value};
    return {};
}

// The rows of the attachments anchored (mode 1) with `kind` to one of `ids`
// (ascending), in attachment order.
std::vector<std::uint32_t> anchored_rows(const Scene& scene, const PaletteLayout& layout, std::uint8_t kind,
                                         std::span<const std::uint64_t> ids) {
    std::vector<std::uint32_t> rows;
    if (ids.empty()) return rows;
    for (std::size_t i = 0; i < scene.instances.size(); ++i) {
        const std::optional<PoolSlot>& anchor = scene.instances[i].pool_slot;
        if (!anchor || anchor->pool_kind != kind) continue;
        // The binary search depends on `ids` being ascending; out of order, it could miss rows
        // without any sign. A single id is compared directly.
        const bool hit = ids.size() == 1 ? ids.front() == anchor->slot : std::ranges::binary_search(ids, anchor->slot);
        // The row follows the instance's position in the whole list, not the number of matches so
        // far: with a base of 100, matches at instances 2 and 5 give rows 102 and 105.
        if (hit) rows.push_back(layout.attach_row_base + static_cast<std::uint32_t>(i));
    }
    return rows;
}

std::string hex_or_none(const std::optional<std::uint32_t>& v) {
    return v ? fmt::format("Some({:x})", *v) : std::string("None");
}

std::string joined(std::span<const std::string> parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

float flash_value(float remaining, float duration, float peak) {
    if (!(remaining > 0.0f) || !(duration > 0.0f)) return 0.0f;
    const float half = duration * 0.5f;
    return remaining > half ? peak : peak * remaining / half;
}

HudOverlay Scene::hud_overlay() const {
    HudOverlay out;
    if (!sim) return out;
    const ai::Drones& d = sim->drones;
    for (const script::ScriptEntity& e : d.script_scene.entities)
        if (const script::RectEntity* r = e.get<script::RectEntity>())
            out.sprites.push_back({r->value, r->x0, r->y0, r->x1, r->y1});
    out.flash = flash_value(d.white_flash.remaining, d.white_flash.duration, d.white_flash.peak);
    // Worked out once, so that the camera-bound fade and the captions agree on whether a camera
    // runs.
    const bool camera = script::active_script_camera(d.script_scene).has_value();
    out.fade = script_fade(d, camera);
    out.letterbox = d.letterbox;
    out.captions = camera;
    return out;
}

std::vector<std::uint32_t> Scene::new_effect_rows(const PaletteLayout& layout, std::uint32_t since) const {
    if (!sim) return {};
    const std::vector<std::uint64_t> ids = objects::slot_table_ids_since(sim->drones.effects, since);
    return anchored_rows(*this, layout, EFFECT_NODE_ANCHOR, ids);
}

std::vector<std::uint32_t> Scene::new_effect_node_rows(const PaletteLayout& layout, std::uint32_t since) const {
    if (!sim) return {};
    const ai::Drones& d = sim->drones;
    const std::vector<std::uint16_t> slots =
        objects::Effects::slots_since(d.effects.debris, d.breakables.debris, d.explosion_pieces, since);
    // The slots are widened to the 64-bit ids `anchored_rows` takes; their order is kept, and its
    // search relies on that order being ascending.
    const std::vector<std::uint64_t> ids(slots.begin(), slots.end());
    return anchored_rows(*this, layout, RENDER_SLOT_ANCHOR, ids);
}

// Reports only characters whose guard is in play and for which `guard_sequence` finds nothing;
// each line shows how far the lookup from script to sequence to index got.
std::vector<std::string> Scene::browse_character() const {
    std::vector<std::string> lines;
    if (!sim) return lines;
    const sim::Sim& s = *sim;
    for (std::size_t j = 0; j < skinned_models.size(); ++j) {
        // `character_guards` may be shorter than the model list and may hold empty entries, so
        // both are ruled out before the value is read.
        if (j >= s.character_guards.size() || !s.character_guards[j]) continue;
        const std::uint64_t g = *s.character_guards[j];
        if (g >= s.drones.guards.size() || s.drones.guards[g].in_play == 0) continue;
        const std::uint8_t skeleton = skinned_models[j].model_key();
        if (sim::guard_sequence(s, g, skeleton)) continue;

        const objects::Drone& guard = s.drones.guards[g];
        const std::optional<std::uint32_t> script =
            guard.anim_present != 0 ? std::optional<std::uint32_t>(guard.anim_resource) : std::nullopt;
        // The first step the script does not skip names the sequence; one too
        // short to hold a sequence number names none.
        std::optional<std::uint32_t> seq;
        if (script) {
            if (const auto table = s.assets.scripts.find(*script); table != s.assets.scripts.end()) {
                const auto step = std::ranges::find(table->second.records, 0, &SequenceRecord::kind);
                // Three values are the least that make `values[2]` readable.
                if (step != table->second.records.end() && step->values.size() >= 3)
                    seq = sim::SEQUENCE_ID_BASE + step->values[2];
            }
        }
        // "None" here covers two cases, no sequence number at all and a number the index lacks;
        // the line's `seq` field tells them apart.
        std::string indexed = "None";
        if (seq) {
            if (const auto entry = s.anim_index.find(*seq); entry != s.anim_index.end())
                indexed = fmt::format("Some(({}, {}))", entry->second.kind, entry->second.position);
        }
        lines.push_back(
            fmt::format("char {} drone {} (placement {}) state {:#x} script {} seq {} indexed {} mesh skeleton {}", j,
                        g, guard.control_key, guard.state, hex_or_none(script), hex_or_none(seq), indexed, skeleton));
    }
    return lines;
}

std::string skeleton_browse_line(const Scene& scene, std::uint8_t skeleton, std::uint64_t browse) {
    const auto bank = scene.anim_banks.find(skeleton);
    if (bank == scene.anim_banks.end() || bank->second.empty()) return {};
    const std::uint64_t n = bank->second.size();
    // The bank is known not to be empty here, so the modulo has a nonzero divisor. With 5
    // sequences, `browse` 7 picks entry 2, printed as 3/5 because the text counts from 1.
    const std::uint64_t m = browse % n;
    const AnimChannelBlock& entry = bank->second[m];
    return fmt::format("skel {}: {:08x} ({} frames, {}/{})", skeleton, entry.id, entry.frame_count, m + 1, n);
}

std::vector<std::string> start_animation_ids(const Scene& scene) {
    std::vector<std::string> ids;
    for (const SkinnedModel& c : scene.skinned_models)
        if (c.start_anim_id) ids.push_back(fmt::format("{:08x}", *c.start_anim_id));
    // Sorting comes first because `unique` drops only neighbouring repeats; the zero padding makes
    // text order match numeric order.
    std::ranges::sort(ids);
    const auto [first, last] = std::ranges::unique(ids);
    ids.erase(first, last);
    return ids;
}

std::string Scene::start_animations(bool browse, std::uint64_t browse_index) const {
    if (browse) {
        std::vector<std::uint8_t> skeletons;
        for (const SkinnedModel& c : skinned_models) skeletons.push_back(c.model_key());
        std::ranges::sort(skeletons);
        const auto [first, last] = std::ranges::unique(skeletons);
        skeletons.erase(first, last);
        std::vector<std::string> lines;
        // One browse index serves every skeleton, and each wraps it by its own sequence count.
        // Skeletons without sequences give an empty line, left out so that no stray separator
        // appears.
        for (const std::uint8_t k : skeletons)
            if (std::string line = skeleton_browse_line(*this, k, browse_index); !line.empty())
                lines.push_back(std::move(line));
        return joined(lines, "; ");
    }
    const std::vector<std::string> ids = start_animation_ids(*this);
    return fmt::format("game start animations (scripts {}); [ ] = browse sequences", joined(ids, ", "));
}

}  // namespace gw::scene
