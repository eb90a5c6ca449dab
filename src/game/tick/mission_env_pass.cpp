/*
 * Runs the mission, weather, announcement and panel steps over the shared Drones state, with the
 * channels as the link between them. The mission events are flushed before the panels run, so a
 * channel that a panel sets in a tick is there for the next flush. Requests such as the weather,
 * the timer and the saved mission state are taken with std::exchange, which empties them, so each
 * is served once. The panel brightness is a separate pass that can free a used panel again.
 */
#include "game/tick/mission_env_pass.hpp"

#include <algorithm>
#include <utility>

#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/mission/mission.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t CAMERA_RUNNING = 2;
constexpr std::size_t MUSIC_CUE_FAILED = 7;
constexpr std::size_t MUSIC_CUE_COMPLETE = 8;

// Sound ids by announcement kind (1 to 4) and step (0 to 6).
constexpr std::array<std::array<std::uint16_t, 7>, 4> ANNOUNCEMENTS{{
    {0x2A4, 0x2A3, 0x298, 0x297, 0x296, 0x295, 0x2A2},
    {0x431, 0x43D, 0x298, 0x297, 0x296, 0x295, 0x438},
    {0x2A1, 0x2A0, 0x298, 0x297, 0x296, 0x295, 0x29B},
    {0x2A1, 0x2A0, 0x298, 0x297, 0x296, 0x295, 0x29B},
}};

bool slot_lit(std::span<const std::uint8_t> flags, std::uint16_t slot) {
    return slot < flags.size() && flags[slot] == 1;
}

}  // namespace

float weather_flicker(Rng& rng) {
    rng.step();
    return flicker_of(rng.b & 0xFFFFu);
}

float flicker_of(std::uint32_t r) {
    // Scales the 16 bits to 0..19999 without leaving 32 bits: r = 0x8000 gives q = 10000 and a
    // flicker of about 0.00256.
    const std::uint32_t q = ((r & 0xFFFFu) * 20000u) >> 16;
    return (static_cast<float>(q) * (1.0f / 60.0f)) * (1.0f / 65000.0f);
}

void step_env_lights(std::span<EnvLight> lights, float f) {
    for (EnvLight& l : lights) {
        if (l.maximum == 0.0f) continue;
        l.phase += f * (1.0f / 60.0f);
        if (l.phase > 1.0f) l.phase = -1.0f;
        if (l.rising != 0) {
            // Rising more than doubles the level, so from 0.1 with f = 0.005 it goes to 0.205;
            // adding f lets it leave 0. It may pass the maximum before the direction turns.
            l.level = (f + l.level) + l.level;
            if (l.level > l.maximum) l.rising = 0;
        } else {
            // Falling is slow: with f below 0.00513 the way from the maximum to a quarter of it
            // takes about 270 ticks or more.
            l.level = l.level * (1.0f - f);
            if (0.25f * l.maximum > l.level) l.rising = 1;
        }
    }
}

std::optional<std::uint32_t> announcement_sound(TimedAnnouncement a, std::uint32_t level, const Channels& channels) {
    // These tests guard the table index below, where kind 2 at step 1 reads row 1 and gives 0x43D.
    if (a.step >= 7 || a.kind < 1 || a.kind > 4) return std::nullopt;
    if (level == 0x700000A && a.kind == 3) return std::nullopt;
    // A block of fewer than 119 channels reads channel 118 as clear.
    if (level == 0x700000B && !channels.is_set(118)) return std::nullopt;
    const std::uint32_t id = ANNOUNCEMENTS[a.kind - 1u][a.step];
    if ((id & 0xFFFFFu) == 0xFFFF) return std::nullopt;
    return id;
}

void panels_light_channels(std::span<const SwitchPanel> panels, Channels& channels, std::uint32_t frame) {
    for (const SwitchPanel& p : panels)
        if (p.lit != 0 && p.used == 0 && p.channel != 0) channels.set(p.channel, 1, frame);
}

