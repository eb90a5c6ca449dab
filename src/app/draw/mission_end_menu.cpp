#include "app/draw/mission_end_menu.hpp"

#include <cmath>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/entry/settings_file.hpp"
#include "core/diag.hpp"
#include "ui/page_switch.hpp"
#include "ui/profiles.hpp"

namespace gw::app {

std::uint32_t mission_percentage(std::uint32_t second, std::uint32_t first) {
    if (first == 0) return 100;
    const float p = std::round(static_cast<float>(second) / static_cast<float>(first) * 100.0f);
    if (!(p > 0.0f)) return 0;
    if (p >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(p);
}

std::array<std::uint32_t, 9> mission_statistics(const MissionCounters& c) {
    return {c.first,      c.second,     mission_percentage(c.second, c.first),
            c.third / 100, c.further[0], c.further[1],
            c.further[2], c.further[3], c.ninth};
}

std::uint32_t progress_level_id(const LoadedLevel& level, std::uint32_t level_id) {
    // The id list ends with the mission number, its tier and four words; the
    // third of the four is the level the progress belongs to.
    constexpr std::size_t FROM_END = 2, MISSION_WORDS = 6;
    if (!level.carried_ids || level.carried_ids->size() < MISSION_WORDS) return level_id;
    const std::uint32_t kept = (*level.carried_ids)[level.carried_ids->size() - FROM_END];
    return kept == 0 || kept == 0xFFFFFFFFu ? level_id : kept;
}

namespace {

// The outcome the scoring takes for a mission played to its end.
constexpr std::uint32_t MISSION_COMPLETE = 6;

// The progress of a mission that ended through its outro: the player's
// loaded profile (else the level's copy) is scored and rated for the results
// page, and the App and the menu keep the scored copy for the next level.
void record_progress(App& app, ui::MenuState& menu) {
    const LoadedLevel& level = *app.scene;
    std::optional<script::Profile> scored = menu.profile ? menu.profile : level.profile;
    if (!scored) return;
    const TextTable* texts = level.text_table ? &*level.text_table : nullptr;
    ui::menu_mission_results(menu, *scored, progress_level_id(level, app.level_id), MISSION_COMPLETE, app.difficulty,
                             texts);
    if (menu.profile) menu.profile = scored;
    if (menu.profile_slot) menu.profile_slot = scored;
    app.profile_copy = scored;
    app.profile_values = level.profile_values;
    menu.profile_copy = scored;
    menu.profile_values = level.profile_values;
    app.settings_extras = level.settings_extras;
    menu.settings_extras = level.settings_extras;
}

}  // namespace

void App::open_mission_end_menu(bool outro) {
    if (level_id == 0 || level_id == ui::FRONT_END_LEVEL) return;
    ui::MenuState menu = ui::MenuState::reset(ALL_UNLOCKED.load());
    keep_front_end_records();
    front_end.reset();
    restore_front_end_records(menu);
    const LoadedSettings settings = load_settings(config_folder);
    if (settings.note) diag_text(fmt::format("[settings] {}\n", *settings.note));
    ui::apply_option_settings(menu, settings.options);
    menu.screen_offset = screen_offset;
    menu.flow.states = {2};
    menu.flow.current_level = level_id;
    menu.mission_result = scene ? mission_statistics(scene->mission_counters) : std::array<std::uint32_t, 9>{};
    menu.show_results = !outro;
    if (outro && scene) record_progress(*this, menu);
    // A failed mission shows its results at once; a finished one's wait
    // behind the level the flow loads for them.
    ui::menu_mission_end(menu, !outro, menu.mission_result);
    front_end.emplace(std::move(menu));
    input.right_button_held = false;
    input.mouse_captured = false;
    if (gpu && gpu->window) {
        (void)gpu->window->release_pointer();
        gpu->window->set_pointer_visible(true);
    }
}

}  // namespace gw::app
