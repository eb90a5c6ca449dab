/*
 * Closes the player bullets' turn: it takes the queued world hits, clears the shot hits, and drops
 * finished bullets after telling their voices to stop.
 */
#include "game/ai/bullet_traces.hpp"

#include <utility>
#include <vector>

#include "game/ai/bullets.hpp"
#include "game/ai/tick.hpp"
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

void compact_player_bullets(Drones& d) {
    auto& voices = d.sound_events.voices;
    for (const PlayerBullet& b : d.player_bullets) {
        // voice_link is the voice index plus one: 0 means no voice, and 3 means slot 2.
        if (b.done == 0 || b.voice_link == 0) continue;
        const std::uint64_t n = b.voice_link - 1;
        // The slot is marked, not erased, so the indices held by other bullets stay valid. This
        // must come before the erase, which discards the link.
        if (n < voices.size() && voices[n]) voices[n]->phase = objects::VoicePhase::Stopping;
    }
    std::erase_if(d.player_bullets, [](const PlayerBullet& b) { return b.done != 0; });
}

void trace_bullet_segment(Drones& /*d*/, const TickRefs& /*refs*/, std::uint64_t /*index*/, Vec3 /*start*/,
                          Vec3 /*seg*/) {}

void step_bullet_trails(Drones& /*d*/, const TickRefs& /*refs*/) {}

void trace_bullets(Drones& d, const TickRefs& refs) {
    // The exchange empties the queue before the loop, so each queued hit is taken once.
    for (const BulletWorldHit& h : std::exchange(d.bullet_world_hits, {}))
        trace_bullet_segment(d, refs, h.bullet, h.start, h.seg);
    d.shot_hits.clear();
    step_bullet_trails(d, refs);
    compact_player_bullets(d);
}

void bullet_trace_pass(Drones& d, const TickArgs& a) { trace_bullets(d, a.refs); }

}  // namespace gw::ai
