// Seeds of the entry save's target: a full version-4 file and its version-1 form.
#include "seeds/seeds.hpp"
#include "support/app/replay_kit.hpp"

GW_SEEDS(entry_save) {
    const gw::app::EntrySave full = gw::test::full_entry_save();
    return {{"v4", gw::test::EntrySaveFile{full, 4, 1}.bytes()}, {"v1", gw::test::EntrySaveFile{full, 1, 1}.bytes()}};
}
