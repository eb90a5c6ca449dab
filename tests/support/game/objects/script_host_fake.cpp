/*
 * Logs each call as text and answers from the test's tables, with run() advancing the per-handle
 * counts that arrived() and playing() compare against.
 */
#include "support/game/objects/script_host_fake.hpp"

#include <fmt/format.h>

namespace gw::test {

std::optional<std::uint64_t> RecordingScriptHost::spawn(std::uint32_t model, const Mat4&) {
    calls.push_back(fmt::format("spawn {:#x}", model));
    // An empty entry uses up its turn like a handle does.
    return next_spawn_ < spawn_results.size() ? spawn_results[next_spawn_++] : std::nullopt;
}

void RecordingScriptHost::run(std::uint64_t handle, Channels&, std::uint32_t) {
    calls.push_back(fmt::format("run {}", handle));
    ++runs[handle];
}

std::uint32_t RecordingScriptHost::arrived(std::uint64_t handle) {
    calls.push_back(fmt::format("arrived {}", handle));
    const auto at = arrive_after_runs.find(handle);
    // With a threshold of 2 the answer is 0 after one run and 1 from the second on. A handle
    // without an entry never arrives.
    return at != arrive_after_runs.end() && runs[handle] >= at->second ? 1u : 0u;
}

bool RecordingScriptHost::playing(std::uint64_t handle) {
    calls.push_back(fmt::format("playing {}", handle));
    const auto at = play_runs.find(handle);
    // With a limit of 2 this is true after zero or one run and false from the second on.
    return at != play_runs.end() && runs[handle] < at->second;
}

void RecordingScriptHost::release(std::uint64_t handle) { calls.push_back(fmt::format("release {}", handle)); }

}  // namespace gw::test
