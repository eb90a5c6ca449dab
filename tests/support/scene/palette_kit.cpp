/*
 * Lays the palette out as running sums, each range starting where the one before it ends. One
 * character of 20 bones and two attachments give attach_row_base 21 and object_row_base 23.
 */
#include "support/scene/palette_kit.hpp"

namespace gw::test {

scene::PaletteLayout layout_for(const scene::Scene& scene, const PaletteCounts& counts) {
    scene::PaletteLayout l;
    std::uint32_t rows = 0;
    for (const scene::SkinnedModel& character : scene.skinned_models) {
        l.char_rows.push_back(rows);
        rows += scene::palette_bone_count(character) + 1;
    }
    const auto characters = static_cast<std::uint32_t>(scene.skinned_models.size());
    const auto attachments = static_cast<std::uint32_t>(scene.instances.size());
    l.attach_row_base = rows;
    l.object_row_base = l.attach_row_base + attachments;
    l.world_row_base = l.object_row_base + counts.objects;
    l.pickup_row_base = l.world_row_base + counts.world_objects;
    l.row_count = l.pickup_row_base + counts.pickups;
    // A character has one colour but several rows, and pick-ups come before the objects here but
    // last among the rows, so row and colour indices are not interchangeable.
    l.attach_col_base = characters;
    l.pickup_col_base = l.attach_col_base + attachments;
    l.object_col_base = l.pickup_col_base + counts.pickups;
    l.world_col_base = l.object_col_base + counts.objects;
    l.col_count = l.world_col_base + counts.world_objects;
    return l;
}

}  // namespace gw::test
