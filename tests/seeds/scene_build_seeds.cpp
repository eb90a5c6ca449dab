#include "seeds/seeds.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/objects/prop_kit.hpp"
#include "support/game/world/world_fixture.hpp"
#include "support/level/kitchen_sink.hpp"

// Levels with a primary part, collision, doors and props, so the build's
// simulation creation has something to link.
GW_SEEDS(scene_build) {
    std::vector<gw::test::Seed> out;
    out.push_back({"world", gw::test::standard_scene().fixture.archive()});
    out.push_back({"doors", gw::test::door_archive()});
    out.push_back({"props", gw::test::props_archive()});
    out.push_back({"kitchen-sink", gw::test::kitchen_sink_bytes()});
    return out;
}
