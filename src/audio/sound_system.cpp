#include "audio/sound_system.hpp"

#include <algorithm>
#include <utility>

namespace gw::audio {

void SoundSystem::add_primary_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples) {
    add_bank(key, std::move(bank), std::move(samples));
    if (!primary_key_) primary_key_ = key;
}

void SoundSystem::add_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples) {
    banks_.insert_or_assign(key, Bank{std::move(bank), std::move(samples)});
}

void SoundSystem::set_streams(std::vector<StreamLutEntry> table,
                              std::shared_ptr<const std::vector<std::uint8_t>> data) {
    streams_ = Streams{std::move(table), std::move(data)};
}

void SoundSystem::request_music(std::uint32_t key) {
    if (std::ranges::find(music_keys_, key) != music_keys_.end()) pending_music_ = key;
}

void SoundSystem::remove() {
    marked_for_removal_ += live_items_;
    ++removals_;
}

void SoundSystem::update(FrameSound frame) {
    if (frame.zone) {
        if (frame.zone->type == ZONE_EFFECT_OFF) {
            zone_effect_off_ = true;
        } else {
            zone_effect_off_ = false;
            zone_level_ = std::clamp(frame.zone->type, 0, 100);
        }
        zone_factor_ = frame.zone->strong ? 50 : 100;
    }
    ++updates_;
    last_frame_ = FrameRecord{std::move(frame), std::exchange(music_commands_, {}), cutscene_skip_, cutscene_playing_};
}

}  // namespace gw::audio
