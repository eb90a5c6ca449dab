// The paths that doors, keyed-path objects, rotators and the helicopter move
// along: a few keys of rotation and position, sampled at a fractional key
// number. The rotation blend follows the console's arithmetic at the steps that
// decide where an object ends up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"

namespace gw::objects {

struct PathKey {
    Quat rotation;  // used as stored, not normalised
    Vec3 position;
    bool operator==(const PathKey&) const = default;
};

struct KeyPath {
    static constexpr std::size_t KEY_SIZE = 28;

    std::vector<PathKey> keys;

    // A key-path block: whole 28-byte groups of position x, y, z then rotation
    // x, y, z, w; trailing bytes are ignored.
    static KeyPath read_keys(std::span<const std::uint8_t> block);

    // The transform at key number t (key k is element k - first), clamped to
    // [first, last]; smoothing blends positions over four keys. None when
    // first >= last, or when the range asks for more keys than the path holds.
    std::optional<Mat4> sample(std::uint16_t first, std::uint16_t last, float t, bool smooth) const;
};

}  // namespace gw::objects
