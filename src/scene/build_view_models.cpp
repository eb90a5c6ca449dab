// The opening of phase b5b of the build: every weapon's first-person view
// model, the match slots' third-person bodies and the single player's body.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "scene/character_parts.hpp"
#include "scene/scene_builder.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

namespace {

// Both ends are included in the loops below. The counter is a byte, so the last number must stay
// under 255 or the loop's test could never fail.
constexpr std::uint8_t FIRST_VIEW_WEAPON = 1;
constexpr std::uint8_t LAST_VIEW_WEAPON = 114;
// Passed to add_model for every view model mesh, where the third-person bodies pass NO_CLASS
// instead.
constexpr std::int32_t FIRST_PERSON_CLASS = -2;

// The sleeves the view models are worn with, the first the level holds winning.
constexpr std::array<std::uint32_t, 8> SLEEVE_IDS = {0x020009d0, 0x02000900, 0x020001f7, 0x02000929,
                                                     0x020009e6, 0x020009ff, 0x02000a14, 0x02000a13};
constexpr std::uint32_t AMMO_MARKER_MODEL = 0x02000132;
constexpr std::array<std::uint32_t, 3> SPINNER_MODELS = {0x02000876, 0x02000877, 0x02000878};
constexpr std::uint32_t SPINNER_SKIN = 0x0500004b;

// Weapon record words the view models read besides the table's accessors:
// word k lies at byte 48 + 4k.
constexpr std::size_t VIEW_FLASH_WORD = 6;      // byte 0x48: the first-person flash model
constexpr std::size_t OPTIONAL_MODEL_WORD = 19;  // byte 0x7C: the optional model
// Bit of word_68 that must be set, besides a non-zero optional model word, before the optional
// model is hung on the muzzle point.
constexpr std::uint32_t HAS_OPTIONAL_MODEL = 0x800;
// These three are compared with the weapon's id_hi and decide which extra markers its view model
// carries.
constexpr std::uint16_t CLASS_LOADED_AMMO = 17;
constexpr std::uint16_t CLASS_AMMO_MARKERS_A = 26;
constexpr std::uint16_t CLASS_AMMO_MARKERS_B = 27;

// The flash colour of a weapon's view model: the bytes at 0x56, 0x55, 0x54.
std::array<std::uint8_t, 3> view_flash_colour(const WeaponTable& table, std::size_t n) {
    return {table.byte_56(n), table.byte_55(n), table.byte_54(n)};
}

// Lower-case hex without a prefix, zeros included: ids starting 0x5000007, 0 print as "[5000007,
// 0, ...".
std::string hex_list(const std::array<std::uint32_t, 16>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) out += fmt::format("{}{:x}", i ? ", " : "", ids[i]);
    return out + "]";
}

// Slot 0 with character 12 and slot 2 with character 13 print as "[(0, 12), (2, 13)]"; an empty
// list prints as "[]".
std::string pair_list(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs) {
    std::string out = "[";
    for (std::size_t i = 0; i < pairs.size(); ++i)
        out += fmt::format("{}({}, {})", i ? ", " : "", pairs[i].first, pairs[i].second);
    return out + "]";
}

// The single player's skin on each level.
std::uint32_t player_skin(std::uint32_t level_id) {
    // The range takes in both ends; 0x07000005, for one, matches no case here and falls through to
    // the last skin.
    if (level_id >= 0x07000001 && level_id <= 0x07000004) return 0x05000009;
    if (level_id == 0x07000007 || level_id == 0x07000008) return 0x0500000d;
    if (level_id == 0x0700001b) return 0x0500007c;
    return 0x05000007;
}

}  // namespace

