/*
 * Takes one tick off the lives of particles, sprites, scorch marks and debris, then steps the
 * shell casings. Casings still attached to a guard need that guard's gun matrix, so those frames
 * are collected just before the casing step.
 */
#include "game/tick/effect_ageing.hpp"

#include <algorithm>

#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {
namespace {

constexpr float SPRITE_DRIFT = 0.001f;

}  // namespace

void age_timed_sprites(std::vector<TimedSprite>& sprites) {
    for (TimedSprite& s : sprites) {
        if (s.state != 1) continue;
        s.remaining = static_cast<std::int16_t>(s.remaining - 1);
        // A sprite with 1 tick left dies here without drifting again, and its record is kept with
        // state 0.
        if (s.remaining <= 0) {
            s.state = 0;
            continue;
        }
        if (s.drift == 0) continue;
        for (float& v : s.first) v += SPRITE_DRIFT;
        for (float& v : s.second) v += SPRITE_DRIFT;
    }
}

void age_scorch_marks(std::vector<ScorchMark>& marks) {
    for (ScorchMark& m : marks) m.remaining = static_cast<std::int16_t>(m.remaining - 1);
    std::erase_if(marks, [](const ScorchMark& m) { return m.remaining < 1; });
}

void age_debris(std::vector<objects::Debris>& debris) {
    for (objects::Debris& p : debris) {
        // The signed count takes a life of 0 to -1 instead of wrapping to a large value, so the
        // test below removes the piece.
        p.life = static_cast<std::uint16_t>(static_cast<std::int16_t>(p.life) - 1);
        p.position = {p.position.x + p.velocity.x, p.position.y + p.velocity.y, p.position.z + p.velocity.z};
        p.velocity.y = p.velocity.y + flip_sign(objects::DEBRIS_FALL);
        // Stops at 0, since a piece may outlive its alpha.
        if (p.alpha > 0) --p.alpha;
    }
    std::erase_if(debris, [](const objects::Debris& p) { return static_cast<std::int16_t>(p.life) < 1; });
}

std::vector<objects::GuardEject> guard_eject_frames(const Drones& d, const TickRefs& refs) {
    std::vector<objects::GuardEject> out;
    // Guards are noted before the matrix is asked for, so one whose gun yields no matrix is not
    // asked again for its next casing. refs.setup must be set whenever a casing is attached to a
    // valid guard.
    std::vector<std::uint64_t> asked;
    for (const objects::Casing& c : d.casings.items) {
        if (!c.attach) continue;
        const std::uint64_t g = *c.attach;
        if (g >= d.guards.size() || std::ranges::find(asked, g) != asked.end()) continue;
        asked.push_back(g);
        if (const std::optional<Mat4> m = refs.setup->gun_matrix(d.guards[g], refs))
            out.push_back({*m, g, d.guards[g].pos.y});
    }
    return out;
}

void effect_ageing(Drones& d, const TickArgs& a) {
    d.particles.update(d.frame_counter);
    age_timed_sprites(d.timed_sprites);
    age_scorch_marks(d.scorch_marks);
    age_debris(d.effects.debris);
    const std::vector<objects::GuardEject> guns = guard_eject_frames(d, a.refs);
    const std::optional<Mat4> player_frame = d.player_gun ? std::optional<Mat4>(d.player_gun->frame) : std::nullopt;
    d.casings.step(player_frame, d.player_gun ? d.player_gun->ground : 0.0f, guns, d.rng, d.sound_events);
}

}  // namespace gw::ai
