// The profile file work of the menu tick, and the rating of a finished mission.
#include "ui/profiles.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "support/memory_folder.hpp"
#include "support/text/text_table_builder.hpp"
#include "support/ui/menu_kit.hpp"
#include "ui/menu_input.hpp"

namespace gw::ui {
namespace profiles_test {

// The cast is unchecked: it holds only for a state whose kit was given a memory folder.
test::MemoryFolder& memory(MenuState& m) { return static_cast<test::MemoryFolder&>(*m.profile_folder); }

// A state over a memory folder with one real profile file, "al", loaded.
MenuState with_loaded_profile() {
    MenuState m = test::MenuKit().folder({}).build();
    (void)script::Profile::save(memory(m), script::Profile::make("al"));
    // The list, the loaded name and the profile in memory must agree with the file just saved,
    // since the operations below read all of them.
    m.profile_names = {"al"};
    m.loaded_name = "al";
    m.profile = script::Profile::make("al");
    return m;
}

// Puts the box straight into a running operation at the given step, so a test can call
// profile_op_step without going through the menus that lead there.
void start(MenuState& m, std::uint8_t step) {
    m.profile_box.kind = BOX_RUNNING;
    m.profile_box.state = step;
    m.profile_box.idle = 0;
}

struct BoxWant {
    std::uint8_t kind;
    std::uint8_t state;
    std::uint32_t buttons;
    std::uint8_t shown;
};

void expect_box(const MenuState& m, BoxWant want) {
    EXPECT_EQ(m.profile_box.kind, want.kind);
    EXPECT_EQ(m.profile_box.state, want.state);
    EXPECT_EQ(m.profile_box.buttons, want.buttons);
    EXPECT_EQ(m.profile_box.shown, want.shown);
}

// Writing the loaded profile: the file and the box by what the folder does.
TEST(ProfileOpStep, WritesTheLoadedProfileAndTurnsFailuresIntoBoxes) {
    struct Case {
        const char* name;
        bool full, denied, loaded;
        BoxWant box;
        std::uint32_t done;
    };
    // A full storage has a step and a button set of its own. Other write errors, and having
    // nothing loaded to write, share STEP_WRITE_FAILED with buttons 0x0C.
    const Case cases[] = {
        {"written", false, false, true, {BOX_NONE, STEP_DONE, 0, 0}, 1},
        {"the storage is full", true, false, true, {BOX_ERROR, STEP_FULL, 0x01, 1}, 0},
        {"any other write error", false, true, true, {BOX_ERROR, STEP_WRITE_FAILED, 0x0C, 1}, 0},
        {"nothing loaded to write", false, false, false, {BOX_ERROR, STEP_WRITE_FAILED, 0x0C, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState m = with_loaded_profile();
        m.unlocked = {};  // no mission open: the file opens the first two
        if (!c.loaded) m.loaded_name.reset();
        // Removes the file made by the fixture; otherwise the check that it exists would pass even
        // when nothing was written.
        memory(m).files.erase("al.profile");
        memory(m).fail_replace = c.full;
        memory(m).deny_replace = c.denied;
        start(m, STEP_WRITE);
        profile_op_step(m);
        expect_box(m, c.box);
        EXPECT_EQ(m.profile_box.done_count, c.done);
        EXPECT_EQ(memory(m).files.contains("al.profile"), c.done == 1);
        if (c.done == 1) {
            auto back = script::Profile::load(memory(m), "al.profile");
            // Stops here when the file cannot be loaded, as the next line dereferences the result.
            ASSERT_TRUE(back.has_value());
            // 3 is bits 0 and 1, the first two missions.
            EXPECT_EQ(back->progress.mission_bits, 3u);
        }
    }
}

TEST(ProfileOpStep, NothingRunsWithoutARunningOperation) {
    MenuState m = with_loaded_profile();
    for (const std::uint8_t kind : {BOX_NONE, BOX_QUESTION, BOX_ERROR}) {
        m.profile_box.kind = kind;
        // The step is a real one that would write, so only the kind of the box can hold the
        // operation back.
        m.profile_box.state = STEP_WRITE;
        const Page before = m.page;
        profile_op_step(m);
        EXPECT_EQ(m.profile_box.kind, kind);
        EXPECT_EQ(m.page, before);
        EXPECT_EQ(m.profile_box.done_count, 0u);
    }
}

// A new profile is written, loaded and listed, and its controls page opens
// in the same tick with an undo copy of the options.
TEST(ProfileOpStep, ACreatedProfileOpensItsControlsPage) {
    MenuState m = test::MenuKit().folder({}).page(Page::CnName).build();
    // A value set before the profile is created, so the comparison of the undo copy further down
    // covers a changed option.
    m.options.set(MUSIC_VOLUME_OPTION, 30);
    m.profile_op.new_name = "AGENT";
    // The follow-up: a set flag and the screen to open after the write, here the controls page.
    // The step clears the flag once it has been used.
    m.profile_op.then = {1, 0x4000001D};
    start(m, STEP_WRITE);
    profile_op_step(m);
    expect_box(m, {BOX_NONE, STEP_DONE, 0, 0});
    // The name was typed in capitals, but the file, the list and the loaded name all carry it in
    // lower case.
    EXPECT_TRUE(memory(m).files.contains("agent.profile"));
    EXPECT_EQ(m.profile_names, std::vector<std::string>{"agent"});
    EXPECT_EQ(m.loaded_name, "agent");
    EXPECT_EQ(m.page, Page::CnControls);
    EXPECT_EQ(m.sound_mask, 13);
    EXPECT_EQ(m.cursor, 0u);
    EXPECT_EQ(m.options_undo, m.options);
    EXPECT_EQ(m.profile_op.then.set, 0u);
}

// Overwriting an existing profile replaces it in one write: when that
// write fails the old file is still whole.
TEST(ProfileOpStep, AFailedOverwriteKeepsTheOldFile) {
    MenuState m = with_loaded_profile();
    // A copy of the bytes, not a reference, so it still holds the old content if the write changes
    // the stored file.
    const std::vector<std::uint8_t> old = memory(m).files.at("al.profile");
    memory(m).fail_replace = true;
    m.profile_op.new_name = "al";
    start(m, STEP_WRITE);
    profile_op_step(m);
    // The same folder failure that gives STEP_FULL when the loaded profile is written ends in
    // STEP_WRITE_FAILED when a new name is being created.
    expect_box(m, {BOX_ERROR, STEP_WRITE_FAILED, 0x0C, 1});
    EXPECT_EQ(memory(m).files.at("al.profile"), old);
    // The new name is dropped on failure, unlike the name of a failed delete, which is kept for a
    // retry.
    EXPECT_FALSE(m.profile_op.new_name.has_value());
}

TEST(ProfileOpStep, DeletesTheProfileAndKeepsTheCursorOnTheList) {
    MenuState m = with_loaded_profile();
    m.page = Page::CnSelect;
    // The cursor starts on row 2; with the only profile gone that row no longer exists, so it must
    // move up to 1.
    m.cursor = 2;
    m.profile_prompt = 1;
    m.profile_op.delete_name = "al";
    start(m, STEP_DELETE);
    profile_op_step(m);
    expect_box(m, {BOX_NONE, STEP_DONE, 0, 0});
    EXPECT_FALSE(memory(m).files.contains("al.profile"));
    EXPECT_TRUE(m.profile_names.empty());
    EXPECT_EQ(m.cursor, 1u);
    EXPECT_EQ(m.profile_prompt, 0u);

    MenuState f = with_loaded_profile();
    memory(f).fail_remove = true;
    f.profile_op.delete_name = "al";
    f.profile_op.row = 2;
    start(f, STEP_DELETE);
    profile_op_step(f);
    expect_box(f, {BOX_ERROR, STEP_DELETE_FAILED, 0x0C, 1});
    EXPECT_EQ(f.profile_op.delete_name, "al");  // put back for the retry
    EXPECT_TRUE(memory(f).files.contains("al.profile"));
}

TEST(ProfileCreate, RefusesBeforeTouchingTheFolder) {
    MenuState m = with_loaded_profile();
    // An empty third argument switches off the check that gives 2, so the calls using it can only
    // fail for their own reason.
    const std::vector<std::string> none;
    EXPECT_EQ(profile_create(m, "  ", none), std::unexpected(std::uint8_t{0}));
    // A name that would lead out of the folder gets the same code as a blank one.
    EXPECT_EQ(profile_create(m, "../x", none), std::unexpected(std::uint8_t{0}));
    EXPECT_EQ(profile_create(m, std::string(40, 'a'), none), std::unexpected(std::uint8_t{1}));
    // The listed word need not be the whole name: "al" at the start of "alan" is enough to refuse
    // it.
    EXPECT_EQ(profile_create(m, "alan", std::vector<std::string>{"al"}), std::unexpected(std::uint8_t{2}));
    // Names are compared without regard to case, so "AL" clashes with the stored "al".
    EXPECT_EQ(profile_create(m, "AL", none), std::unexpected(CREATE_EXISTS));
    memory(m).fail_replace = true;
    EXPECT_EQ(profile_create(m, "bo", none), std::unexpected(CREATE_SAVE_FAILED));
    EXPECT_EQ(m.loaded_name, "al");  // a failed create changes nothing
    // Still only the file of the fixture: neither the refused names nor the failed save left one
    // behind.
    EXPECT_EQ(memory(m).files.size(), 1u);
    MenuState bare = test::MenuKit().build();
    EXPECT_EQ(profile_create(bare, "bo", none), std::unexpected(CREATE_NO_FOLDER));
}

// Texts by id across the two banks the results use.
TextTable results_texts() {
    test::TextTableBuilder b;
    b.add_string("you, %s, scored low %s");                          // 1: 0x10001FD
    b.add_string("agent");                                           // 2: 0x10001FE
    for (const char* t : {"R4", "R3", "R2", "R1"}) b.add_string(t);  // 3..6: 711..714
    // One offset for each bank, added to the low part of an id to reach the string number. They
    // rely on unsigned wrap-around: 711 + (3 - 711) = 3, the string "R4", and 0x1FD + (1 - 0x1FD)
    // = 1.
    b.fixups({3u - 711u, 1u - 0x1FDu});
    auto table = TextTable::parse(b.build().bytes);
    EXPECT_TRUE(table.has_value());
    return std::move(*table);
}

constexpr std::uint32_t MISSION_LEVEL = 0x07000009;

// The score the mission's record gives a fresh profile.
std::uint32_t fresh_score() {
    script::Profile p = script::Profile::make("x");
    // The arguments 6 and 1 must match those the tests pass to menu_mission_results, or the
    // thresholds built around this score would be off.
    return script::MissionRecord::score(p.progress, MISSION_LEVEL, 6, 1, true).total;
}

TEST(MenuMissionResults, RatesTheScoreAgainstTheFourThresholds) {
    const std::uint32_t s = fresh_score();
    // The cases subtract up to 3 from this unsigned score, which must not wrap below zero.
    ASSERT_GT(s, 10u);
    struct Case {
        const char* name;
        std::array<std::uint32_t, 4> t;
        std::uint32_t rating, title, text, picture;
        std::size_t threshold;  // index into t
        const char* shown;
    };
    // The score earns the tier of the highest threshold it reaches, equality included. With
    // thresholds s - 2, s - 1, s and s + 1 it reaches the third, so the rating is 3 and the
    // threshold shown is the next one, s + 1. The top rating shows its own threshold. Rating 5 is
    // the lowest, not the highest: no threshold was reached, and the first is shown.
    const Case cases[] = {
        {"s = t3", {s - 3, s - 2, s - 1, s}, 4, 716, 711, 0x300013F, 3, "R4"},
        {"s = t3 - 1", {s - 2, s - 1, s, s + 1}, 3, 716, 712, 0x300013E, 3, "R3"},
        {"s = t2", {s - 2, s - 1, s, s + 9}, 3, 716, 712, 0x300013E, 3, "R3"},
        {"s = t1", {s - 1, s, s + 1, s + 2}, 2, 717, 713, 0x3000140, 2, "R2"},
        {"s = t0", {s, s + 1, s + 2, s + 3}, 1, 718, 714, 0x300013D, 1, "R1"},
        {"s = t0 - 1", {s + 1, s + 2, s + 3, s + 4}, 5, 719, 0x10001FD, 0x300019A, 0, "you, ann, scored low %s"},
    };
    const TextTable texts = results_texts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState m = test::MenuKit().build();
        m.loaded_name = "ann";
        script::Profile p = script::Profile::make("ann");
        const auto mission = *script::Progress::mission_of(MISSION_LEVEL);
        p.progress.missions[mission].thresholds = c.t;
        EXPECT_TRUE(menu_mission_results(m, p, MISSION_LEVEL, 6, 1, &texts));
        EXPECT_EQ(m.rating, c.rating);
        EXPECT_EQ(m.rating_title, c.title);
        EXPECT_EQ(m.rating_text_id, c.text);
        EXPECT_EQ(m.rating_picture, c.picture);
        EXPECT_EQ(m.rating_threshold, c.t[c.threshold]);
        EXPECT_EQ(m.rating_score, s);
        // Only the first %s is replaced by the player's name; the second stays in the text as it
        // is.
        EXPECT_EQ(m.rating_text, c.shown);
        // The rating is recorded: every tier up to it is earned, and the next missions open.
        for (std::uint32_t tier = 1; tier <= 4; ++tier)
            EXPECT_EQ(p.progress.has(MISSION_LEVEL, tier, 0), c.rating != 5 && tier <= c.rating) << tier;
        // The next mission opens even after the low rating, while the bonus page below needs one
        // of the four tiers.
        EXPECT_EQ(m.unlocked[mission + 1], 1);
        EXPECT_EQ(m.to_bonus, c.rating != 5 ? 1 : 0);
        EXPECT_EQ(m.bonus_level, MISSION_LEVEL);
        EXPECT_EQ(m.to_win_game, 0);
    }
}

// The low rating's text names the player; a name of one character or none
// is said with a text of its own, and a missing text shows its id.
TEST(MenuMissionResults, TheLowRatingNamesThePlayer) {
    const std::uint32_t s = fresh_score();
    const TextTable texts = results_texts();
    struct Case {
        std::optional<std::string> loaded;
        const TextTable* table;
        const char* want;
    };
    const Case cases[] = {
        {"K", &texts, "you, agent, scored low %s"},
        {std::nullopt, &texts, "you, agent, scored low %s"},
        {"AGENT", &texts, "you, AGENT, scored low %s"},
        {"AGENT", nullptr, "<0x10001fd>"},
    };
    for (const Case& c : cases) {
        MenuState m = test::MenuKit().build();
        m.loaded_name = c.loaded;
        // The profile's own name is empty on purpose: the name in the text comes from
        // `loaded_name`.
        script::Profile p = script::Profile::make("");
        // All four thresholds lie above the score, which forces the low rating.
        p.progress.missions[*script::Progress::mission_of(MISSION_LEVEL)].thresholds = {s + 1, s + 2, s + 3, s + 4};
        menu_mission_results(m, p, MISSION_LEVEL, 6, 1, c.table);
        EXPECT_EQ(m.rating_text, c.want);
    }
}

// A level that is none of the twelve missions is not rated.
TEST(MenuMissionResults, ALevelOfNoMissionHasNoRating) {
    MenuState m = test::MenuKit().build();
    // Leftovers of an earlier mission, which must be cleared although the new level is not rated.
    m.rating = 3;
    m.rating_text = "old";
    script::Profile p = script::Profile::make("ann");
    EXPECT_FALSE(menu_mission_results(m, p, 0x07000002, 6, 1, nullptr));
    EXPECT_EQ(m.results_status, 0);
    EXPECT_EQ(m.rating, 0u);
    EXPECT_EQ(m.rating_text, std::nullopt);
    EXPECT_EQ(m.rating_threshold, 0u);
    // A fresh profile already has bits 0 and 1 set, so 3 means that nothing was opened.
    EXPECT_EQ(p.progress.mission_bits, 3u);

    // This level is rated, and it is the one that leads on to the win page; the ordinary mission
    // above leaves `to_win_game` at 0.
    EXPECT_TRUE(menu_mission_results(m, p, 0x0700001B, 6, 1, nullptr));
    EXPECT_EQ(m.to_win_game, 1);
}

}  // namespace profiles_test
}  // namespace gw::ui
