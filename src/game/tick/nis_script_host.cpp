/*
 * Adapts the script interface to the level's instance list: a handle is simply an index into
 * `d_.script_instances`. Starting, stepping and stopping go to NisScripts, while the queries read
 * the slot directly after checking the index and whether the slot is empty.
 */
#include "game/tick/nis_script_host.hpp"

#include "game/tick/tick.hpp"
#include "game/tick/nis_scripts.hpp"

namespace gw::script {

void NisScriptHost::release(std::uint64_t handle) { objects::NisScripts::stop_instance(d_, handle, runner_); }

std::optional<std::uint64_t> NisScriptHost::spawn(std::uint32_t script, const Mat4& transform) {
    return find(script, transform, 0);
}

std::optional<std::uint64_t> NisScriptHost::find(std::uint32_t script, const Mat4& transform, std::uint8_t flag) {
    const auto [started, index] = objects::NisScripts::start_instance(d_, script, transform, flag);
    // Success has to be read from the flag, since index 0 is a valid handle.
    if (!started) return std::nullopt;
    return index;
}

std::uint32_t NisScriptHost::arrived(std::uint64_t handle) {
    if (handle >= d_.script_instances.size() || d_.script_instances[handle].empty()) return 0;
    return d_.script_instances[handle].status;
}

void NisScriptHost::run(std::uint64_t handle, Channels& channels, std::uint32_t source) {
    run_reporting(handle, channels, source);
}

// The caller's channels and source go unused; time comes from `d_.frame`.
std::vector<Vec3> NisScriptHost::run_reporting(std::uint64_t handle, Channels& /*channels*/, std::uint32_t /*source*/) {
    // The instances run on the record's own channels and clock.
    return objects::NisScripts::run_instance(d_, handle, world_, d_.frame, runner_);
}

bool NisScriptHost::playing(std::uint64_t handle) {
    return handle < d_.script_instances.size() && d_.script_instances[handle].runs();
}

std::optional<objects::ScriptHost::Progress> NisScriptHost::progress(std::uint64_t handle) {
    if (handle >= d_.script_instances.size() || d_.script_instances[handle].empty()) return std::nullopt;
    const ScriptPlayer& p = *d_.script_instances[handle].player;
    // A player without a script reports an end time of 0.
    return Progress{p.state, p.time, p.script ? std::uint32_t{p.script->end_time} : 0u};
}

}  // namespace gw::script
