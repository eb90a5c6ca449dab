/*
 * Runs the match set-up of an arena on a small built level and checks what it leaves in the
 * simulation and what it prints to stderr. ArenaFixture builds the scene, adds spawn points to its
 * own copy of the level and hands both to set_up_arena through set_up(), which returns the printed
 * text. The remaining tests call the helpers around that step directly: the switches read from the
 * environment, the default setup made from them, the settings line and the HUD textures. A setup
 * passed in as the request makes the kill message switch ineffective.
 */
#include "app/load/arena_setup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "formats/level/sequence.hpp"
#include "game/mp/mp_state.hpp"
#include "support/scene/regression_kit.hpp"
#include "support/scoped_variable.hpp"

namespace gw::app {
namespace arena_setup_test {

constexpr std::uint32_t ARENA = test::regression::ARENA_LEVEL;

// This helper and the three after it set one switch each and leave the rest as a default
// ArenaSwitches has them, which is also what the switch table further down expects for text that
// cannot be read.
ArenaSwitches with_bots(std::uint64_t n) {
    ArenaSwitches s;
    s.bots = n;
    return s;
}
ArenaSwitches with_kill_messages(std::uint64_t n) {
    ArenaSwitches s;
    s.kill_messages = n;
    return s;
}
ArenaSwitches with_scenario(std::uint32_t code) {
    ArenaSwitches s;
    s.scenario = code;
    return s;
}
ArenaSwitches with_time(std::int32_t t) {
    ArenaSwitches s;
    s.time = t;
    return s;
}
constexpr std::uint8_t SPAWN_POINT = 0x25, ITEM_PLACE = 0x26;

Placement placement(std::uint8_t kind, Vec3 pos, std::vector<PlacementParam> params, std::int32_t entity = -1) {
    Placement p;
    p.kind_word = kind;
    p.position = pos;
    p.angles = {0, 0.5f, 0};
    p.params = std::move(params);
    p.entity_id = entity;
    return p;
}

// The regression arena (three rooms along x, floors at 0) built as its load
// builds it, and the level the set-up reads: its primary part with spawn
// points for both sides and one of side 2 (never registered), a scenario
// item, and the match script.
struct ArenaFixture {
    test::RegressionLevel level = test::match_arena();
    scene::Scene scene;
    Level arena;

    explicit ArenaFixture(bool match_script = true) {
        SequenceTable script;
        script.id = 0x0600003E;
        script.value = 0x4321;
        // set_up() passes none of these tables on, so the script has to be in them before the
        // scene is built. Without it the match word comes out as 0.
        if (match_script) level.tables.anim_scripts[script.id] = script;
        // The build's own report lines are not what these tests look at.
        ::testing::internal::CaptureStderr();
        scene = test::build_regression(level);
        (void)::testing::internal::GetCapturedStderr();
        // A copy taken after the build: the scene is not built from the placements added below,
        // and level keeps its own list.
        arena = level.level;
        auto& placements = arena.parts[*arena.primary_part()].placements;
        // The points stand at x = 10, 30 and 50, with side 0 at z = -5 and side 1 at z = 5. These
        // are the 6 points the set-up reports; the side-2 point and the item are not counted.
        for (int r = 0; r < 3; ++r) {
            const float x = 20.0f * static_cast<float>(r) + 10.0f;
            placements.push_back(placement(SPAWN_POINT, {x, 1.5f, -5}, {{0, 0}}));
            placements.push_back(placement(SPAWN_POINT, {x, 1.5f, 5}, {{0, 1}}));
        }
        placements.push_back(placement(SPAWN_POINT, {30, 1.5f, 0}, {{0, 2}}));
        placements.push_back(placement(ITEM_PLACE, {5, 0, 0}, {{0, 9}, {1, 0}}));
    }

