// The values a level starts from, hashed together: the default kit's
// inventory, the tuning table after the fixed values of one level of every
// tuning group in turn, and 600 frames of a scripted pad through the mapper,
// its control scheme changing every 75 frames and the look inverted for the
// second half. The result is frozen and must agree in every build.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "core/state_hash.hpp"
#include "game/player/analog_input.hpp"
#include "game/player/level_tuning.hpp"
#include "support/game/player/inventory_kit.hpp"
#include "support/game/player/pad_kit.hpp"

namespace gw::player {
namespace {

void hash_inventory(StateHash& h, const test::KitResult& kit) {
    const objects::Inventory& inv = kit.inventory;
    for (const auto* list : {&inv.rounds, &inv.loaded}) {
        h.u64(list->size());
        for (const std::int16_t v : *list) h.u16(static_cast<std::uint16_t>(v));
    }
    for (const auto* list : {&inv.held, &inv.weapon_marks, &inv.keys}) {
        h.u64(list->size());
        for (const std::uint8_t v : *list) h.u8(v);
    }
    h.u8(kit.request);
}

void hash_tuning(StateHash& h, const TuningTable& t) {
    using Values = std::array<float, sizeof(TuningTable) / sizeof(float)>;
    static_assert(sizeof(Values) == sizeof(TuningTable));
    for (const float v : std::bit_cast<Values>(t)) h.f32(v);
}

std::uint64_t start_values_hash() {
    StateHash h;
    hash_inventory(h, test::default_kit_inventory());

    TuningTable tuning = test::pad_tuning();
    for (std::uint32_t level = 0x07000000; level <= 0x07000050; ++level) {
        if (!level_tuning_group(level) && level != 0x07000000) continue;
        apply_level_tuning(tuning, level);
        hash_tuning(h, tuning);
    }

    const TuningTable pad_values = test::pad_tuning();
    InputMapper mapper = test::pad_mapper(0);
    for (std::uint32_t f = 0; f < 600; ++f) {
        mapper.scheme = static_cast<std::uint16_t>(f / 75);
        mapper.invert_look = f >= 300;
        const test::PadFrame in = test::scripted_pad(f);
        const PlayerControl c = map_analog_input(mapper, in.pad, pad_values, in.zoom, in.fine_aim);
        test::hash_mapper(h, mapper, c);
    }
    return h.value();
}

TEST(StartValuesGolden, KitTuningAndSixHundredPadFrames) {
    const std::uint64_t a = start_values_hash();
    EXPECT_EQ(a, start_values_hash());
    EXPECT_EQ(a, 728437269856231018u);
}

}  // namespace
}  // namespace gw::player
