/*
 * Turns frame time into sound steps and carries the front end's option values to the sound system
 * and the input. Sound ticks that are not run at once stay in `sound_owed` between frames, and the
 * state of the game decides whether they are run, kept or dropped.
 */
#include "app/front_end_media.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "app/tick_clock.hpp"

namespace gw::app {

// The fade spans 687 positions but divides by 700, so it begins with a small drop: a saved 70 is
// still 70 at 7405 and 68.6 at 7406.
float credits_music_volume(float saved, std::uint32_t position) {
    if (position <= CREDITS_FADE_START) return saved;
    if (position >= CREDITS_FADE_END) return 0.0f;
    // Multiplying the saved volume (never dividing by it) keeps a zero volume at 0.
    return saved / 700.0f * static_cast<float>(CREDITS_FADE_END - position);
}

std::uint32_t sound_steps(std::uint32_t ticks, std::uint32_t& owed, const SoundStepCase& c) {
    std::uint64_t steps = 0;
    const std::uint64_t both = std::uint64_t{ticks} + owed;
    if (c.game_paused) {
        owed = 0;
    } else if (c.front_end || c.load_pending) {
        steps = both;
        owed = 0;
    } else if (c.held_still) {
        owed = 0;
    } else if (c.stepped_by_game) {
        // Keeps at most two old ticks beside the new ones, so no backlog builds up: 1 new tick
        // with 5 owed leaves 3.
        owed = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{ticks} + 2, both));
    } else {
        // Runs two ticks behind: 1 new tick with 3 owed runs 1 step and leaves 3 owed.
        steps = owed < 2 ? 0 : owed - 2;
        owed = static_cast<std::uint32_t>(std::min<std::uint64_t>(both - steps, 0xFFFFFFFFu));
    }
    // Steps above the limit are dropped, since `owed` was already lowered by the full number.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, MAX_SOUND_STEPS));
}

void front_end_music_sound(App& app, float dt) {
    // The sound clock carries its rest as the movie clock does.
    const std::uint32_t ticks = movie_ticks(app.clocks.sound_clock, dt);
    const SoundStepCase c{
        .game_paused = app.clocks.game_paused,
        .front_end = app.front_end.has_value(),
        .load_pending = app.pending_load.has_value() || app.pending_level.has_value(),
        .held_still = !app.input.dev_pause && !app.start_match_clock && app.scene && !app.dev_panel &&
                      app.clocks.sim_clock == 0.0,
        .stepped_by_game = app.sound_stepped,
    };
    const std::uint32_t steps = sound_steps(ticks, app.sound_owed, c);
    if (audio::SoundSystem* s = app.sound())
        for (std::uint32_t i = 0; i < steps; ++i) s->update({});
}

void apply_options(App& app) {
    // The copy outlives the front end, so the options stay in force during play.
    if (app.front_end && (!app.settings_copy || *app.settings_copy != app.front_end->option_values))
        app.settings_copy = app.front_end->option_values;
    if (!app.settings_copy) return;
    const ui::OptionSettings& rows = *app.settings_copy;
    const auto row = [&rows](std::uint32_t id) {
        const auto it = rows.find(id);
        // A missing row reads as 0, which means a silent volume or a switch that is off.
        return it == rows.end() ? 0 : it->second;
    };
    if (audio::SoundSystem* s = app.sound()) {
        auto music = static_cast<float>(row(ui::MUSIC_VOLUME_ROW));
        if (app.front_end && app.front_end->page == ui::Page::Credits)
            music = credits_music_volume(music, app.front_end->credits_position);
        s->set_volumes(music, static_cast<float>(row(ui::MOVIE_VOLUME_ROW)));
    }
    app.input.invert_look = row(ui::INVERT_LOOK_ROW) != 0;
    app.input.toggle_crouch = row(ui::TOGGLE_CROUCH_ROW) != 0;
}

}  // namespace gw::app
