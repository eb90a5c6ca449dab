// The developer command interpreter on the kit's level: every command's
// reply, what it changes in the level, and the NPC pool's spawns.
#include "app/dev/dev_commands.hpp"

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "support/app/app_kit.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::app {
namespace dev_commands_test {

// The kit gives weapon n the kind n % 34, so weapons 34 apart share a spare pool: 5 and 39 both
// draw on kind 5, and the grenade, 52, on kind 18.
constexpr std::size_t KIND_COUNT = 34;
constexpr std::uint16_t MAX_ROUNDS = 100;
constexpr std::uint8_t NO_MODEL = 0x71;
constexpr std::uint8_t GRENADE = 0x34;

// A text that parse_dev_command refuses doesn't reach the interpreter; its fixed reply is filled
// in here, which is how the "command too long" row gets its answer.
std::string run(App& app, std::string_view text) {
    const std::optional<DevParams> params = parse_dev_command(text);
    return params ? run_dev_command(app, *params).reply_text : std::string(DEV_COMMAND_TOO_LONG);
}

// The kit's level with a full weapon table: every weapon its own slot and
// ammunition kind, clips of 8 (the grenade's 2), a model for all but 0x71; and
// an empty inventory.
struct CommandKit {
    test::AppKit k;
    CommandKit() {
        test::WeaponTableBuilder t(114);
        // 114 records give ids 0 to 0x71, so 0x72 is the first id that the weapon test expects to
        // be refused.
        for (std::size_t n = 0; n < 114; ++n) {
            t.weapon(n).slot(static_cast<std::uint16_t>(n)).ammo_kind(static_cast<std::uint8_t>(n % KIND_COUNT));
            // A model of 0 stands for no model here, which is what makes the gift of 0x71 fail
            // while its id is still valid.
            t.weapon(n).clip_size(n == GRENADE ? 2 : 8).model(n == NO_MODEL ? 0 : static_cast<std::uint32_t>(0x0A000000u + n));
        }
        for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) t.max_rounds(kind, MAX_ROUNDS);
        sim().weapons = t.build();
        // Starting with nothing owned lets the tests tell a first gift from a repeated one, and
        // lets ammo_all report 0 weapons.
        sim().drones.inventory = objects::Inventory::empty(115, KIND_COUNT);
    }
    sim::Sim& sim() { return k.sim(); }
    // Uses the same modulo as the constructor, so the two must change together. The result is the
    // spare pool of the weapon's kind; the rounds in the clip are counted apart, in loaded.
    std::int16_t rounds_of(std::size_t weapon) { return sim().drones.inventory.rounds[weapon % KIND_COUNT]; }
    // A pool of three entries of skin a1b2 (one slot each) and one of 77.
    void pool() {
        // The three a1b2 entries take slots 0 to 2 and the 77 entry takes slot 3. The aux values 7
        // and 3 differ from the 255 and -1 checked after a spawn, so a missing reset would show.
        DevNpcRecords& r = k.app.dev_npcs;
        for (std::uint16_t s = 0; s < 3; ++s) r.pool.push_back({0x0000A1B2, {{14, 2}}, {s}});
        r.pool.push_back({0x77, {}, {3}});
        r.slots.assign(4, GuardSlot{});
        r.slot_aux.assign(4, GuardSlotAux{7, 3});
    }
};

