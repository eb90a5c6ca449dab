// The front end over a finished mission: the results' percentage and
// statistics, and which front end the call leaves behind.
#include "app/draw/mission_end_menu.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "platform/folder.hpp"
#include "support/app/app_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu_tick.hpp"
#include "ui/page_switch.hpp"
#include "ui/profiles.hpp"

namespace gw::app {
namespace mission_end_menu_test {

TEST(MissionStatistics, Percentage) {
    struct Row {
        std::uint32_t k;
        std::uint32_t n;
        std::uint32_t want;
    };
    const Row rows[] = {
        {0, 0, 100},        {5, 0, 100},  {3, 4, 75},  {2, 3, 67}, {1, 3, 33},
        {0, 9, 0},          {9, 9, 100},  {7, 2, 350}, {4294967295u, 1, 4294967295u},
    };
    for (const Row& r : rows) EXPECT_EQ(mission_percentage(r.k, r.n), r.want) << r.k << "/" << r.n;
}

TEST(MissionStatistics, NineValues) {
    const MissionCounters c{.first = 4, .second = 3, .third = 12345, .further = {5, 6, 7, 8}, .ninth = 9};
    EXPECT_EQ(mission_statistics(c), (std::array<std::uint32_t, 9>{4, 3, 75, 123, 5, 6, 7, 8, 9}));
}

struct MissionEndKit {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    test::AppKit kit;
    MissionEndKit() {
        kit.app.config_folder = dir.path();
    }
};

TEST(MissionEndMenu, OpensOverTheLevelWithItsStatistics) {
    for (const bool outro : {false, true}) {
        MissionEndKit k;
        App& app = k.kit.app;
        app.scene->mission_counters = {.first = 3, .second = 2};
        app.input.mouse_captured = true;
        app.input.right_button_held = true;
        app.open_mission_end_menu(outro);
        ASSERT_TRUE(app.front_end.has_value());
        // The flow starts from its loading state; a finished mission's results then wait on it.
        ASSERT_FALSE(app.front_end->flow.states.empty());
        EXPECT_EQ(app.front_end->flow.states.front(), 2);
        if (!outro) {
            EXPECT_EQ(app.front_end->flow.states.size(), 1u);
        }
        EXPECT_EQ(app.front_end->flow.current_level, app.level_id);
        EXPECT_EQ(app.front_end->show_results, !outro);
        EXPECT_EQ(app.front_end->mission_result[2], 67u);
        // A failed mission's results show at once, with its two rows; a
        // finished one's wait for the level the flow loads behind them.
        EXPECT_EQ(app.front_end->page, outro ? ui::Page::Start : ui::Page::Results);
        EXPECT_EQ(app.front_end->results_failed, outro ? 0 : 1);
        EXPECT_EQ(app.front_end->results_level_set, 1u);
        EXPECT_EQ(app.front_end->load_pending, outro ? 1u : 0u);
        EXPECT_EQ(app.front_end->flow.screen_id, outro ? ui::RESULTS_SCREEN : ui::START_SCREEN);
        EXPECT_FALSE(app.input.mouse_captured);
        EXPECT_FALSE(app.input.right_button_held);
    }
}

TEST(MissionEndMenu, ReplacesAnOpenFrontEndKeepingItsProfilesAndMusicPair) {
    MissionEndKit k;
    App& app = k.kit.app;
    app.front_end.emplace();
    app.front_end->page = ui::Page::Pause;
    app.front_end->settings_folder = ui::SettingsFolder{"profiles", 1};
    app.front_end->loaded_name = "ann";
    app.front_end->music_choice = 56;
    app.front_end->music_toggle = 1;
    app.open_mission_end_menu(false);
    EXPECT_EQ(app.front_end->page, ui::Page::Results);  // a fresh state, on the failed mission's results
    EXPECT_EQ(app.front_end->settings_folder, (ui::SettingsFolder{"profiles", 1}));
    EXPECT_EQ(app.front_end->loaded_name, "ann");
    EXPECT_EQ(app.front_end->music_choice, 56u);
    EXPECT_EQ(app.front_end->music_toggle, 1u);
}

// The new front end reads the settings file; the screen offsets the App
// kept from the last front end win over the file's.
TEST(MissionEndMenu, TakesTheSettingsFileAndTheKeptScreenOffsets) {
    MissionEndKit k;
    App& app = k.kit.app;
    testing::internal::CaptureStderr();
    app.open_mission_end_menu(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              fmt::format("[settings] no settings file at {} — the defaults stand\n",
                          (k.dir.path() / "settings.toml").string()));
    EXPECT_EQ(app.front_end->options, ui::OptionSettings::defaults());

    k.dir.write_text("settings.toml", "[av]\n0x194 = 30\nscreen_x = 100\n");
    app.front_end.reset();
    app.screen_offset = {-12, 4};
    testing::internal::CaptureStderr();
    app.open_mission_end_menu(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(app.front_end->options.get(ui::MUSIC_VOLUME_OPTION), 30);
    EXPECT_EQ(app.front_end->screen_offset, (std::array<std::int32_t, 2>{-12, 4}));
}

// An outro scores the mission into the player's loaded profile, else into
// the level's copy; the level comes from the carried ids when they keep one.
// A level that is no mission is not rated.
TEST(MissionEndMenu, AnOutroScoresTheMissionAndKeepsCopies) {
    struct Row {
        const char* name;
        bool outro;
        bool loaded;
        std::optional<std::vector<std::uint32_t>> ids;
        std::string want_name;
        bool want_rated;
    };
    const std::vector<std::uint32_t> ids = {1, 0, 2, 3, 10, 11, 0x07000009, 12};
    const std::vector<std::uint32_t> no_level = {1, 2, 3, 4, 0xFFFFFFFFu, 5};
    const Row rows[] = {
        {"the level's copy", true, false, ids, "Agent", true},
        {"the loaded profile first", true, true, ids, "ann", true},
        {"no level kept: the level played is no mission", true, false, no_level, "Agent", false},
        {"a short list", true, false, std::vector<std::uint32_t>{7, 8}, "Agent", false},
        {"no outro", false, true, ids, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MissionEndKit k;
        App& app = k.kit.app;
        app.level_id = 0x07000002;
        app.scene->profile.emplace().name = "Agent";
        app.scene->profile_values = {3, 44, 5, 6};
        app.scene->settings_extras = {2.5f, 7};
        app.scene->carried_ids = r.ids;
        if (r.loaded) {
            app.profile_snapshot.emplace();
            app.profile_snapshot->loaded_name = "ann";
            app.profile_snapshot->profile = script::Profile::make("ann");
        }
        app.open_mission_end_menu(r.outro);
        ASSERT_TRUE(app.front_end);
        const ui::MenuState& fe = *app.front_end;
        EXPECT_EQ(app.profile_copy.has_value(), r.outro);
        EXPECT_EQ(fe.profile_copy.has_value(), r.outro);
        EXPECT_EQ(fe.rating != 0, r.want_rated);
        EXPECT_EQ(fe.rating_text.has_value(), r.want_rated);
        if (!r.outro) continue;
        EXPECT_EQ(app.profile_copy->name, r.want_name);
        if (r.loaded) {
            EXPECT_EQ(fe.profile, app.profile_copy);
        }
        // A finished mission opens its next two missions.
        if (r.want_rated) {
            EXPECT_EQ(fe.unlocked[6], 1);
        }
        EXPECT_EQ(fe.bonus_level, r.want_rated ? 0x07000009u : 0x07000002u);
        EXPECT_EQ(app.profile_values, (ui::ProfileValues{3, 44, 5, 6}));
        EXPECT_EQ(fe.profile_values, app.profile_values);
        // The settings' float and byte go with the profile, for the next level.
        EXPECT_EQ(app.settings_extras, (ui::SettingsExtras{2.5f, 7}));
        EXPECT_EQ(fe.settings_extras, (ui::SettingsExtras{2.5f, 7}));
    }
}

// The demo level finished through its outro with the profile "agent"
// loaded from a real folder: the results are rated, their save question is
// answered, and the file the tick writes reads back with the mission's
// rating recorded. Where the folder cannot be written the box says so.
TEST(MissionEndMenu, AFinishedDemoMissionIsSavedIntoTheLoadedProfile) {
    constexpr std::uint32_t DEMO_LEVEL = 0x07000001;
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable);
        MissionEndKit k;
        App& app = k.kit.app;
        app.level_id = DEMO_LEVEL;
        const std::filesystem::path root = k.dir.path() / "profiles";
        auto folder = std::make_shared<platform::DiskFolder>(root);
        ASSERT_TRUE(script::Profile::save(*folder, script::Profile::make("agent")));
        app.profile_snapshot.emplace();
        app.profile_snapshot->settings_folder = ui::SettingsFolder{root.string(), 1};
        app.profile_snapshot->profile_folder = folder;
        app.profile_snapshot->loaded_name = "agent";
        app.profile_snapshot->profile = script::Profile::make("agent");

        app.open_mission_end_menu(true);
        ui::MenuState& fe = *app.front_end;
        ASSERT_NE(fe.rating, 0u);
        EXPECT_EQ(fe.results_status, 1);
        ASSERT_TRUE(fe.rating_text.has_value());
        // The results page shows once the flow's level is in and its screen followed.
        ASSERT_TRUE(ui::menu_follow_request(fe));
        ASSERT_EQ(fe.page, ui::Page::Results);
        fe.fade = 0;
        if (!writable) {
            // Nothing can be created inside a folder that is a file.
            std::filesystem::remove_all(root);
            k.dir.write_text("profiles", "not a folder");
        }
        app.menu_input(ui::MenuAction::Accept);  // the save question
        ASSERT_EQ(fe.results_save_box, 1);
        app.menu_input(ui::MenuAction::Accept);  // save
        if (fe.profile_box.kind == ui::BOX_QUESTION) app.menu_input(ui::MenuAction::Accept);  // over the old file
        ui::menu_tick(fe);
        if (!writable) {
            EXPECT_EQ(fe.profile_box.kind, ui::BOX_ERROR);
            EXPECT_EQ(fe.profile_box.state, ui::STEP_WRITE_FAILED);
            EXPECT_EQ(fe.profile_box.shown, 1);
            EXPECT_EQ(fe.page, ui::Page::Results);
            continue;
        }
        EXPECT_EQ(fe.profile_box.done_count, 1u);
        EXPECT_NE(fe.page, ui::Page::Results);
        const auto back = script::Profile::load(*folder, "agent.profile");
        ASSERT_TRUE(back.has_value());
        const std::uint32_t mission = *script::Progress::mission_of(DEMO_LEVEL);
        EXPECT_NE(back->progress.mission_bits >> (mission + 1) & 1, 0u);  // the next mission is open
        if (fe.rating <= 4) {
            EXPECT_TRUE(back->progress.has(DEMO_LEVEL, fe.rating, 0));
        }
        EXPECT_EQ(back->progress.missions[mission].best, fe.rating_score);
    }
}

TEST(MissionEndMenu, NothingOnTheTitleLevelOrWithoutALevel) {
    for (const std::uint32_t level : {0u, ui::FRONT_END_LEVEL}) {
        MissionEndKit k;
        k.kit.app.level_id = level;
        k.kit.app.open_mission_end_menu(false);
        EXPECT_FALSE(k.kit.app.front_end.has_value()) << level;
    }
}

}  // namespace mission_end_menu_test
}  // namespace gw::app
