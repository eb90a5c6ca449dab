// Seeds of the replay file's target: a version-3 file with a scenario and
// records, its version-1 form, and a bare header.
#include "seeds/seeds.hpp"
#include "support/app/replay_kit.hpp"

GW_SEEDS(replay) {
    const gw::test::ReplayFile full{gw::test::full_replay_header(12), std::nullopt};
    gw::app::ReplayHeader bare;
    bare.level = "07000001.bin";
    bare.build_id = std::string(40, '0');
    return {{"v3", full.bytes(3)}, {"v1", full.bytes(1)}, {"bare", gw::test::ReplayFile{bare, std::nullopt}.bytes(3)}};
}
