// A level's worth of script state around one main player: the script table,
// the scene, the channels, the fake world and the sub-players.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/script/script_player.hpp"
#include "support/game/script/script_world_fake.hpp"
#include "support/script/script_asm.hpp"

namespace gw::test {

struct ScriptRig {
    objects::ScriptTable scripts;
    script::ScriptScene scene;
    Channels channels;
    FakeScriptWorld world;
    script::SubPlayers subs;
    script::ScriptPlayer player;
    std::vector<script::ScriptEvent> events;
    std::uint32_t frame = 100;

    std::shared_ptr<const NisScript> add(std::uint32_t id, const ScriptFile& file) {
        auto s = std::make_shared<const NisScript>(file.parse(id));
        scripts.entries[id] = s;
        return s;
    }
    // A main player of script `id`: playing, not looping, player number 1.
    script::ScriptPlayer& start(std::uint32_t id, std::uint8_t state = script::STATE_PLAYING,
                                std::uint16_t control = 0) {
        player = script::new_sub_player(scripts.entries.at(id), script::ScriptPlayer{});
        player.depth = 0;
        player.number = 1;
        player.state = state;
        player.control = control;
        return player;
    }
    script::ScriptContext context() { return {subs, scripts, scene, channels, world, frame}; }
    // One tick; the events of this tick.
    std::vector<script::ScriptEvent>& tick() {
        events.clear();
        script::run_level_script(player, subs, scripts, scene, channels, world, frame, events);
        ++frame;
        return events;
    }
    std::vector<std::uint32_t> tags() const {
        std::vector<std::uint32_t> t;
        for (const auto& e : events) t.push_back(e.tag());
        return t;
    }
};

// A script of one length with the given streams and keys.
inline ScriptFile script_of(std::uint16_t length, std::vector<ScriptAsm> streams, std::vector<ScriptKey> keys = {},
                            std::uint16_t loop_start = 0) {
    ScriptFile f;
    f.length = length;
    f.loop_start = loop_start;
    for (const ScriptAsm& a : streams) f.streams.push_back({1, 0, a.bytes()});
    f.keys = std::move(keys);
    return f;
}

}  // namespace gw::test