    // The match ends up in scene.sim->mp, so tests read it there after the call. With no setup
    // given, the default one and the switches apply.
    std::string set_up(const std::optional<mp::MatchStart>& setup, const ArenaSwitches& switches = {}) {
        ::testing::internal::CaptureStderr();
        set_up_arena(arena, scene, ARENA, setup, switches);
        return ::testing::internal::GetCapturedStderr();
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // Without a final newline end is npos and the count is huge, but substr cuts it at the end
        // of the text. A final newline adds no empty line, so two ended lines give two entries,
        // not three.
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

TEST(ArenaSetup, SpawnsEveryHumanAndBotAndMovesTheMatchIntoTheSimulation) {
    ArenaFixture f;
    mp::MatchStart setup = *f.level.match;  // 4 humans, 4 bots
    // The 7 must have no effect because a setup is given; the empty kill feed at the end checks
    // it.
    const std::string err = f.set_up(setup, with_kill_messages(7));
    ASSERT_TRUE(f.scene.sim->mp.has_value());
    const mp::MpState& mp = *f.scene.sim->mp;
    const sim::Sim& sim = *f.scene.sim;

    // Six spawn points registered; the side-2 one is not.
    EXPECT_EQ(mp.spawn_total, 6u);
    const std::vector<std::string> lines = lines_of(err);
    // Other lines come before the two of interest, so those are counted from the end. The spawn
    // number is not fixed here, hence starts_with.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "mp: bots created: 4");
    EXPECT_TRUE(lines.back().starts_with("mp: arena 07000011 — 6 spawn points registered, 4 human(s), player at spawn "))
        << lines.back();

    // Every human slot stands where its body stands; slot 0 is the player.
    ASSERT_TRUE(sim.local_slot.body.has_value());
    EXPECT_EQ(mp.scores[0].present, 1u);
    EXPECT_EQ(mp.scores[0].pos, sim.local_slot.body->position);
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(sim.slots[i].body.has_value()) << i;
        EXPECT_EQ(mp.scores[i].present, 1u);
        EXPECT_EQ(mp.scores[i].pos, sim.slots[i].body->position);
    }
    // Each stands on one of the level's spawn points, above the floor at 0.
    for (const Vec3 p : {mp.scores[0].pos, mp.scores[1].pos, mp.scores[2].pos, mp.scores[3].pos}) {
        EXPECT_TRUE(p.z == -5.0f || p.z == 5.0f) << p.z;
        EXPECT_GT(p.y, 0.5f);
    }

    // Bots: their slots follow the humans, eyes 0.7 over their bodies.
    ASSERT_EQ(mp.bots.size(), 4u);
    for (const mp::MpBot& bot : mp.bots) {
        ASSERT_GE(bot.slot, 4u);
        ASSERT_LT(bot.slot, 8u);
        EXPECT_EQ(mp.scores[bot.slot].present, 1u);
        EXPECT_EQ(mp.scores[bot.slot].pos, bot.position);
        EXPECT_EQ(bot.position.y, bot.body.position.y + 0.7f);
    }

    // The level's match word, the starting weapon, the vehicles, no kill
    // message (the request brought its setup).
    EXPECT_EQ(mp.level_script_word, 0x4321u);
    ASSERT_TRUE(mp.forced_weapon.has_value());
    EXPECT_TRUE(mp.kill_feed.empty());
    EXPECT_EQ(mp.setup.running, 1u);
}

TEST(ArenaSetup, GivesTheBotSlotsTheListsCharactersThenTheBuiltInOnes) {
    ArenaFixture f;
    mp::MatchStart setup = *f.level.match;
    setup.humans = 2;
    setup.bots = 6;
    // One profile for six bots: the first bot, in slot 2, takes character 3 from byte 16. The
    // other five get built-in ones, 7, 8, 9, 6, 7, which fits the row 6, 7, 8, 9 read at the bot's
    // number modulo 4.
    setup.bot_profiles.assign(1, mp::BotProfile{});
    setup.bot_profiles[0].bytes[16] = 3;
    f.set_up(setup);
    const mp::MpState& mp = *f.scene.sim->mp;
    std::vector<std::uint32_t> characters;
    for (std::size_t s = 2; s < 8; ++s) characters.push_back(mp.setup.slots[s].character);
    EXPECT_EQ(characters, (std::vector<std::uint32_t>{3, 7, 8, 9, 6, 7}));
    EXPECT_EQ(mp.bots.size(), 6u);
}

TEST(ArenaSetup, TakesTheKillMessageSwitchOnlyWithoutARequestSetup) {
    struct Row {
        std::uint64_t asked;
        std::uint64_t kept;
    };
    // The number is capped at 15, so 99 is kept as 15. Each row needs a new fixture because the
    // set-up changes the scene.
    for (const Row r : {Row{3, 3}, Row{15, 15}, Row{99, 15}}) {
        ArenaFixture f;
        f.set_up(std::nullopt, with_kill_messages(r.asked));
        const mp::MpState& mp = *f.scene.sim->mp;
        ASSERT_EQ(mp.kill_feed.size(), 1u);
        EXPECT_EQ(mp.kill_feed[0].kind, 0u);
        EXPECT_EQ(mp.kill_feed[0].first, r.kept);
    }
}

TEST(ArenaSetup, ALevelWithoutTheMatchScriptGivesWordZero) {
    ArenaFixture f(false);
    f.set_up(std::nullopt);
    EXPECT_EQ(f.scene.sim->mp->level_script_word, 0u);
    // The default setup: one human and no bot.
    EXPECT_EQ(f.scene.sim->mp->bots.size(), 0u);
}

TEST(ArenaSetup, DoesNothingWithoutASimulation) {
    ArenaFixture f;
    f.scene.sim.reset();
    EXPECT_EQ(f.set_up(std::nullopt), "");
}

TEST(DefaultArenaSetup, LeavesTheBotsTheSlotsTheHumansDoNotTake) {
    struct Row {
        std::uint32_t humans;
        std::uint64_t asked;
        std::uint32_t bots;
    };
    // There are 16 slots and at least one human is counted: bots = min(asked, 16 - max(humans,
    // 1)). So 3 humans leave 13, 0 humans leave 15 just as 1 does, and 16 leave none.
    const Row rows[] = {{3, 99, 13}, {0, 99, 15}, {1, 99, 15}, {2, 99, 14}, {16, 5, 0}, {1, 4, 4}, {1, 0, 0}};
    for (const Row r : rows) {
        mp::MatchStart base = mp::MatchStart::defaults();
        base.humans = r.humans;
        EXPECT_EQ(default_arena_setup(ARENA, with_bots(r.asked), base).bots, r.bots) << r.humans << " " << r.asked;
    }
    const mp::MatchStart plain = default_arena_setup(ARENA, {});
    EXPECT_EQ(plain.arena, ARENA);
    EXPECT_EQ(plain.bots, mp::MatchStart::defaults().bots);
    ArenaSwitches both = with_scenario(0x1a);
    // A negative time is passed on as it is, not clamped to 0.
    both.time = -30;
    const mp::MatchStart set = default_arena_setup(ARENA, both);
    EXPECT_EQ(set.scenario, 0x1au);
    EXPECT_EQ(set.duration, -30);
}

using test::ScopedVariable;

TEST(ArenaSwitches, ReadsEachSwitchAsItsNumberOrNotAtAll) {
    struct Row {
        const char* name;
        const char* value;
        ArenaSwitches want;
    };
    // The scenario is read as hex, with or without 0x, which may even be repeated; the other
    // numbers are decimal. The whole text must be a number: 1g is refused rather than read as 1,
    // and 100000000 in hex needs 33 bits, one too many for the 32-bit code. A refused text leaves
    // the switch unset. A minus is accepted for the time but not for the bots.
    const Row rows[] = {
        {"GW_MP_SCENARIO", "0x0x1a", with_scenario(0x1a)},
        {"GW_MP_SCENARIO", "1a", with_scenario(0x1a)},
        {"GW_MP_SCENARIO", "+1a", with_scenario(0x1a)},
        {"GW_MP_SCENARIO", "1g", {}},
        {"GW_MP_SCENARIO", "100000000", {}},
        {"GW_MP_BOTS", "+5", with_bots(5)},
        {"GW_MP_BOTS", "-1", {}},
        {"GW_MP_BOTS", "", {}},
        {"GW_MP_TIME", "-30", with_time(-30)},
        {"GW_MP_TIME", "+90", with_time(90)},
        {"GW_MP_TIME", "ten", {}},
        {"GW_MP_KILLMSG", "12", with_kill_messages(12)},
        {"GW_MP_KILLMSG", "\xff", {}},
    };
    // All four are cleared first, so that a value in the environment of the test run cannot reach
    // a row that sets another switch.
    const ScopedVariable b("GW_MP_BOTS", nullptr), s("GW_MP_SCENARIO", nullptr), t("GW_MP_TIME", nullptr),
        k("GW_MP_KILLMSG", nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + "=" + r.value);
        const ScopedVariable v(r.name, r.value);
        const ArenaSwitches got = arena_switches();
        EXPECT_EQ(got.bots, r.want.bots);
        EXPECT_EQ(got.scenario, r.want.scenario);
        EXPECT_EQ(got.time, r.want.time);
        EXPECT_EQ(got.kill_messages, r.want.kill_messages);
    }
}

TEST(MpSettingsLine, NamesEveryFieldAndListsHumansAndBots) {
    mp::MatchStart s = mp::MatchStart::defaults();
    s.arena = 0x07000011;
    s.scenario = 0x20000004;
    s.weapon_set = 12;
    s.score_limit = -1;
    s.duration = 300;
    s.friendly_fire = 1;
    s.player_overlay = 0;
    s.triple_damage = 2;
    s.locational_damage = 3;
    s.spawn_rule = 1;
    s.gun_turrets = 4;
    s.destructibles = 5;
    s.bonus_weapon = 6;
    s.vehicles = 7;
    s.humans = 2;
    s.bots = 3;
    s.match_seed = 0xBEEF;
    s.slots[0].name = "ann";
    s.slots[0].character = 4;
    s.slots[1].name = "bo";
    s.slots[1].team = 1;
    s.slots[1].character = 5;
    // In the bot list c is byte 16, t is byte 15 and hp is byte 4, so this profile prints as
    // c8/s0/t1/hp150.
    mp::BotProfile p;
    p.bytes[16] = 8;
    p.bytes[15] = 1;
    p.bytes[4] = 150;
    // Two profiles for three bots: the line prints the count from bots and the list from
    // bot_profiles, without filling the list up.
    s.bot_profiles = {p, mp::BotProfile{}};
    EXPECT_EQ(mp_settings_line(s),
              "[mp-settings] level 0x7000011 scen 0x20000004 ws 12 frag -1 time 300 ff 1 radar 0 cap(0x1BC) 2 "
              "loc(0x1C8) 3 spawn(0x1C0) 1 guns(0x1B8) 4 expl(0x1D4) 5 grapple(0x1D0) 6 vehicles(0x1CC) 7 "
              "humans [ann:t0/c4 bo:t1/c5] bots 3 [c8/s0/t1/hp150 c0/s0/t0/hp0] seed 0xbeef\n");
}

TEST(ArenaHudTextures, AppendsWhatTheLevelHoldsAndNamesWhatItLacks) {
    Level level;
    level.parts.resize(2);
    for (const std::uint32_t id : {0x03000088u, 0x03000172u, 0x0300016Fu}) {
        Texture t;
        t.id = id;
        t.width = 2;
        t.height = 2;
        t.frames = 1;
        t.palette.assign(16, Rgba8{10, 20, 30, 128});
        t.pixels.assign(4, 1);
        // One texture goes into the second part, so a search of the first part alone would miss
        // it.
        level.parts[id == 0x03000172u ? 1 : 0].textures.textures.push_back(t);
    }
    scene::Scene scene;
    // Already there: kept as it is, not decoded again.
    scene.named_textures.emplace_back(0x0300016Fu, scene::DecodedTexture{});
    ::testing::internal::CaptureStderr();
    add_arena_hud_textures(scene, level);
    const std::string err = ::testing::internal::GetCapturedStderr();

    // One entry was there and two are new; 0x0300016F is in the level as well but is not added
    // twice.
    ASSERT_EQ(scene.named_textures.size(), 3u);
    EXPECT_EQ(scene.named_textures[0].first, 0x0300016Fu);
    EXPECT_EQ(scene.named_textures[0].second, scene::DecodedTexture{});
    EXPECT_EQ(scene.named_textures[1].first, 0x03000088u);
    EXPECT_EQ(scene.named_textures[2].first, 0x03000172u);
    std::string missing;
    for (const std::uint32_t id : ARENA_HUD_TEXTURES)
        if (id != 0x03000088u && id != 0x03000172u && id != 0x0300016Fu)
            missing += fmt::format("mp hud: texture {:#010x} not in the arena archive\n", id);
    EXPECT_EQ(err, missing);
}

}  // namespace arena_setup_test
}  // namespace gw::app
