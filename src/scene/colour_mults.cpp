/*
 * Fills the colour table that goes with a frame's skin palette: a light multiplier for characters,
 * attachments, pick-ups and objects, with an alpha in the fourth channel. `colour_table` runs two
 * steps in order. `colour_table_mults` sizes and whitens the table and has `colour_mults` write
 * attachments and pick-ups straight into it, or list them where their slices do not fit.
 * `colour_tail` then writes the characters, whatever was listed, the object colours and last the
 * attachment alphas, which a later multiplier would reset to 1. Room light comes from the scene's
 * zone index, and both steps share one set of attachment classes.
 */
#include "scene/colour_mults.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/channels.hpp"
#include "core/host_libm.hpp"
#include "core/profiler.hpp"
#include "formats/level/records.hpp"
#include "game/objects/pickup_log.hpp"
#include "game/player/player_state.hpp"
#include "game/sim/sim.hpp"
#include "game/world/cel_graph.hpp"
#include "scene/attachment_classes.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"
#include "scene/zone_index.hpp"

namespace gw::scene {
namespace {

constexpr float UNLIT_CHANNEL = 254.0f / 255.0f;  // a character with no light of its own
// Compared with a squared distance, so the pulse reaches 4 units.
constexpr float PULSE_REACH_SQUARED = 16.0f;
constexpr float PULSE_STEP = 0.01f;
constexpr float PULSE_TURN = 6.2831855f;
constexpr float PULSE_PHASE = 1.5707964f;
constexpr std::uint16_t PULSE_PICKUP_KIND = 3, PLAIN_PICKUP_KIND = 6;
constexpr float DARK_ANCHOR = 0.017716264f;
constexpr std::uint8_t CLASS_KEEP = 0, CLASS_OWNER = 3;
constexpr float COLOUR_BYTE_SCALE = 255.0f;
constexpr float FADE_FULL = 128.0f;
constexpr float PARKED_COLOUR_ROW_HEIGHT = -9999.0f;  // rows at or below it hold the parked point
constexpr std::uint8_t COLOUR_CORONA_KIND = 4;
constexpr std::size_t FLASH_LOW_BYTE = 0x51, FLASH_HIGH_BYTE = 0x52;
constexpr std::uint32_t FLASH_SEED_KEY = 0x9E3779B9u, FLASH_MIX_KEY = 0x9E3779B1u, FLASH_MIX_ADD = 0x6D2B79F5u;
constexpr std::uint32_t FLASH_FINAL_KEY = 0x2C1B3C6Du;
// 2 to the power -24: scales a 24-bit integer into the range from 0 up to, but not including, 1.
constexpr float FLASH_UNIT = 0x1p-24f;
constexpr std::uint32_t RENDER_MODE_DIM = 1;

PaletteColour opaque(const ColourMult& m) { return {m[0], m[1], m[2], 1.0f}; }
ColourMult as_mult(Vec3 v) { return {v.x, v.y, v.z}; }
void set_rgb(PaletteColour& c, const ColourMult& m) {
    c[0] = m[0];
    c[1] = m[1];
    c[2] = m[2];
}
// `cols[index]` when the table holds it; writes past its end are dropped.
PaletteColour* colour_entry(std::span<PaletteColour> cols, std::uint64_t index) {
    return index < cols.size() ? &cols[index] : nullptr;
}

// A colour's multipliers, the last colour's kept: neighbouring items
// mostly share one light.
class ColourFloats {
public:
    // Updates its cache inside a const call, so one instance must not be used from two threads at
    // once. `known_` covers the first call, when the colour kept is only the default one.
    ColourMult operator()(const world::ZoneColour& colour) const {
        if (!known_ || colour[0] != last_[0] || colour[1] != last_[1] || colour[2] != last_[2]) {
            last_ = colour;
            mult_ = as_mult(world::colour_to_floats(colour));
            known_ = true;
        }
        return mult_;
    }

private:
    mutable bool known_ = false;
    mutable world::ZoneColour last_{};
    mutable ColourMult mult_{};
};

// The light of the rooms for one frame's many questions, read through the
// scene's zone index: the same zones answer as a walk over every cel would.
class RoomLights {
public:
    // Dereferences the scene's simulation, so callers test `scene.sim` first. The channels are
    // held by reference and must outlive this object, while the zone index is kept alive by the
    // shared pointer.
    explicit RoomLights(const Scene& scene)
        : channels_(scene.sim->drones.channels), index_(scene.zone_cache.get(scene.cels)) {}

