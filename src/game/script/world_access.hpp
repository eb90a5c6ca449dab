// The world-access interface of the script player: what a script may ask of
// the animated objects and actors it binds. Kept apart from the guard tick so
// that the script records can sit inside the guard system's state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"

namespace gw::ai {

struct SoundSpan {
    std::uint32_t a = 0, b = 0;
};

struct ObjectSphere {
    float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
};

// The world-access interface of the script player, operations 0 to 10 in
// order (operation 9 is operation 1 again).
class WorldAccess {
public:
    virtual ~WorldAccess() = default;
    virtual std::optional<std::uint16_t> anim_frames(std::uint32_t /*object*/) { return std::nullopt; }  // 0
    // The list stored for an id, read only; none for an id without one.
    // Operations 1 and 9 both ask this.
    virtual std::optional<std::span<const std::uint32_t>> id_list(std::uint32_t /*id*/) {
        return std::nullopt;
    }  // 1, 9
    virtual std::optional<Mat4> anim_parent_matrix(std::uint32_t /*value*/, std::uint32_t /*object*/,
                                                   float /*frames*/) {
        return std::nullopt;
    }  // 2
    virtual std::optional<Mat4> anim_matrix(std::uint32_t /*value*/, std::uint32_t /*object*/, float /*frame*/) {
        return std::nullopt;
    }  // 3
    virtual std::vector<std::uint32_t> anim_cue_sounds(std::uint32_t /*object*/, std::int32_t /*from*/,
                                                       std::int32_t /*to*/) {
        return {};
    }  // 4
    virtual std::vector<SoundSpan> anim_sound_spans(std::uint32_t /*object*/, std::int32_t /*from*/,
                                                    std::int32_t /*to*/) {
        return {};
    }  // 5
    virtual std::optional<std::vector<std::uint8_t>> anim_foot_codes(std::uint32_t /*object*/, std::int32_t /*from*/,
                                                                     std::int32_t /*to*/) {
        return std::nullopt;
    }  // 6
    virtual std::optional<Mat4> bone_matrix(std::uint32_t /*value*/, std::uint32_t /*object*/, float /*frames*/,
                                            std::uint32_t /*bone*/) {
        return std::nullopt;
    }                                                                                                     // 7
    virtual std::optional<ObjectSphere> object_sphere(std::uint32_t /*object*/) { return std::nullopt; }  // 8
    virtual bool sound_flag(std::uint32_t /*sound*/) { return true; }                                     // 10

    static WorldAccess& neutral();
};

}  // namespace gw::ai
