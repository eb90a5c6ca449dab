// Prepared data put into place once per level: the start block one level
// hands to the next, and the sound tables built at simulation creation.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace gw::objects {
struct Drones;
}

namespace gw::script {

using Group8 = std::array<std::uint8_t, 8>;

// The start block the loader keeps from the previous level.
struct CarriedStart {
    std::array<Group8, 4> groups{};  // g0..g3
};

struct StartRecord {
    Group8 lead{};                   // not touched by the hand-over
    std::array<Group8, 4> groups{};  // s0..s3
    std::uint32_t word = 0;
    bool operator==(const StartRecord&) const = default;
};

void apply_carried_start(StartRecord& start, const CarriedStart& carried, std::uint32_t level_id);

// Replaces the guards' two sound lookup tables, taking ownership of both.
void install_sound_tables(objects::Drones& drones, std::vector<std::pair<std::int32_t, std::uint32_t>> pairs,
                          std::vector<float> values);

}  // namespace gw::script
