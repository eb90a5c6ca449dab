// The cut-scene system's character instances as the space missiles drive them.
// The guards' tick hands its implementation down; a handle is an instance index.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"

namespace gw::objects {

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Creates or finds an instance of `model` at `transform`; none when it cannot.
    virtual std::optional<std::uint64_t> spawn(std::uint32_t model, const Mat4& transform) = 0;
    // One tick of the instance's script and animation.
    virtual void run(std::uint64_t handle, Channels& channels, std::uint32_t source) = 0;
    // Not 0 once the instance reached the end of its path; 0 for a free or unknown handle.
    virtual std::uint32_t arrived(std::uint64_t handle) = 0;
    // Live, visible, and not ended unless it loops; false for a free or unknown handle.
    virtual bool playing(std::uint64_t handle) = 0;
    // Frees the slot and lets its pending script events run once; unknown handles are ignored.
    virtual void release(std::uint64_t handle) = 0;

    // Where a script is played from, and how far it got.
    struct Progress {
        std::uint8_t state = 0;  // the player's state bits
        float time = 0.0f;
        std::uint32_t length = 0;  // the script's length
    };
    // Starts the keyed script at `transform`; `flag` 1 keeps the instance
    // playing once its script has ended (its persistent bit).
    virtual std::optional<std::uint64_t> find(std::uint32_t script, const Mat4& transform, std::uint8_t /*flag*/) {
        return spawn(script, transform);
    }
    // One tick of the script; the points it reported during it, in order.
    virtual std::vector<Vec3> run_reporting(std::uint64_t handle, Channels& channels, std::uint32_t source) {
        run(handle, channels, source);
        return {};
    }
    // None for a free or unknown handle.
    virtual std::optional<Progress> progress(std::uint64_t /*handle*/) { return std::nullopt; }
};

}  // namespace gw::objects