    // The colour of the room `p` stands in, by the room's channel; none in no room.
    // Many items of a frame ask about the very point asked last (the
    // anchored ones of one anchor): that answer is kept. A NaN never equals
    // itself, so it is always looked up.
    const world::ZoneColour* zone_at(const Vec3& p) const {
        if (asked_ && p.x == last_point_.x && p.y == last_point_.y && p.z == last_point_.z) return last_colour_;
        last_point_ = p;
        last_colour_ = colour_of(index_->zone_holding(p));
        asked_ = true;
        return last_colour_;
    }
    // White in no room.
    ColourMult at(const Vec3& p) const {
        const world::ZoneColour* colour = zone_at(p);
        return colour != nullptr ? floats_(*colour) : WHITE_MULT;
    }
    // The same for the item numbered `item` of the list `answers` keeps.
    ColourMult at_item(ZoneAnswers::Lease& answers, std::size_t item, const Vec3& p) const {
        // Goes by the item's number through the lease and leaves the last-point answer of
        // `zone_at` untouched, so the two kinds of question can be mixed.
        const world::ZoneColour* colour = colour_of(answers.zone_holding(*index_, item, p));
        return colour != nullptr ? floats_(*colour) : WHITE_MULT;
    }
    ZoneAnswers::Lease lease(const ZoneAnswers& answers, std::size_t items) const {
        return answers.take(index_, items);
    }

private:
    const world::ZoneColour* colour_of(const world::CelZone* z) const {
        // A set channel picks the zone's second colour, a clear one its first. No zone stays null,
        // so each caller chooses its own fallback: `at` and `at_item` give white, while
        // `colour_tail` keeps the object's own colour.
        return z == nullptr ? nullptr : channels_.is_set(z->channel) ? &z->colour_b : &z->colour_a;
    }