TEST(DevCommands, RepliesWithoutALevel) {
    test::AppKit k(std::nullopt);
    // The rows fix the order of checks. An unknown verb is reported before the missing level, and
    // the weapon id after it, but npc reads its skin first: a prefixed skin is "bad skin" even
    // with no level. Of two do parameters the first counts. Health, armour and clear_npcs answer
    // without a level.
    const std::pair<std::string, std::string_view> rows[] = {
        {"", "no command"},
        {"x=1", "no command"},
        {"do=fly&do=health", "unknown command fly"},
        {"do=weapon&id=5", "no game"},
        {"do=weapon&id=x", "no game"},  // the level is asked for before the id
        {"do=ammo_for&id=2", "no game"},
        {"do=ammo_all", "no game"},
        {"do=levelkit", "no game"},
        {"do=arena", "no game"},
        {"do=health", "health 100"},
        {"do=armour", "armour 50"},
        {"do=clear_npcs", "removed 0 spawned NPCs"},
        {"do=npc&skin=a1b2", "no game"},
        {"do=npc&skin=0x0000a1b2", "bad skin"},
        {"do=x" + std::string(32, '&'), "command too long"},
    };
    for (const auto& [command, reply] : rows) EXPECT_EQ(run(k.app, command), reply) << command;
}

TEST(DevCommands, WeaponGiftsAndTheirTexts) {
    CommandKit c;
    struct Row {
        std::string command;
        std::string reply;
        bool switch_request = false;
        std::uint8_t switch_to = 0;
    };
    // The rows share one inventory, so their order matters: 52 is 0x34 again and must find the
    // grenade already owned. An unreadable rounds value doesn't refuse the gift, while an
    // unreadable id does. For 0x06 the reply asks to switch to 6 although the record given is 2.
    const std::vector<Row> rows = {
        {"do=weapon&id=0x72", "bad weapon id"},
        {"do=weapon&id=x", "bad weapon id"},
        {"do=weapon", "bad weapon id"},
        {"do=weapon&id=0x", "bad weapon id"},
        {"do=weapon&id=4294967296", "bad weapon id"},
        {"do=weapon&id= 5 ", "gave weapon 0x05 (unnamed)", true, 5},
        {"do=weapon&rounds=abc&id=7", "gave weapon 0x07 (unnamed)", true, 7},
        {"do=weapon&id=0x34&rounds=5", "gave weapon 0x34 (unnamed)", true, GRENADE},
        {"do=weapon&id=52&rounds=5", "already owned — the take added rounds for 0x34 (unnamed)", true, GRENADE},
        {"do=weapon&id=+0X06", "gave weapon 0x06 (unnamed) — a level pickup of 0x06 remaps to 0x02; gave that record",
         true, 6},
        {"do=weapon&id=0x71", "weapon 0x71 (unnamed): refused — the record has no first-person model"},
    };
    for (const Row& r : rows) {
        // Calls the interpreter directly because run() keeps just the text and drops the switch
        // fields. The dereference relies on each row being short enough to parse.
        const DevReply reply = run_dev_command(c.k.app, *parse_dev_command(r.command));
        EXPECT_EQ(reply.reply_text, r.reply) << r.command;
        EXPECT_EQ(reply.switch_request, r.switch_request) << r.command;
        // Where no switch is expected, the row's 0 is just a default, so switch_to is left
        // unchecked.
        if (r.switch_request) {
            EXPECT_EQ(reply.switch_to, r.switch_to) << r.command;
        }
    }
    const objects::Inventory& inv = c.sim().drones.inventory;
    EXPECT_EQ(inv.held[5], 1);
    EXPECT_EQ(inv.held[2], 1);  // the remapped record
    EXPECT_EQ(inv.loaded[5], 8);
    // The default round count (a clip), then at least three clips more.
    EXPECT_GE(c.rounds_of(5), 3 * 8);
    // Weapon 7 was asked for with rounds=abc and still gets the default amount, at least three
    // clips of 8, or 24 rounds.
    EXPECT_GE(c.rounds_of(7), 3 * 8);
    // The grenade: 5 rounds, then 3 grenade clips at least on the second take.
    EXPECT_GE(c.rounds_of(GRENADE), 2 * 3 * 2);

    // A full spare pool refuses the take; the weapon is drawn all the same.
    c.sim().drones.inventory.rounds[5 % KIND_COUNT] = MAX_ROUNDS;
    // Weapon 5 is already held from the table above, so the full pool is the one thing that can
    // refuse this take.
    const DevReply full = run_dev_command(c.k.app, *parse_dev_command("do=weapon&id=5"));
    EXPECT_EQ(full.reply_text,
              "weapon 0x05 (unnamed): the take refused (the spare pool is at its cap) — already owned, drawing it");
    // Unlike the refusal of 0x71, this one still requests the switch, since the player owns the
    // weapon.
    EXPECT_TRUE(full.switch_request);
    EXPECT_EQ(full.switch_to, 5);
}

