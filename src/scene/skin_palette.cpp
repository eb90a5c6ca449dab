/*
 * Builds one frame's matrix palette and colour table from a scene, a layout and a view. Every row
 * starts as the parked matrix, and later steps overwrite the rows that have something to show, so
 * a row that no step reaches stays undrawn. The frame state is computed first because the
 * character rows and the colours both read it. The colours come after the rows since their last
 * step takes the palette too, and the item yaw and wrap marks are applied to rows already written.
 */
#include "scene/skin_palette.hpp"

#include <algorithm>

#include "core/profiler.hpp"
#include "scene/matrix_rows.hpp"
#include "scene/scene.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {
namespace {

Mat4& palette_row(std::span<Mat4> pal, std::size_t row) { return pal[checked_index(row, pal.size(), "skin palette")]; }

// The `count` entries from `base`: the whole range must lie inside a list of
// `size` entries, else the layout does not match the scene.
void check_palette_range(std::size_t base, std::size_t count, std::size_t size, const char* list) {
    // The base may equal the size, so an empty range at the very end passes: with 10 entries, base
    // 10 and count 0 is accepted, base 11 is not.
    checked_index(base, size + 1, list);
    // Only the last entry needs testing once the base is known to fit. A count of zero is left out
    // because base + count - 1 would wrap around for base 0.
    if (count != 0) checked_index(base + count - 1, size, list);
}

// The character collapses to its own origin: hidden, not parked.
Mat4 collapsed_origin(const SkinnedModel& character) {
    // The three axis rows stay zero, so every vertex lands on the translation row whatever its own
    // position.
    Mat4 m{};
    m[3] = {character.transform[3][0], character.transform[3][1], character.transform[3][2], 1.0f};
    return m;
}

}  // namespace

std::uint32_t palette_bone_count(const SkinnedModel& character) { return character.skeleton_bones; }

void write_character_rows(const Scene& scene, const PaletteLayout& layout, const FrameState& state,
                          const SkinOut& skin_out, std::span<Mat4> pal) {
    // Stops at the shorter list, so a character without a base row in the layout is never written.
    const std::size_t count = std::min(scene.skinned_models.size(), layout.char_rows.size());
    for (std::size_t k = 0; k < count; ++k) {
        const SkinnedModel& character = scene.skinned_models[k];
        const std::size_t base = layout.char_rows[k];
        const std::size_t n = palette_bone_count(character);
        // One row for the root plus n for the bones: 3 bones at base 10 own rows 10 to 13.
        check_palette_range(base, n + 1, pal.size(), "skin palette");
        const std::span<Mat4> rows = pal.subspan(base, n + 1);

        // Tested before the pose is fetched, so a hidden character needs no entry in the state's
        // character list.
        if (state.hidden_flags[checked_index(k, state.hidden_flags.size(), "frame state hidden flags")] != 0) {
            std::ranges::fill(rows, collapsed_origin(character));
            continue;
        }
        const CharPose& pose = state.characters[checked_index(k, state.characters.size(), "frame state characters")];
        if (!pose.posed()) {
            std::ranges::fill(rows, character.transform);
            continue;
        }
        rows[0] = pose.root;
        // The list may be shorter than the scene's characters, and an entry may be empty; both
        // cases fall back to the skin matrices below.
        const std::optional<std::vector<Mat4>>* world = k < skin_out.size() ? &skin_out[k] : nullptr;
        if (world && world->has_value()) {
            const std::vector<Mat4>& list = **world;
            // These matrices are already in world space and are copied as they stand; multiplying
            // by the root again would apply it twice.
            for (std::size_t i = 0; i < n; ++i) rows[1 + i] = i < list.size() ? list[i] : pose.root;
        } else {
            const std::vector<Mat4>& skin = *pose.skin;
            for (std::size_t i = 0; i < n; ++i)
                rows[1 + i] = i < skin.size() ? console_mat4_mul(skin[i], pose.root) : pose.root;
        }
    }
}

