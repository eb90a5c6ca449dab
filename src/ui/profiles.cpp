/*
 * Keeps the saved profiles and the menu state in step. run_profile_op carries out the waiting
 * operation, a delete, a create or a save of the loaded profile, and ends in succeed or fail,
 * which write the outcome to state.profile_box. menu_mission_results scores a finished mission
 * into the given profile's progress and fills the results fields and unlocked flags.
 * profile_save_loaded packs those flags into the mission bits it saves.
 */
#include "ui/profiles.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/text.hpp"
#include "ui/menu_input.hpp"
#include "ui/pause_pages.hpp"
#include "ui/page_switch.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

constexpr std::uint32_t FAILED_BUTTONS = 0x0C;
constexpr std::uint32_t FULL_BUTTONS = 0x01;
constexpr std::uint8_t CREATE_FAILED = 42;
constexpr std::uint32_t FINAL_MISSION_LEVEL = 0x0700001B;
constexpr std::uint32_t NO_RATING = 5;
// The rating-5 text names the player in its first "%s"; a name too short to
// show is replaced by a text of its own.
constexpr std::uint32_t LOW_RATING_TEXT = 0x10001FD;
constexpr std::uint32_t NO_NAME_TEXT = 0x10001FE;

struct RatingRow {
    std::uint32_t rating;
    std::uint32_t title;
    std::uint32_t text;
    std::uint32_t picture;
};
// By threshold reached, from none to all four.
constexpr std::array<RatingRow, 5> RATINGS{{
    {5, 719, LOW_RATING_TEXT, 0x300019A},
    {1, 718, 714, 0x300013D},
    {2, 717, 713, 0x3000140},
    {3, 716, 712, 0x300013E},
    {4, 716, 711, 0x300013F},
}};

// A missing folder and a listing that fails both give an empty list.
std::vector<std::string> listed_names(const MenuState& state) {
    if (!state.profile_folder) return {};
    return script::Profile::list(*state.profile_folder).value_or(std::vector<std::string>{});
}

void succeed(MenuState& state) {
    ProfileBox& box = state.profile_box;
    box.kind = BOX_NONE;
    box.state = STEP_DONE;
    box.buttons = 0;
    box.shown = 0;
    box.idle = 1;
    ++box.done_count;
    ProfileOp::Then& then = state.profile_op.then;
    if (then.set != 0) {
        // Cleared before the page change, so the request serves once even when its screen has no
        // page.
        then.set = 0;
        const std::optional<Page> page = screen_page(then.screen);
        if (!page) return;
        state.go_to(*page);
        if (*page != Page::CnMenu) return;
        // A profile was just created: its controls page follows at once.
        state.cursor = 1;
        // The undo copies hold the options as they stand before the controls page can change them.
        state.options_undo = state.options;
        state.screen_offset_undo = state.screen_offset;
        plain_switch(state, Page::CnControls, 13, 0);
        return;
    }
    if (state.page == Page::Results && state.results_failed == 0) leave_results(state);
}

// Leaves done_count and the request in profile_op.then alone, so the requested screen still
// follows if a later run succeeds.
void fail(MenuState& state, std::uint8_t step, std::uint32_t buttons) {
    ProfileBox& box = state.profile_box;
    box.kind = BOX_ERROR;
    box.state = step;
    box.buttons = buttons;
    box.shown = 1;
    box.idle = 1;
}

void delete_step(MenuState& state) {
    ProfileOp& op = state.profile_op;
    // Taken out first, so a success uses the request up; a removal that fails puts the name back
    // below.
    std::optional<std::string> name = std::exchange(op.delete_name, std::nullopt);
    if (name && has_profile_folder(state)) {
        if (script::Profile::remove(*state.profile_folder, *name)) {
            state.profile_names = listed_names(state);
            // Counted after the list is renewed: if 4 rows become 3, cursor 3 becomes 2. Without
            // rows the cursor is 0, as rows - 1 would wrap.
            const std::uint64_t rows = menu_row_count(state);
            state.cursor = std::min(state.cursor, rows == 0 ? 0 : rows - 1);
            state.profile_prompt = 0;
            succeed(state);
            return;
        }
        op.delete_name = std::move(name);
    }
    fail(state, STEP_DELETE_FAILED, FAILED_BUTTONS);
}

}  // namespace

bool has_profile_folder(const MenuState& state) { return state.settings_folder && state.profile_folder; }

std::uint8_t name_refusal(script::Profile::NameError error) {
    using E = script::Profile::NameError;
    switch (error) {
        case E::TooLong: return 1;
        case E::Clash: return 2;
        case E::Empty:
        case E::Unsafe: return 0;
    }
    return 0;
}

// Compares file names, not player names, so two names that map to one file count as the same. A
// folder that can't be listed answers false.
bool profile_exists(const MenuState& state, std::string_view name) {
    if (!state.profile_folder) return false;
    const auto names = state.profile_folder->names();
    return names && std::ranges::find(*names, script::Profile::file_name(name)) != names->end();
}

