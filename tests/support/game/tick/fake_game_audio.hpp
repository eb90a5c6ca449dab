// The application's game-audio step as the simulation sees it, with a music
// player that switches tracks at once: it drains the director's commands,
// reports the playing track back, and passes the hold flag in.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/ai/senses/alert_watch.hpp"
#include "game/tick/level_sound_entry.hpp"
#include "game/tick/music_director.hpp"

namespace gw::test {

struct FakeGameAudio {
    std::uint32_t loaded_bank = 0;  // a start command plays only with this bank
    std::uint32_t playing = 0;      // 0: no music
    std::uint32_t next_track = 0;
    std::uint8_t next_flag = 0;
    bool has_next = false;
    std::uint8_t transition = 2;  // the last cut value of the frame; 2 when there was none
    bool hold = false;            // what the music player asks the director to wait for
    bool suspended = false;       // handed on from the director
    bool cue5_running = false;
    std::vector<ai::MusicCommand> seen;  // every command drained, in order

    // One sound step after the scene step.
    void step(ai::MusicDirector& director, std::uint32_t& reported_track) {
        transition = 2;
        for (const ai::MusicCommand& c : std::exchange(director.commands, {})) {
            seen.push_back(c);
            if (c.kind == ai::MusicCommand::START) {
                if (c.a == loaded_bank) playing = c.b;
            } else if (c.kind == ai::MusicCommand::TRACK) {
                next_track = c.a;
                next_flag = c.flag;
                has_next = true;
            } else if (c.kind == ai::MusicCommand::CUT) {
                transition = c.flag;
            }
        }
        if (has_next) {
            playing = next_track;
            has_next = false;
        }
        reported_track = playing;
        director.hold = hold;
        suspended = director.suspended;
        cue5_running = director.cue5_timer > 0;
    }
};

}  // namespace gw::test