// Lighting and firing take two ticks: a panel whose flag is up is lit with fire_pending set, and
// the next call sets its channel and marks it used.
void panels_follow_flags(std::span<SwitchPanel> panels, std::span<std::uint8_t> flags, const CodeSequence& sequence,
                         Channels& channels, std::uint32_t frame) {
    const bool open = sequence.state != CodeSequence::FINISHED;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        SwitchPanel& p = panels[i];
        // The flag goes up inside the loop, so panels later in the list see it this tick and
        // earlier ones on the next.
        if (p.flag_pending != 0) {
            p.flag_pending = 0;
            if (p.flag_slot < flags.size()) flags[p.flag_slot] = 1;
        }
        if (p.fire_pending != 0) {
            p.fire_pending = 0;
            if (p.channel != 0) channels.set(p.channel, 1, frame);
            p.used = 1;
        } else if (p.used == 0 && p.lit == 0 && (p.mode & ~2u) == 0 && p.flag_slot != 0 && p.locked == 0 &&
                   !(i == sequence.current_panel && open) && slot_lit(flags, p.flag_slot)) {
            // Reached for modes 0 and 2 with a nonzero slot. The panel of an unfinished code
            // sequence is kept out, so that its flag cannot open it before the code does.
            p.lit = 1;
            p.fire_pending = 1;
        }
    }
}

// Waits until the pad shows the target digits with at least `required` typed, then opens the
// current panel and finishes. A sequence that is not armed finishes at once.
void step_code_sequence(CodeSequence& s, const objects::KeypadLock& pad, std::span<SwitchPanel> panels,
                        Channels& channels, std::uint32_t frame, objects::SoundEvents& sounds) {
    if (s.state == CodeSequence::FINISHED) return;
    if (s.armed == 0) {
        s.state = CodeSequence::FINISHED;
        return;
    }
    if (s.armed != 1 || s.consumed != 0 || pad.digits != s.target || pad.count < s.required) return;
    s.armed = 0;
    s.consumed = 1;
    if (s.current_panel < panels.size()) {
        SwitchPanel& p = panels[s.current_panel];
        sounds.play_at(p.sound, p.position);
        p.lit = 1;
        // Marking it used here skips the fire step of panels_follow_flags; the flag follows on
        // that function's next call.
        p.used = 1;
        if (p.channel != 0) channels.set(p.channel, 1, frame);
        p.flag_pending = 1;
    }
    s.state = CodeSequence::FINISHED;
}

void panels_brightness(std::span<SwitchPanel> panels, std::span<std::uint8_t> flags, const Channels& channels) {
    for (SwitchPanel& p : panels) {
        if (p.used != 0 || p.lit != 0 || p.mode != 1) continue;
        if (p.brightness_delay != 0) {
            --p.brightness_delay;
            continue;
        }
        for (std::uint8_t& b : p.brightness)
            if (b < 255) ++b;
    }
    for (SwitchPanel& p : panels) {
        if (p.used == 0) continue;
        // Steps of 2 cannot wrap: 253 goes to 255, and 254 stays.
        if (p.brightness[1] < 254) p.brightness[1] = static_cast<std::uint8_t>(p.brightness[1] + 2);
        if (p.brightness[0] < 255) ++p.brightness[0];
        // A plain panel comes back once its channel has been cleared.
        if (p.mode == 0 && p.channel != 0 && !channels.is_set(p.channel)) {
            p.used = 0;
            p.lit = 0;
            // If the flag stayed up, panels_follow_flags could light the panel again on the next
            // tick.
            if (p.flag_slot < flags.size()) flags[p.flag_slot] = 0;
        }
    }
}

void mission_first_tick(Drones& d) {
    const std::uint32_t level = d.level_id;
    d.first_level = level == FIRST_LEVEL ? 1 : 0;
    d.missions.mission.start(level, d.saved_objective_states.has_value(), d.channels, d.frame);
    if (const auto stage = script::level_stage(level); stage && stage->stage == 0) {
        d.statistics = {};
        d.bonus = {};
    }
    if (!d.guards.empty() && d.stats_mode <= 1)
        d.statistics.guards_in_level += static_cast<std::uint32_t>(d.guards.size());
    if (auto saved = std::exchange(d.saved_objective_states, std::nullopt)) {
        std::size_t next = 0;
        // The saved words fill the rows in order and missing ones become 0: rows of 2 and 3 with
        // four saved words leave the fifth at 0.
        for (std::vector<std::uint32_t>& row : d.missions.mission.objective_states)
            for (std::uint32_t& s : row) s = next < saved->size() ? (*saved)[next++] : 0;
    } else {
        d.missions.mission.apply_start_stage();
    }
    // The low byte of the flag decides. The restored figures also replace the guard count added
    // above.
    if ((std::exchange(d.saved_statistics.flag, 0u) & 0xFFu) != 0) {
        d.statistics = d.saved_statistics.head;
        d.bonus = d.saved_statistics.bonus;
        // Hundredths of a second at 60 frames a second, so frame 90 gives 150; the 64-bit product
        // keeps high frame numbers from overflowing.
        d.statistics.start_time = static_cast<std::uint32_t>(std::uint64_t{d.frame} * 100 / 60);
        d.statistics.after_start_time = 0;
    }
    d.mission_started = 1;
}

