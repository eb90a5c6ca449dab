// The manager's frame step: which voices ended, how its levels move, what
// each item does next (hold, cut-scene pause and fade, sequences, scatters,
// repeats), the pitch and gains of every sounding voice, and the removal of
// killed items with their key-offs. Also the game pause and the two stops.
#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "audio/sound_log.hpp"
#include "audio/sound_system.hpp"
#include "audio/wrapping.hpp"

namespace gw::audio {
namespace {

// Moves level one step towards target, with its own step size for each direction, and lands
// exactly on target instead of swinging around it: from 3 towards 0 with a down step of 4 the
// result is 0, not -1.
std::int32_t toward(std::int32_t level, std::int32_t target, std::int32_t up, std::int32_t down) {
    if (level < target) return std::min(level + up, target);
    if (level > target) return std::max(level - down, target);
    return level;
}

}  // namespace

void SoundSystem::kill(SoundItem& item, std::string reason) {
    // The first reason stands: an item killed by a stop whose voice then
    // ends in the same step was still stopped.
    if (item.killed) return;
    item.killed = true;
    item.end_reason = std::move(reason);
}

// Silences an item without giving up its voices: the slots keep their link and pitch, so the next
// pass of step_items that reaches the item writes the real pitch and gains back. The partner of a
// pair is in no item's voices and has to be reached through the main slot.
void SoundSystem::mute_item(std::vector<MixCommand>& batch, const SoundItem& item) const {
    for (const std::optional<std::uint32_t>& v : item.voices) {
        if (!v || *v >= VOICE_COUNT || voice_slots[*v].link == VoiceSlot::FREE) continue;
        batch.emplace_back(MixCommand::SetVoice{.voice = *v, .pitch = 0, .volume_left = 0.0f, .volume_right = 0.0f});
        if (voice_slots[*v].link == VoiceSlot::PAIR_MAIN)
            batch.emplace_back(MixCommand::SetVoice{
                .voice = voice_slots[*v].partner, .pitch = 0, .volume_left = 0.0f, .volume_right = 0.0f});
    }
}

// The order of the stages matters. End reports come first so that the item pass sees which voices
// are finished, the levels move next so that this step's gains use them, and killed items leave
// only after the pass, which keeps its indices valid. Returns the reverb level as a fraction.
float SoundSystem::step_items(std::vector<MixCommand>& batch, std::span<const std::uint32_t> ended) {
    for (const std::uint32_t v : ended) {
        if (v >= VOICE_COUNT || voice_slots[v].link == VoiceSlot::FREE) continue;
        VoiceSlot& slot = voice_slots[v];
        if (sound_log_on()) {
            const auto owner = std::ranges::find_if(items, [v](const SoundItem& it) {
                return std::ranges::find(it.voices, std::optional<std::uint32_t>(v)) != it.voices.end();
            });
            const std::string who = owner == items.end()
                                        ? std::string("no item")
                                        : fmt::format("item {:#x} handle {} after {} updates held {}",
                                                      owner->sound_id, owner->handle, owner->age, owner->hold_frames > 0);
            sound_log(fmt::format("[snd] f{} end flag voice {} fresh {} -> {}", frame_number, v, slot.fresh, who));
        }
        // A voice keyed on in this frame cannot have ended yet: the report is
        // of the sound that had the id before.
        if (!slot.fresh) slot.active = false;
    }
    for (VoiceSlot& slot : voice_slots)
        if (slot.link != VoiceSlot::FREE) slot.fresh = false;

    // The load left by admissions fades by a tenth per step, 100 going to 90, 81, 72. Truncation
    // takes the small values down to 0 as well.
    if (load > 0) load = static_cast<std::int32_t>(std::int64_t{load} * 9 / 10);
    // Duck and fade times are measured on this clock. It may wrap, so elapsed time is always taken
    // with wrap_sub and never by comparing two clock values.
    clock = wrap_add(clock, 17);
    reverb_level = toward(reverb_level, reverb_target, 16, 4);
    zone_volume = toward(zone_volume, zone_volume_target, 4, 4);

    {
        const std::int32_t e = wrap_sub(clock, duck_start);
        const bool expired = e > duck_time && e >= -1073741824;
        // The remaining distance in 1/1024 parts. Each step covers a sixth of it while the duck
        // lasts and a fifteenth once it has expired. From 100 towards 40, d is -61440, a sixth is
        // -10240, and the level drops by 10 to 90.
        const std::int64_t d = (std::int64_t{duck_target} - duck_level) * 1024;
        if (d != 0) {
            std::int64_t step = (d / (expired ? 15 : 6)) >> 10;
            // Close to the target a rising step rounds to 0 (5 to go gives 5120 / 6 = 853, shifted
            // to 0), and without this minimum the level would never arrive.
            if (step == 0) step = d > 0 ? 1 : -1;
            duck_level = static_cast<std::int32_t>(duck_level + step);
        }
        // The step above was computed with the old target, so the way back to 100 begins in the
        // next step.
        if (expired) duck_target = 100;
    }

    if (fade_state != 0) {
        // The level follows from the elapsed time rather than from the previous level: 5 per clock
        // unit is 85 per step, so a full fade takes 118 steps. The clock has already advanced
        // here, so a fade in that began at its previous value starts at 85 and is not taken for
        // finished by the test for less than 1.
        const std::int64_t e = wrap_sub(clock, fade_start);
        std::int64_t level = fade_state == 1 ? 10000 - 5 * e : 5 * e;
        if (level < 1) {
            master_fade = 0;
            fade_state = 0;
            level = 0;
        } else if (level < 10000) {
            master_fade = static_cast<std::int32_t>(level);
        } else {
            master_fade = 10000;
            fade_state = 0;
            level = 10000;
        }
        if (fade_also_music != 0) music_fade = static_cast<std::int32_t>(level);
    }

    if (cutscene_skipped) {
        // The elapsed time is 17 in the next step, which is past a duck time of 0, so a running
        // duck expires there.
        duck_time = 0;
        duck_start = clock;
        for (SoundItem& it : items)
            if (it.started_in_cutscene) it.cutscene_fading = true;
    }

    for (SoundItem& it : items) it.passes_this_frame = 0;

    // The index moves on only at the end of the body, because a repeating item that was just
    // readmitted gets a second pass in the same step.
    for (std::size_t i = 0; i < items.size();) {
        SoundItem& it = items[i];
        if (it.paused) {
            ++i;
            continue;
        }
        const SfxDef& def = *it.definition;
        if (cutscene_playing && def.cutscene_pause != 0) {
            // One mute on entering the pause is enough, since a paused item leaves the loop before
            // any gains are written.
            if (!it.cutscene_paused) mute_item(batch, it);
            it.cutscene_paused = true;
        } else {
            it.cutscene_paused = false;
        }
        // The hold runs on during a cut-scene pause, as it is counted before that check. Reaching
        // 0 with commands still stored means no play took the item over; play zeroes the hold and
        // empties the list together, so a taken item is not killed here.
        if (it.hold_frames > 0) {
            --it.hold_frames;
            if (it.hold_frames == 0 && !it.held_commands.empty()) {
                it.held_commands.clear();
                kill(it, "precache-expired");
            }
        }
        if (it.cutscene_paused) {
            ++i;
            continue;
        }
        if (it.cutscene_fading) {
            it.item_volume -= 5;
            // Starting from 100, the volume reaches 0 after 20 steps and the item is killed in the
            // 21st.
            if (it.item_volume < 0) {
                it.item_volume = 0;
                kill(it, "nis-quit-fade");
            }
        }
        ++it.age;
        ++it.passes_this_frame;

        const auto sounding = [this, &it](std::size_t s) {
            const std::optional<std::uint32_t> v = it.voices[s];
            if (!v || *v >= VOICE_COUNT) return false;
            const VoiceSlot& slot = voice_slots[*v];
            // A looping voice counts as sounding even after an end report, so an item on one does
            // not finish by itself and has to be killed.
            return slot.link != VoiceSlot::FREE && (slot.active || slot.loop);
        };
        // Frees the slots of a voice that has ended, partner included. No key-off is sent, unlike
        // in the removal below, which may cut a voice still sounding.
        const auto clear = [this, &it](std::size_t s) {
            const std::optional<std::uint32_t> v = std::exchange(it.voices[s], std::nullopt);
            if (!v || *v >= VOICE_COUNT) return;
            VoiceSlot& slot = voice_slots[*v];
            if (slot.link == VoiceSlot::PAIR_MAIN && slot.partner < VOICE_COUNT)
                voice_slots[slot.partner].link = VoiceSlot::FREE;
            slot.link = VoiceSlot::FREE;
        };

        bool again = false;
        const auto variant = [&def](std::uint32_t v) -> const SfxVariant* {
            return v < def.variants.size() ? &def.variants[v] : nullptr;
        };
        if (def.sequence == 0) {
            if (it.hold_frames <= 0 && !sounding(0)) {
                clear(0);
                again = item_finished(batch, i);
            }
        } else if (def.scatter == 0) {
            if (it.hold_frames <= 0 && !sounding(0)) {
                clear(0);
                if (it.sequence_remaining == 0) {
                    again = item_finished(batch, i);
                } else {
                    // The test uses the value before the decrement: a delay of 0 starts the next
                    // variant in this step, a delay of 2 in the third.
                    const std::int32_t old = it.delays[0]--;
                    if (old <= 0) {
                        // The order is consumed from its back. admit has already started the last
                        // entry, so the count drops before it is used as an index, and 0 left
                        // means that entry 0 has been played.
                        --it.sequence_remaining;
                        if (it.sequence_remaining < it.variant_order.size())
                            if (const SfxVariant* next = variant(it.variant_order[it.sequence_remaining]))
                                start_variant(batch, i, *next, 0);
                        items[i].delays[0] = def.delay_min + random.below(def.delay_max - def.delay_min);
                    }
                }
            }
        } else {
            bool started = false;
            bool busy = false;
            const std::size_t n =
                std::min({static_cast<std::size_t>(std::max<std::int64_t>(def.variant_count, 0)), ITEM_SUB_SLOTS,
                          it.variant_order.size()});
            for (std::size_t s = 0; s < n; ++s) {
                // A scatter delay is also the state of its sub-slot: positive is still waiting, 0
                // starts now, and -1 has had its turn, even if the start failed.
                if (it.delays[s] == 0) {
                    if (const SfxVariant* next = variant(it.variant_order[s])) start_variant(batch, i, *next, s);
                    it.delays[s] = -1;
                    started = true;
                } else if (it.delays[s] < 0) {
                    if (sounding(s))
                        busy = true;
                    else
                        clear(s);
                } else {
                    --it.delays[s];
                    busy = true;
                }
            }
            // A scatter is finished only in a step where no sub-slot started, waited or sounded.
            if (!started && !busy) again = item_finished(batch, i);
        }

        SoundItem& now = items[i];
        // Done in every pass, because the listener and the item may both have moved since the last
        // one.
        place_item(now);
        for (std::size_t s = 0; s < ITEM_SUB_SLOTS; ++s) {
            const std::optional<std::uint32_t> v = now.voices[s];
            if (!v || *v >= VOICE_COUNT || voice_slots[*v].link == VoiceSlot::FREE) continue;
            const VoiceSlot& slot = voice_slots[*v];
            const auto [l, r, rear] = voice_gains(now, s);
            const auto pitch = static_cast<std::uint32_t>(slot.pitch);
            batch.emplace_back(MixCommand::SetVoice{.voice = *v, .pitch = pitch, .volume_left = l, .volume_right = r});
            if (slot.link == VoiceSlot::PAIR_MAIN)
                batch.emplace_back(MixCommand::SetVoice{
                    .voice = slot.partner, .pitch = pitch, .volume_left = rear, .volume_right = stereo != 0 ? -rear : rear});
        }
        if (!again) ++i;
    }

    std::vector<SoundItem> kept;
    kept.reserve(items.size());
    for (SoundItem& it : items) {
        if (!it.killed) {
            kept.push_back(std::move(it));
            continue;
        }
        if (sound_log_on())
            sound_log(fmt::format("[snd] f{} kill {:#x} handle {} why {} after {} updates", frame_number, it.sound_id,
                                  it.handle, it.end_reason.empty() ? std::string("?") : it.end_reason, it.age));
        for (std::optional<std::uint32_t>& sub : it.voices) {
            const std::optional<std::uint32_t> v = std::exchange(sub, std::nullopt);
            if (!v || *v >= VOICE_COUNT) continue;
            VoiceSlot& slot = voice_slots[*v];
            // The link is taken and freed in one go, so a slot that is already free gets no
            // key-off.
            const std::int32_t link = std::exchange(slot.link, VoiceSlot::FREE);
            if (link == VoiceSlot::FREE) continue;
            batch.emplace_back(MixCommand::KeyOff{*v});
            if (link == VoiceSlot::PAIR_MAIN && slot.partner < VOICE_COUNT) {
                batch.emplace_back(MixCommand::KeyOff{slot.partner});
                voice_slots[slot.partner].link = VoiceSlot::FREE;
            }
        }
    }
    items = std::move(kept);

    live.clear();
    for (const SoundItem& it : items) live.emplace_back(it.sound_id, it.handle);

    // A voice keyed on by this step reaches the shadow before its next tick,
    // so an end reported then is its own: only the key-ons of plays between
    // two steps stay fresh into the next step. Without this a sequence, a
    // scatter or a repeat whose sample is shorter than a frame would wait
    // forever on a voice whose end was ignored.
    for (VoiceSlot& slot : voice_slots)
        if (slot.link != VoiceSlot::FREE) slot.fresh = false;

    // A full level of 100 becomes 80, then 13106 of 16383, just under 0.8.
    const std::int32_t level = static_cast<std::int32_t>(std::int64_t{reverb_level * 80 / 100} * 16383 / 100);
    return static_cast<float>(level) / 16383.0f;
}

// Ends an item or starts it again, and returns true when the caller should run the same index once
// more. The pass count limits this to one extra pass per step, which keeps the caller's loop
// finite. When admit refuses, it has already killed the item.
bool SoundSystem::item_finished(std::vector<MixCommand>& batch, std::size_t index) {
    SoundItem& it = items.at(index);
    if (it.definition->repeat == 0) {
        kill(it, "sample-ended");
        return false;
    }
    const std::int32_t old = it.delays[0]--;
    if (old < 1 && admit(batch, index)) return items[index].passes_this_frame < 2;
    return false;
}

void SoundSystem::set_paused(bool paused) {
    std::vector<MixCommand> list;
    if (paused != paused_) {
        paused_ = paused;
        for (SoundItem& it : items) {
            it.paused = paused;
            // Only pausing sends voice commands. After resuming, the next step restores pitch and
            // gains.
            if (paused) mute_item(list, it);
        }
    }
    if (mirror_sink) mirror_sink->append(list);
    voice_shadow.apply(list);
    if (output) {
        output->set_music_paused(paused);
        // The batch is moved away here, so the mirror and the shadow must read it first.
        output->send_batch(std::move(list));
    }
}

void SoundSystem::stop_music() {
    music_stream.reset();
    music_commands_.clear();
    const MixCommand clear = MixCommand::MusicClear{};
    if (mirror_sink) mirror_sink->append({&clear, 1});
    if (output) output->send(clear);
}

void SoundSystem::stop_all() {
    stop_music();
    // kill only marks the items. The removal pass of step_items sends the key-offs, and it ignores
    // the pause flag, so paused items go too.
    for (SoundItem& it : items) kill(it, "remove");
    finish_frame({});
}

}  // namespace gw::audio