// Builds one skinned model per weapon whose skin and skeleton are both found. Every mesh and
// instance of a weapon is added first, bound to the index its skinned model will have, and the
// model itself is pushed at the end of the pass. A skinned model pushed anywhere in between would
// leave those bindings pointing at the wrong character.
void SceneBuilder::build_view_models() {
    if (!tables_ || !tables_->weapons) return;
    const WeaponTable& weapons = *tables_->weapons;

    std::optional<EntityRef> sleeve;
    for (std::uint32_t id : SLEEVE_IDS) {
        sleeve = indexed_model(level_, id);
        if (sleeve) break;
    }
    // Every view model wears this sleeve and takes its name from it, so a level holding none of
    // them gets no view models at all.
    if (!sleeve) return;

    const MeshInstance tmpl = template_instance(level_);
    auto add = [this, &tmpl](EntityRef model, std::uint8_t group, SkinOwner owner) {
        add_model(tmpl, model, IDENTITY, group, owner, nullptr, FIRST_PERSON_CLASS);
    };
    std::vector<SceneInstance>& instances = scene_.instances;

    for (std::uint8_t w = FIRST_VIEW_WEAPON; w <= LAST_VIEW_WEAPON; ++w) {
        const std::uint32_t skin_id = weapons.model_id(w);
        // Zero means the weapon has no view model. This and the next two checks come before
        // anything is added, so a skipped weapon leaves no stray parts behind.
        if (skin_id == 0) continue;
        const auto skin_it = level_.skins.find(skin_id);
        if (skin_it == level_.skins.end()) continue;
        const CharacterSkin& skin = skin_it->second;
        const auto skeleton_it = skeletons_.find(skin.skeleton);
        if (skeleton_it == skeletons_.end()) continue;
        // The index of the skinned model pushed at the end of this pass; all records below are
        // bound to it.
        const auto c = static_cast<std::uint32_t>(scene_.skinned_models.size());
        const std::vector<AttachPoint> points = attach_points(skin);
        const std::uint16_t weapon_class = weapons.id_hi(w);
        const std::uint32_t optional_model = weapons.word_at(w, OPTIONAL_MODEL_WORD);

        // The sleeve is owned by the character alone, with no instance record, unlike the parts
        // below that hang on one bone each.
        add(*sleeve, GROUP_OWNED, SkinOwner{c, std::nullopt});

        for (const auto& [bone, id] : skin.part_bones) {
            if (!id) continue;
            const std::optional<EntityRef> model = indexed_model(level_, *id);
            if (!model) continue;
            SceneInstance rec = bound_instance(c, bone, IDENTITY);
            // Marks a part that is itself the optional model; alt_state_only further down marks
            // the copy put on the muzzle point. The test for zero keeps a weapon without an
            // optional model from marking anything.
            rec.hidden_in_alt_state = optional_model != 0 && optional_model == *id ? 1 : 0;
            attach(add, instances, *model, GROUP_OWNED, std::move(rec));
        }

        // Point kind 0 serves as the muzzle on a view skin. It is looked up once and used again
        // for the optional model; a skin without it gets neither flash nor optional model.
        const std::optional<AttachPoint> muzzle = first_attach_point(points, 0);
        if (muzzle) {
            if (const std::optional<EntityRef> flash = indexed_model(level_, weapons.word_at(w, VIEW_FLASH_WORD))) {
                SceneInstance rec = bound_instance(c, muzzle->bone, attach_matrix(*muzzle));
                rec.flash = 1;
                rec.flash_colour = view_flash_colour(weapons, w);
                attach(add, instances, *flash, GROUP_LOOSE, std::move(rec));
            }
        }

        // Up to four markers, at point kinds 8 to 11. Each record keeps the kind itself, not a
        // count from zero, and a missing point only drops its own marker.
        if (weapon_class == CLASS_AMMO_MARKERS_A || weapon_class == CLASS_AMMO_MARKERS_B) {
            if (const std::optional<EntityRef> marker = indexed_model(level_, AMMO_MARKER_MODEL)) {
                for (std::uint8_t k = 8; k <= 11; ++k) {
                    const std::optional<AttachPoint> p = first_attach_point(points, k);
                    if (!p) continue;
                    SceneInstance rec = bound_instance(c, p->bone, attach_matrix(*p));
                    rec.ammo_marker = 1;
                    rec.ammo_marker_point = k;
                    attach(add, instances, *marker, GROUP_LOOSE, std::move(rec));
                }
            }
        }

        if ((weapons.word_68(w) & HAS_OPTIONAL_MODEL) != 0 && optional_model != 0 && muzzle) {
            if (const std::optional<EntityRef> model = indexed_model(level_, optional_model)) {
                SceneInstance rec = bound_instance(c, muzzle->bone, attach_matrix(*muzzle));
                rec.alt_state_only = 1;
                attach(add, instances, *model, GROUP_OWNED, std::move(rec));
            }
        }

        // The model comes from the weapon's word_5c and is repeated at point kinds 4 to 6, so up
        // to three records, again numbered by kind.
        if (weapon_class == CLASS_LOADED_AMMO) {
            if (const std::optional<EntityRef> model = indexed_model(level_, weapons.word_5c(w))) {
                for (std::uint8_t k = 4; k <= 6; ++k) {
                    const std::optional<AttachPoint> p = first_attach_point(points, k);
                    if (!p) continue;
                    SceneInstance rec = bound_instance(c, p->bone, attach_matrix(*p));
                    rec.load_marker = 1;
                    rec.load_marker_point = k;
                    attach(add, instances, *model, GROUP_OWNED, std::move(rec));
                }
            }
        }

        // Chosen by skin, not by weapon class. All three models sit on the same point of kind 2
        // and differ by spinner_index; if the second is not in the level, the others still keep 0
        // and 2.
        if (skin.id == SPINNER_SKIN) {
            if (const std::optional<AttachPoint> p = first_attach_point(points, 2)) {
                for (std::size_t i = 0; i < SPINNER_MODELS.size(); ++i) {
                    const std::optional<EntityRef> model = indexed_model(level_, SPINNER_MODELS[i]);
                    if (!model) continue;
                    SceneInstance rec = bound_instance(c, p->bone, attach_matrix(*p));
                    rec.spinner = 1;
                    rec.spinner_index = static_cast<std::uint8_t>(i);
                    attach(add, instances, *model, GROUP_OWNED, std::move(rec));
                }
            }
        }

        // Each of the four points gets all ten digit models on top of one another, up to 40
        // records. Position and value together tell them apart: the model of digit 7 at point 2
        // carries position 2 and value 7.
        if ((w == 86 || w == 87) && tables_->digit_models) {
            const std::array<std::uint32_t, 10>& digits = *tables_->digit_models;
            for (std::uint8_t k = 0; k <= 3; ++k) {
                const std::optional<AttachPoint> p = first_attach_point(points, k);
                if (!p) continue;
                for (std::size_t d = 0; d < digits.size(); ++d) {
                    const std::optional<EntityRef> model = indexed_model(level_, digits[d]);
                    if (!model) continue;
                    SceneInstance rec = bound_instance(c, p->bone, attach_matrix(*p));
                    rec.digit = 1;
                    rec.digit_position = k;
                    rec.digit_value = static_cast<std::uint8_t>(d);
                    attach(add, instances, *model, GROUP_OWNED, std::move(rec));
                }
            }
        }

        // Pushed together with the skinned model so that both lists grow by one entry per
        // character.
        character_states_.push_back(std::nullopt);
        SkinnedModel view = skinned_model_of(skin, skeleton_it->second);
        view.name = name_bytes(level_, *sleeve);
        scene_.skinned_models.push_back(std::move(view));
        // Set only for weapons that were built, so an entry written here names an existing skinned
        // model.
        scene_.view_models[w] = c;
    }
}

