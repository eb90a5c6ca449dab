// The tick's own bookkeeping: puffs, the charged weapons' charge, keypads and
// their display, the released claims and the script's lights.
#include "game/sim/tick_upkeep.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "game/sim/input_routing.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {
namespace {

// A straightforward second reading of the keypad digits.
std::uint32_t mix_model(std::uint32_t v) {
    std::uint64_t m = (v ^ (v >> 15)) * std::uint64_t{0x2C1B3C6D};
    m &= 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(m ^ (m >> 12));
}
std::uint8_t found_model(std::uint16_t id, std::size_t p) {
    const std::uint32_t tweak[4] = {0, 0x85EBCA6B, 0x0BD794D6, 0x91C35F41};
    const auto s = static_cast<std::uint32_t>(std::uint64_t{id} * 0x9E3779B9u);
    return static_cast<std::uint8_t>('0' + mix_model(s ^ tweak[p]) % 9);
}
std::uint8_t code_model(std::uint16_t id, std::uint32_t code, std::size_t p) {
    const std::uint32_t tweak[4] = {0, 0x85EBCA6B, 0x0BD794D6, 0x91C35F41};
    const auto s = static_cast<std::uint32_t>(std::uint64_t{id} * 0x9E3779B9u);
    const auto k = static_cast<std::uint32_t>(std::uint64_t{code | 1u} * 0xC2B2AE35u) ^ s;
    return static_cast<std::uint8_t>('0' + mix_model(k ^ tweak[p]) % 10);
}

TEST(TickUpkeep, KeypadDigitsFollowTheirMixing) {
    std::mt19937 gen(3);
    for (int i = 0; i < 2000; ++i) {
        const auto id = static_cast<std::uint16_t>(gen());
        const auto code = static_cast<std::uint32_t>(gen());
        for (std::size_t p = 0; p < 4; ++p) {
            ASSERT_EQ(keypad_found_digit(id, p), found_model(id, p)) << id << " " << p;
            ASSERT_EQ(keypad_code_digit(id, code, p), code_model(id, code, p)) << id << " " << code << " " << p;
        }
    }
}

TEST(TickUpkeep, PuffsRiseFadeAndGoAfterThirtyTicks) {
    Sim sim;
    sim.upkeep.puffs.push_back({{1, 2, 3}, 0.5f, 0});
    float y = 2.0f;
    for (int t = 1; t <= 30; ++t) {
        tick_upkeep(sim);
        y += 0.01f;
        if (t == 30) {
            EXPECT_TRUE(sim.upkeep.puffs.empty());
            break;
        }
        ASSERT_EQ(sim.upkeep.puffs.size(), 1u) << t;
        const FadingPuff& p = sim.upkeep.puffs[0];
        EXPECT_EQ(p.age, t);
        EXPECT_EQ(p.position.y, y);
        EXPECT_EQ(p.alpha, (1.0f - static_cast<float>(t) / 30.0f) * 0.28235295f) << t;
    }
}

TEST(TickUpkeep, ChargeFillsWhileIdleAndDrainsWhileFiring) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        float start;
        bool firing;
        int ticks;
        float end;
    };
    const Row rows[] = {
        {"full stays full", 0x4E, 100.0f, false, 10, 100.0f},
        {"fills a quarter per tick", 0x4F, 10.0f, false, 4, 11.0f},
        {"drains to nothing", 0x4E, 100.0f, true, 194, 0.0f},
        {"other weapons keep it", 0x10, 50.0f, true, 5, 50.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim;
        sim.player.weapon.current = row.weapon;
        sim.upkeep.charge = row.start;
        for (int t = 0; t < row.ticks; ++t) {
            sim.player.fired_this_tick = row.firing;
            tick_upkeep(sim);
            EXPECT_FALSE(sim.player.fired_this_tick);
        }
        EXPECT_EQ(sim.upkeep.charge, row.end);
    }
    // From full, 193 firing ticks still leave a little.
    Sim sim;
    sim.player.weapon.current = 0x4E;
    sim.upkeep.charge = 100.0f;
    for (int t = 0; t < 193; ++t) {
        sim.player.fired_this_tick = true;
        tick_upkeep(sim);
    }
    EXPECT_GT(sim.upkeep.charge, 0.0f);
}

