// The combat component's feed as the peers compare it, checked against an
// FNV-1a over bytes written here by the feed rules: every value as four
// little-endian bytes, positions and velocities interleaved, an owner or the
// marker for none, a gun's 16-bit entries with their sign bits and its flags
// packed 32 to a word.
#include "game/mp/combat_hash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace gw::mp {
namespace {

struct Feed {
    std::vector<std::uint8_t> b;
    Feed& u32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        return *this;
    }
    Feed& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    std::uint64_t fnv() const {
        std::uint64_t h = 0xCBF29CE484222325u;
        for (const std::uint8_t c : b) h = (h ^ c) * 0x100000001B3u;
        return h;
    }
};

TEST(CombatHash, FeedsAProjectileByTheFeedRules) {
    Projectile p;
    p.weapon = 0x1234;
    p.position = {1.0f, 2.0f, 3.0f};
    p.direction = {0.5f, -0.5f, 0.25f};
    p.speed = 4.0f;
    p.fired_frame = 77;
    p.homing = 1;
    p.has_target = 1;
    p.target = 6;
    p.owner = 3;
    Feed f;
    f.u32(0x1234).f32(1.0f).f32(0.5f).f32(2.0f).f32(-0.5f).f32(3.0f).f32(0.25f);
    f.f32(4.0f).f32(0).f32(0).f32(0).f32(0).f32(0).u32(77);
    for (const std::uint32_t b : {0u, 0u, 0u, 1u, 0u, 0u, 0u}) f.u32(b);  // accelerating … spent
    f.u32(1 + 2 * 6).u32(3);
    StateHash h;
    hash_projectile(h, p);
    EXPECT_EQ(h.value(), f.fnv());
}

TEST(CombatHash, FeedsAGunsEntriesWithTheirSignBitsAndItsFlagsPacked) {
    GunState g;
    g.held_weapon = 9;
    g.cooldown = 1.5f;
    g.reload_stage = 6;
    g.stage_timer = 12;
    g.trigger = 1;
    g.taken = {0x0102030405060708u, 0};
    g.inventory.rounds = {5, -1};
    g.inventory.loaded = {0x7FFF};
    g.inventory.held.assign(33, 0);
    g.inventory.held[0] = g.inventory.held[31] = g.inventory.held[32] = 1;
    g.inventory.keys = {0, 1};
    g.inventory.weapon_marks = {7};
    Feed f;
    f.u32(9).f32(1.5f).u32(6).u32(12).u32(1);
    f.u32(5).u32(0).u32(0xFFFF).u32(1);  // each entry, then the entry shifted right by 15
    f.u32(0x05060708).u32(0x01020304).u32(0).u32(0);
    f.u32(0x7FFF).u32(0);
    f.u32(0x80000001u).u32(1);  // 33 flags: a full word and the remainder
    f.u32(2);                   // the keys
    f.u32(7);
    StateHash h;
    hash_gun_state(h, g);
    EXPECT_EQ(h.value(), f.fnv());
}

}  // namespace
}  // namespace gw::mp
