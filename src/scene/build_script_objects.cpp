// Phase b5b's script objects: every model a level script can show, copied as
// often as the script may show it at once, and every character a script can
// spawn, bound to its script and stream, with the weapon the next stream
// hands it. The script models are also sorted into the scene's three model
// sets by their flags.
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "scene/character_parts.hpp"
#include "scene/scene_builder.hpp"
#include "scene/script_gathering.hpp"

namespace gw::scene {

namespace {

// Actor kinds whose models the script objects leave to the objects they place.
constexpr std::array<std::uint8_t, 4> SKIPPED_ACTOR_KINDS{234, 235, 242, 245};
// A and B each sort a model into a scene set of their own. The third set, sequence_models_flag_c,
// has no bit here: it is chosen from the model's strips.
constexpr std::uint32_t MODEL_FLAG_A = 1u << 3, MODEL_FLAG_PLACED_ONLY = 1u << 4, MODEL_FLAG_B = 1u << 18;
// Bit 6 of a strip's primitive word: the strip is alpha blended.
constexpr std::uint16_t STRIP_BLENDED = 0x40;
constexpr std::uint64_t MAX_COPIES = 16, BASE_COPIES = 4;
constexpr std::uint32_t MAX_WEAPON = 114;

// True only when the model has at least one strip and none lacks the blend bit. A model without
// strips gives false, so it never enters the blended set.
bool every_strip_blended(const LevelEntity& model) {
    bool any = false;
    for (const GfxPacket& packet : model.graphics.packets)
        for (const GfxBatch& strip : packet.batches) {
            if ((strip.prim & STRIP_BLENDED) == 0) return false;
            any = true;
        }
    return any;
}

}  // namespace

void SceneBuilder::build_script_objects(const ScriptGathering& g, DecodedScripts& scripts) {
    const MeshInstance tmpl = template_instance(level_);
    // Script, stream and word of the operations already handled: one repeated within a stream
    // makes its objects once, while the same model in another stream gets copies of its own.
    // Models and characters share the set.
    std::set<std::tuple<std::uint32_t, std::uint64_t, std::uint32_t>> processed;

    // How many copies script s gets, the first source that knows it winning: weights, then counts,
    // then the fixed number for base scripts, then the times it is shown plus the actors naming
    // it. All but the base number are held to 1..16, so a weight of 40 gives 16 and a script found
    // nowhere still gets 1.
    const auto copies_of = [&](std::uint32_t s) -> std::uint64_t {
        if (const auto w = g.weights.find(s); w != g.weights.end()) return std::clamp<std::uint64_t>(w->second, 1, MAX_COPIES);
        if (const auto c = g.counts.find(s); c != g.counts.end()) return std::clamp<std::uint64_t>(c->second, 1, MAX_COPIES);
        if (is_base_script(s)) return BASE_COPIES;
        const auto shown = static_cast<std::uint64_t>(std::ranges::count(g.kind49_ids, s));
        return std::clamp<std::uint64_t>(shown + g.actors_naming(s), 1, MAX_COPIES);
    };

    for (const std::uint32_t s : g.visit_order) {
        const std::vector<std::vector<ScriptOp>>* streams = scripts.streams(s);
        if (!streams) continue;
        for (std::size_t t = 0; t < streams->size(); ++t) {
            for (const ScriptOp& op : (*streams)[t]) {
                // Operations behind the end mark are not read. The break leaves this stream only;
                // the script's next stream is still walked.
                if (op.code == SCRIPT_OP_END) break;
                if (op.code == SCRIPT_OP_MODEL) {
                    const std::uint32_t m = op.word2;
                    // Tested before the insert below, so a skipped operation does not use up the
                    // key: the same model under another actor kind later in the stream is still
                    // built.
                    if (std::ranges::find(SKIPPED_ACTOR_KINDS, op.byte) != SKIPPED_ACTOR_KINDS.end()) continue;
                    if (!processed.insert({s, t, m}).second) continue;
                    const std::optional<EntityRef> ref = indexed_model(level_, m);
                    if (!ref) continue;
                    const LevelEntity& model = level_.parts[ref->part].entities[ref->entity];
                    if (g.placement_only.contains(s) && (model.flags & MODEL_FLAG_PLACED_ONLY) != 0) continue;
                    if ((model.flags & MODEL_FLAG_A) != 0) scene_.sequence_models_flag_a.insert(m);
                    if ((model.flags & MODEL_FLAG_B) != 0) scene_.sequence_models_flag_b.insert(m);
                    if (every_strip_blended(model)) scene_.sequence_models_flag_c.insert(m);
                    const std::uint64_t n = copies_of(s);
                    for (std::uint64_t k = 0; k < n; ++k) {
                        // The index this copy's record gets at the push_back below. Mesh and
                        // record are made in pairs so that the mesh's owner names its own record;
                        // an instance pushed in between would part them.
                        const auto a = static_cast<std::uint32_t>(scene_.instances.size());
                        add_model(tmpl, *ref, IDENTITY, GROUP_OWNED, SkinOwner{0, a}, nullptr);
                        SceneInstance copy;
                        copy.script_bound = 1;
                        copy.script_id = s;
                        copy.script_model = m;
                        copy.stream = static_cast<std::uint8_t>(t);
                        copy.copy = static_cast<std::uint8_t>(k);
                        scene_.instances.push_back(copy);
                    }
                } else if (op.code == SCRIPT_OP_CHARACTER) {
                    const std::uint32_t skin_id = op.word2;
                    if (!processed.insert({s, t, skin_id}).second) continue;
                    // The last stream has no successor, so its characters get null and stay
                    // without a weapon.
                    script_character(tmpl, s, t, skin_id, t + 1 < streams->size() ? &(*streams)[t + 1] : nullptr);
                }
            }
        }
    }
}

void SceneBuilder::script_character(const MeshInstance& tmpl, std::uint32_t s, std::size_t t, std::uint32_t skin_id,
                                    const std::vector<ScriptOp>* next) {
    const auto skin_it = level_.skins.find(skin_id);
    if (skin_it == level_.skins.end()) return;
    const CharacterSkin& skin = skin_it->second;
    const auto skeleton = skeletons_.find(skin.skeleton);
    if (skeleton == skeletons_.end()) return;

    auto add = [this, &tmpl](EntityRef model, std::uint8_t group, SkinOwner owner) {
        add_model(tmpl, model, IDENTITY, group, owner, nullptr);
    };
    // The index the body gets when it is pushed below, taken early because the body's parts must
    // already name it. character_states_ grows by one empty entry alongside.
    const auto c = static_cast<std::uint32_t>(scene_.skinned_models.size());
    std::vector<std::uint8_t> name = add_body_models(level_, skin, c, scene_.instances, add);
    character_states_.push_back(std::nullopt);
    SkinnedModel body = skinned_model_of(skin, skeleton->second);
    body.name = std::move(name);
    body.script = ActorBinding{s, static_cast<std::uint32_t>(t)};
    scene_.skinned_models.push_back(std::move(body));

    // The weapon the next stream hands out; no flash for a script's character.
    if (!next || !tables_ || !tables_->weapons) return;
    // The first weapon command with a non-empty list decides; later ones in the stream are
    // ignored.
    const ScriptOp* given = nullptr;
    for (const ScriptOp& op : *next) {
        if (op.code == SCRIPT_OP_END) break;
        if (op.code == SCRIPT_OP_COMMAND && op.byte == SCRIPT_COMMAND_WEAPON && !op.list.empty()) {
            given = &op;
            break;
        }
    }
    if (!given) return;
    // Only the low byte counts: 0x0172 gives 114, the highest number accepted, while 0x0173 gives
    // 115 and no weapon.
    const auto w = static_cast<std::uint8_t>(given->list.front() & 0xFF);
    if (w > MAX_WEAPON) return;
    const std::optional<WeaponEffect> held = tables_->weapons->effect(w);
    if (!held) return;
    const std::uint32_t kind = held->byte == 255 ? 0u : std::uint32_t{held->byte};
    const std::optional<AttachPoint> hand = first_attach_point(attach_points(skin), kind);
    if (!hand) return;
    if (const std::optional<EntityRef> model = indexed_model(level_, held->word))
        attach(add, scene_.instances, *model, GROUP_OWNED, bound_instance(c, hand->bone, attach_matrix(*hand)));
}

}  // namespace gw::scene
