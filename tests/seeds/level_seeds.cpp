/*
 * Makes seeds for two targets. The level target gets whole archives as bytes, some built here and
 * the rest taken from the test kits, so a change in a kit changes its seed too. The name_ids
 * target gets short texts, each seed holding the characters of one name.
 */
#include "seeds/seeds.hpp"
#include "support/game/objects/copter_kit.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/objects/fx_kit.hpp"
#include "support/game/objects/mechanism_kit.hpp"
#include "support/game/objects/prop_kit.hpp"
#include "support/game/objects/searchlight_kit.hpp"
#include "support/game/objects/trigger_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/world/pool_kit.hpp"
#include "support/game/world/world_fixture.hpp"
#include "support/level/kitchen_sink.hpp"
#include "support/level/level_archive.hpp"

GW_SEEDS(level) {
    std::vector<gw::test::Seed> out;
    out.push_back({"synthetic", gw::test::synthetic_level().build().bytes});
    gw::test::LevelArchiveBuilder small;
    gw::test::LevelChainBuilder chain;
    // The chain is passed on as constructed, with no block added to it here.
    out.push_back({"empty-chain", small.chain("main", 1, chain).build().bytes});
    // A level whose static instances make a whole collision world.
    out.push_back({"world", gw::test::standard_scene().fixture.archive()});
    out.push_back({"doors", gw::test::door_archive()});
    out.push_back({"searchlights", gw::test::searchlight_archive()});
    out.push_back({"use-and-paths", gw::test::use_path_archive()});
    out.push_back({"pools", gw::test::pool_archive(gw::test::three_body_pools())});
    out.push_back({"props", gw::test::props_archive()});
    out.push_back({"kitchen-sink", gw::test::kitchen_sink_bytes()});
    out.push_back({"mechanisms", gw::test::mechanism_archive()});
    out.push_back({"copters", gw::test::copter_archive()});
    out.push_back({"world-effects", gw::test::world_fx_archive()});
    out.push_back({"triggers", gw::test::trigger_archive()});
    return out;
}

GW_SEEDS(name_ids) {
    // Spellings around a hex id: plain, signed with an upper-case C, ending in the non-hex g, with
    // an extension, and sixteen digits behind both kinds of path separator.
    const std::string names[] = {"1c000042", "+1C000043", "1c00004g", "07000001.bin", "dir\\sub/0000000012345678"};
    std::vector<gw::test::Seed> out;
    int i = 0;
    // Braced lists evaluate left to right and i++ runs once a pass, so the seeds are name0 to
    // name4. The iterator pair copies the characters without a terminating zero.
    for (const std::string& n : names) out.push_back({"name" + std::to_string(i++), {n.begin(), n.end()}});
    return out;
}
