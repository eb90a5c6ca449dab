// A scripted run of the frame state over the scene kit's scene with its
// palette items: beams, the glow halo, the laser and its dot, a projectile, a
// casing, a keyed object, sprites, items on guards', held items' and plain
// characters' bones with muzzle flashes and clock hands, swap-gated items and
// a match weapon. The whole frame state, palette included, is hashed and
// frozen; fixed frames check that the items the inputs show are drawn and the
// others not, so the hash is not over a palette that hides everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scene/frame_state.hpp"
#include "scene/palette_items.hpp"
#include "support/scene/scene_kit.hpp"

namespace gw::scene {
namespace {

using test::SceneKit;

// The same bits in every build.
constexpr std::uint64_t PALETTE_RUN_HASH = 0x12F5191DFBCFF6CCu;

// Drawn: neither the hiding matrix nor collapsed to a point.
bool drawn(const Mat4& m) {
    if (m == hiding_matrix()) return false;
    for (std::size_t r = 0; r < 3; ++r)
        if (std::ranges::any_of(m[r], [](float v) { return v != 0.0f; })) return true;
    return false;
}

struct ExpectedItem {
    std::uint32_t frame;
    std::uint32_t item;
    bool drawn;
    const char* what;
};

std::vector<ExpectedItem> expectations(const test::PaletteItemLayout& p) {
    return {
        {10, p.beam, true, "the beam outside vision mode 1"},
        {114, p.beam, false, "the beam's even key in vision mode 1"},
        {114, p.beam_vision, true, "the beam's odd key in vision mode 1"},
        {10, p.beam_vision, false, "the beam's odd key outside vision mode 1"},
        {36, p.halo, true, "the halo in vision mode 2"},
        {10, p.halo, false, "the halo without the goggles"},
        {10, p.laser, true, "the laser line while it misses"},
        {36, p.laser, false, "the laser off"},
        {114, p.laser, false, "the plain laser line in vision mode 1"},
        {84, p.laser_dot, true, "the laser dot while it hits"},
        {10, p.laser_dot, false, "the laser dot on a miss"},
        {36, p.projectile, true, "a projectile in flight"},
        {10, p.projectile, false, "a projectile stopped"},
        {36, p.casing, true, "a casing flying"},
        {114, p.casing, true, "a casing landed"},
        {10, p.casing, false, "a casing freed"},
        {36, p.keyed, true, "a keyed object of the item's model"},
        {10, p.keyed, false, "a keyed object of another model"},
        {84, p.keyed, false, "a keyed object gone"},
        {10, p.sprite, true, "a sprite"},
        {95, p.sprite, false, "a hidden sprite"},
        {36, p.vision_sprite, true, "a goggles sprite through the goggles"},
        {10, p.vision_sprite, false, "a goggles sprite without them"},
        {36, p.guard_flash, true, "a guard's flash on the frame it fired"},
        {10, p.guard_flash, false, "a guard's flash frames after it fired"},
        {10, p.guard_item, true, "an item on an armed guard's bone"},
        {10, p.unarmed_item, false, "an item on an unarmed guard's bone"},
        {36, p.held_flash, true, "the held item's flash the frame after the shot"},
        {84, p.held_flash, false, "the held item's flash frames after the shot"},
        {114, p.held_flash, false, "the flash of a held item no longer held"},
        {114, p.held_item, true, "an item on the held item after the swap"},
        {10, p.held_item, false, "an item on a held item not yet held"},
        {10, p.clock_hands[0], true, "the hour hand"},
        {10, p.clock_hands[2], true, "the second hand"},
        {10, p.swap_hidden, true, "an item hidden by the swap, no swap"},
        {84, p.swap_hidden, false, "an item hidden by the swap, swapping"},
        {84, p.swap_only, true, "a swap-only item, swapping"},
        {10, p.swap_only, false, "a swap-only item, no swap"},
        {10, p.match_weapon, true, "a match weapon in its slot's hand"},
        {84, p.match_weapon, false, "a match weapon while its slot dies"},
    };
}

TEST(PaletteRun, ScriptedRunOfThePaletteItemsMatchesItsFrozenHash) {
    SceneKit k({.guard_bones = {60}, .palette_items = true});
    ASSERT_TRUE(k.layout.palette);
    const std::vector<ExpectedItem> expected = expectations(*k.layout.palette);
    StateHash h;
    std::size_t checked = 0;
    std::vector<std::uint32_t> drawn_per_frame;
    for (std::uint32_t f = 0; f < 120; ++f) {
        SCOPED_TRACE(f);
        k.step(f);
        const FrameState s =
            frame_state_for(k.scene, 0, 0, SceneKit::frame_time(f), SceneKit::view(f), true, nullptr, nullptr);
        ASSERT_EQ(s.palette.size(), k.scene.instances.size());
        test::hash_frame_state(h, s);
        drawn_per_frame.push_back(static_cast<std::uint32_t>(std::ranges::count_if(s.palette, drawn)));
        for (const ExpectedItem& e : expected) {
            if (e.frame != f) continue;
            EXPECT_EQ(drawn(s.palette[e.item]), e.drawn) << e.what << " (item " << e.item << ")";
            ++checked;
        }
    }
    EXPECT_EQ(checked, expected.size());
    // Every frame draws some items and hides others.
    for (const std::uint32_t n : drawn_per_frame) {
        EXPECT_GT(n, 0u);
        EXPECT_LT(n, k.scene.instances.size());
    }
    EXPECT_EQ(h.value(), PALETTE_RUN_HASH) << "PALETTE_RUN_HASH computed 0x" << std::hex << h.value();
}

}  // namespace
}  // namespace gw::scene