TEST(DevCommands, AmmoKitHealthAndArenaChangeTheLevel) {
    CommandKit c;
    ai::Drones& d = c.sim().drones;
    // +24 is three clips of 8. Weapon 9 isn't owned yet, as the next reply shows with its count of
    // 0, so ammo_for doesn't depend on ownership.
    EXPECT_EQ(run(c.k.app, "do=ammo_for&id=9"), "ammo for weapon 0x09: +24");
    EXPECT_EQ(run(c.k.app, "do=ammo_all"), "ammo for 0 owned weapons");
    (void)run(c.k.app, "do=weapon&id=5");
    (void)run(c.k.app, "do=weapon&id=9");
    EXPECT_EQ(run(c.k.app, "do=ammo_all"), "ammo for 2 owned weapons");

    // Both values start away from their targets, so the checks below fail if a command replies
    // without writing to the level.
    d.player_health.health = 3.0f;
    d.player_health.armour = 0.0f;
    EXPECT_EQ(run(c.k.app, "do=health"), "health 100");
    EXPECT_EQ(run(c.k.app, "do=armour"), "armour 50");
    EXPECT_EQ(d.player_health.health, 100.0f);
    EXPECT_EQ(d.player_health.armour, 50.0f);

    const std::string kit = run(c.k.app, "do=levelkit");
    std::uint32_t owned = 0;
    // Summing the entries gives the number of owned weapons as long as an owned weapon is stored
    // as 1. The expected text is built from the state after the command, so the test doesn't fix
    // which weapons the level hands out.
    for (const std::uint8_t h : d.inventory.held) owned += h;
    EXPECT_EQ(kit, fmt::format("level kit: {} owned weapons, switch request {}", owned,
                               c.k.app.input.weapon_select_request.value_or(0)));

    const auto in_play = std::ranges::count_if(d.guards, [](const objects::Drone& g) { return g.in_play != 0; });
    // Without a guard in play at the start, the arena checks would pass on a command that did
    // nothing.
    ASSERT_GT(in_play, 0);
    EXPECT_EQ(run(c.k.app, "do=arena"), fmt::format("arena: removed {} NPCs, all pickups and triggers", in_play));
    EXPECT_TRUE(std::ranges::none_of(d.guards, [](const objects::Drone& g) { return g.in_play != 0 || g.awake != 0; }));
    EXPECT_TRUE(std::ranges::all_of(d.pickups, [](const ai::Pickup& p) { return p.gone != 0; }));
    // Guards stay in the list with their flags cleared, so a second run finds none to remove and
    // still gives its normal reply.
    EXPECT_EQ(run(c.k.app, "do=arena"), "arena: removed 0 NPCs, all pickups and triggers");
}

