#include "game/objects/placed_turns.hpp"

#include <array>
#include <bit>
#include <cstdint>

namespace gw::objects {

namespace {

// A direct-mapped table of recent triples: a miss only costs the sines it
// would have cost anyway. One table per thread, so the pose pool's workers
// never share one.
constexpr std::size_t SLOTS = 256;

struct Remembered {
    std::array<std::uint32_t, 3> key{};
    bool set = false;
    std::array<std::array<float, 4>, 3> rows{};
};

std::size_t slot_of(const std::array<std::uint32_t, 3>& key) {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (const std::uint32_t k : key) h = (h ^ k) * 0x100000001B3u;
    return static_cast<std::size_t>(h >> 56) % SLOTS;
}

// The table of one builder (each builder has its own).
template <Mat4 (*Build)(Vec3, Vec3)>
Mat4 remembered(Vec3 angles, Vec3 position) {
    thread_local std::array<Remembered, SLOTS> table{};
    const std::array<std::uint32_t, 3> key{std::bit_cast<std::uint32_t>(angles.x),
                                           std::bit_cast<std::uint32_t>(angles.y),
                                           std::bit_cast<std::uint32_t>(angles.z)};
    Remembered& r = table[slot_of(key)];
    if (!r.set || r.key != key) {
        const Mat4 fresh = Build(angles, {});
        r = {key, true, {fresh[0], fresh[1], fresh[2]}};
    }
    return {r.rows[0], r.rows[1], r.rows[2], std::array<float, 4>{position.x, position.y, position.z, 1.0f}};
}

}  // namespace

Mat4 placed_turn(Vec3 angles, Vec3 position) { return remembered<rotation_from_angles_b>(angles, position); }

Mat4 placed_turn_zyx(Vec3 angles, Vec3 position) { return remembered<rotation_from_angles>(angles, position); }

}  // namespace gw::objects
