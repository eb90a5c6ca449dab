// Gun scripts and a level's sound table made in memory for the player's weapon
// tests: scripts with a frame count and their steps (sound starts and stops,
// sequence steps), and sound rows with chosen sounds marked looped. Inline,
// so the support library needs no simulation code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "formats/level/sequence.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/player/player_state.hpp"

namespace gw::test {

// A script step as the table stores it: a kind byte and its 16-bit values.
inline SequenceRecord gun_step(std::uint8_t kind, std::vector<std::uint16_t> values) {
    return {std::move(values), kind};
}
// Kind 1: start sound `sound` at frame `frame` (frames count from 1).
inline SequenceRecord sound_start(std::uint16_t frame, std::uint16_t sound) { return gun_step(1, {frame, sound}); }
// Kind 4 with 3 as its second value: stop sound `sound` at frame `frame`.
inline SequenceRecord sound_stop(std::uint16_t frame, std::uint16_t sound) { return gun_step(4, {frame, 3, sound}); }
// Kind 0: sequence `sequence` (its low 16 bits) plays over frames start to end.
inline SequenceRecord sequence_step(std::uint16_t start, std::uint16_t end, std::uint16_t sequence) {
    return gun_step(0, {start, end, sequence});
}

// Adds script `id` with `frames` frames and its steps in order.
inline void add_gun_script(player::GunScripts& scripts, std::uint32_t id, std::uint16_t frames,
                           std::vector<SequenceRecord> steps = {}) {
    SequenceTable t;
    t.id = id;
    t.value = frames;
    t.records = std::move(steps);
    scripts[id] = std::move(t);
}

// A sound table of `size` rows, every row zero except the looped mark (byte 16
// set to 1) on the listed sounds that lie inside it.
inline std::vector<ai::SoundRow> sound_table(std::size_t size, std::initializer_list<std::uint32_t> looped = {}) {
    std::vector<ai::SoundRow> rows(size);
    for (const std::uint32_t id : looped)
        if ((id & 0xFFFFFu) < size) rows[id & 0xFFFFFu].flags0 = 1;
    return rows;
}

}  // namespace gw::test
