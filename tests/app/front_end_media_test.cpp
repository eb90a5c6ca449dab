// The options phase: the credits music fade and the option rows reaching
// the input settings and the settings copy.
#include "app/front_end_media.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "support/app/app_kit.hpp"

namespace gw::app {
namespace {

// Feeds rows of hand-worked inputs to three functions that turn front-end and timing state into a
// volume, input flags and a count of sound steps. The options cases build a fresh app without a
// disc, put values into its front end, call apply_options, and then read both the input flags and
// settings_copy. That copy is the state shared between calls, so the order of apply, edit and
// reset matters. The sound cases also read back the owed count, which sound_steps updates in
// place.
TEST(CreditsFade, FadesLinearlyToZero) {
    struct Row {
        float saved;
        std::uint32_t position;
        float want;
    };
    // The volume drops slightly as the fade begins: 7405 still gives 70, while 7406 gives 70 / 700
    // * 686 = 68.6. It reaches 0 at 7406 + 686 = 8092.
    const Row rows[] = {
        {70.0f, 0, 70.0f},     {70.0f, 7405, 70.0f},       {70.0f, 7406, 70.0f / 700.0f * 686.0f},
        {70.0f, 7749, 34.3f},  {70.0f, 8092, 0.0f},        {70.0f, 9000, 0.0f},
        {0.0f, 7749, 0.0f},    {0.0f, 9000, 0.0f},
    };
    for (const Row& r : rows) {
        const float got = credits_music_volume(r.saved, r.position);
        EXPECT_FALSE(std::isnan(got)) << r.position;
        EXPECT_NEAR(got, r.want, 1e-4f) << r.saved << " at " << r.position;
    }
}

TEST(ApplyOptions, RowsReachTheInputSettings) {
    struct Row {
        ui::OptionSettings values;
        bool invert;
        bool crouch;
    };
    // A missing row counts as off, and nonzero values, even -3, count as on.
    const Row rows[] = {
        {{}, false, false},
        {{{ui::INVERT_LOOK_ROW, 1}}, true, false},
        {{{ui::TOGGLE_CROUCH_ROW, -3}}, false, true},
        {{{ui::INVERT_LOOK_ROW, 0}, {ui::TOGGLE_CROUCH_ROW, 1}}, false, true},
    };
    for (const Row& r : rows) {
        test::AppKit k(std::nullopt);
        // Each flag starts opposite to its wanted value, so a call that writes nothing fails.
        k.app.input.invert_look = !r.invert;
        k.app.input.toggle_crouch = !r.crouch;
        k.app.front_end.emplace();
        k.app.front_end->option_values = r.values;
        apply_options(k.app);
        EXPECT_EQ(k.app.input.invert_look, r.invert);
        EXPECT_EQ(k.app.input.toggle_crouch, r.crouch);
        EXPECT_EQ(k.app.settings_copy, r.values);
    }
}

TEST(ApplyOptions, CopyOutlivesTheFrontEndAndFollowsItsChanges) {
    test::AppKit k(std::nullopt);
    apply_options(k.app);
    EXPECT_FALSE(k.app.settings_copy.has_value());  // never a front end: nothing to copy
    k.app.front_end.emplace();
    k.app.front_end->option_values = {{ui::INVERT_LOOK_ROW, 1}};
    apply_options(k.app);
    k.app.front_end->option_values[ui::INVERT_LOOK_ROW] = 0;
    apply_options(k.app);
    EXPECT_FALSE(k.app.input.invert_look);
    // This edit is never applied before the front end goes, so the copy must keep the earlier 0.
    k.app.front_end->option_values[ui::INVERT_LOOK_ROW] = 1;
    k.app.front_end.reset();
    k.app.input.invert_look = false;
    apply_options(k.app);  // the copy taken while the front end was up still holds
    EXPECT_FALSE(k.app.input.invert_look);
    EXPECT_EQ(k.app.settings_copy, (ui::OptionSettings{{ui::INVERT_LOOK_ROW, 0}}));
}

TEST(SoundSteps, PerBranch) {
    struct Row {
        const char* name;
        SoundStepCase c;
        std::uint32_t ticks;
        std::uint32_t owed;
        std::uint32_t want_steps;
        std::uint32_t want_owed;
    };
    // With no flags set, 1 tick and 5 owed make 6: 3 are stepped and 3 stay owed. In the front end
    // 6 + 6 = 12 is cut to 8 steps and the rest is dropped.
    const Row rows[] = {
        {"paused", {.game_paused = true, .front_end = true}, 3, 5, 0, 0},
        {"front end", {.front_end = true}, 1, 2, 3, 0},
        {"front end, capped", {.front_end = true}, 6, 6, 8, 0},
        {"held still", {.held_still = true}, 1, 4, 0, 0},
        {"stepped by the game", {.stepped_by_game = true}, 1, 5, 0, 3},
        {"stepped by the game, little owed", {.stepped_by_game = true}, 1, 1, 0, 2},
        {"stepped by the game, load pending", {.load_pending = true, .stepped_by_game = true}, 1, 5, 6, 0},
        {"not stepped", {}, 1, 5, 3, 3},
        {"not stepped, little owed", {}, 2, 1, 0, 3},
        {"not stepped, load pending", {.load_pending = true}, 2, 1, 3, 0},
        {"huge owed", {}, 0xFFFFFFFFu, 0xFFFFFFFFu, 8, 0xFFFFFFFFu},
    };
    for (const Row& r : rows) {
        std::uint32_t owed = r.owed;
        EXPECT_EQ(sound_steps(r.ticks, owed, r.c), r.want_steps) << r.name;
        EXPECT_EQ(owed, r.want_owed) << r.name;
    }
}

}  // namespace
}  // namespace gw::app
