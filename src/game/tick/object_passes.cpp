/*
 * Runs the closing steps of a tick over the shared Drones state, in the fixed order tick_end gives
 * them. The music step passes the alert level to the director and hands its commands on to the
 * alert watch. The crush pass tests guards against breakables, then records and sounds what broke.
 */
#include "game/tick/object_passes.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/scene_services.hpp"
#include "game/tick/tail.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"

namespace gw::ai {
namespace {

// Health change per squared unit of move speed for one push: speed 0.5 costs 5 health.
constexpr float PUSH_WEAR = -20.0f;

}  // namespace

void tick_end(Drones& d, const TickArgs& a) {
    count_statistics(d, d.frame);
    music_step(d);
    // The exchange empties the queue while handing it over, so no command is applied again next
    // tick.
    apply_setting_commands(d.tail.settings, std::exchange(d.tail.setting_commands, {}));
    // Breakables can break here, so the piece step and the slot assignment come after it.
    crush_pass(d, a);
    d.breakables.step_pieces();
    d.effects.assign_slots(d.breakables.debris, d.explosion_pieces);
    count_down_fade(d);
}

void music_step(Drones& d) {
    MusicDirector& m = d.music_director;
    // A level of 0 is not written; cue 2 then keeps its earlier value.
    if (d.alert_level != 0) m.music_cues[2] = static_cast<std::int32_t>(d.alert_level);
    m.step(d.music_reported_track);
    for (const std::uint64_t command : m.take_watch_commands()) d.alert_watch.apply(command);
}

void crush_pass(Drones& d, const TickArgs& a) {
    d.broken_breakables.clear();
    const bool level_1 = d.level_id == FIRST_LEVEL;
    // A guard without a saved start position is skipped, and neither list is read past its end.
    const std::size_t n = std::min(d.guards.size(), d.guard_positions_before.size());
    for (std::size_t i = 0; i < n; ++i) {
        objects::Drone& g = d.guards[i];
        if (g.in_play == 0 || g.dead != 0) continue;
        const bool touched = g.contact == 1 && g.state != 3;
        std::vector<objects::BreakHit> contacts = objects::guards_crush_breakables(
            d.breakables, d.guard_positions_before[i], g.pos, level_1, touched, 0.0f, d.rng);
        if (level_1 && g.pushed_breakable && *g.pushed_breakable < d.breakables.items.size()) {
            const std::size_t k = static_cast<std::size_t>(*g.pushed_breakable);
            objects::Breakable& b = d.breakables.items[k];
            if (b.broken == 0 && b.kind == objects::BREAKABLE_PANE) {
                // Wear adds up over ticks and guards. The pane gives way only below 0: health 5 at
                // speed 0.5 drops to exactly 0 and holds until the next push.
                b.health += PUSH_WEAR * (g.move_speed * g.move_speed);
                if (b.health < 0.0f)
                    if (std::optional<objects::BreakHit> hit = d.breakables.hit(k, g.pos, g.pos, d.rng, std::nullopt))
                        contacts.push_back(*hit);
            }
        }
        // Crushed and pushed-through breakables share this loop, so both are recorded and heard
        // alike, at the hit's centre rather than the guard's position.
        for (const objects::BreakHit& c : contacts) {
            d.broken_breakables.push_back({c.placement, c.kind, c.sound});
            if (switch_text("GW_GUARD_DBG"))
                fmt::print(stderr, "[brk-contact] f{} placement {} kind {} sound {} at ({:.1f},{:.1f},{:.1f})\n",
                           d.frame, c.placement, c.kind, c.sound, c.centre.x, c.centre.y, c.centre.z);
            play_noise(d.sound_events, a.refs.sounds, d.noises, c.sound, c.centre);
        }
    }
}

}  // namespace gw::ai