void run_profile_op(MenuState& state) {
    // The box's step alone marks a delete. Otherwise a new_name means create, and its absence
    // means save the loaded profile.
    if (state.profile_box.state == STEP_DELETE) {
        delete_step(state);
        return;
    }
    ProfileOp& op = state.profile_op;
    std::uint8_t code = SAVE_NOTHING;
    if (!op.new_name) {
        code = profile_save_loaded(state);
    } else {
        const std::string name = *std::exchange(op.new_name, std::nullopt);
        const std::vector<std::string> names = std::exchange(op.names, {});
        // An existing file of the name is replaced in one write rather than
        // deleted first, so that a failed write never loses it.
        code = profile_create(state, name, names, true) ? SAVE_OK : CREATE_FAILED;
    }
    // Only a save can end in the full-disk step; a create that fails for any reason becomes a
    // write failure.
    if (code == SAVE_OK)
        succeed(state);
    else if (code == SAVE_FULL)
        fail(state, STEP_FULL, FULL_BUTTONS);
    else
        fail(state, STEP_WRITE_FAILED, FAILED_BUTTONS);
}

std::expected<std::string, std::uint8_t> profile_create(MenuState& state, std::string_view name,
                                                        std::span<const std::string> names, bool replace) {
    // Each refusal returns before any state has changed, so the loaded profile survives a failed
    // create. Callers should go on with the name in the answer, which is the one unique_name
    // settled on, not with their argument.
    auto checked = script::Profile::unique_name(name, names);
    if (!checked) return std::unexpected(name_refusal(checked.error()));
    if (!has_profile_folder(state)) return std::unexpected(CREATE_NO_FOLDER);
    if (!replace && profile_exists(state, *checked)) return std::unexpected(CREATE_EXISTS);
    script::Profile profile = script::Profile::make(*checked);
    if (!script::Profile::save(*state.profile_folder, profile)) return std::unexpected(CREATE_SAVE_FAILED);
    // Reached only once the file is written; list, name and profile are then renewed together so
    // that they agree.
    state.profile_names = listed_names(state);
    state.loaded_name = *checked;
    state.profile = std::move(profile);
    return *checked;
}

std::uint8_t profile_save_loaded(MenuState& state) {
    if (!has_profile_folder(state) || !state.loaded_name || !state.profile) return SAVE_NOTHING;
    script::Profile& profile = *state.profile;
    profile.name = *state.loaded_name;
    // Bit m stands for mission m: missions 0, 1 and 4 give 1 + 2 + 16 = 19. The mask allows at
    // most 32 missions.
    std::uint32_t mask = 0;
    for (std::size_t m = 0; m < state.unlocked.size(); ++m)
        if (state.unlocked[m] != 0) mask |= 1u << m;
    // With nothing unlocked the first two missions are saved as open, since 3 sets bits 0 and 1.
    profile.progress.mission_bits = mask == 0 ? 3 : mask;
    const auto saved = script::Profile::save(*state.profile_folder, profile);
    if (saved) return SAVE_OK;
    return saved.error().code == std::errc::no_space_on_device ? SAVE_FULL : SAVE_FAILED;
}

bool menu_mission_results(MenuState& state, script::Profile& app_profile, std::uint32_t level, std::uint32_t a,
                          std::uint32_t b, const TextTable* texts) {
    script::Progress& progress = app_profile.progress;
    const script::ScoreResult view = script::MissionRecord::score(progress, level, a, b, true);
    // A new_best of 2 means unrated; the rating fields then keep the zeros set below.
    const bool rated = view.new_best != 2;
    state.results_status = rated ? view.new_best : 0;
    state.rating_text.reset();
    state.rating_score = state.rating_threshold = state.rating_title = state.rating_text_id = 0;
    state.rating_picture = state.rating = 0;
    if (rated) {
        const auto record = std::ranges::find(progress.missions, level, &script::MissionRecord::level);
        const std::array<std::uint32_t, 4>& t = record->thresholds;
        const std::uint32_t s = view.total;
        // Tested from the top down, which needs ascending thresholds. With 100, 200, 300 and 400,
        // a score of 250 reaches two, takes RATINGS[2] with rating 2, and is shown against t[2] =
        // 300. A score of 450 reaches four and is shown against 400.
        const std::size_t reached = s >= t[3] ? 4 : s >= t[2] ? 3 : s >= t[1] ? 2 : s >= t[0] ? 1 : 0;
        const RatingRow& row = RATINGS[reached];
        state.rating = row.rating;
        state.rating_title = row.title;
        state.rating_text_id = row.text;
        state.rating_picture = row.picture;
        // Shown against the next threshold up, the top one once it is reached.
        state.rating_threshold = t[std::min<std::size_t>(reached, 3)];
        state.rating_score = s;
        std::string text = menu_label_text(texts, row.text);
        if (row.rating == NO_RATING) {
            const std::string* name = state.loaded_name ? &*state.loaded_name
                                      : state.profile   ? &state.profile->name
                                                        : nullptr;
            const std::string shown =
                name != nullptr && utf8_length(*name) > 1 ? *name : menu_label_text(texts, NO_NAME_TEXT);
            if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, shown);
        }
        state.rating_text = std::move(text);
    }
    state.to_win_game = level == FINAL_MISSION_LEVEL ? 1 : 0;
    state.bonus_level = level;
    // A finished mission below every threshold earns no tier but still opens the next missions.
    const std::uint32_t rating = rated ? state.rating : NO_RATING;
    // Comes before new_reward and mission_bits are read, so the state picks up whatever completing
    // the mission changes. Rating 5 is handed on as 0.
    progress.complete(level, rating == NO_RATING ? 0 : rating, 0);
    state.to_bonus = progress.new_reward;
    for (std::size_t m = 0; m < state.unlocked.size(); ++m) state.unlocked[m] = (progress.mission_bits >> m & 1) != 0;
    state.results_save_done = 0;
    return rated;
}

}  // namespace gw::ui
