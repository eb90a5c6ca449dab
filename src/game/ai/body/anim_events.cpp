/*
 * Turns the progress of a guard's animations into effects on the guard and finds where its weapon
 * hand is. Events crossed in a frame interval become marks, counters and queued sounds, footsteps
 * and action words on the guard. Fading layers are advanced separately, one frame of fade per
 * call. The hand matrix comes from the weapon's attachment and the posed bones, and serves both
 * the list of held objects and the muzzle point.
 */
#include "game/ai/body/anim_events.hpp"

#include <algorithm>

#include "formats/exe/weapon.hpp"
#include "game/ai/guard_records.hpp"
#include "game/ai/tick_refs.hpp"

namespace gw::ai {

namespace {

constexpr std::uint8_t EVENT_SOUND = 1;
constexpr std::uint8_t EVENT_ACTION = 4;
constexpr std::uint16_t ACTION_FLAG = 2;
constexpr std::uint16_t ACTION_WORD = 3;
constexpr std::uint16_t ACTION_COUNT = 6;
constexpr std::uint8_t NO_ATTACHMENT = 0xFF;
constexpr std::uint8_t HELD = 3;

void apply_flag(objects::Drone& g, std::uint16_t value) {
    // A dead guard still takes the values that hold, release and clear; the
    // marks that start something new are ignored.
    if (!(g.health > 0.0f)) {
        switch (value) {
            case 2:
            case 3:
            case 4:
            case 7:
            case 15:
            case 16:
            case 18: break;
            default: return;
        }
    }
    // Value 3 holds until a 4 releases it, and 16 undoes both 15 and 18. The second number of
    // `anim_mark_5` tells 11 from 5 and 10. Values without a case do nothing.
    switch (value) {
        case 1:
        case 9: g.anim_mark_1 = 1; break;
        case 2: g.anim_mark_2 = 1; break;
        case 3: g.anim_hold = 1; break;
        case 4: g.anim_hold = 0; break;
        case 5:
        case 10: g.anim_mark_5 = {1, 1}; break;
        case 6: g.anim_mark_6 = 1; break;
        case 7: g.anim_mark_7 = 1; break;
        case 11: g.anim_mark_5 = {1, 2}; break;
        case 15: g.anim_mark_15[0] = 1; break;
        case 16: g.anim_mark_15 = {0, 0}; break;
        case 18: g.anim_mark_15 = {1, 1}; break;
        default: break;
    }
}

// An entry with a negative bone is passed over, so a later one of the same kind can still match.
// The result points into `list` and lives no longer than it does.
const CharacterAttachment* first_attachment(const std::vector<CharacterAttachment>& list, std::uint32_t kind) {
    for (const CharacterAttachment& a : list)
        if (a.kind == kind && a.bone >= 0) return &a;
    return nullptr;
}

}  // namespace

void drone_anim_events(objects::Drone& guard, const world::SequenceTables* records, std::uint32_t from,
                       std::uint32_t to, bool wrapped) {
    if (guard.anim_present != 1 || records == nullptr) return;
    const auto found = records->find(guard.anim_resource);
    if (found == records->end()) return;
    const std::uint32_t length = found->second.value;
    // The interval leaves out `from` and includes `to`, so back-to-back intervals fire an event
    // once. With length 30, a wrapped step from 28 to 2 fires frames 29, 30, 0, 1 and 2. An event
    // at frame 0 fires only on a wrap.
    const auto crossed = [&](std::uint32_t f) {
        return wrapped ? (f <= to || (from < f && f <= length)) : (from < f && f <= to);
    };

    // A kind-4 event with a third word and value 2 is a flag; flags act after
    // the walk, in the order their events came, so a second walk applies them
    // without a list of its own.
    const auto is_flag = [](const std::vector<std::uint16_t>& w) { return w.size() >= 3 && w[1] == ACTION_FLAG; };
    const std::vector<SequenceRecord>& events = found->second.records;
    bool any_flag = false;
    for (const SequenceRecord& r : events) {
        const auto& w = r.values;
        // Word 0 is the frame and word 1 the value, so a shorter record has nothing to act on.
        if (w.size() < 2 || !crossed(w[0])) continue;
        if (r.kind == EVENT_SOUND) {
            // Played with the guard's other requested sounds.
            guard.sound_requests.push_back(w[1]);
        } else if (r.kind == EVENT_ACTION) {
            if (is_flag(w)) {
                any_flag = true;
            } else if (w[1] == 0 || w[1] == 4 || w[1] == 5) {
                guard.foot_events.push_back(static_cast<std::uint8_t>(w[1]));
            } else if (w[1] == ACTION_COUNT) {
                // Stops at 0xFF, since wrapping to 0 would look like no events at all.
                if (guard.anim_counter != 0xFF) ++guard.anim_counter;
            } else if (w[1] == ACTION_WORD && w.size() >= 3) {
                guard.anim_action_words.push_back(w[2]);
            }
        }
    }
    if (!any_flag) return;
    for (const SequenceRecord& r : events)
        if (r.kind == EVENT_ACTION && is_flag(r.values) && crossed(r.values[0])) apply_flag(guard, r.values[2]);
}

void step_anim_layers(std::vector<objects::BlendLayer>& layers, const world::SequenceTables* records) {
    for (objects::BlendLayer& layer : layers) {
        // A layer whose animation has no record is treated as one frame long.
        std::optional<float> length = 1.0f;
        if (records != nullptr) {
            const auto found = records->find(layer.sequence);
            if (found != records->end()) {
                // An animation without frames holds its layer where it is.
                length =
                    found->second.value == 0 ? std::nullopt : std::optional(static_cast<float>(found->second.value));
            }
        }
        if (length) {
            // With length 30, time 28 and step 3, a layer with flag 1 goes on at 1, while another
            // stops at 30. Landing exactly on 30 does not wrap.
            const float a = layer.time + layer.step;
            if (a <= *length)
                layer.time = a;
            else if (layer.flag == 1)
                layer.time = a - *length;
            else
                layer.time = *length;
        }
        layer.fade_left = layer.fade_left - 1.0f;
    }
    // A layer with one frame left reaches 0 above and goes in the same call. The negated test also
    // drops a fade that is NaN.
    std::erase_if(layers, [](const objects::BlendLayer& l) { return !(l.fade_left > 0.0f); });
}

std::optional<Mat4> drone_weapon_hand_matrix(const objects::Drone& guard, const TickRefs& refs) {
    if (refs.attachments == nullptr) return std::nullopt;
    const auto character = refs.attachments->find(guard.character_id);
    if (character == refs.attachments->end()) return std::nullopt;
    if (refs.weapons == nullptr) return std::nullopt;
    const auto effect = refs.weapons->effect(static_cast<std::uint8_t>(guard.held_weapon));
    if (!effect || effect->byte == NO_ATTACHMENT) return std::nullopt;
    const std::uint32_t b = effect->byte;
    const auto bones = refs.setup->resolve_parts(guard, refs);
    if (!bones) return std::nullopt;
    const std::size_t n = bones->size();

    const auto usable = [n](const CharacterAttachment* a) {
        // The cast is sound because `first_attachment` never returns a negative bone.
        return a != nullptr && static_cast<std::size_t>(a->bone) < n;
    };
    // Kind b + 2 is preferred. Kind b + 1 steps in when the first is absent or names a bone beyond
    // the posed skeleton: for b = 4, kind 6 and then kind 5.
    const CharacterAttachment* chosen = first_attachment(character->second, b + 2);
    if (!usable(chosen)) chosen = first_attachment(character->second, b + 1);
    if (!usable(chosen)) return std::nullopt;
    const Mat4 m = quat_to_matrix(chosen->rotation, chosen->offset);
    // The attachment's own offset applies first, then the bone's pose. Translation sits in row 3,
    // which `guard_muzzle_point` reads.
    return console_mat4_mul(m, (*bones)[static_cast<std::size_t>(chosen->bone)]);
}

std::vector<HeldObject> collect_held_objects(std::span<const ThrownHead> heads, std::span<const objects::Drone> guards,
                                             const TickRefs& refs) {
    std::vector<HeldObject> out;
    std::vector<std::uint64_t> listed;
    for (const ThrownHead& h : heads) {
        if (h.state != HELD || h.hold == 0 || h.flag == 0 || h.guard >= guards.size()) continue;
        if (std::ranges::find(listed, h.guard) != listed.end()) continue;
        // Noted before the matrix is looked up, so a guard without one is not tried again for its
        // other heads.
        listed.push_back(h.guard);
        const objects::Drone& g = guards[h.guard];
        if (const auto m = drone_weapon_hand_matrix(g, refs)) out.push_back({*m, h.guard, g.pos.y});
    }
    return out;
}

Vec3 guard_muzzle_point(const objects::Drone& g, const TickRefs& refs) {
    if (const std::optional<Mat4> m = drone_weapon_hand_matrix(g, refs)) return {(*m)[3][0], (*m)[3][1], (*m)[3][2]};
    // Without a hand matrix the point lies half a unit ahead of the guard and 0.4 above its
    // position; facing 0 points along +z.
    return {g.pos.x + 0.5f * console_sin(g.facing), g.pos.y + 0.4f, g.pos.z + 0.5f * console_cos(g.facing)};
}

}  // namespace gw::ai