objects::Lock keypad(std::uint16_t id, std::uint32_t code) {
    objects::Lock k;
    k.key = id;
    k.code = code;
    return k;
}

TEST(TickUpkeep, AKeyEventActsTwoTicksLaterAndTheDisplayShowsTheKeypad) {
    Sim sim;
    sim.drones.locks.locks = {keypad(5, 0), keypad(0x1234, 0xBEEF)};
    sim.upkeep.pending_key = {1, 3};
    tick_upkeep(sim);  // moved to current
    EXPECT_FALSE(sim.drones.locks.locks[1].active);
    EXPECT_EQ(sim.player.digit_display, (std::array<std::uint8_t, 4>{}));
    tick_upkeep(sim);  // applied: the first press starts the keypad
    EXPECT_TRUE(sim.drones.locks.locks[1].active);
    EXPECT_EQ(sim.upkeep.active_keypad, std::optional<std::uint64_t>(1));
    // Held with a code and no digit found: the code's first digit, then stars.
    EXPECT_EQ(sim.player.digit_display,
              (std::array<std::uint8_t, 4>{code_model(0x1234, 0xBEEF, 0), '*', '*', '*'}));
    EXPECT_EQ(sim.upkeep.display_timer, 60);

    // Pressed long enough, a digit is found with its sound.
    objects::Lock& k = sim.drones.locks.locks[1];
    for (int t = 0; t < 400 && k.digits == 0; ++t) {
        sim.upkeep.pending_key = {1, 200};
        tick_upkeep(sim);
    }
    ASSERT_EQ(k.digits, 1);
    EXPECT_EQ(sim.player.digit_display,
              (std::array<std::uint8_t, 4>{found_model(0x1234, 0), code_model(0x1234, 0xBEEF, 1), '*', '*'}));

    // Released before four digits: the display stays until the timer runs out.
    int blank_after = 0;
    for (int t = 1; t <= 200; ++t) {
        tick_upkeep(sim);
        if (sim.player.digit_display == std::array<std::uint8_t, 4>{}) {
            blank_after = t;
            break;
        }
    }
    EXPECT_GT(blank_after, 60);
}

TEST(TickUpkeep, FourDigitsOpenTheKeypadWithItsSounds) {
    Sim sim;
    sim.drones.locks.locks = {keypad(7, 0)};
    sim.drones.locks.locks[0].channel = 3;
    int opened_at = -1;
    for (int t = 0; t < 4000 && opened_at < 0; ++t) {
        sim.upkeep.pending_key = {0, 255};
        tick_upkeep(sim);
        if (sim.drones.locks.locks[0].state == 1) opened_at = t;
    }
    ASSERT_GE(opened_at, 0);
    const objects::Lock& k = sim.drones.locks.locks[0];
    EXPECT_TRUE(k.finished);
    EXPECT_TRUE(k.sounds.empty());  // moved into the tick's sounds
    EXPECT_EQ(sim.drones.channels.value(3), 1);
}

TEST(TickUpkeep, TheDisplayShowsFoundDigitsThenTheCodeDigitOrStars) {
    constexpr std::uint16_t id = 0x2345;
    constexpr std::uint32_t code = 0xBEEF;
    struct Row {
        std::uint32_t code;
        std::uint8_t found;
        std::array<std::uint8_t, 4> shown;
    };
    const Row rows[] = {
        {0, 0, {'*', '*', '*', '*'}},
        {0, 2, {found_model(id, 0), found_model(id, 1), '*', '*'}},
        {code, 0, {code_model(id, code, 0), '*', '*', '*'}},
        {code, 3, {found_model(id, 0), found_model(id, 1), found_model(id, 2), code_model(id, code, 3)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.found});
        Sim sim;
        objects::Lock k = keypad(id, row.code);
        k.active = true;
        k.progress = 1000;  // still held after this tick's release
        k.digits = row.found;
        sim.drones.locks.locks = {k};
        tick_upkeep(sim);
        EXPECT_EQ(sim.player.digit_display, row.shown);
        EXPECT_EQ(sim.upkeep.display_timer, 60);
    }
}

