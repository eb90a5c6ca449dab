// A guard's turn in the control list: the preparation and drawn gate, the
// clones of the tick's guard lists, the level's neighbour rule, waking by
// channel and the partner and pair searches; then its messages and timers, the
// brain's update and the requests the brain left; its scripted speech cues;
// and the eased facing and head look.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/ai/senses/alert_watch.hpp"
#include "game/ai/senses/view.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"
#include "game/anim/anim_layers.hpp"

namespace gw::ai {

// The tick's copies of every guard that the searches read, taken once when
// the control loop opens (index = guard index).
struct GuardSnapshotA {
    float health = 0.0f;
    Vec3 pos;
    std::uint8_t dead = 0;
    std::uint8_t standing = 0;  // team 1
    std::uint8_t playing = 0;   // in play and awake
};

struct GuardSnapshotB {
    float health = 0.0f;
    Vec3 pos;
    std::uint8_t dead = 0;
    std::uint8_t drone_type = 0;
    std::uint8_t partner_found = 0;  // low byte of its partner's found word
};

using objects::ListedGuard;

// The states whose guards count toward the alert watch.
bool roster_state(std::uint8_t state);
// The levels with the neighbour rule.
bool neighbour_level(std::uint32_t level_id);

// The speech state the pair search and the tick's tail read: 1 while the
// guard asks to speak or its line still plays, 2 when it is marked speaking
// without a live voice, else 0. `voice_live` answers for a 1-based voice.
template <class VoiceLive>
std::uint8_t speech_state(const objects::Drone& g, VoiceLive&& voice_live) {
    if (!g.speech_requests.empty()) return 1;
    if ((g.speaking & 1u) != 0 && g.speech_voice != 0 && voice_live(g.speech_voice)) return 1;
    return g.speaking != 0 ? 2 : 0;
}

// The neighbour rule: the nearest able, not woken listed guard within 3 units
// (strictly nearer replaces) gives the side and front bits.
void neighbour_rule(objects::Drone& g, std::uint64_t self, std::span<const ListedGuard> listed,
                    std::span<const std::uint8_t> able, std::span<const std::uint8_t> woken);

enum class WakeResult { None, Woken, LeftPlay };

// Waking by channel. A woken guard's state request (if any) is returned, and
// requested by the caller so that it is logged like any other.
struct Wake {
    WakeResult result = WakeResult::None;
    std::optional<std::uint8_t> request;
};
Wake wake_guard(objects::Drone& g, const Channels& channels);

// The state-10 partner search over snapshot A; true when the partner holds
// (else the caller requests state 12).
bool partner_holds(objects::Drone& g, std::uint64_t self, std::span<const GuardSnapshotA> snapshot);

// The state-8/9 pair search over snapshot B; a found pair is appended to
// `pairs` as (found, searcher). True when state 4 is to be requested.
bool pair_search(objects::Drone& g, std::uint64_t self, std::span<const GuardSnapshotB> snapshot,
                 std::span<const std::uint8_t> speech_states,
                 std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs);

// The alert's slow decay toward its floor, one three-thousandth per tick.
void decay_alert(objects::Drone& g);

// One tick of the overlay sound track, read from the animation's sequence
// table: its kind-1 events are (frame, sound) and its value is its length.
// One raw draw per fired event; an animation the table lacks ends the track.
void overlay_track(objects::Drone& g, const world::SequenceTables* anims, Rng& rng, std::uint32_t t);

// The head look of a guard's skeleton toward a point (answered by the guard
// set-up), and the world cell that holds a point.
class GuardServices {
public:
    virtual ~GuardServices() = default;
    virtual std::optional<std::pair<float, float>> head_look_angles(const objects::Drone& g, Vec3 point) const = 0;
    virtual std::optional<std::uint64_t> enabled_volume_at(Vec3 point) const = 0;
};

// The vertical aim angle toward a rise over a distance: the host's arctangent,
// the one call of it in the simulation. Its bits are the host maths library's.
float aim_atan(float ratio);

// Block 25: heading, torso twist, aim pitch and head, with their draws.
void face_and_look(objects::Drone& g, const GuardServices& services, Vec3 eye, Rng& rng, std::uint32_t t);

// The sighting and lost-sight remarks of levels 0x700000C and 0x700000D.
void drone_bark_seen(objects::Drone& g, std::uint32_t level_id, Rng& rng);
void drone_bark_lost(objects::Drone& g, std::uint32_t level_id, bool clear, Rng& rng);

// The level-wide values the speech cues share between guards.
struct CueState {
    std::uint32_t cue_channel = 0;
    std::uint32_t cue_delay = 0;
    std::uint8_t sighting_cue_done = 0;
    std::uint8_t lost_cue_done = 0;
    std::uint8_t cues_blocked = 0;
};

// Block 21: the level-scripted speech cues; they only append to the guard's
// speech requests.
void speech_cues(objects::Drone& g, CueState& cues, std::uint8_t player_seen_before, std::uint32_t level_id,
                 const Channels& channels, Vec3 player, const GuardServices& services, Rng& rng, std::uint32_t t);

// A guard's speech requests handed to the tick's tail.
struct SpeechBatch {
    std::uint64_t guard = 0;
    std::vector<objects::SpeechRequest> requests;
};

// The values the control loop prepares once when it opens, and what the
// guards' turns leave for the rest of the tick.
struct ControlLoop {
    std::vector<std::uint8_t> drawn_before;   // every guard's `drawn` as the last tick left it
    std::vector<std::uint8_t> speech_states;  // per guard, see `speech_state`
    std::vector<std::uint8_t> able, woken;
    std::vector<GuardSnapshotA> snapshot_a;
    std::vector<GuardSnapshotB> snapshot_b;
    std::vector<ListedGuard> listed;
    std::optional<ViewFrustum> frustum;  // of the player's view, for every guard's gate
    // Filled by the turns.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;  // (found, searcher)
    std::vector<SpeechBatch> speech;
    std::vector<objects::DoorSound> door_sounds;
};

struct GuardState;
struct TickArgs;

// After the scope: the guard gives up a door it walked away from (beyond 2
// units), or asks to use it once a second has passed since it last did.
void guard_door_approach(GuardState& d, std::uint64_t guard);

// The door use the brain or the approach asked for: a door that opens on
// use reacts to the guard and its sounds join the tick's door sounds.
void guard_door_step(GuardState& d, std::uint64_t guard);

// Its pass slots in the guard tick, in the order of tick_passes.hpp.
void guard_prepare(GuardState& d, const TickArgs& a, std::uint64_t guard);
void guard_drawn_gate(GuardState& d, const TickArgs& a, std::uint64_t guard);
// False when the guard left play: its turn ends there.
bool guard_clones_misc(GuardState& d, const TickArgs& a, std::uint64_t guard);
void guard_ai_update(GuardState& d, const TickArgs& a, std::uint64_t guard);
// The requests the brain left, the speech cues and the facing (no scope of its own).
void guard_requests(GuardState& d, const TickArgs& a, std::uint64_t guard);

}  // namespace gw::ai
