#include "scene/draw_bindings.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "formats/level/records.hpp"
#include "formats/model/character.hpp"
#include "game/sim/sim.hpp"
#include "scene/colour_mults.hpp"
#include "scene/object_rows.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

constexpr std::uint8_t DRAW_EFFECT_ANCHOR_KIND = 2;
constexpr float DRAW_BYTE_SCALE = 255.0f;

constexpr std::uint32_t ONE_BITS = std::bit_cast<std::uint32_t>(1.0f);
constexpr std::uint32_t NO_ROW = 0xFFFFFFFFu;
// The most entries the characters' bone rows take as one table.
constexpr std::uint64_t FLAT_BONE_ROWS = std::uint64_t{1} << 16;
constexpr std::int32_t NO_MORPH_INDEX = 1 << 16;  // above every 16-bit morph index

std::uint32_t as_word(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

bool is_object_record(const VertexExtra& record) {
    return record.object_a_present == 1 || record.object_c_present == 1 || record.object_b_present == 1 ||
           record.instance_present == 1;
}

// The layout's first rows and colour rows of objects, pick-ups, world
// objects and attachments.
struct ObjectBases {
    explicit ObjectBases(const PaletteLayout& layout)
        : object_row(layout.object_row_base), object_col(layout.object_col_base), pickup_row(layout.pickup_row_base),
          pickup_col(layout.pickup_col_base), world_row(layout.world_row_base), world_col(layout.world_col_base),
          attach_row(layout.attach_row_base), attach_col(layout.attach_col_base) {}
    std::uint32_t object_row, object_col, pickup_row, pickup_col, world_row, world_col, attach_row, attach_col;
};

// The rigid binding of an object, pick-up, world-object or attachment record,
// in that order of precedence: its row and colour row.
[[gnu::always_inline]] inline std::pair<std::uint32_t, std::uint32_t> object_rows(const ObjectBases& layout,
                                                                                 const VertexExtra& record) {
    if (record.object_a_present == 1)
        return {layout.object_row + record.object_a, layout.object_col + record.object_a};
    if (record.object_c_present == 1)
        return {layout.pickup_row + record.object_c, layout.pickup_col + record.object_c};
    if (record.object_b_present == 1)
        return {layout.world_row + record.object_b, layout.world_col + record.object_b};
    return {layout.attach_row + record.instance, layout.attach_col + record.instance};
}

// Two words of a record in one: a record is written as four pairs rather
// than word by word.
[[gnu::always_inline]] inline std::uint64_t word_pair(std::uint32_t low, std::uint32_t high) {
    return std::uint64_t{low} | std::uint64_t{high} << 32;
}

// What every record of a character shares, as its records' words take it:
// where its bone rows are, its root row and morph targets, and the pairs of
// words that do not change from record to record, made once. One cache line.
struct alignas(64) CharacterWords {
    // One row per bone index, then NO_ROW for every index past them: an index
    // is clamped to the last entry rather than tested with a branch.
    const std::uint32_t* bone_rows = nullptr;
    std::uint32_t bone_count = 0;  // of `bone_rows` less its last entry
    std::uint32_t root = 0;
    std::uint32_t target_base = 0;
    // The least morph index that takes morph data: 0 with targets and
    // channels both, else past every index a record can hold.
    std::int32_t first_morph = 0;
    std::uint64_t colour_high = 0;    // the colour row as the high word of the second pair
    std::uint64_t weight_base_high = 0;
    std::uint64_t unmorphed = 0;      // the third pair without morph data
    std::uint64_t counted = 0, uncounted = 0;  // the fourth pair with and without it
};

// Character `d`'s bone rows (NO_ROW where an index names no slot of its
// bones, and once more past the last) and the words of its records.
struct CharacterBinding {
    std::vector<std::uint32_t> bone_rows;
    CharacterWords words;
};

CharacterBinding character_binding(const PaletteLayout& layout, const Scene& scene, std::uint32_t d) {
    const SkinnedModel& character = scene.skinned_models[checked_index(d, scene.skinned_models.size(), "characters")];
    const std::uint32_t r = layout.char_rows[checked_index(d, layout.char_rows.size(), "layout's character rows")];
    const std::uint32_t target_base =
        layout.morph_target_bases[checked_index(d, layout.morph_target_bases.size(), "layout's morph target bases")];
    const std::uint32_t bones = palette_bone_count(character);
    CharacterBinding b;
    b.bone_rows.reserve(character.bone_slots.size() + 1);
    for (const std::uint8_t slot : character.bone_slots) b.bone_rows.push_back(slot < bones ? r + slot + 1 : NO_ROW);
    CharacterWords& w = b.words;
    w.bone_count = as_word(b.bone_rows.size());
    b.bone_rows.push_back(NO_ROW);
    w.bone_rows = b.bone_rows.data();
    const bool targets = character.morph_targets && !character.morph_targets->empty();
    const std::uint32_t target_end = targets ? as_word(target_base + character.morph_targets->size()) : target_base;
    const std::uint32_t weight_base = as_word(std::uint64_t{layout.morph_stride} * d);
    w.root = r;
    w.target_base = target_base;
    w.first_morph = targets && character.morph_channels != 0 ? 0 : NO_MORPH_INDEX;
    w.colour_high = word_pair(0, d);
    w.weight_base_high = word_pair(0, weight_base);
    w.unmorphed = word_pair(NO_MORPH_BASE, weight_base);
    w.counted = word_pair(character.morph_channels, target_end);
    w.uncounted = word_pair(0, target_end);
    return b;
}

[[gnu::always_inline]] inline void store_pair(std::uint32_t* at, std::uint64_t pair) {
    std::memcpy(at, &pair, sizeof pair);
}

[[gnu::always_inline]] inline void store_record(BindingRecord& w, std::uint64_t p0, std::uint64_t p1, std::uint64_t p2,
                                                std::uint64_t p3) {
    store_pair(w.data(), p0);
    store_pair(w.data() + 2, p1);
    store_pair(w.data() + 4, p2);
    store_pair(w.data() + 6, p3);
}

[[gnu::always_inline]] inline void bind_object(const ObjectBases& layout, const VertexExtra& record,
                                               BindingRecord& w) {
    const auto [row, colour] = object_rows(layout, record);
    store_record(w, word_pair(row, row), word_pair(ONE_BITS, colour), word_pair(NO_MORPH_BASE, 0), 0);
}

// A character's record: rigid to its root unless its first bone names a
// slot, then blended by its weight toward the second when that names one
// too; morph data with a non-negative morph index.
// `rows` holds the character's bone rows with NO_ROW from its bone count up to
// `last`, so an index is clamped to `last` rather than tested.
[[gnu::always_inline]] inline void bind_character(const CharacterWords& b, const std::uint32_t* rows, std::uint32_t last,
                                                  const VertexExtra& record, BindingRecord& w) {
    const std::uint16_t i0 = record.indices[0], i1 = record.indices[1];
    const std::uint32_t a = rows[std::min<std::uint32_t>(i0, last)];
    const std::uint32_t s = rows[std::min<std::uint32_t>(i1, last)];
    const bool first = a != NO_ROW, both = first && s != NO_ROW;
    const bool morph = record.tag >= b.first_morph;
    const std::uint32_t row_a = first ? a : b.root;
    const std::uint32_t row_b = both ? s : row_a;
    const std::uint32_t weight = both ? std::bit_cast<std::uint32_t>(record.weight) : ONE_BITS;
    const std::uint64_t morph_pair =
        morph ? (b.target_base + 3u * static_cast<std::uint32_t>(record.tag)) | b.weight_base_high : b.unmorphed;
    store_record(w, word_pair(row_a, row_b), weight | b.colour_high, morph_pair, morph ? b.counted : b.uncounted);
}

// What a run over the records reads of the characters: their words, and
// their bone rows in one table at `1 << shift` entries each.
struct BoundCharacters {
    const CharacterWords* words;
    std::uint32_t count;
    const std::uint32_t* rows;
    int shift;
    std::uint32_t last;  // of each character's entries
};

// The records' bindings into `w`, one after another. Out of line, so that
// what every record reads stays in registers rather than on the stack.
[[gnu::noinline]] void bind_run(const PaletteLayout& layout, const Scene& scene, const ObjectBases& bases,
                                const BoundCharacters bound, std::span<const VertexExtra> records, BindingRecord* w) {
    for (const VertexExtra& record : records) {
        if (is_object_record(record))
            bind_object(bases, record, *w);
        else if (record.owner < bound.count)
            bind_character(bound.words[record.owner], bound.rows + (std::size_t{record.owner} << bound.shift), bound.last,
                           record, *w);
        else
            *w = bind_draw_record(layout, scene, record);  // stops the process, naming the list
        ++w;
    }
}

}  // namespace

