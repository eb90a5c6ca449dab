// The level's sound entry: the alert watch's settings from the level's row of
// the executable's drone data (or the defaults), and a music director made
// from the music records, cued to start the level's music.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/exe/exe_tables.hpp"
#include "game/ai/senses/alert_watch.hpp"
#include "game/tick/music_director.hpp"

namespace gw::ai {

struct Drones;

// Replaces both: the watch takes the first row of `level` (its values, else
// 8, 25.0 and 2) and keeps that row and the first row of level -99 as the
// copies its commands restore; the new director holds `maps` and is cued
// with the level and marked ready, so its first step starts the level's music.
void apply_level_sound_entry(MusicDirector& director, AlertWatch& watch, std::int32_t level, std::vector<MapMusic> maps,
                             std::span<const MapDroneDataEntry> rows);

// The same for the simulation's level, from the executable's tables as read.
void apply_level_sound_entry(Drones& d, const MapTables& tables);

}  // namespace gw::ai