// Builds a body for every slot with a known skin and skeleton, and hangs on it each weapon it has
// a hand point for. The weapon table is optional: without it the bodies are still made,
// empty-handed.
void SceneBuilder::build_slot_bodies() {
    if (!tables_) return;
    const std::optional<WeaponTable>& weapons = tables_->weapons;
    const MeshInstance tmpl = template_instance(level_);
    auto add = [this, &tmpl](EntityRef model, std::uint8_t group, SkinOwner owner) {
        add_model(tmpl, model, IDENTITY, group, owner, nullptr, NO_CLASS);
    };
    std::vector<SceneInstance>& instances = scene_.instances;

    for (std::uint64_t n = 0; n < tables_->slot_skins.size(); ++n) {
        const std::uint32_t id = tables_->slot_skins[n];
        // Zero is a slot without a skin. n goes on counting the slots, so it can differ from the
        // position of the body in slot_bodies.
        if (id == 0) continue;
        const auto skin_it = level_.skins.find(id);
        if (skin_it == level_.skins.end()) continue;
        const CharacterSkin& skin = skin_it->second;
        const auto skeleton_it = skeletons_.find(skin.skeleton);
        if (skeleton_it == skeletons_.end()) continue;
        const auto c = static_cast<std::uint32_t>(scene_.skinned_models.size());

        std::vector<std::uint8_t> name = add_body_models(level_, skin, c, instances, add);

        if (weapons) {
            const std::vector<AttachPoint> points = attach_points(skin);
            for (std::uint8_t w = FIRST_VIEW_WEAPON; w <= LAST_VIEW_WEAPON; ++w) {
                const std::optional<WeaponEffect> held = weapons->effect(w);
                if (!held) continue;
                // 255 marks a weapon without its own hand point: it takes the first.
                const std::uint32_t kind = held->byte == 255 ? 0u : std::uint32_t{held->byte};
                const std::optional<AttachPoint> hand = first_attach_point(points, kind);
                if (!hand) continue;
                const std::optional<EntityRef> model = indexed_model(level_, held->word);
                if (!model) continue;
                const std::uint32_t a = attach(add, instances, *model, GROUP_OWNED,
                                               bound_instance(c, hand->bone, attach_matrix(*hand)));
                // A body carries all its weapons at once, so each instance is recorded with its
                // slot and weapon number to tell which pair it belongs to.
                scene_.slot_weapon_instances[a] = {n, w};

                const std::optional<WeaponLight> light = weapons->light(w);
                // The weapon is already attached here, so a missing light, muzzle point or flash
                // model costs only the flash.
                if (!light) continue;
                // The muzzle point follows the hand point by one kind: a weapon with byte 2 is
                // held at 2 and flashes at 3, and one with 255 is held at 0 and flashes at 1.
                const std::optional<AttachPoint> muzzle = first_attach_point(points, kind + 1);
                if (!muzzle) continue;
                const std::optional<EntityRef> flash = indexed_model(level_, light->word);
                if (!flash) continue;
                SceneInstance rec = bound_instance(c, muzzle->bone, attach_matrix(*muzzle));
                rec.flash = 1;
                rec.flash_colour = light->colour;
                scene_.slot_weapon_instances[attach(add, instances, *flash, GROUP_LOOSE, std::move(rec))] = {n, w};
            }
        }

        character_states_.push_back(std::nullopt);
        SkinnedModel body = skinned_model_of(skin, skeleton_it->second);
        body.name = std::move(name);
        scene_.skinned_models.push_back(std::move(body));
        scene_.slot_bodies.emplace_back(n, c);
    }

    // Asks for skins, not for bodies: when skins are set but none could be built, the line still
    // appears, with "[]" for the bodies.
    if (std::ranges::any_of(tables_->slot_skins, [](std::uint32_t id) { return id != 0; }))
        fmt::print(stderr, "mp: bodies {} (slot, character) from skins {}\n", pair_list(scene_.slot_bodies),
                   hex_list(tables_->slot_skins));
}

