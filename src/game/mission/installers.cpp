/*
 * Copies the start block carried from the previous level into the new level's record, with
 * exceptions for two level ids, and moves prepared sound tables into the guards' state.
 */
#include "game/mission/installers.hpp"

#include <bit>

#include "game/objects/drones.hpp"

namespace gw::script {

void apply_carried_start(StartRecord& start, const CarriedStart& carried, std::uint32_t level_id) {
    start.groups[0] = carried.groups[0];
    // Level 0x700000A keeps the s1 the loader has already merged from g1.
    if (level_id != 0x700000A) start.groups[1] = carried.groups[1];
    start.groups[2] = carried.groups[2];
    start.groups[3] = carried.groups[3];
    if (level_id == 0x700000B) {
        const std::uint32_t minus_one = std::bit_cast<std::uint32_t>(-1.0f);
        const std::uint32_t words[2] = {minus_one, 255};
        // Bytes go in lowest first on any host: -1.0f is 0xBF800000 and gives 00 00 80 BF, then
        // 255 gives FF 00 00 00.
        for (std::size_t k = 0; k < 8; ++k)
            start.groups[0][k] = static_cast<std::uint8_t>(words[k / 4] >> (8 * (k % 4)));
    }
    start.word = 0;
}

void install_sound_tables(objects::Drones& drones, std::vector<std::pair<std::int32_t, std::uint32_t>> pairs,
                          std::vector<float> values) {
    drones.sound_pairs = std::move(pairs);
    drones.sound_values = std::move(values);
}

}  // namespace gw::script
