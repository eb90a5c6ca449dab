// The steps of a guard's turn that need no more than the guard and the values
// handed to them; the turn itself is in guard_turn.cpp.
#include "game/ai/guard_turn.hpp"

#include <algorithm>
#include <cmath>

#include "core/host_libm.hpp"
#include "game/ai/senses/view.hpp"

namespace gw::ai {
namespace {

float distance2(Vec3 a, Vec3 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Whatever is not listed answers false, so a new state has to be added here by hand to count.
bool roster_state(std::uint8_t s) {
    switch (s) {
        case 42:
        case 43:
        case 44:
        case 85:
        case 88:
        case 89:
        case 90:
        case 92:
        case 95:
        case 98:
        case 99:
        case 102:
        case 103:
        case 104:
        case 105:
        case 109:
        case 111:
        case 112:
        case 113:
        case 115:
        case 116:
        case 117:
        case 118:
        case 119:
        case 120:
        case 121:
        case 122:
        case 127:
        case 140:
        case 141:
        case 143:
        case 144:
        case 145:
        case 147:
        case 148:
        case 149:
        case 150:
        case 153:
        case 154:
        case 156: return true;
        default: return false;
    }
}

bool neighbour_level(std::uint32_t level_id) {
    switch (level_id) {
        case 0x7000004:
        case 0x7000006:
        case 0x7000007:
        case 0x7000009:
        case 0x700000A:
        case 0x700000D:
        case 0x7000012:
        case 0x700001B: return true;
        default: return false;
    }
}

// Records where the nearest able guard within 3.0 stands relative to this one. Both results are
// cleared first, so each early return leaves "no neighbour" and not last tick's answer.
void neighbour_rule(objects::Drone& g, std::uint64_t self, std::span<const ListedGuard> listed,
                    std::span<const std::uint8_t> able, std::span<const std::uint8_t> woken) {
    g.neighbour_bits = 0;
    g.has_neighbour = 0;
    const ListedGuard* nearest = nullptr;
    float best = 0.0f;
    for (const ListedGuard& e : listed) {
        if (e.guard == self || e.guard >= able.size() || able[e.guard] == 0) continue;
        const float d2 = distance2(g.pos, e.pos);
        // Squared distance against 3.0 squared; a guard at exactly 3.0 is already too far.
        if (!(d2 < 9.0f)) continue;
        if (nearest == nullptr || d2 < best) {
            nearest = &e;
            best = d2;
        }
    }
    // The woken test comes after the choice. A woken nearest guard therefore ends the search with
    // no neighbour, even when another able guard is also in range.
    if (nearest == nullptr || (nearest->guard < woken.size() && woken[nearest->guard] != 0)) return;
    const float a = console_atan2(nearest->pos.x - g.pos.x, nearest->pos.z - g.pos.z);
    const float d = wrapped_angle_delta(g.facing + g.facing_offset, a);
    // One bit gives the side and one tells ahead from not ahead, split at 45 degrees. A difference
    // of -0.5 gives 16 | 2 = 18, and 1.0 gives 8 | 4 = 12.
    g.neighbour_bits |= (d < 0.0f ? 16u : 8u) | (std::fabs(d) < 0.7853982f ? 2u : 4u);
    g.has_neighbour = 1;
}

// Fires once per guard: clearing `wake_channel` makes later calls return at the first test even
// while the channel stays set. With no `wake_state` the guard wakes in place, and its type and
// home position are left alone.
Wake wake_guard(objects::Drone& g, const Channels& channels) {
    if (g.wake_channel == 0 || g.wake_mode == 0 || !channels.is_set(g.wake_channel)) return {};
    g.wake_channel = 0;
    if (g.wake_mode == 12) {
        g.in_play = 0;
        g.awake = 0;
        return {WakeResult::LeftPlay, std::nullopt};
    }
    g.wake_mode = 0;
    g.awake = 1;
    if (g.wake_state == 0) return {WakeResult::Woken, std::nullopt};
    if (g.wake_type != 0) g.drone_type = g.wake_type;
    std::uint8_t request = g.wake_state;
    // Tested after `wake_type` has been applied, so a guard that becomes type 2 here is converted
    // as well. With `wake_type` 2 and `wake_state` 10 it ends as type 25 and requests 0x56, not
    // 10.
    if (g.drone_type == 2) {
        g.drone_type = 25;
        g.woken = 1;
        request = 0x56;
    }
    g.wake_type = 0;
    g.wake_state = 0;
    // The swap keeps the old home in `alt_position`, and `alt_swapped` stops a second wake from
    // swapping it back.
    if (g.alt_position && g.alt_swapped == 0) {
        std::swap(g.home_position, *g.alt_position);
        g.alt_swapped = 1;
    }
    return {WakeResult::Woken, request};
}

// Looks for the nearest living, standing partner once and remembers the result, including finding
// nobody. Later calls only check that the remembered partner is still alive. The index is a
// position in `snapshot`, so the order of the guards there must stay the same from call to call.
bool partner_holds(objects::Drone& g, std::uint64_t self, std::span<const GuardSnapshotA> snapshot) {
    if (g.partner.done != 1) {
        g.partner.done = 1;
        std::optional<std::uint64_t> found;
        float best = 0.0f;
        for (std::size_t i = 0; i < snapshot.size(); ++i) {
            const GuardSnapshotA& s = snapshot[i];
            if (i == self || s.dead != 0 || !(s.health > 0.0f) || s.standing != 1 || s.playing != 1) continue;
            const float d2 = distance2(g.pos, s.pos);
            if (!found || d2 < best) {
                found = i;
                best = d2;
            }
        }
        g.partner.index = found;
    }
    if (!g.partner.index || *g.partner.index >= snapshot.size()) return false;
    const GuardSnapshotA& p = snapshot[*g.partner.index];
    return p.health > 0.0f && p.dead == 0;
}

bool pair_search(objects::Drone& g, std::uint64_t self, std::span<const GuardSnapshotB> snapshot,
                 std::span<const std::uint8_t> speech_states,
                 std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs) {
    // Refreshed ahead of the `done` test, so the partner's speech state keeps following after the
    // one search is over.
    if (g.pair.index) g.pair.partner_speech = *g.pair.index < speech_states.size() ? speech_states[*g.pair.index] : 0;
    if (g.pair.done != 0) return false;
    g.pair.done = 1;
    std::optional<std::uint64_t> found;
    float best = 0.0f;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const GuardSnapshotB& s = snapshot[i];
        if (i == self || s.drone_type != 5 || s.partner_found != 0) continue;
        const float d = std::sqrt(distance2(g.pos, s.pos));
        if (!(d < 5.0f)) continue;
        if (!found || d < best) {
            found = i;
            best = d;
        }
    }
    g.pair.index = found;
    if (found) pairs.emplace_back(*found, self);
    // True only on the call that searched, for a guard in state 8 that found no type 5 guard
    // closer than 5.0.
    return g.state == 8 && !found;
}

void decay_alert(objects::Drone& g) {
    float a = g.alert;
    const float f = g.alert_floor;
    // Above 1 the value is cut to 1, and exactly 1 is held. Between the floor and 1 it loses
    // 1/3000 a call, so 0.5 with a floor of 0 takes about 1500 calls to run out. The last test
    // catches a step that went below the floor.
    if (a > 1.0f)
        a = 1.0f;
    else if (a < 1.0f && a > f)
        a = a + -0.00033333333f;
    if (f > a) a = f;
    g.alert = a;
}

void overlay_track(objects::Drone& g, const world::SequenceTables* anims, Rng& rng, std::uint32_t t) {
    if (g.overlay_request && t > g.overlay_request->start_after) {
        g.overlay = g.overlay_request->anim;
        g.overlay_start = t;
        g.overlay_done = 0;
        g.overlay_request.reset();
    }
    if (!g.overlay) return;
    // Counted from 1: the tick that starts the overlay is already frame 1.
    const std::uint32_t e = t - g.overlay_start + 1;
    const SequenceTable* anim = nullptr;
    if (anims != nullptr)
        if (const auto found = anims->find(*g.overlay); found != anims->end()) anim = &found->second;
    if (anim == nullptr) {
        g.overlay.reset();
        return;
    }
    for (const SequenceRecord& r : anim->records) {
        // A sound event names its frame first and its sound second (0 without one).
        if (r.kind != 1 || r.values.empty()) continue;
        const std::uint32_t frame = r.values[0];
        // Takes the frames after the last one handled up to the current one, so a skipped tick
        // loses no sound and none plays twice. With `overlay_done` 4 and `e` 6, events at frames 5
        // and 6 fire.
        if (!(g.overlay_done < frame && frame <= e)) continue;
        const std::uint16_t sound = r.values.size() >= 2 ? r.values[1] : 0;
        // The drawn value is not used, but the draw advances the shared generator. Leaving it out
        // would shift every later random choice.
        rng.step();
        g.sound_requests.push_back(sound);
        g.overlay_sounds.push_back(sound);
    }
    g.overlay_done = e;
    // Checked after the events, so a sound on the final frame is still played.
    if (e >= anim->value) g.overlay.reset();
}

float aim_atan(float ratio) { return host_atanf(ratio); }

// Turns the body, torso and head a step toward their goals. The order matters: the torso is
// measured against the facing just updated. Exactly one head branch runs, and a look hold outranks
// aiming. `aim_pitch` moves only in the aiming branch and otherwise keeps its last value.
void face_and_look(objects::Drone& g, const GuardServices& services, Vec3 eye, Rng& rng, std::uint32_t t) {
    // The heading eases toward its goal with the offset held out; it is never snapped.
    const float h = g.facing + g.facing_offset;
    // Covers a tenth of the remaining turn. With facing 0, offset 0.2 and goal 1.2, `h` is 0.2,
    // the difference 1.0, and the new facing 0.1, which makes the full heading 0.3.
    g.facing = h + 0.1f * wrapped_angle_delta(h, g.facing_goal) - g.facing_offset;

    // An animation's aim hold stops the torso turn and the aim as it stops firing.
    const bool aims = drone_weapon_ready(g.anim_hold, g.held_weapon, g.state);
    float torso = 0.0f;
    // The torso twists at most 0.9 radians, about 52 degrees, to either side; a guard that is not
    // aiming eases back to 0.
    if (g.body_kind == 2 && aims) torso = std::clamp(wrapped_angle_delta(g.facing, g.angle_to_player), -0.9f, 0.9f);
    g.twist = approach_angle(g.twist, torso, 0.2f, SIN_PI);

    if (g.look_hold != 0 && t > g.look_hold_until) g.look_hold = 0;
    const bool hold = g.look_hold != 0;
    const bool able = g.awake != 0 && g.health > 0.0f;

    const auto head_target = [&]() -> std::pair<float, float> {
        if (g.dist_to_player <= 3.0f)
            if (std::optional<std::pair<float, float>> a = services.head_look_angles(g, eye)) return *a;
        return {0.0f, 0.0f};
    };
    const auto approach_head = [&](std::pair<float, float> target, float rate) {
        g.head_yaw = approach_angle(g.head_yaw, target.first, rate, SIN_PI);
        g.head_pitch = approach_angle(g.head_pitch, target.second, rate, SIN_PI);
    };
    if (able && hold) {
        approach_head(head_target(), 0.07f);
    } else if (able && g.body_kind == 2 && aims) {
        const float rise = eye.y - (g.pos.y + 1.2f);
        // The lower bound on the distance avoids a division by zero when the player stands on the
        // guard. An eye 1.0 above the aiming height at distance 1.0 gives 0.785, inside the limit.
        const float target = std::clamp(aim_atan(rise / std::max(g.dist_to_player, 0.001f)), -0.9f, 0.9f);
        g.aim_pitch = approach_angle(g.aim_pitch, target, 0.2f, SIN_PI);
        if (g.glancing != 0) {
            // Ending a glance costs one draw whose result is dropped; it counts in the generator's
            // sequence, as do the draws in the branches below.
            rng.below_int(10);
            g.glancing = 0;
        }
        approach_head({0.0f, 0.0f}, 0.07f);
    } else if (able) {
        if (g.player_los != 0 || g.reacted == 1) {
            if (g.glancing == 0) {
                g.glancing = 1;
                g.glance_until = t + rng.below_int(5) + 2;
            } else if (t >= g.glance_until) {
                // Here `glance_until` only paces the draws: one when the glance starts and one
                // each time the deadline is reached. The head target does not depend on it.
                g.glance_until = t + rng.below_int(5) + 2;
            }
            approach_head(head_target(), g.alert > 0.66f ? 0.14f : 0.07f);
        } else {
            if (g.glancing != 0) {
                rng.below_int(10);
                g.glancing = 0;
            }
            approach_head({0.0f, 0.0f}, 0.07f);
        }
    } else {
        if (g.glancing != 0) {
            rng.step();
            g.glancing = 0;
        }
        approach_head({0.0f, 0.0f}, 0.07f);
    }
}

namespace {

// A line can be said unless one is playing: `speaking` without `speech_done`.
// A finished line clears `speaking` on the way.
bool free_to_speak(objects::Drone& g) {
    if (g.speaking == 0) return true;
    if ((g.speech_done & 1u) == 0) return false;
    g.speaking = 0;
    return true;
}

bool bark_level(std::uint32_t level_id) { return level_id == 0x700000C || level_id == 0x700000D; }

struct ChannelCue {
    std::uint8_t channel;
    std::uint16_t line;
};
constexpr ChannelCue CUES_0D[] = {{70, 216}, {71, 217}, {72, 218}, {74, 224},
                                  {75, 225}, {77, 227}, {81, 230}, {83, 231}};
constexpr ChannelCue CUES_0C[] = {{52, 217}, {64, 219}, {53, 220}, {54, 221}, {55, 222}, {56, 223}, {57, 224},
                                  {58, 225}, {59, 226}, {60, 227}, {79, 228}, {80, 229}, {61, 231}, {62, 232}};

// `next` is an index into the table, so the lines run 155, 156, 157, 156, 157 and so on. The first
// is followed by a wait of 300 ticks, the others by 900.
struct ProximityCue {
    std::uint16_t line;
    std::uint32_t wait;
    std::uint32_t next;
};
constexpr ProximityCue CUES_08[] = {{155, 300, 1}, {156, 900, 2}, {157, 900, 1}};

}  // namespace

void drone_bark_seen(objects::Drone& g, std::uint32_t level_id, Rng& rng) {
    // `free_to_speak` may clear `speaking` here even when the health or voice test then refuses
    // the line.
    if (!bark_level(level_id) || !free_to_speak(g)) return;
    if (!(g.health > 0.0f) || (g.voice != 5 && g.voice != 6)) return;
    g.speech_requests.push_back({214u + rng.coin(), 0});
}

void drone_bark_lost(objects::Drone& g, std::uint32_t level_id, bool clear, Rng& rng) {
    if (!bark_level(level_id) || !free_to_speak(g)) return;
    if (!(g.health > 0.0f) || (g.voice != 5 && g.voice != 6) || !clear) return;
    g.speech_requests.push_back({211u + rng.below_int(3), 0});
}

// Picks at most one kind of cue by level. `cues` is shared by the guards, so a cue one guard uses
// up is used up for the others too, while `cue_index` and `cue_next_tick` belong to the single
// guard.
void speech_cues(objects::Drone& g, CueState& cues, std::uint8_t player_seen_before, std::uint32_t level_id,
                 const Channels& channels, Vec3 player, const GuardServices& services, Rng& rng, std::uint32_t t) {
    if (g.awake == 0 || g.in_play == 0 || cues.cues_blocked != 0) return;
    if (bark_level(level_id)) {
        // The two flags form a latch: a sighting re-arms the lost cue and a loss re-arms the
        // sighting cue. They flip before the bark is tried, so a bark that is refused is not tried
        // again until the other cue has had its turn.
        if (cues.sighting_cue_done == 0 && g.seen_ticks > 60) {
            cues.sighting_cue_done = 1;
            cues.lost_cue_done = 0;
            drone_bark_seen(g, level_id, rng);
        } else if (g.alerted == 1 && cues.lost_cue_done == 0 && g.unseen_ticks >= 121 && player_seen_before == 0) {
            cues.sighting_cue_done = 0;
            cues.lost_cue_done = 1;
            const bool same = services.enabled_volume_at(g.pos) == services.enabled_volume_at(player);
            drone_bark_lost(g, level_id, same, rng);
        }
        // Channel 152 gates the whole list, and the size test keeps that read in range.
        if (!free_to_speak(g) || !(g.health > 0.0f) || channels.values.size() < 153 || !channels.is_set(152)) return;
        const std::span<const ChannelCue> list =
            level_id == 0x700000D ? std::span<const ChannelCue>(CUES_0D) : std::span<const ChannelCue>(CUES_0C);
        for (const ChannelCue& cue : list) {
            // Table order is the priority. Only the channel used last is passed over, so a cue can
            // be spoken again once another has replaced it.
            if (cue.channel == cues.cue_channel || !channels.is_set(cue.channel)) continue;
            g.speech_requests.push_back({cue.line, 0});
            cues.cue_channel = cue.channel;
            return;
        }
        return;
    }
    if (level_id != 0x7000008 || g.voice != 12) return;
    const float dx = player.x - g.pos.x, dz = player.z - g.pos.z;
    if (!(dx * dx + dz * dz < 9.0f) || g.cue_index == 99 || t < g.cue_next_tick) return;
    // One delay for all guards: only every 31st eligible pass looks further.
    if (cues.cue_delay != 0) {
        --cues.cue_delay;
        return;
    }
    // Restarted before the line-of-sight test, so a pass that fails there still costs the full
    // wait.
    cues.cue_delay = 30;
    if (g.player_los == 0) return;
    if (channels.values.size() >= 75 && channels.is_set(74)) {
        g.speech_requests.push_back({158, 1});
        g.cue_index = 99;
    } else if (g.cue_index <= 2) {
        const ProximityCue& e = CUES_08[g.cue_index];
        g.speech_requests.push_back({e.line, 1});
        g.cue_next_tick = t + e.wait;
        g.cue_index = e.next;
    }
}

}  // namespace gw::ai
