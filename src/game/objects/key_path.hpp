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

// What the rotation blend of two neighbouring keys needs that does not depend
// on the sample's fraction: the pair it was made from, their dot product, and
// for a spherical blend the angle and the reciprocal of its sine.
struct KeyBlend {
    Quat qa, qb;
    float dot = 0.0f;
    float theta = 0.0f;
    float inv_sin = 0.0f;
    bool spherical = false;
};

struct KeyPath {
    static constexpr std::size_t KEY_SIZE = 28;

    std::vector<PathKey> keys;
    // One entry per neighbouring pair, made by `prepare`. An entry is used only
    // while its pair still equals the keys; a path without them computes the
    // blend in full, with the same result.
    std::vector<KeyBlend> blends{};
    // The path as a view follows it: its number among the level's paths, the
    // frames one run takes, and set when the view looks at its target rather
    // than along the path.
    std::uint16_t id = 0;
    std::uint16_t frame_count = 0;
    std::uint8_t look_at = 0;

    // Fills `blends` for the current keys.
    void prepare();

    // A key-path block: whole 28-byte groups of position x, y, z then rotation
    // x, y, z, w; trailing bytes are ignored. The result is prepared.
    static KeyPath read_keys(std::span<const std::uint8_t> block);

    // The transform at key number t (key k is element k - first), clamped to
    // [first, last]; smoothing blends positions over four keys. None when
    // first >= last, or when the range asks for more keys than the path holds.
    std::optional<Mat4> sample(std::uint16_t first, std::uint16_t last, float t, bool smooth) const;
};

// The pair's fixed part of `quat_slerp`, and the blend at fraction s from it:
// bit for bit the result of quat_slerp(qa, qb, s).
KeyBlend key_blend(Quat qa, Quat qb);
Quat blend_rotation(const KeyBlend& blend, float s);

}  // namespace gw::objects
