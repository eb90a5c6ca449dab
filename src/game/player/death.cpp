/*
 * Runs the player's death from the frame health is gone until the channel that reports its end is
 * set. player_death_step is called once a frame: the first call without health sets the death up,
 * later ones count ticks, advance the death script and play the step and fall sounds of the frames
 * passed. All progress lives in d.death, which is cleared once health is above zero again.
 */
#include "game/player/death.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "core/console_convert.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/anim/anim_set.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"

namespace gw::player {

namespace {

constexpr std::uint8_t EVENT_STEP_KIND = 4;
constexpr std::uint16_t STEP_TOGGLE = 0, STEP_FIRST = 4, STEP_SECOND = 5, FALL = 6;
constexpr std::uint16_t NO_SOUND = 0xFFFF;
constexpr float GROUND_FROM = 0.1f, GROUND_TO = 1.6f;  // below the player

struct Ground {
    Vec3 point;
    std::uint8_t material = 0;  // 0: nothing below
};

// Sweeps a line from 0.1 to 1.6 below the player and returns the contact point with its material.
// A fraction of 0.5 lies 0.85 below. With no world or no contact the material is 0, which
// ground_sound takes as silence.
Ground ground_below(const world::World* world, Vec3 player) {
    if (world == nullptr) return {player, 0};
    const Vec3 s{player.x, player.y - GROUND_FROM, player.z};
    const Vec3 e{player.x, player.y - GROUND_TO, player.z};
    const std::optional<world::SweepHit> hit = world->segment_sweep(s, e, false, false);
    if (!hit) return {player, 0};
    const float t = hit->fraction;
    return {{s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, s.z + (e.z - s.z) * t}, hit->material};
}

const SequenceTable* death_script(const ai::TickRefs& refs) {
    if (refs.pose_assets == nullptr) return nullptr;
    const auto found = refs.pose_assets->scripts.find(DEATH_SCRIPT);
    return found != refs.pose_assets->scripts.end() ? &found->second : nullptr;
}

// Plays the ground's sound of a step (footsteps) or of the fall (landing) and
// notes what it looked up in the event.
void ground_sound(ai::Drones& d, const ai::TickRefs& refs, const Ground& ground, ai::DeathEvent& ev) {
    if (ground.material == 0 || refs.surfaces == nullptr) return;
    // The mask keeps the row index within 0 to 63.
    const ai::SurfaceRow& row = (*refs.surfaces)[ground.material & 0x3F];
    const bool fall = ev.code == FALL;
    const std::uint16_t sound = fall ? row.landing_sound : row.impact_sound;
    ev.status = 1;
    ev.sound = sound;
    if (sound == NO_SOUND) return;
    d.sound_events.play_at(sound, ground.point);
    // Only the fall is heard, and at half its loudness.
    if (!fall || refs.sounds == nullptr) return;
    if (std::optional<ai::Noise> n = ai::noise_of(*refs.sounds, sound, ground.point)) {
        n->level = n->level * 0.5f;
        d.noises.push_back(*n);
    }
}

void play_event(ai::Drones& d, const ai::TickRefs& refs, const Ground& ground, std::uint16_t at, std::uint16_t code) {
    ai::DeathState& s = d.death;
    // player_death_step has already raised ticks, and begin's call left it at 0, so adding 1
    // numbers the calls from 1 with begin's as the first.
    ai::DeathEvent ev{0, 0, s.ticks + 1, at, code, 0};
    if (code == STEP_TOGGLE || code == STEP_FIRST || code == STEP_SECOND) {
        // Code 0 swaps feet; the other two name one, and a later swap starts from it.
        s.foot = code == STEP_TOGGLE ? !s.foot : code == STEP_SECOND;
        ev.foot = s.foot ? 8 : 4;
        ground_sound(d, refs, ground, ev);
    } else if (code == FALL) {
        ground_sound(d, refs, ground, ev);
    }
    // Codes that play nothing are recorded too, with status 0.
    s.events.push_back(ev);
}

void begin(ai::Drones& d, const ai::TickRefs& refs, Vec3 player, std::uint32_t frame, bool missions_on) {
    ai::DeathState& s = d.death;
    s.dying = true;
    s.down = true;
    s.ticks = 0;
    // Starting at 1 means that events placed at frame 0 or 1 are never played.
    s.frame = 1.0f;
    s.events.clear();
    if (missions_on) {
        d.channels.set(DEATH_CHANNEL, 1, frame);
        d.player_died = 1;
    }
    d.player_weapon = DEATH_WEAPON;
    for (objects::Prop& p : d.props.props) p.touched = 0;
    if (refs.sounds != nullptr) ai::play_noise(d.sound_events, refs.sounds, d.noises, DEATH_SOUND, player);
}

// Advances the script by two frames, at most to its last, and plays the
// step events of the frames passed over: those after the old frame, up to
// and including the new one.
void run_script(ai::Drones& d, const ai::TickRefs& refs, Vec3 player) {
    const SequenceTable* script = death_script(refs);
    if (script == nullptr) return;
    ai::DeathState& s = d.death;
    const float last = static_cast<float>(script->value);
    const float f = s.frame;
    // Once the last frame is reached nothing more runs, so its events are not repeated while the
    // ticks go on. Without a script the death still ends by its tick count.
    if (!(last > f)) return;
    const float next = std::min(f + 2.0f, last);
    s.frame = next;
    const Ground ground = ground_below(refs.world, player);
    const std::uint32_t from = saturate_u32(f), to = saturate_u32(next);
    for (const SequenceRecord& step : script->records) {
        if (step.kind != EVENT_STEP_KIND || step.values.size() < 2) continue;
        const std::uint16_t at = step.values[0];
        // Leaving out the old frame and including the new one plays each event once: from 1 to 3
        // covers frames 2 and 3, and the next call covers 4 and 5.
        if (at > from && at <= to) play_event(d, refs, ground, at, step.values[1]);
    }
}

}  // namespace

void player_death_step(ai::Drones& d, const ai::TickRefs& refs, Vec3 player, std::uint32_t frame) {
    ai::DeathState& s = d.death;
    if (d.player_health.health > 0.0f) {
        // This reset also clears finished and signalled, which begin does not touch, so the next
        // death can signal again.
        if (s.dying) s = {};
        return;
    }
    const bool missions_on = d.missions.mission_events_off == 0;
    if (!s.dying) {
        begin(d, refs, player, frame, missions_on);
        return;
    }
    s.ticks += 1;
    run_script(d, refs, player);
    if (s.ticks >= DEATH_TICKS) s.finished = true;
    // The skip can end the death before its ticks are up. The signalled flag makes sure the
    // channel is set once per death, and with mission events off it is not set at all.
    if (missions_on && !s.signalled && (s.finished || d.death_skip != 0)) {
        s.signalled = true;
        d.channels.set(DEATH_OVER_CHANNEL, 1, frame);
    }
}

void GamePlayerServices::player_death_step(ai::Drones& d, const ai::TickRefs& refs, Vec3 player, std::uint32_t frame) {
    // The namespace is needed: the bare name would find this member and call itself without end.
    player::player_death_step(d, refs, player, frame);
}

GamePlayerServices& GamePlayerServices::game() {
    static GamePlayerServices services;
    return services;
}

}  // namespace gw::player