BindingRecord bind_draw_record(const PaletteLayout& layout, const Scene& scene, const VertexExtra& record) {
    BindingRecord out;
    if (is_object_record(record)) {
        bind_object(ObjectBases{layout}, record, out);
    } else {
        const CharacterBinding b = character_binding(layout, scene, record.owner);
        bind_character(b.words, b.words.bone_rows, b.words.bone_count, record, out);
    }
    return out;
}

std::vector<BindingRecord> collect_bindings(const PaletteLayout& layout, const Scene& scene,
                                            std::span<const VertexExtra> records) {
    std::vector<BindingRecord> out;
    collect_bindings(layout, scene, records, out);
    return out;
}

void collect_bindings(const PaletteLayout& layout, const Scene& scene, std::span<const VertexExtra> records,
                      std::vector<BindingRecord>& out) {
    // Worked out once per character rather than once per record.
    const std::size_t characters =
        std::min({scene.skinned_models.size(), layout.char_rows.size(), layout.morph_target_bases.size()});
    std::vector<CharacterBinding> bound;
    std::vector<CharacterWords> words;
    bound.reserve(characters);
    words.reserve(characters);
    for (std::size_t d = 0; d < characters; ++d) {
        bound.push_back(character_binding(layout, scene, as_word(d)));
        words.push_back(bound.back().words);  // its bone rows stay where they are, in `bound`
    }
    // The layout's bases read once, not through the layout on every record.
    const ObjectBases bases{layout};
    out.resize(records.size());
    const CharacterWords* const first_bound = words.data();
    const std::uint32_t bound_count = as_word(characters);
    // Every character's bone rows in one table, a power-of-two stride each,
    // NO_ROW past a character's own: a record's row is then found from its
    // owner and index alone, not through the character's own list.
    std::uint32_t widest = 1;
    for (const CharacterWords& c : words) widest = std::max(widest, c.bone_count + 1);
    const std::uint32_t stride = std::bit_ceil(widest);
    if (std::uint64_t{stride} * characters <= FLAT_BONE_ROWS) {
        std::vector<std::uint32_t> flat(std::size_t{stride} * characters, NO_ROW);
        for (std::size_t d = 0; d < characters; ++d)
            std::copy_n(words[d].bone_rows, words[d].bone_count, flat.begin() + static_cast<std::ptrdiff_t>(d * stride));
        bind_run(layout, scene, bases, {first_bound, bound_count, flat.data(), std::countr_zero(stride), stride - 1}, records,
                 out.data());
        return;
    }
    BindingRecord* w = out.data();
    for (const VertexExtra& record : records) {
        if (is_object_record(record)) {
            bind_object(bases, record, *w);
        } else if (record.owner < bound_count) {
            const CharacterWords& b = first_bound[record.owner];
            bind_character(b, b.bone_rows, b.bone_count, record, *w);
        } else {
            *w = bind_draw_record(layout, scene, record);  // stops the process, naming the list
        }
        ++w;
    }
}