void Drones::flush_mission_events(std::uint32_t level) {
    if (const auto to = script::flush_mission_events(missions, channels, frame, level, level_fade.running != 0))
        level_fade = {1, *to, script::LEVEL_CHANGE_FADE_TICKS, script::LEVEL_CHANGE_FADE_TICKS};
}

// Answers whether a level change was running on entry, so the tick in which the countdown goes
// from 1 to 0 still answers true.
bool Drones::step_level_delay() {
    if (level_fade.running == 0) return false;
    flush_mission_events(level_id);
    if (level_fade.running == 1) {
        const std::uint32_t before = level_fade.fade_ticks;
        level_fade.fade_ticks = before == 0 ? 0 : before - 1;
        if (before <= 1) level_fade.running = 0;
    }
    return true;
}

void missions_and_environment(Drones& d, const TickArgs& a) {
    if (d.mission_started != 1) mission_first_tick(d);

    // Channel 98 also blocks the exit; the mission update reads it itself.
    const std::size_t pending = d.missions.mission_events.size();
    d.flush_mission_events(d.level_id);
    // The outcome the mission reports this tick cues the music: a failure plays
    // its own track, a completion ends it. Events still waiting for their
    // consumer from earlier ticks cued it then.
    for (std::size_t i = pending; i < d.missions.mission_events.size(); ++i) {
        const std::uint8_t kind = d.missions.mission_events[i].kind;
        if (kind == script::MissionEvent::FAILED) d.music_director.music_cues[MUSIC_CUE_FAILED] = 1;
        if (kind == script::MissionEvent::COMPLETE) d.music_director.music_cues[MUSIC_CUE_COMPLETE] = 1;
    }

    if (auto request = std::exchange(d.env_request, std::nullopt)) {
        // The generator is reset before the build, so a build does not depend on how long earlier
        // weather ran.
        d.weather_rng = WEATHER_RNG_START;
        d.weather = objects::env_particles_new(request->kind, std::move(request->boxes), d.level_id, d.weather_rng);
    }
    if (d.weather) {
        step_env_lights(d.env_lights, weather_flicker(d.rng));
        d.weather->step(d.weather_rng, a.view.eye, console_atan2(a.view.look.x, a.view.look.z));
    }

    const bool camera_running =
        std::ranges::any_of(d.camera_states, [](std::uint8_t s) { return s == CAMERA_RUNNING; });
    if (!camera_running) {
        // A caller's announcer stands in for the level's own channel timers.
        std::vector<TimedAnnouncement> due;
        if (a.refs.announcer != nullptr)
            due = a.refs.announcer->step(d.channels, d.frame);
        else
            for (const TimerEvent& e : step_channel_timers(d.channel_timers, d.channels, d.frame))
                due.push_back({static_cast<std::uint8_t>(e.slot), e.stage});
        for (const TimedAnnouncement& t : due)
            if (const auto id = announcement_sound(t, d.level_id, d.channels)) d.sound_events.play(*id);
    }

    panels_light_channels(d.panels, d.channels, d.frame);
    panels_follow_flags(d.panels, d.panel_flags, d.code_sequence, d.channels, d.frame);
    step_code_sequence(d.code_sequence, d.locks.pad, d.panels, d.channels, d.frame, d.sound_events);

    d.world_fx.tick(d.channels, d.frame, d.particles, d.rng);
    if (d.world_fx.flash_on == 1) {
        d.player_flash = {d.world_fx.flash_level, d.world_fx.flash_alpha};
        d.world_fx.flash_on = 0;
    }

    // The whole flag word is cleared, so a request without bit 0 is dropped and the timer stays as
    // it was.
    if ((std::exchange(d.timer_request.flags, 0u) & 1u) != 0) {
        d.timer = d.timer_request.first;
        d.timer_values = {d.timer_request.first, d.timer_request.second};
    }
}

void panel_brightness(Drones& d, const TickArgs& /*a*/) { panels_brightness(d.panels, d.panel_flags, d.channels); }

}  // namespace gw::ai