TEST(TickUpkeep, AReleasedKeypadsDisplayBlanksSixtyTicksAfterItsLastHeldTick) {
    Sim sim;
    objects::Lock k = keypad(9, 0);
    k.active = true;
    k.progress = 5;  // one more held tick, then it lapses
    k.digits = 1;
    sim.drones.locks.locks = {k};
    tick_upkeep(sim);  // the last held tick
    ASSERT_TRUE(sim.drones.locks.locks[0].active);
    const std::array<std::uint8_t, 4> shown{found_model(9, 0), '*', '*', '*'};
    for (int t = 1; t <= 59; ++t) {
        tick_upkeep(sim);
        ASSERT_EQ(sim.player.digit_display, shown) << t;
    }
    tick_upkeep(sim);
    EXPECT_EQ(sim.player.digit_display, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(sim.upkeep.display_timer, 0);
}

// The key of the ten-key pad that types `digit`: keys 0 to 8 type 1 to 9, key 9 types 0.
std::uint64_t key_of(std::uint8_t digit) { return digit == '0' ? 9 : digit - '1'; }

// One tick as the scene step runs these two passes: the upkeep, then the
// routing of the local input with the pad's direction bits, confirm and cancel.
void pad_tick(Sim& sim, std::uint8_t directions, std::uint8_t confirm) {
    tick_upkeep(sim);
    TickInput in;
    in.word = static_cast<std::uint16_t>(directions << 8);
    in.tail[0] = confirm;
    std::uint8_t use = 0, second = 0, exit = 0;
    route_local_input(sim, false, in, use, second, exit);
}

// Types the digits on the open pad as a player would: moves the cursor key by
// key and presses confirm, each press followed by an idle tick.
void type_on_pad(Sim& sim, std::string_view digits) {
    constexpr std::uint8_t UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8;
    for (const char c : digits) {
        const std::uint64_t target = key_of(static_cast<std::uint8_t>(c));
        for (int guard = 0; guard < 8 && sim.drones.locks.pad.cursor != target; ++guard) {
            const std::uint64_t at = sim.drones.locks.pad.cursor;
            std::uint8_t d = 0;
            if (at == 9)
                d = UP;  // key 9 lies below key 7 only
            else if (target == 9)
                d = at == 7 ? DOWN : (at % 3 < 1 ? RIGHT : at % 3 > 1 ? LEFT : DOWN);
            else if (at / 3 != target / 3)
                d = at / 3 < target / 3 ? DOWN : UP;
            else
                d = at % 3 < target % 3 ? RIGHT : LEFT;
            pad_tick(sim, d, 0);
            pad_tick(sim, 0, 0);
        }
        ASSERT_EQ(sim.drones.locks.pad.cursor, target) << c;
        pad_tick(sim, 0, 1);
        pad_tick(sim, 0, 0);
    }
}

std::vector<std::uint32_t> keypad_sounds(const Sim& sim) {
    std::vector<std::uint32_t> ids;
    for (const objects::SoundRequest& r : sim.drones.sound_events.requests)
        if (r.id == 1498 || r.id == 1499) ids.push_back(r.id);
    return ids;
}

TEST(TickUpkeep, DigitsTypedOnTheKeypadLockAreCheckedAgainstTheKeypadsCode) {
    constexpr std::uint16_t id = 0x0BAD;
    std::string right;
    for (std::size_t p = 0; p < 4; ++p) right.push_back(static_cast<char>(found_model(id, p)));
    std::string wrong_third = right;
    // Found digits run 0 to 8: one more is wrong, and a 9 never matches.
    wrong_third[2] = static_cast<char>(right[2] + 1);
    wrong_third[3] = '9';
    struct Row {
        const char* name;
        std::string digits;
        bool opens;
        std::vector<std::uint32_t> sounds;
    };
    const Row rows[] = {
        {"the code", right, true, {1499, 1499, 1499, 1499, 1498}},
        {"a wrong third digit", wrong_third, false, {1499, 1499}},
        {"a 9, which no code holds", "9999", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim;
        sim.drones.locks.locks = {keypad(1, 0), keypad(id, 0)};
        sim.drones.locks.locks[1].channel = 6;
        objects::KeypadLock& pad = sim.drones.locks.pad;
        pad.keypad = 1;
        pad.code_length = 4;
        pad.entry_active = 1;
        pad.state = 0;  // just opened on keypad 1
        pad_tick(sim, 0, 0);
        type_on_pad(sim, row.digits);
        pad_tick(sim, 0, 0);  // the last key event lands two ticks after it was typed
        const objects::Lock& k = sim.drones.locks.locks[1];
        EXPECT_EQ(k.state, row.opens ? 1 : 0);
        EXPECT_EQ(k.opened, row.opens);
        EXPECT_EQ(sim.drones.channels.value(6), row.opens ? 1 : 0);
        EXPECT_EQ(keypad_sounds(sim), row.sounds);
        EXPECT_FALSE(sim.drones.locks.locks[0].active);  // the other keypad is not worked
        EXPECT_EQ(std::string(pad.digits.begin(), pad.digits.end()), row.digits);
        // An opened keypad's pad closes and hands the controls back.
        EXPECT_EQ(pad.open(), !row.opens);
    }
}

TEST(TickUpkeep, TakenPickupsReleaseTheirLiveClaims) {
    Sim sim;
    sim.mp.emplace();
    sim.mp->live_claims = 1;
    for (const int kind : {0, 2, 1, 3}) {
        ai::Pickup p;
        p.kind = static_cast<std::uint16_t>(kind);
        p.gone = 1;
        sim.drones.pickups.push_back(p);
    }
    sim.drones.pickups[2].gone = 0;
    sim.bot_pickups.resize(2);  // claims of the first two claimed kinds; the third has none
    for (mp::BotPickupEntry& e : sim.bot_pickups) {
        e.available = 1;
        e.id = 9;
    }
    claim_loose_items(sim);
    EXPECT_EQ(sim.bot_pickups[0], mp::BotPickupEntry{});
    EXPECT_EQ(sim.bot_pickups[1].id, 9);  // its pick-up (kind 1) was not taken
    EXPECT_EQ(sim.mp->live_claims, 0);
    sim.bot_pickups[1].available = 1;
    sim.drones.pickups[2].gone = 1;
    claim_loose_items(sim);
    EXPECT_EQ(sim.mp->live_claims, 0);  // never below zero
}

TEST(TickUpkeep, EnabledLightCommandsBecomeTheScriptedLights) {
    Sim sim;
    sim.drones.dynamic_lights.scripted.resize(3);
    sim.script_light_commands = {
        {4, 1, {1, 2, 3}, 4, 5, {6, 1}},
        {4, 0, {9, 9, 9}, 9, 9, {9, 9}},
        {3, 1, {9, 9, 9}, 9, 9, {9, 9}},
        {4, 1, {7, 8, 9}, 10, 11, {12, 2}},
    };
    scripted_lights(sim);
    const std::vector<objects::ScriptedLight>& lights = sim.drones.dynamic_lights.scripted;
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0], (objects::ScriptedLight{.kind = 0, .word = 0, .position = {1, 2, 3}, .value = 4,
                                                 .intensity = 1.0f, .words = {}, .half = 0, .on = 1,
                                                 .command_word = 5, .command_byte = 6, .flag = true}));
    EXPECT_FALSE(lights[1].flag);
    EXPECT_EQ(lights[1].command_byte, 12);
}

}  // namespace
}  // namespace gw::sim