// Runs only when every slot skin is zero, so a level gets slot bodies or a player body, not both.
// No weapon is attached here. When skin or skeleton is not found it returns before adding anything
// and leaves player_body untouched.
void SceneBuilder::build_player_body() {
    if (!tables_ || std::ranges::any_of(tables_->slot_skins, [](std::uint32_t id) { return id != 0; })) return;
    const auto skin_it = level_.skins.find(player_skin(tables_->level_id));
    if (skin_it == level_.skins.end()) return;
    const CharacterSkin& skin = skin_it->second;
    const auto skeleton_it = skeletons_.find(skin.skeleton);
    if (skeleton_it == skeletons_.end()) return;

    const MeshInstance tmpl = template_instance(level_);
    auto add = [this, &tmpl](EntityRef model, std::uint8_t group, SkinOwner owner) {
        add_model(tmpl, model, IDENTITY, group, owner, nullptr, NO_CLASS);
    };
    const auto c = static_cast<std::uint32_t>(scene_.skinned_models.size());
    std::vector<std::uint8_t> name = add_body_models(level_, skin, c, scene_.instances, add);

    character_states_.push_back(std::nullopt);
    SkinnedModel body = skinned_model_of(skin, skeleton_it->second);
    body.name = std::move(name);
    scene_.skinned_models.push_back(std::move(body));
    scene_.player_body = c;
}

}  // namespace gw::scene
