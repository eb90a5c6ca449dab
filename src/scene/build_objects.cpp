// The moving level objects of phase b5: searchlights, doors, path movers,
// breakables, pick-up items and the other kinds the frame code moves, turns
// or lights. Each is cut with a palette row of one of three sections so the
// skin palette can give it its own transform every frame; rows follow fixed
// formulas and stay reserved when their object is not drawn. Rows of the
// fixture and object sections also keep a light anchor. The phase ends by
// sizing the shared geometry lists for the materials assembly.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/objects/key_path.hpp"
#include "scene/character_parts.hpp"
#include "scene/placement_mesh.hpp"
#include "scene/scene_builder.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

namespace {

// Kinds compared through the mask clear bits 13 and 15 of the kind word.
constexpr std::uint32_t KIND_MASK = 0xA0FF;
constexpr std::uint8_t SEARCHLIGHT = 0xDE, FIXTURE = 0xFC, DOOR = 0xDB, PATH_MOVER = 0xE2, BREAKABLE = 0x20;
constexpr std::uint8_t KIND_2E = 0x2E, KIND_34 = 0x34, KIND_28 = 0x28, KIND_3B = 0x3B, KIND_71 = 0x71, KIND_D8 = 0xD8,
                       KIND_FE = 0xFE, KIND_E8 = 0xE8;

// Group 3 is where the materials phase begins to count batches as instances, so rowed geometry
// ends up on that side of the static vertex count.
constexpr std::uint8_t GROUP_ROWED = 3;
// Passed as the class of a type-4 searchlight's second drawing, where the first has NO_CLASS.
constexpr std::int32_t TYPE4_CLASS = -3;
constexpr std::uint32_t TYPE4_SEARCHLIGHT = 4;  // the value of its first tag 0

constexpr std::uint32_t FLAG_FIXTURE_LIT = 0x04;    // bit 2: the fixture's own flag byte
constexpr std::uint32_t FLAG_FIXTURE_ROWED = 0x08;  // else the fixture is static
constexpr std::uint32_t FLAG_NOT_DRAWN = 0x10;
constexpr std::uint32_t FLAG_BIT_10 = 0x400;
constexpr std::uint32_t FLAG_MARKED_DOOR = 0x40000;
constexpr std::uint32_t BREAKABLE_HELD = 0x8000;  // kind word bit 15: drawn elsewhere, the row kept

// The parts a kind-0x34 object carries, one row each after its own.
constexpr std::array<std::uint32_t, 7> PARTS_34{0x2000B05, 0x2000A3B, 0x2000B06, 0x2000B08,
                                                0x2000B07, 0x2000565, 0x2000B50};
// Rows per object, drawn or not; a kind-0x34 object has 1 + 7 = 8.
constexpr std::uint64_t ROWS_2E = 2, ROWS_34 = 1 + PARTS_34.size(), ROWS_28 = 3;

constexpr std::uint8_t ANCHOR_FIXED = 0, ANCHOR_MOVING = 1;

enum Section : std::size_t { FIXTURE_ROWS = 0, OBJECT_ROWS = 1, ITEM_ROWS = 2 };

// The mask keeps the low byte and bits 13 and 15, so equality also asks for both bits to be clear:
// 0x01DB matches 0xDB, 0x80DB does not.
bool masked_kind(const Placement& p, std::uint8_t kind) { return (p.kind_word & KIND_MASK) == kind; }

// `masked` must agree with the test in the loop that hands out the rows; a placement counted by
// one and not the other would shift the base of the next kind.
std::uint64_t count_kind(std::span<const Placement> placements, std::uint8_t kind, bool masked) {
    std::uint64_t n = 0;
    for (const Placement& p : placements) n += (masked ? masked_kind(p, kind) : p.kind() == kind) ? 1 : 0;
    return n;
}

// Extends `lights` with no-anchor records up to `row`, then keeps the first
// anchor stored there.
void store_light(std::vector<RowLight>& lights, std::uint64_t row, const RowLight& light) {
    // With 3 records and row 5 the list grows to 6, and rows 3 and 4 keep flag 2 until something
    // is stored for them.
    if (lights.size() <= row) lights.resize(row + 1, RowLight{.point = {}, .colour = {}, .flag = 2});
    // Flag 2 doubles as the free mark, so storing a model that has no light point leaves the row
    // open for a later one.
    if (lights[row].flag == 2) lights[row] = light;
}

}  // namespace