    const Channels& channels_;
    std::shared_ptr<const ZoneIndex> index_;
    // Without this flag a first question about the default point would match `last_point_` and be
    // answered with no room, unasked.
    mutable bool asked_ = false;
    mutable Vec3 last_point_{};
    mutable const world::ZoneColour* last_colour_ = nullptr;
    ColourFloats floats_;
};

ColourMult owner_mult(std::span<const ColourMult> characters, std::uint32_t owner) {
    return owner < characters.size() ? characters[owner] : WHITE_MULT;
}

// Where the object an attachment's link code follows stands, when it is
// live and carries the link key.
std::optional<Vec3> linked_object_position(const sim::Sim& sim, std::uint16_t code, std::uint32_t key) {
    const auto& d = sim.drones;
    // With no weapon table the key reads as 0, so a link with any other key finds no match.
    const auto weapon_key = [&](std::uint16_t weapon) { return sim.weapons ? sim.weapons->word_5c(weapon) : 0u; };
    // One code covers three lists in turn: below `SECOND_LIST_BASE` it numbers a shot, below
    // `THIRD_LIST_BASE` an armed object, and from there on a thrown weapon. The tests must stay in
    // this order, because each subtraction relies on the one before having failed.
    if (code < SECOND_LIST_BASE) {
        std::size_t index = code;
        // Codes count within the newest `PROJECTILE_WINDOW` shots. With 5 shots more than the
        // window holds, code 0 means index 5; with fewer shots than the window, the code is the
        // index itself.
        if (d.shots.size() > PROJECTILE_WINDOW) index += d.shots.size() - PROJECTILE_WINDOW;
        // The bounds test comes first, as the two after it read the element. The key test rejects
        // a place in the list that now holds a different model.
        if (index >= d.shots.size() || d.shots[index].flight != 1 || d.shots[index].model != key) return std::nullopt;
        return d.shots[index].pos;
    }
    if (code < THIRD_LIST_BASE) {
        const std::size_t index = code - SECOND_LIST_BASE;
        if (index >= d.armed_objects.size()) return std::nullopt;
        const objects::ArmedObject& object = d.armed_objects[index];
        if (object.state != 1 || weapon_key(object.weapon) != key) return std::nullopt;
        return object.position;
    }
    const std::size_t index = code - THIRD_LIST_BASE;
    if (index >= d.thrown_weapons.size()) return std::nullopt;
    const ai::ThrownWeapon& thrown = d.thrown_weapons[index];
    if (thrown.hidden != 0 || weapon_key(thrown.weapon) != key) return std::nullopt;
    return thrown.position;
}

// A key missing from the map counts as unlit, just like one with a class other than 1.
bool link_class_lit(const Scene& scene, std::uint32_t key) {
    const auto found = scene.link_classes.find(key);
    return found != scene.link_classes.end() && found->second == 1;
}

// The colour of attachment `a` by the rules after its class: flashes and
// slot-coded items stay white, linked ones take the light where their object
// stands, anchored ones by their anchor's kind, held ones by the pick-up
// their guard holds, the rest by their owner or their script object. `rule`
// is the attachment's own part of the answer.
ColourMult frame_mult(const Scene& scene, const RoomLights& rooms, const SceneInstance& a,
                      std::span<const ColourMult> characters, const ScriptObjectMap* map);
[[gnu::always_inline]] inline ColourMult rule_mult(const Scene& scene, const RoomLights& rooms,
                                                   const RuleColoured& rule, const SceneInstance& a,
                                                   std::span<const ColourMult> characters, const ScriptObjectMap* map) {
    // The first three rules are answered from the rule and the anchor list alone; only FRAME
    // leaves the switch and goes on to `frame_mult`. An anchor past the end of the list gives
    // white.
    switch (rule.rule) {
        case ColourRule::WHITE: return WHITE_MULT;
        case ColourRule::DARK: return {DARK_ANCHOR, DARK_ANCHOR, DARK_ANCHOR};
        case ColourRule::ANCHOR: {
            const std::vector<Vec3>& anchors = scene.sim->anchor_positions;
            return rule.anchor < anchors.size() ? rooms.at(anchors[rule.anchor]) : WHITE_MULT;
        }
        case ColourRule::FRAME: break;
    }
    return frame_mult(scene, rooms, a, characters, map);
}
// The rules that read the frame.
[[gnu::noinline]] ColourMult frame_mult(const Scene& scene, const RoomLights& rooms, const SceneInstance& a,
                                        std::span<const ColourMult> characters, const ScriptObjectMap* map) {
    const sim::Sim& sim = *scene.sim;
    // The slot is tested before the script binding and the owner, so an attachment with a slot
    // code never takes its owner's light.
    if (a.projectile_slot) {
        const std::uint16_t code = a.projectile_slot->slot;
        const std::uint32_t key = a.projectile_slot->model_id;
        // Past this test the strand bit is known to be clear, so the code can be compared with the
        // list bases as it is.
        if ((code & LINK_STRAND_BIT) != 0 || !link_class_lit(scene, key)) return WHITE_MULT;
        const std::optional<Vec3> p = linked_object_position(sim, code, key);
        return p ? rooms.at(*p) : WHITE_MULT;
    }
    // A held attachment stays white (the simulation's pick-ups keep no
    // holder, so none is ever the one a guard holds): its rule says so.
    if (a.script_bound == 0) return owner_mult(characters, a.owner);
    if (map == nullptr) return WHITE_MULT;
    // The key finds all copies of one script model and `copy` picks among them. A copy beyond
    // those present this frame is white, as is a model whose link class is not lit.
    const auto found = map->find({a.script_id, a.stream, a.script_model});
    if (found == map->end() || a.copy >= found->second.size() || !link_class_lit(scene, a.script_model))
        return WHITE_MULT;
    // The fourth row of the matrix holds the translation, which is the point whose room is asked
    // for.
    const Mat4& m = found->second[a.copy].matrix;
    return rooms.at({m[3][0], m[3][1], m[3][2]});
}

// `attachment_light_colour`, for the frame's loop.
[[gnu::always_inline]] inline std::optional<PaletteColour> light_colour(const sim::Sim& sim, const SceneInstance& a) {
    if (a.light_flag == 0 || a.light_index >= sim.attachment_lights.size()) return std::nullopt;
    // The index alone does not prove a match: the light found there must also carry the id the
    // attachment expects, or the attachment gets no light colour.
    const sim::AttachmentLight& light = sim.attachment_lights[a.light_index];
    if (light.id != a.light_id) return std::nullopt;
    // The intensity becomes the alpha. In vision mode 1 it is cut to about a quarter first: 200
    // becomes 50, and the alpha 50/255, about 0.196.
    const float v = sim.player.vision_mode == RENDER_MODE_DIM ? dimmed_intensity(light.intensity) : light.intensity;
    return PaletteColour{light.colour.x / COLOUR_BYTE_SCALE, light.colour.y / COLOUR_BYTE_SCALE,
                         light.colour.z / COLOUR_BYTE_SCALE, v / COLOUR_BYTE_SCALE};
}

// Runs four passes in a fixed order: lights, fades, script objects, effects. The first replaces
// the whole entry and the others only the alpha, so an attachment found by several keeps the
// light's colour with the last alpha written. Entries past the table are skipped.
void write_attachment_alphas(const Scene& scene, const PaletteLayout& layout, const FrameState& state,
                             const AttachmentClasses& classes, std::span<PaletteColour> cols) {
    const sim::Sim& sim = *scene.sim;
    const auto attachment_entry = [&](std::uint64_t i) { return colour_entry(cols, std::uint64_t{layout.attach_col_base} + i); };
    for (const std::uint32_t i : classes.lit) {
        const std::optional<PaletteColour> light = light_colour(sim, scene.instances[i]);
        if (!light) continue;
        if (PaletteColour* c = attachment_entry(i)) *c = *light;
    }
    for (const std::uint32_t i : classes.fading) {
        const SceneInstance& a = scene.instances[i];
        if (!a.projectile_slot) continue;
        // With the strand bit cleared, the slot says how many matching fades to pass over. Only
        // fades in state 1 with the attachment's model id count: slot 2 passes two of them and
        // uses the third.
        std::uint32_t skip = a.projectile_slot->slot & static_cast<std::uint16_t>(~LINK_STRAND_BIT);
        for (const sim::AttachmentFade& fade : sim.attachment_fades) {
            if (fade.state != 1 || fade.id != a.projectile_slot->model_id) continue;
            if (skip-- != 0) continue;
            // A duration of 0 or 1 divides by 1, which avoids a division by zero. The alpha peaks
            // at 128/255, about 0.5, when the timer equals the duration; a timer of 30 out of 60
            // gives 64/255, about 0.25.
            const float d = fade.duration < 2 ? 1.0f : static_cast<float>(fade.duration);
            if (PaletteColour* c = attachment_entry(i))
                (*c)[3] = static_cast<float>(fade.timer) * FADE_FULL / d / COLOUR_BYTE_SCALE;
            break;
        }
    }
    if (state.attachment_map) {
        for (const std::uint32_t i : classes.keyed) {
            const SceneInstance& a = scene.instances[i];
            // Models outside this set keep the alpha they have, even when the map holds an object
            // for them.
            if (!scene.keyed_alpha_models.contains(a.script_model)) continue;
            const auto found = state.attachment_map->find({a.script_id, a.stream, a.script_model});
            if (found == state.attachment_map->end() || found->second.size() <= a.copy) continue;
            if (PaletteColour* c = attachment_entry(i))
                (*c)[3] = static_cast<float>(found->second[a.copy].alpha) / COLOUR_BYTE_SCALE;
        }
    }
    if (state.effects) {
        const std::vector<EffectDrawEntry>& effects = *state.effects;
        for (const AnchorGroup& group : classes.anchor_groups) {
            // Only groups of kind 2 use their anchor as an index into the frame's effect list; the
            // entry there must also be present.
            if (group.kind != 2 || group.anchor >= effects.size() || effects[group.anchor].present != 1) continue;
            const auto node = effect_node(sim, effects[group.anchor]);
            if (!node) continue;
            for (const auto& [i, sub_key] : group.items) {
                // A group can hold items for several models. Only those made for the model the
                // node shows now take its alpha; the others are left alone.
                if (sub_key != node->model) continue;
                if (PaletteColour* c = attachment_entry(i)) (*c)[3] = static_cast<float>(node->alpha) / COLOUR_BYTE_SCALE;
            }
        }
    }
}

}  // namespace

std::optional<EffectNodeLook> effect_node(const sim::Sim& sim, const EffectDrawEntry& entry) {
    // The lambda is generic because the three pools hold different record types that share the two
    // fields read here. It copies them out, so the result stays valid when the pool changes.
    const auto node = [&](const auto& pool) -> std::optional<EffectNodeLook> {
        if (entry.record >= pool.size()) return std::nullopt;
        return EffectNodeLook{pool[entry.record].model, pool[entry.record].alpha};
    };
    // Kinds 0 and 1 have pools of their own; any other value reads the explosion pieces.
    if (entry.pool_kind == 0) return node(sim.drones.effects.debris);
    if (entry.pool_kind == 1) return node(sim.drones.breakables.debris);
    return node(sim.drones.explosion_pieces);
}

std::optional<PaletteColour> attachment_light_colour(const sim::Sim& sim, const SceneInstance& a) {
    return light_colour(sim, a);
}

// Asks the cels directly, without the zone index or any kept answer, so it suits single questions.
// White is the answer both without a simulation and outside all rooms.
ColourMult cel_colour(const Scene& scene, Vec3 p) {
    if (!scene.sim) return WHITE_MULT;
    const std::optional<world::ZoneColour> colour = world::cel_for_point(scene.cels, scene.sim->drones.channels, p);
    return colour ? as_mult(world::colour_to_floats(*colour)) : WHITE_MULT;
}

// Swings between 1 and 0.5 once every 60 frames. Frame 0 gives a sine of 1 and so 1.0; frame 30
// gives q = 50, half a turn, a sine of -1 and so 0.5; frame 60 gives q = 100, a whole turn. The
// division is done in integers, so q moves in whole steps.
float pickup_pulse(std::uint32_t frame) {
    const std::uint32_t q = (10u * frame) / 6u;
    const float s = host_sinf(static_cast<float>(q) * PULSE_STEP * PULSE_TURN + PULSE_PHASE);
    return ((s + 1.0f) * 0.5f + 1.0f) * 0.5f;
}

bool pickup_within_pulse(Vec3 p, Vec3 eye) {
    const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
    // The comparison is strict: a pick-up exactly 4 units away does not pulse. Float sums depend
    // on their order, so regrouping the terms can change the result at the edge.
    return dz * dz + (dy * dy + dx * dx) < PULSE_REACH_SQUARED;
}

float dimmed_intensity(float v) {
    // The two early returns also keep the conversion below within range, as turning a negative or
    // too large float into an unsigned integer is undefined. In between, the fraction is dropped
    // before the division: 200 gives 50, and 3.9 gives 0.
    if (v >= COLOUR_BYTE_SCALE) return 63.0f;
    if (v <= 0.0f) return 0.0f;
    return static_cast<float>(static_cast<std::uint32_t>(v) / 4u);
}

// Depends on nothing but the seed and the frame, so the same pair repeats the same flicker. The
// unsigned products are meant to wrap at 32 bits.
float flash_fraction(std::uint32_t seed, std::uint32_t frame) {
    std::uint32_t x = (seed * FLASH_SEED_KEY) ^ frame;
    x = x * FLASH_MIX_KEY + FLASH_MIX_ADD;
    x ^= x >> 15;
    x *= FLASH_FINAL_KEY;
    // The shift by 8 leaves 24 bits and the shift by 20 only 12, so their XOR stays below 2 to the
    // power 24. A float holds such a number exactly, and the scaled result stays below 1.
    return static_cast<float>((x >> 8) ^ (x >> 20)) * FLASH_UNIT;
}

// Each range is optional: when given, the multipliers go straight into it and the matching list in
// the result stays empty. The attachment range must already be white, since attachments that stay
// white are not written; the pick-up range is filled whole. With `use_given_map` set, a null
// `given_map` means there are no script objects, and no map is built.
ColourMults colour_mults(const Scene& scene, bool use_given_map, const ScriptObjectMap* given_map,
                         std::span<PaletteColour>* attachment_range, std::span<PaletteColour>* pickup_range) {
    ColourMults out;
    ProfScope chars("cm: char mults");
    constexpr PaletteColour WHITE{1.0f, 1.0f, 1.0f, 1.0f};
    // Without a simulation the result has no characters, no attachments and no classes.
    // `colour_tail` copes by fetching the classes itself.
    if (!scene.sim) {
        chars.end();
        ProfScope pickups("cm: pickups");
        if (pickup_range != nullptr) std::ranges::fill(*pickup_range, WHITE);
        return out;
    }
    const sim::Sim& sim = *scene.sim;
    const RoomLights rooms(scene);
    // Models and lights are paired by index. Models beyond the last light keep the unlit value set
    // below, 254/255 in each channel.
    const std::size_t lit_characters = std::min(scene.skinned_models.size(), sim.character_lights.size());
    out.characters.assign(scene.skinned_models.size(), {UNLIT_CHANNEL, UNLIT_CHANNEL, UNLIT_CHANNEL});
    const ColourFloats floats;
    for (std::size_t k = 0; k < lit_characters; ++k) out.characters[k] = floats(sim.character_lights[k]);
    chars.end();

    {
        ProfScope pickups("cm: pickups");
        const auto& list = sim.drones.pickups;
        const std::size_t n = std::min(list.size(), PICKUP_MULT_LIMIT);
        // Straight into the table when it is given, else listed.
        const auto put = [&](std::size_t j, const ColourMult& m) {
            if (pickup_range != nullptr)
                (*pickup_range)[j] = opaque(m);
            else
                out.pickups[j] = m;
        };
        // A range shorter than the list takes only the pick-ups that fit; `put` does no bounds
        // test of its own and relies on this limit.
        const std::size_t written = pickup_range != nullptr ? std::min(n, pickup_range->size()) : n;
        if (pickup_range == nullptr) out.pickups.resize(n);
        const Vec3 eye = player::local_slot_points(sim.local_slot).eye;
        // One pulse a frame, worked out for the first pick-up that pulses.
        std::optional<float> pulse;
        // Most pick-ups stand still from frame to frame: their rooms are kept.
        ZoneAnswers::Lease answers = rooms.lease(scene.pickup_zones, n);
        for (std::size_t j = 0; j < written; ++j) {
            const ai::Pickup& p = list[j];
            // Kinds 3 and 6 ignore the room's light. Kind 3 is white unless the simulation's pulse
            // is on and its hold point is near the eye; kind 6 is white in every case.
            if (p.kind == PULSE_PICKUP_KIND) {
                const bool pulses =
                    sim.pickup_pulse != 0 && pickup_within_pulse(ai::hold_point_of(p.matrix, p.hold_offset), eye);
                if (pulses && !pulse) pulse = pickup_pulse(sim.drones.frame_counter);
                const float m = pulses ? *pulse : 1.0f;
                put(j, {m, m, m});
            } else if (p.kind == PLAIN_PICKUP_KIND) {
                put(j, WHITE_MULT);
            } else {
                put(j, rooms.at_item(answers, j, p.position()));
            }
        }
        // Entries without a pick-up are made white here, because `colour_table_mults` leaves this
        // slice out of its own fill. With 5 pick-ups in a slice of 8, the last 3 are filled.
        if (pickup_range != nullptr)
            std::fill(pickup_range->begin() + static_cast<std::ptrdiff_t>(written), pickup_range->end(), WHITE);
    }

    ProfScope attachments("cm: attachments");
    // Kept in the result so that `colour_tail` uses the very same classes, and so that the raw
    // pointer below stays valid.
    out.classes = scene.attachment_classes();
    const AttachmentClasses* classes = out.classes.get();
    std::optional<ScriptObjectMap> own_map;
    const ScriptObjectMap* map = given_map;
    // The map is built only if some attachment is keyed to a script object. `own_map` is declared
    // outside this block because `map` points into it until the function returns.
    if (!use_given_map) {
        if (classes->any_keyed) own_map = script_object_map(sim);
        map = own_map ? &*own_map : nullptr;
    }
    if (attachment_range != nullptr) {
        // Into the range, which holds white: the owners' multipliers, then
        // the colours of the rules, each list in order.
        if (out.characters.empty()) return out;
        const std::span<PaletteColour> range = *attachment_range;
        const std::span<const ColourMult> characters = out.characters;
        // Leaving the loop at the first index past the range, here and in the loops below, relies
        // on each list being in ascending order.
        for (const std::uint32_t i : classes->owner_coloured) {
            if (i >= range.size()) break;
            range[i] = opaque(owner_mult(characters, classes->owner[i]));
        }
        // An attachment white by its rule keeps the range's white.
        for (const std::uint32_t i : classes->dark_coloured) {
            if (i >= range.size()) break;
            range[i] = opaque(rule_mult(scene, rooms, {i, ColourRule::DARK, 0}, scene.instances[i], characters, map));
        }
        for (const auto& [i, anchor] : classes->anchor_coloured) {
            if (i >= range.size()) break;
            range[i] =
                opaque(rule_mult(scene, rooms, {i, ColourRule::ANCHOR, anchor}, scene.instances[i], characters, map));
        }
        for (const std::uint32_t i : classes->frame_coloured) {
            if (i >= range.size()) break;
            range[i] = opaque(frame_mult(scene, rooms, scene.instances[i], characters, map));
        }
        return out;
    }
    // One entry is pushed for every instance, the white ones included: `colour_tail` places entry
    // k at `attach_col_base` + k, so a skipped push would shift all those after it.
    out.attachments.emplace().reserve(scene.instances.size());
    for (std::uint32_t i = 0; i < scene.instances.size(); ++i) {
        const std::uint8_t colour_class = classes->colour_class[i];
        if (colour_class == CLASS_KEEP) {
            out.attachments->push_back(opaque(WHITE_MULT));
            continue;
        }
        const SceneInstance& a = scene.instances[i];
        // Class 0 was dealt with above and class 3 takes the owner's light; any other class has
        // its rule worked out from the instance.
        const ColourMult m = colour_class == CLASS_OWNER
                                 ? owner_mult(out.characters, a.owner)
                                 : rule_mult(scene, rooms, colour_rule_of(a, i), a, out.characters, map);
        out.attachments->push_back(opaque(m));
    }
    return out;
}

// The order of the steps matters. Multipliers write whole entries with alpha 1, so the attachment
// alphas, the glow and the flash must follow them. Object colours set only red, green and blue,
// which leaves the searchlight alphas written at the start in place.
void colour_tail(const Scene& scene, const PaletteLayout& layout, const FrameState& state, const ColourMults& mults,
                 std::span<const Mat4> pal, std::span<PaletteColour> cols) {
    const sim::Sim* sim = scene.sim ? &*scene.sim : nullptr;
    // Searchlights: a glare's row fades by its corona alpha, and so does its corona row.
    if (sim != nullptr) {
        const auto& lights = sim->drones.searchlights.lights;
        // Bases out of order give no rows here instead of a wrapped, huge count.
        const std::uint64_t object_cols =
            layout.world_col_base > layout.object_col_base ? layout.world_col_base - layout.object_col_base : 0;
        for (std::uint64_t j = 0; j < lights.size() && j < object_cols; ++j) {
            const float alpha =
                lights[j].role == COLOUR_CORONA_KIND ? static_cast<float>(lights[j].glare_alpha) / COLOUR_BYTE_SCALE : 1.0f;
            if (PaletteColour* c = colour_entry(cols, std::uint64_t{layout.object_col_base} + j)) (*c)[3] = alpha;
        }
        // Corona entries come after one entry for each light and each companion. With an object
        // base of 100, 6 lights and 2 companions, the first corona is at entry 108, and
        // `type4_owners` names the light whose alpha it copies.
        const std::uint64_t corona_base =
            std::uint64_t{layout.object_col_base} + lights.size() + scene.companion_owners.size();
        for (std::uint64_t k = 0; k < scene.type4_owners.size(); ++k) {
            const std::uint16_t s = scene.type4_owners[k];
            if (s >= lights.size()) continue;
            if (PaletteColour* c = colour_entry(cols, corona_base + k))
                (*c)[3] = static_cast<float>(lights[s].glare_alpha) / COLOUR_BYTE_SCALE;
        }
    }

    // The multipliers: an entry past the table here means the layout and
    // the scene disagree, which no frame can draw through.
    const auto write_mults = [&](std::span<const ColourMult> list, std::uint64_t base, std::uint64_t end) {
        // The list is cut to its own section so that it cannot run into the next one: 10
        // multipliers for entries 40 to 45 write only 6.
        const std::uint64_t count = base < end ? std::min<std::uint64_t>(list.size(), end - base) : 0;
        if (count == 0) return;
        // The first entry past the table stops the process before any is written.
        if (base + count > cols.size())
            checked_index(std::max<std::uint64_t>(base, cols.size()), cols.size(), "colour table");
        PaletteColour* out = cols.data() + base;
        for (std::uint64_t k = 0; k < count; ++k) out[k] = opaque(list[k]);
    };
    write_mults(mults.characters, 0, layout.attach_col_base);
    // Present only when the attachments were listed; those written in place are already in the
    // table. The same holds for the pick-ups below, whose list is then empty.
    if (mults.attachments) {
        for (std::uint64_t k = 0; k < mults.attachments->size() && layout.attach_col_base + k < layout.pickup_col_base; ++k)
            cols[checked_index(layout.attach_col_base + k, cols.size(), "colour table")] = (*mults.attachments)[k];
    }
    write_mults(mults.pickups, layout.pickup_col_base, layout.object_col_base);

    if (sim != nullptr) {
        // World objects: a lit one takes the light where its row puts it.
        const std::uint64_t world_rows =
            layout.pickup_row_base > layout.world_row_base ? layout.pickup_row_base - layout.world_row_base : 0;
        std::optional<RoomLights> rooms;
        for (std::uint64_t idx = 0; idx < scene.object_lights.size() && idx < world_rows; ++idx) {
            const RowLight& light = scene.object_lights[idx];
            // Flag 2 leaves the entry as it is, flag 1 asks for the room's light, and any other
            // flag uses the row's stored colour.
            if (light.flag == 2) continue;
            const std::uint64_t e = std::uint64_t{layout.world_col_base} + idx;
            if (e >= layout.col_count) break;
            // Reads the object's place from the palette, so the frame's world rows must be filled
            // in before this function runs.
            const Mat4& row = pal[checked_index(layout.world_row_base + idx, pal.size(), "skin palette")];
            ColourMult m = as_mult(light.colour);
            // A parked row stands for no real place, so it skips the room question. The stored
            // colour also stays when the point lies in no room, where an attachment would turn
            // white.
            if (light.flag == 1 && row[3][1] > PARKED_COLOUR_ROW_HEIGHT) {
                // Built for the first object that needs it, so a frame with none does not ask for
                // the zone index.
                if (!rooms) rooms.emplace(scene);
                if (const world::ZoneColour* zone = rooms->zone_at(transform_point(row, light.point)))
                    m = as_mult(world::colour_to_floats(*zone));
            }
            set_rgb(cols[e], m);
        }
        // Level objects keep their own colours.
        if (layout.world_row_base > layout.object_row_base) {
            const std::uint64_t object_rows = layout.world_row_base - layout.object_row_base;
            for (std::uint64_t k = 0; k < scene.fixture_lights.size() && k < object_rows; ++k) {
                const RowLight& light = scene.fixture_lights[k];
                if (light.flag == 2) continue;
                const std::uint64_t e = std::uint64_t{layout.object_col_base} + k;
                if (e >= layout.world_col_base) break;
                // Only the colour is set: the alpha may be the glare value written for a
                // searchlight above.
                if (PaletteColour* c = colour_entry(cols, e)) set_rgb(*c, as_mult(light.colour));
            }
        }
    }

    std::shared_ptr<const AttachmentClasses> fetched;
    const AttachmentClasses* classes = mults.classes.get();
    // `fetched` holds on to the classes for the rest of the function; without it the raw pointer
    // could outlive them.
    if (classes == nullptr) classes = (fetched = scene.attachment_classes()).get();
    if (sim != nullptr) write_attachment_alphas(scene, layout, state, *classes, cols);

    // Guards glowing in special vision light the glow items that follow them.
    for (const auto& [i, g] : classes->glow) {
        if (g >= state.glow.size()) continue;
        if (PaletteColour* c = colour_entry(cols, std::uint64_t{layout.attach_col_base} + i))
            (*c)[3] = static_cast<float>(state.glow[g].level) / COLOUR_BYTE_SCALE;
    }

    // The held weapon's flash flickers between its two alphas.
    if (sim == nullptr || classes->flash.empty() || sim->flash_state != 1 || !sim->weapons) return;
    const std::uint8_t weapon = sim->player.weapon.current;
    const auto owner = scene.flash_owners.find(weapon);
    if (owner == scene.flash_owners.end() || weapon >= sim->weapons->weapons.size()) return;
    const WeaponRecord& record = sim->weapons->weapons[weapon];
    const int lo = record[FLASH_LOW_BYTE], hi = record[FLASH_HIGH_BYTE];
    const float u = flash_fraction(sim->flash_seed, sim->drones.frame_counter);
    // Moves from the low alpha towards the high one by the fraction: 100 and 200 at 0.5 give
    // 150/255, about 0.59. When the high byte is below the low one the span is 0 and the alpha
    // stays at the low value.
    const float alpha = (static_cast<float>(lo) + static_cast<float>(std::max(0, hi - lo)) * u) / COLOUR_BYTE_SCALE;
    for (const std::uint32_t i : classes->flash) {
        const SceneInstance& a = scene.instances[i];
        // Flash items of other owners keep their alpha; only those owned by the model listed for
        // the current weapon flicker.
        if (a.flash == 0 || a.owner != owner->second) continue;
        if (PaletteColour* c = colour_entry(cols, std::uint64_t{layout.attach_col_base} + i)) (*c)[3] = alpha;
    }
}

ColourMults colour_table_mults(const Scene& scene, const PaletteLayout& layout, const FrameState& state,
                               std::vector<PaletteColour>& cols) {
    constexpr PaletteColour WHITE{1.0f, 1.0f, 1.0f, 1.0f};
    // The vector may come from an earlier frame, and `resize` keeps old entries, so each one must
    // be whitened or overwritten below. The table is one entry longer than the layout's count, and
    // that last entry is white.
    cols.resize(std::size_t{layout.col_count} + 1);
    // Taking the larger base keeps the slice length from going below zero; bases out of order give
    // an empty slice. The slices point into `cols`, which must not be resized while they are in
    // use.
    const std::size_t slice_end = std::max(layout.attach_col_base, layout.pickup_col_base);
    std::span<PaletteColour> attachment_slice;
    const bool slice_fits = cols.size() >= slice_end;
    if (slice_fits)
        attachment_slice = std::span(cols).subspan(layout.attach_col_base, slice_end - layout.attach_col_base);
    // The pick-ups' slice, when the table holds all of it past the
    // characters' entries (which the tail writes later); else they are
    // listed for the tail.
    std::span<PaletteColour> pickup_slice;
    // The three tests together ensure that the bases ascend and end within the table, which the
    // subtraction and both partial fills below depend on.
    const bool pickups_fit = layout.attach_col_base <= layout.pickup_col_base &&
                             layout.pickup_col_base <= layout.object_col_base && layout.object_col_base <= cols.size();
    // The pick-ups' slice is written whole by `colour_mults`: the rest is made white.
    if (pickups_fit) {
        pickup_slice = std::span(cols).subspan(layout.pickup_col_base, layout.object_col_base - layout.pickup_col_base);
        std::fill(cols.begin(), cols.begin() + layout.pickup_col_base, WHITE);
        std::fill(cols.begin() + layout.object_col_base, cols.end(), WHITE);
    } else {
        std::ranges::fill(cols, WHITE);
    }
    const ScriptObjectMap* colours = state.attachment_map ? &*state.attachment_map : nullptr;
    // `true` makes the frame's own map final: when the state has none, `colour_mults` does not
    // build another.
    return colour_mults(scene, true, colours, slice_fits ? &attachment_slice : nullptr,
                        pickups_fit ? &pickup_slice : nullptr);
}

void colour_table(const Scene& scene, const PaletteLayout& layout, const FrameState& state, std::span<const Mat4> pal,
                  std::vector<PaletteColour>& cols) {
    // The result must live until the tail has run: it carries the character multipliers, anything
    // listed for lack of a slice, and the attachment classes.
    const ColourMults mults = colour_table_mults(scene, layout, state, cols);
    colour_tail(scene, layout, state, mults, pal, cols);
}

}  // namespace gw::scene
