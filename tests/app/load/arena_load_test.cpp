// Whole arena loads of the demo disc: the match set up inside the loaded
// level, the switches that adjust a default setup, and the match state's
// golden hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/load/loader.hpp"
#include "game/mp/mp_state_hash.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/sim.hpp"
#include "support/app/demo_disc.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace arena_load_test {

namespace demo = test::demo;

class ArenaLoad : public testing::Test {
protected:

    struct Loaded {
        std::expected<LoadedLevel, Error> result;
        std::string printed;
    };
    // The arena loaded as the command line's arenas are: no match setup
    // unless one is given; the four switches unset unless a case sets them.
    static Loaded load(std::optional<mp::MatchStart> setup = std::nullopt) {
        LoadRequest r;
        r.image_path = test::shared_demo_arena_disc();
        r.level_name = demo::ARENA;
        r.arena = true;
        r.mp_setup = std::move(setup);
        test::SteppingClock clock(1'000'000);
        testing::internal::CaptureStderr();
        auto result = load_level(std::move(r), clock);
        return {std::move(result), testing::internal::GetCapturedStderr()};
    }
};

using test::ScopedVariable;

struct NoSwitches {
    ScopedVariable b{"GW_MP_BOTS", nullptr}, s{"GW_MP_SCENARIO", nullptr}, t{"GW_MP_TIME", nullptr},
        k{"GW_MP_KILLMSG", nullptr};
};