// Walks the primary part's placements kind by kind. In the object section the base row of a kind
// is the base of the kind before plus that kind's count times its rows per object, so a loop
// cannot be moved, or start skipping placements before it counts them, without shifting the rows
// after it. With b_8 = 10, two 0x2E and one 0x34, b_9 is 14 and b_10 is 22.
void SceneBuilder::placed_objects() {
    const std::optional<std::size_t> primary = level_.primary_part();
    if (primary && *primary < level_.parts.size()) {
        const LevelPart& part = level_.parts[*primary];
        const std::span<const Placement> placements = part.placements;
        const HidePatterns hide = HidePatterns::from_environment();

        const auto model_of = [&](EntityRef m) -> const LevelEntity& {
            return level_.parts[m.part].entities[m.entity];
        };
        const auto hidden = [&](EntityRef m) { return hide.hides(model_of(m).name); };
        const auto transform_of = [](const Placement& p) { return rotation_from_angles(p.angles, p.position); };
        // One batch-builder call; `row` in `section`, or none for static geometry.
        const auto draw = [&](std::span<const PlacementParam> tags, EntityRef mesh, const Mat4& transform,
                              std::optional<std::uint64_t> row, Section section, std::int32_t cel) {
            AddMeshOptions options;
            options.zones = scene_.cels;
            options.zone_index = &zone_index_;
            options.cel = cel;
            // The row is stored in 16 bits. Without a row the section goes unused and the geometry
            // is static.
            if (row) options.objects[section] = static_cast<std::uint16_t>(*row);
            batches_.add_mesh(level_.parts, MeshRef{tags, mesh.part, mesh.entity, transform},
                              row ? GROUP_ROWED : GROUP_STATIC, options);
        };
        const auto anchor = [&](std::vector<RowLight>& lights, std::uint64_t row, EntityRef mesh, const Mat4& transform,
                                std::uint8_t flag) {
            store_light(lights, row, zone_index_.model_light_point(level_.parts, mesh.part, mesh.entity, transform, flag));
        };
        // Draws with a row and stores the row's anchor.
        const auto draw_lit = [&](const Placement& p, EntityRef mesh, const Mat4& transform, std::uint64_t row,
                                  Section section, std::uint8_t flag, std::int32_t cel = NO_CLASS) {
            // Item rows have no light list, so this is for the fixture and object sections;
            // anything but FIXTURE_ROWS is taken as an object row.
            draw(p.params, mesh, transform, row, section, cel);
            anchor(section == FIXTURE_ROWS ? scene_.fixture_lights : scene_.object_lights, row, mesh, transform, flag);
        };

        // Searchlights, their companions, the type-4 searchlights again.
        std::vector<std::uint64_t> searchlights;
        // Collected up front because three passes need the same k for a searchlight.
        for (std::size_t i = 0; i < placements.size(); ++i)
            if (masked_kind(placements[i], SEARCHLIGHT)) searchlights.push_back(i);
        const std::uint64_t n_s = searchlights.size();
        for (std::uint64_t k = 0; k < n_s; ++k) {
            const Placement& p = placements[searchlights[k]];
            // The row is k even when earlier searchlights had no mesh; theirs stay empty.
            if (const std::optional<EntityRef> mesh = placement_mesh(level_, p))
                draw_lit(p, *mesh, transform_of(p), k, FIXTURE_ROWS, ANCHOR_FIXED);
        }
        for (std::uint64_t k = 0; k < n_s; ++k) {
            const Placement& p = placements[searchlights[k]];
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            const std::optional<EntityRef> companion = mesh ? companion_entry(level_, *mesh) : std::nullopt;
            if (!companion) continue;
            // Companion rows are packed: the list's length before the push gives the row, and the
            // entry pushed leads back to k. With 3 searchlights of which just the second has a
            // companion, that is row 3 with owner 1.
            draw_lit(p, *companion, transform_of(p), n_s + scene_.companion_owners.size(), FIXTURE_ROWS, ANCHOR_FIXED);
            scene_.companion_owners.push_back(static_cast<std::uint16_t>(k));
        }
        // A separate pass, since these rows begin after the last companion. Continuing the
        // example, a type-4 third searchlight gets row 3 + 1 + 0 = 4 and owner 2.
        for (std::uint64_t k = 0; k < n_s; ++k) {
            const Placement& p = placements[searchlights[k]];
            // A placement without tag 0 compares unequal as well and is skipped.
            if (p.find_param(0) != TYPE4_SEARCHLIGHT) continue;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            if (!mesh) continue;
            draw_lit(p, *mesh, transform_of(p), n_s + scene_.companion_owners.size() + scene_.type4_owners.size(),
                     FIXTURE_ROWS, ANCHOR_FIXED, TYPE4_CLASS);
            scene_.type4_owners.push_back(static_cast<std::uint16_t>(k));
        }
        // Final only after the three passes; 5 in the example.
        scene_.fixture_row_base =
            static_cast<std::uint16_t>(n_s + scene_.companion_owners.size() + scene_.type4_owners.size());

        // Kind-0xFC fixtures: rowed after the searchlights, or static.
        for (const Placement& p : placements) {
            if (!masked_kind(p, FIXTURE)) continue;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            if (!mesh) continue;
            const std::uint32_t flags = model_of(*mesh).flags;
            if ((flags & FLAG_NOT_DRAWN) != 0 || hidden(*mesh)) continue;
            if ((flags & FLAG_FIXTURE_ROWED) == 0) {
                // A static fixture takes no row, so it is left out of the lists below as well. The
                // section argument has no effect without a row.
                draw(p.params, *mesh, transform_of(p), std::nullopt, OBJECT_ROWS, NO_CLASS);
                continue;
            }
            // Unlike searchlights, fixtures that are skipped reserve nothing: the row is the base
            // plus the fixture's place in fc_positions, so position and flag must be pushed
            // together and after the draw.
            draw(p.params, *mesh, transform_of(p), scene_.fixture_row_base + scene_.fc_positions.size(), FIXTURE_ROWS,
                 NO_CLASS);
            scene_.fc_positions.push_back(p.position);
            scene_.fc_flags.push_back((flags & FLAG_FIXTURE_LIT) != 0 ? 1 : 0);
        }

        // The object section: doors first.
        std::uint64_t n_d = 0;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const Placement& p = placements[i];
            if (!masked_kind(p, DOOR)) continue;
            // Numbered before any test, so a door that is not drawn keeps its row.
            const std::uint64_t k = n_d++;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            if (!mesh) continue;
            // Marked even when hidden: the frame code opens the door all the same.
            if ((model_of(*mesh).flags & FLAG_MARKED_DOOR) != 0) scene_.marked_doors.insert(i);
            if (hidden(*mesh)) continue;
            draw_lit(p, *mesh, transform_of(p), k, OBJECT_ROWS, ANCHOR_FIXED);
        }

        // Path movers: only those whose path gives a key, as the simulation builds them.
        const std::span<const std::vector<std::uint8_t>> paths = part.raw_blocks;
        std::uint64_t n_p = 0;
        for (const Placement& p : placements) {
            if (p.kind() != PATH_MOVER || (p.key_path_word & 0xFFFF) == 0) continue;
            const std::size_t path = p.key_path_index & 0xFFFF;
            // A path too short for one key disqualifies the mover before it is numbered, so it
            // reserves no row, unlike one that merely lacks a mesh.
            if (path >= paths.size() || paths[path].size() < objects::KeyPath::KEY_SIZE) continue;
            const std::uint64_t j = n_p++;
            // n_d is complete here, since the door loop has ended. A mover shows whatever the hide
            // patterns say.
            if (const std::optional<EntityRef> mesh = placement_mesh(level_, p))
                draw_lit(p, *mesh, transform_of(p), n_d + j, OBJECT_ROWS, ANCHOR_MOVING);
        }

        std::uint64_t c_20 = 0;
        for (const Placement& p : placements) {
            if (p.kind() != BREAKABLE) continue;
            const std::uint64_t k = c_20++;
            // Tested after counting: a held breakable uses up its row.
            if ((p.kind_word & BREAKABLE_HELD) != 0) continue;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            if (!mesh || hidden(*mesh)) continue;
            draw_lit(p, *mesh, transform_of(p), n_d + n_p + k, OBJECT_ROWS, ANCHOR_FIXED);
        }

        // From here on the lists fill whatever `flagged_only` says, so the rows
        // of later kinds never move; only the drawing waits for it.
        const std::uint64_t b_8 = n_d + n_p + c_20;
        std::uint64_t c_2e = 0;
        for (const Placement& p : placements) {
            if (p.kind() != KIND_2E) continue;
            const std::uint64_t k = c_2e++;
            const Mat4 transform = transform_of(p);
            // Entry k belongs to the pair of rows b_8 + 2k and b_8 + 2k + 1, so it is stored for
            // models that are not drawn too.
            scene_.transforms_2e.push_back(transform);
            if (!flagged_only_) continue;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            const std::optional<EntityRef> companion = mesh ? companion_entry(level_, *mesh) : std::nullopt;
            // Without a companion the misc placements draw the model as static geometry, so
            // drawing it here too would double it.
            if (!companion) continue;
            draw(p.params, *mesh, transform, b_8 + ROWS_2E * k, OBJECT_ROWS, NO_CLASS);
            draw(p.params, *companion, transform, b_8 + ROWS_2E * k + 1, OBJECT_ROWS, NO_CLASS);
        }

        const std::uint64_t b_9 = b_8 + ROWS_2E * c_2e;
        // Unmasked, like the test in the loop below; the count is kept even when nothing is drawn.
        scene_.count_34 = count_kind(placements, KIND_34, false);
        if (flagged_only_) {
            std::array<std::optional<EntityRef>, PARTS_34.size()> parts_34;
            // Looked up once for all objects; a part the level lacks leaves its row empty in each
            // of them.
            for (std::size_t j = 0; j < PARTS_34.size(); ++j)
                parts_34[j] = mesh_has_geometry(level_, indexed_model(level_, PARTS_34[j]));
            std::uint64_t k = 0;
            for (const Placement& p : placements) {
                if (p.kind() != KIND_34) continue;
                // The second object with b_9 = 20 has row 28 and its parts rows 29 to 35.
                const std::uint64_t row = b_9 + ROWS_34 * k++;
                const Mat4 transform = transform_of(p);
                // The parts do not depend on the object's own mesh and are drawn without it too.
                if (const std::optional<EntityRef> mesh = mesh_has_geometry(level_, placement_mesh(level_, p)))
                    draw_lit(p, *mesh, transform, row, OBJECT_ROWS, ANCHOR_MOVING);
                for (std::size_t j = 0; j < parts_34.size(); ++j)
                    if (parts_34[j]) draw_lit(p, *parts_34[j], transform, row + 1 + j, OBJECT_ROWS, ANCHOR_MOVING);
            }
        }

        const std::uint64_t b_10 = b_9 + ROWS_34 * scene_.count_34;
        const std::uint64_t c_28 = count_kind(placements, KIND_28, true);
        if (flagged_only_) {
            // A tag names a model when it is present, not zero and in the mesh index.
            const auto tagged_model = [&](const Placement& p, std::uint32_t tag) -> std::optional<EntityRef> {
                const std::optional<std::uint32_t> id = p.find_param(tag);
                if (!id || *id == 0) return std::nullopt;
                return indexed_model(level_, *id);
            };
            std::uint64_t k = 0;
            for (const Placement& p : placements) {
                if (!masked_kind(p, KIND_28)) continue;
                const std::uint64_t row = b_10 + ROWS_28 * k++;
                const Mat4 transform = transform_of(p);
                // The position in this array is the row offset: own model 0, tag 7's model 1, tag
                // 0's model 2. A missing one leaves a gap and the others stay put.
                const std::array<std::optional<EntityRef>, ROWS_28> candidates{placement_mesh(level_, p),
                                                                               tagged_model(p, 7), tagged_model(p, 0)};
                for (std::size_t j = 0; j < candidates.size(); ++j)
                    if (const std::optional<EntityRef> mesh = mesh_has_geometry(level_, candidates[j]))
                        draw_lit(p, *mesh, transform, row + j, OBJECT_ROWS, ANCHOR_FIXED);
            }
        }

        // One row each: kinds 0x3B, 0x71, 0xD8, 0xFE.
        const std::uint64_t b_11 = b_10 + ROWS_28 * c_28;
        // The geometry test comes first, as an absent mesh has no flags or name to read. Callers
        // choose the flags that rule a model out; 0 rules out none.
        const auto drawable = [&](const Placement& p, std::uint32_t skip_flags) -> std::optional<EntityRef> {
            const std::optional<EntityRef> mesh = mesh_has_geometry(level_, placement_mesh(level_, p));
            if (!mesh || (model_of(*mesh).flags & skip_flags) != 0 || hidden(*mesh)) return std::nullopt;
            return mesh;
        };
        std::uint64_t c_3b = 0;
        for (const Placement& p : placements) {
            if (p.kind() != KIND_3B) continue;
            const std::uint64_t k = c_3b++;
            const Mat4 transform = transform_of(p);
            // Index k here and row b_11 + k name the same object, drawn or not.
            scene_.transforms_3b.push_back(transform);
            if (!flagged_only_) continue;
            if (const std::optional<EntityRef> mesh = drawable(p, FLAG_NOT_DRAWN | FLAG_BIT_10))
                draw_lit(p, *mesh, transform, b_11 + k, OBJECT_ROWS, ANCHOR_FIXED);
        }

        const std::uint64_t b_12 = b_11 + c_3b;
        std::uint64_t c_71 = 0;
        for (const Placement& p : placements) {
            if (p.kind() != KIND_71) continue;
            const std::uint64_t k = c_71++;
            scene_.poses_71.push_back(Pose71{.angles = p.angles, .position = p.position});
            if (!flagged_only_) continue;
            if (const std::optional<EntityRef> mesh = drawable(p, FLAG_NOT_DRAWN | FLAG_BIT_10))
                draw_lit(p, *mesh, transform_of(p), b_12 + k, OBJECT_ROWS, ANCHOR_MOVING);
        }

        const std::uint64_t b_13 = b_12 + c_71;
        std::uint64_t c_d8 = 0;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const Placement& p = placements[i];
            if (p.kind() != KIND_D8) continue;
            const std::uint64_t k = c_d8++;
            // Holds the placement's index, so row b_13 + k leads back to its placement.
            scene_.placements_d8.push_back(static_cast<std::uint16_t>(i));
            if (!flagged_only_) continue;
            if (const std::optional<EntityRef> mesh = drawable(p, 0))
                draw(p.params, *mesh, transform_of(p), b_13 + k, OBJECT_ROWS, NO_CLASS);
        }

        const std::uint64_t b_14 = b_13 + c_d8;
        std::uint64_t c_fe = 0;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const Placement& p = placements[i];
            if (p.kind() != KIND_FE) continue;
            const std::uint64_t k = c_fe++;
            const Mat4 transform = transform_of(p);
            scene_.records_fe.emplace_back(i, transform);
            if (!flagged_only_) continue;
            // Bit 0x10 does not stop this kind, in line with its exemption in the misc placements.
            if (const std::optional<EntityRef> mesh = drawable(p, FLAG_BIT_10))
                draw(p.params, *mesh, transform, b_14 + k, OBJECT_ROWS, NO_CLASS);
        }

        // Pick-up items: the row is the item's place in the list, kept when
        // the item is hidden or gone.
        for (std::size_t i = 0; i < pickups_.size(); ++i) {
            // Items have a section of their own, so i needs no base and the counts above do not
            // affect it.
            const ai::Pickup& item = pickups_[i];
            if (item.hidden != 0 || item.gone != 0) continue;
            std::optional<EntityRef> mesh;
            if (item.model_ref) {
                const auto [p, m] = *item.model_ref;
                // A direct reference is range-checked here; an index outside the level leaves the
                // item undrawn.
                if (p < level_.parts.size() && m < level_.parts[p].entities.size()) mesh = EntityRef{p, m};
            } else {
                mesh = indexed_model(level_, item.model_id);
            }
            if (!mesh) continue;
            // An item has no placement to supply tags, so the first placement of the part that
            // holds its model lends them; a part without placements gives none.
            const std::vector<Placement>& own = level_.parts[mesh->part].placements;
            const std::span<const PlacementParam> tags =
                own.empty() ? std::span<const PlacementParam>{} : std::span<const PlacementParam>{own.front().params};
            draw(tags, *mesh, item.matrix, i, ITEM_ROWS, NO_CLASS);
        }

        for (const Placement& p : placements) {
            if (p.kind() != KIND_E8) continue;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            if (mesh && !hidden(*mesh)) draw(p.params, *mesh, transform_of(p), std::nullopt, OBJECT_ROWS, NO_CLASS);
        }
    }

    // Sized exactly, so the materials assembly appends without reallocating.
    std::uint64_t vertices = 0, indices = 0, extras = 0;
    // Reached without a primary part too, so the lists are reset in that case as well.
    for (const auto& [key, batch] : batches_.batches()) {
        vertices += batch.vertices.size();
        indices += batch.indices.size();
        extras += batch.skin.size();
    }
    // Old contents go, so the indices of the first batch appended next start from vertex 0.
    scene_.vertices = {};
    scene_.indices = {};
    scene_.draws = {};
    scene_.vertex_extras = {};
    if (vertices != 0) scene_.vertices.reserve(vertices);
    if (indices != 0) scene_.indices.reserve(indices);
    if (extras != 0) scene_.vertex_extras.reserve(extras);
}

}  // namespace gw::scene
