// A cut-scene host that records every call the missiles make and answers from
// tables the test sets: which handle a spawn returns, when an instance has
// arrived and how long it keeps playing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/objects/script_host.hpp"

namespace gw::test {

class RecordingScriptHost final : public objects::ScriptHost {
public:
    // Handed out by spawn in turn; none once the list is used up.
    std::vector<std::optional<std::uint64_t>> spawn_results;
    // arrived() answers not 0 from this many runs of the handle on.
    std::map<std::uint64_t, std::uint32_t> arrive_after_runs;
    // playing() answers true until this many runs of the handle.
    std::map<std::uint64_t, std::uint32_t> play_runs;

    std::vector<std::string> calls;  // "spawn 7", "run 3", "arrived 3", "playing 3", "release 3"
    std::map<std::uint64_t, std::uint32_t> runs;

    std::optional<std::uint64_t> spawn(std::uint32_t model, const Mat4& transform) override;
    void run(std::uint64_t handle, Channels& channels, std::uint32_t source) override;
    std::uint32_t arrived(std::uint64_t handle) override;
    bool playing(std::uint64_t handle) override;
    void release(std::uint64_t handle) override;

private:
    std::size_t next_spawn_ = 0;
};

}  // namespace gw::test
