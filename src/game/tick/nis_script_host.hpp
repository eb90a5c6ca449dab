// The script access that guards and level objects use: the keyed script
// instances of the level's script record, one handle per instance slot.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/objects/script_host.hpp"

namespace gw::ai {
struct Drones;
class WorldAccess;
}  // namespace gw::ai

namespace gw::script {

class ScriptRunner;

class NisScriptHost final : public objects::ScriptHost {
public:
    NisScriptHost(ai::Drones& d, ai::WorldAccess& world, ScriptRunner* runner = nullptr)
        : d_(d), world_(world), runner_(runner) {}

    // Stops the instance and frees its slot.
    void release(std::uint64_t handle) override;
    // Starts an instance of the keyed script (not persistent).
    std::optional<std::uint64_t> spawn(std::uint32_t script, const Mat4& transform) override;
    // Starts one with `flag` as its persistent bit.
    std::optional<std::uint64_t> find(std::uint32_t script, const Mat4& transform, std::uint8_t flag) override;
    // The instance's status word; 0 for an empty slot or an index beyond the list.
    std::uint32_t arrived(std::uint64_t handle) override;
    // One step; the positions are dropped.
    void run(std::uint64_t handle, Channels& channels, std::uint32_t source) override;
    std::vector<Vec3> run_reporting(std::uint64_t handle, Channels& channels, std::uint32_t source) override;
    // Not empty, started, and either not finished or persistent.
    bool playing(std::uint64_t handle) override;
    std::optional<Progress> progress(std::uint64_t handle) override;

private:
    ai::Drones& d_;
    ai::WorldAccess& world_;
    ScriptRunner* runner_;
};

}  // namespace gw::script