TEST(DevCommands, NpcSpawnsFromThePoolUntilItsSlotsAreTaken) {
    CommandKit c;
    c.pool();
    // Spawned guards are appended, so the first one's number is the list's size before the spawn.
    const std::size_t guards = c.sim().drones.guards.size();
    // Skins are hex without a prefix; leading zeros are fine, but 100000000 exceeds 32 bits. The
    // fourth a1b2 fails because its three slots are taken, and a skin with no entry gets the same
    // reply. After the clear the slots are free again, yet the next number is guards + 3, as
    // cleared guards keep their places.
    const std::pair<std::string_view, std::string> rows[] = {
        {"do=npc", "bad skin"},
        {"do=npc&skin=0x0000a1b2", "bad skin"},
        {"do=npc&skin=a1b2g", "bad skin"},
        {"do=npc&skin=100000000", "bad skin"},
        {"do=npc&skin=A1B2", fmt::format("spawned NPC #{} (skin 0000a1b2)", guards)},
        {"do=npc&skin=+a1b2&mode=16", fmt::format("spawned NPC #{} (skin 0000a1b2)", guards + 1)},
        {"do=npc&skin=0000000000a1b2", fmt::format("spawned NPC #{} (skin 0000a1b2)", guards + 2)},
        {"do=npc&skin=a1b2", "no free 0000a1b2 NPC (pool of 3 per type)"},
        {"do=npc&skin=5", "no free 00000005 NPC (pool of 3 per type)"},
        {"do=clear_npcs", "removed 3 spawned NPCs"},
        {"do=clear_npcs", "removed 0 spawned NPCs"},
        {"do=npc&skin=a1b2", fmt::format("spawned NPC #{} (skin 0000a1b2)", guards + 3)},
    };
    for (const auto& [command, reply] : rows) EXPECT_EQ(run(c.k.app, command), reply) << command;
    const DevNpcRecords& r = c.k.app.dev_npcs;
    // Clearing emptied the list, so it holds just the spawn made afterwards, which took slot 0
    // again.
    EXPECT_EQ(r.spawned, std::vector<std::uint64_t>{guards + 3});
    EXPECT_EQ(r.slots[0].occupied, 1u);
    EXPECT_EQ(r.slots[0].guard, guards + 3);
    EXPECT_EQ(r.slot_aux[0].state, 255);
    EXPECT_EQ(r.slot_aux[0].owner, -1);
    const auto& all = c.sim().drones.guards;
    // The count must hold before the indexing below, which reads up to guards + 3. It also shows
    // that the four failed skins and the two refused spawns added no guard.
    ASSERT_EQ(all.size(), guards + 4);
    EXPECT_EQ(all[guards + 1].mode_arg, 16);  // the ambush mode reaches the guard
    EXPECT_EQ(all[guards].in_play, 0);        // cleared by clear_npcs
    EXPECT_EQ(all[guards + 3].character_id, 0x0000A1B2u);
    EXPECT_EQ(all[guards + 3].sight_range, 16.0f);  // the pool entry's sight class 2
}

TEST(DevCommands, NumbersAndSkins) {
    EXPECT_EQ(parse_number(" 5 "), 5u);
    EXPECT_EQ(parse_number("0XfF"), 255u);
    // A plus sign is accepted after the prefix as well as before it, but not twice, as "++1" below
    // shows.
    EXPECT_EQ(parse_number("0x+10"), 16u);
    EXPECT_EQ(parse_number("4294967295"), 4294967295u);
    for (const char* bad : {"", " ", "+", "0x", "-1", "1e3", "4294967296", "0x100000000", "++1"})
        EXPECT_EQ(parse_number(bad), std::nullopt) << bad;
    EXPECT_EQ(parse_skin("A1b2"), 0xA1B2u);
    EXPECT_EQ(parse_skin("+a1b2"), 0xA1B2u);
    // Twenty digits pass because the limit is on the value, not on the length of the text.
    EXPECT_EQ(parse_skin("000000000000ffffffff"), 0xFFFFFFFFu);
    EXPECT_EQ(parse_skin("0xa1"), std::nullopt);
    // The unsigned product wraps modulo 2^32 before the exclusive or, so this expectation holds
    // for 32-bit arithmetic.
    EXPECT_EQ(npc_seed(0), (std::array<std::uint32_t, 2>{(0xDEADBEEFu * 0x9E3779B9u) ^ 0x06595ADBu, 0xFE27E307u}));
}

}  // namespace dev_commands_test
}  // namespace gw::app
