/*
 * Sets up a level's alert watch and music director from the map tables, replacing whatever the two
 * held before.
 */
#include "game/tick/level_sound_entry.hpp"

#include <utility>

#include "game/tick/tick.hpp"

namespace gw::ai {

void apply_level_sound_entry(MusicDirector& director, AlertWatch& watch, std::int32_t level, std::vector<MapMusic> maps,
                             std::span<const MapDroneDataEntry> rows) {
    watch = AlertWatch::from_rows(rows, level);
    director = MusicDirector::create(std::move(maps));
    // The cues must be written after the director is replaced, or the assignment would overwrite
    // them.
    director.music_cues[0] = level;
    director.music_cues[1] = 1;
}

void apply_level_sound_entry(Drones& d, const MapTables& tables) {
    std::vector<MapMusic> maps;
    maps.reserve(tables.music.size());
    // Converted into a fresh list that is then moved into the director, so the tables stay
    // unchanged.
    for (const MapMusicEntry& entry : tables.music) maps.push_back(MapMusic::from_entry(entry));
    apply_level_sound_entry(d.music_director, d.alert_watch, static_cast<std::int32_t>(d.level_id), std::move(maps),
                            tables.drones);
}

}  // namespace gw::ai
