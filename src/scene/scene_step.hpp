// The scene's sound system as the tick sees it: every tick the music
// commands that the simulation appended since the last hand-over reach it
// once, in order. The log itself stays whole for the life of the level.
#pragma once

#include <cstdint>
#include <span>

#include "game/tick/music_director.hpp"

namespace gw::scene {

struct Scene;

class GameAudio {
public:
    virtual ~GameAudio() = default;

    // How many records of the music log this sound system has been handed.
    std::uint64_t music_cursor = 0;

    // Once per tick, after the tick: `fresh` holds the music commands that
    // are new since the last call (possibly none). The scene's music log is
    // out of the scene for the length of the call.
    virtual void step(Scene& scene, std::span<const ai::MusicCommand> fresh) = 0;
};

}  // namespace gw::scene