void Scene::skin_palette(const PaletteLayout& layout, std::uint64_t browse, std::uint64_t browse_number, float time,
                         const ViewRecord& view, std::vector<Mat4>& pal, std::vector<PaletteColour>& cols) const {
    ProfScope alloc("pal: alloc");
    // Sets the final size before any span is cut from the vector. Resizing it later in this
    // function would leave those spans dangling.
    pal.assign(layout.row_count, PARKED_ROW);
    alloc.end();

    ProfScope posing("pal: frame_state_for");
    const std::size_t attachments = instances.size();
    check_palette_range(layout.attach_row_base, attachments, pal.size(), "skin palette");
    std::span<Mat4> attachment_rows = std::span(pal).subspan(layout.attach_row_base, attachments);
    SkinOut skin_out;
    FrameState state = frame_state_for(*this, browse, browse_number, time, view, true, &attachment_rows, &skin_out);
    posing.end();

    ProfScope fill("pal: palette fill");
    ProfScope rows("pal: chars+attach+objects");
    write_character_rows(*this, layout, state, skin_out, pal);

    const ObjectRowFrame object_frame = object_row_frame(*this, time, view);
    // Billboards sit inside the level objects' rows, from the scene's first
    // billboard row; the world objects' rows end them.
    const std::uint64_t first_billboard = std::uint64_t{layout.object_row_base} + fixture_row_base;
    // The second test also keeps the unsigned subtraction below from wrapping when the billboards
    // would start at or past the world rows.
    if (!fc_positions.empty() && first_billboard < layout.world_row_base) {
        // Billboards that do not fit before the world rows are dropped: with 30 of them from row
        // 100 and the world rows at 120, 20 are written.
        const std::size_t count = std::min<std::uint64_t>(fc_positions.size(), layout.world_row_base - first_billboard);
        check_palette_range(first_billboard, count, pal.size(), "skin palette");
        write_billboard_rows(object_frame, std::span(pal).subspan(first_billboard, count));
    }

    // Without a simulation the level object, world object and pick-up rows stay parked; characters
    // and billboards are still written.
    if (sim) {
        // The level objects' own rows end where the billboards' begin.
        std::uint64_t object_end = layout.world_row_base;
        if (!fc_positions.empty())
            object_end = std::min<std::uint64_t>(object_end, std::uint64_t{layout.object_row_base} + fixture_row_base);
        for (std::uint64_t row = layout.object_row_base; row < object_end; ++row)
            palette_row(pal, row) = level_object_row(object_frame, row - layout.object_row_base);

        const bool cutscene = cutscene_camera(*sim).has_value();
        if (layout.world_row_base < layout.pickup_row_base) {
            const std::size_t count = layout.pickup_row_base - layout.world_row_base;
            check_palette_range(layout.world_row_base, count, pal.size(), "skin palette");
            write_world_object_rows(object_frame, std::span(pal).subspan(layout.world_row_base, count), cutscene,
                                    marked_doors);
        }

        const auto& pickups = sim->drones.pickups;
        for (std::uint64_t row = layout.pickup_row_base; row < layout.row_count; ++row) {
            const std::uint64_t j = row - layout.pickup_row_base;
            // The bounds test must come first: the layout may hold more pick-up rows than the list
            // has entries, and those spare rows are parked.
            const bool shown = j < pickups.size() && pickups[j].gone == 0 && pickups[j].hidden == 0;
            palette_row(pal, row) = shown ? pickups[j].matrix : PARKED_ROW;
        }
    }
    rows.end();

    ProfScope colours_scope("pal: colour_mults");
    const ColourMults mults = colour_table_mults(*this, layout, state, cols);
    colours_scope.end();

    ProfScope tail("pal: cols tail");
    colour_tail(*this, layout, state, mults, pal, cols);
    if (sim) {
        // Both steps change rows that are already filled, so running them earlier would let the
        // fills above overwrite their work.
        apply_item_yaw(*this, layout, pal);
        apply_wrap_marks(pal, layout.attach_row_base, view_wrap_marks(*this));
    }
    tail.end();
    fill.end();
}

SkinPalette Scene::palette_for_app(const PaletteLayout& layout, std::uint64_t browse, std::uint64_t browse_number,
                                   float time, const ViewRecord& view) const {
    SkinPalette out;
    skin_palette(layout, browse, browse_number, time, view, out.pal, out.cols);
    return out;
}

}  // namespace gw::scene