bool has_line(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST_F(ArenaLoad, ADefaultSetupTakesItsBotsFromTheSwitchAndFillsTheFreeSlots) {
    const NoSwitches none;
    const ScopedVariable bots("GW_MP_BOTS", "99"), scenario("GW_MP_SCENARIO", "0x0x1"), kills("GW_MP_KILLMSG", "4");
    const Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    EXPECT_TRUE(has_line(l.printed, "mp: bots created: 15")) << l.printed;
    EXPECT_NE(l.printed.find("[mp-settings] level 0x7000021 scen 0x1 "), std::string::npos) << l.printed;
    EXPECT_NE(l.printed.find("mp: arena 07000021 — 6 spawn points registered, 1 human(s), player at spawn "),
              std::string::npos)
        << l.printed;
    // Every HUD texture is in the arena's archive but the last.
    EXPECT_TRUE(has_line(l.printed, "mp hud: texture 0x03000005 not in the arena archive"));
    EXPECT_EQ(l.printed.find("mp hud: texture 0x03000088"), std::string::npos);

    const sim::Sim& sim = *l.result->scene.sim;
    ASSERT_TRUE(sim.mp.has_value());
    EXPECT_EQ(sim.mp->bots.size(), 15u);
    EXPECT_EQ(sim.mp->level_script_word, demo::MATCH_SCRIPT_LENGTH);
    ASSERT_EQ(sim.mp->kill_feed.size(), 1u);
    EXPECT_EQ(sim.mp->kill_feed[0].first, 4u);
    // The player stands where slot 0 was placed.
    EXPECT_EQ(sim.mp->scores[0].pos, sim.local_slot.body->position);
}

TEST_F(ArenaLoad, ARequestSetupIgnoresTheSwitchesAndDressesItsBots) {
    const NoSwitches none;
    const ScopedVariable bots("GW_MP_BOTS", "1"), kills("GW_MP_KILLMSG", "4");
    mp::MatchStart setup = mp::MatchStart::defaults();
    setup.arena = demo::ARENA_ID;
    setup.humans = 2;
    setup.bots = 6;
    setup.bot_profiles.assign(1, mp::BotProfile{});
    setup.bot_profiles[0].bytes[16] = 3;
    const Loaded l = load(setup);
    ASSERT_TRUE(l.result) << l.result.error().message();
    EXPECT_TRUE(has_line(l.printed, "mp: bots created: 6")) << l.printed;
    const mp::MpState& mp = *l.result->scene.sim->mp;
    EXPECT_TRUE(mp.kill_feed.empty());
    std::vector<std::uint32_t> characters;
    for (std::size_t s = 2; s < 8; ++s) characters.push_back(mp.setup.slots[s].character);
    EXPECT_EQ(characters, (std::vector<std::uint32_t>{3, 7, 8, 9, 6, 7}));
    EXPECT_TRUE(l.result->scene.sim->slots[1].body.has_value());
}

// The footstep and the bot's line come from the level's tables as the
// combat step reads them from the simulation: with no tables the same walk
// is silent.
TEST_F(ArenaLoad, ABotsStepsAndAHitBotsLineComeFromTheLevelsTables) {
    const NoSwitches none;
    const ScopedVariable bots("GW_MP_BOTS", "1");
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    sim::Sim& sim = *l.result->scene.sim;
    ASSERT_TRUE(sim.mp && !sim.mp->bots.empty());
    ASSERT_TRUE(sim.level_tables.surfaces && sim.level_tables.speech_lines);
    const std::uint64_t slot = sim.mp->bots.front().slot;
    std::vector<std::uint32_t> floor_sounds;
    for (const ai::SurfaceRow& row : *sim.level_tables.surfaces) floor_sounds.push_back(row.impact_sound);

    // The bot lands on the floor of the first room and walks two strides.
    auto walk = [&](const sim::MpFxTables& tables) {
        std::vector<std::uint32_t> heard;
        sim::Sim& s = sim;
        s.mp_fx.watch[slot].tracked = 0;
        s.mp_fx.footstep_distance[slot] = 0;
        mp::MpBot& bot = s.mp->bots.front();
        for (int k = 0; k <= 8; ++k) {
            const Vec3 foot{3.0f + 0.5f * static_cast<float>(k), 0.5f, -6.0f};
            bot.body.position = foot;
            bot.body.grounded = true;
            bot.position = {foot.x, foot.y + mp::MpBot::EYE_RAISE, foot.z};
            if (slot < s.slots.size() && s.slots[slot].body) {
                s.slots[slot].body->position = foot;
                s.slots[slot].body->grounded = true;
            }
            s.mp_fx.sound_record.clear();
            sim::step_mp_fx(s, tables);
            for (const mp::MpSoundEntry& e : s.mp_fx.sound_record)
                if (e.slot == slot) heard.push_back(e.sound);
        }
        return heard;
    };
    EXPECT_TRUE(walk({}).empty());
    const std::vector<std::uint32_t> steps = walk(sim::mp_fx_tables(sim));
    ASSERT_EQ(steps.size(), 2u);
    for (const std::uint32_t sound : steps)
        EXPECT_NE(std::find(floor_sounds.begin(), floor_sounds.end(), sound), floor_sounds.end()) << sound;

    // Hit, the bot says one of the level's five hurt lines.
    sim.mp_fx.sound_record.clear();
    sim::bot_bark(sim, sim::speech_lines(sim), slot, sim::BARK_HURT);
    ASSERT_EQ(sim.mp_fx.sound_record.size(), 1u);
    const std::uint32_t said = sim.mp_fx.sound_record.front().sound;
    EXPECT_GE(said, 0x300u + 333u);
    EXPECT_LT(said, 0x300u + 338u);
    EXPECT_EQ(sim.mp_fx.sound_record.front().slot, slot);
    EXPECT_EQ(sim.mp_fx.barks[slot].active, 1u);
}

// The match state an arena load leaves (setup, spawn points, slots, bodies,
// equipment, bots and their variants) on the demo arena with five bots.
// Re-freeze only with a commit that names the behaviour that changed.
constexpr std::uint64_t ARENA_MATCH_GOLDEN = 0x5511ba31e3df4e18;

TEST_F(ArenaLoad, ArenaMatchGolden) {
    const NoSwitches none;
    const ScopedVariable bots("GW_MP_BOTS", "5");
    const Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const std::uint64_t hash = mp::mp_state_hash(*l.result->scene.sim->mp);
    EXPECT_EQ(hash, ARENA_MATCH_GOLDEN) << std::hex << hash;
}

}  // namespace arena_load_test
}  // namespace gw::app