float draw_alpha(const Scene& scene, const std::vector<EffectDrawEntry>* effects, std::uint64_t i) {
    const SceneInstance& a = scene.instances[checked_index(i, scene.instances.size(), "attachments")];
    if (!scene.sim) return 1.0f;
    const sim::Sim& sim = *scene.sim;
    if (effects != nullptr && a.pool_slot && a.pool_slot->pool_kind == DRAW_EFFECT_ANCHOR_KIND &&
        a.pool_slot->slot < effects->size() && (*effects)[a.pool_slot->slot].present == 1) {
        const std::optional<EffectNodeLook> node = effect_node(sim, (*effects)[a.pool_slot->slot]);
        if (!node || node->model != a.pool_slot->model_id) return 1.0f;
        return static_cast<float>(node->alpha) / DRAW_BYTE_SCALE;
    }
    if (a.script_bound != 0 && scene.keyed_alpha_models.contains(a.script_model)) {
        const std::optional<std::uint8_t> alpha = script_object_alpha(sim, a.script_id, a.stream, a.script_model, a.copy);
        return alpha ? static_cast<float>(*alpha) / DRAW_BYTE_SCALE : 1.0f;
    }
    return 1.0f;
}

std::vector<float> collect_draw_alphas(const Scene& scene, const std::vector<EffectDrawEntry>* effects) {
    std::vector<float> out;
    out.reserve(scene.instances.size());
    for (std::uint64_t i = 0; i < scene.instances.size(); ++i) out.push_back(draw_alpha(scene, effects, i));
    return out;
}

std::vector<std::uint32_t> Scene::hide_unseen_guard_attachments(std::span<Mat4> pal, std::span<const GuardRow> pairs,
                                                               std::span<const std::uint8_t> visible) const {
    std::vector<std::uint32_t> out;
    if (pairs.empty()) return out;
    std::optional<std::uint32_t> largest;
    for (const GuardDrawEntry& e : guard_draw_entries)
        if (e.present != 0) largest = std::max(largest.value_or(0), e.key);
    if (!largest) return out;
    std::vector<std::uint8_t> present(std::size_t{*largest} + 1), shown(std::size_t{*largest} + 1);
    for (std::size_t j = 0; j < guard_draw_entries.size(); ++j) {
        const GuardDrawEntry& e = guard_draw_entries[j];
        if (e.present == 0) continue;
        present[e.key] = 1;
        if (j >= visible.size() || visible[j] == 1) shown[e.key] = 1;
    }
    for (const GuardRow& pair : pairs) {
        if (pair.key >= present.size() || present[pair.key] == 0 || shown[pair.key] != 0) continue;
        if (pair.row >= pal.size()) continue;
        pal[pair.row] = PARKED_ROW;
        out.push_back(pair.row);
    }
    return out;
}

Vec3 anchored_point(const Scene& scene, const ViewRecord& view, float time, const FrameState& state,
                    std::span<const std::optional<std::vector<float>>> morph_weights, const VertexExtra& anchor) {
    const Vec3 p = anchor.model_position;
    const Vec3 parked = transform_point(PARKED_ROW, p);
    if (anchor.object_a_present == 1) {
        const std::uint64_t index = anchor.object_a;
        if (!scene.fc_positions.empty() && index >= scene.fixture_row_base) {
            const std::optional<Mat4> m = billboard_matrix(scene, index - scene.fixture_row_base, time, view);
            return m ? transform_point(*m, p) : parked;
        }
        return scene.sim ? transform_point(level_object_row(scene, index, view), p) : parked;
    }
    if (anchor.object_b_present == 1) {
        if (!scene.sim) return parked;
        return transform_point(world_object_row(scene, anchor.object_b).row, p);
    }
    if (anchor.object_c_present == 1) {
        if (!scene.sim) return parked;
        const auto& pickups = scene.sim->drones.pickups;
        if (anchor.object_c >= pickups.size()) return parked;
        const ai::Pickup& pickup = pickups[anchor.object_c];
        return pickup.gone != 0 || pickup.hidden != 0 ? parked : transform_point(pickup.matrix, p);
    }
    if (anchor.instance_present == 1)
        return transform_point(state.palette[checked_index(anchor.instance, state.palette.size(), "attachment transforms")], p);

    const std::uint32_t d = anchor.owner;
    const SkinnedModel& character = scene.skinned_models[checked_index(d, scene.skinned_models.size(), "characters")];
    if (state.hidden_flags[checked_index(d, state.hidden_flags.size(), "frame state hidden flags")] != 0)
        return {character.transform[3][0], character.transform[3][1], character.transform[3][2]};
    Vec3 q = p;
    if (d < morph_weights.size() && morph_weights[d] && anchor.tag >= 0 && character.morph_targets)
        q = morph_offset(q, anchor.tag, *morph_weights[d], *character.morph_targets);
    const CharPose& pose = state.characters[checked_index(d, state.characters.size(), "frame state characters")];
    if (!pose.posed()) return transform_point(character.transform, q);
    const std::uint32_t pair = std::uint32_t{anchor.indices[0]} | std::uint32_t{anchor.indices[1]} << 16;
    return transform_point(pose.root, skin_point(q, anchor.weight, pair, character.bone_slots, *pose.skin));
}

Vec3 morph_offset(Vec3 point, std::int64_t morph, std::span<const float> weights, std::span<const float> targets) {
    if (morph < 0) return point;
    for (std::size_t j = 0; j < weights.size(); ++j) {
        const std::uint64_t at = 3 * (static_cast<std::uint64_t>(morph) + j);
        if (at + 3 > targets.size()) continue;
        point.x += weights[j] * targets[at];
        point.y += weights[j] * targets[at + 1];
        point.z += weights[j] * targets[at + 2];
    }
    return point;
}

}  // namespace gw::scene
