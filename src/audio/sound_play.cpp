// Turning a play request into a sound item: finding its definition, taking
// over a held speech line, admitting the item by distance, voice budget and
// instance limit, and starting its variants on free voices with the drawn
// pitch, volume and pan. The random draws are part of the behaviour: their
// number and order decide every later sound, so each path below makes
// exactly the draws it documents.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "audio/sound_log.hpp"
#include "audio/sound_system.hpp"
#include "core/console_convert.hpp"
#include "formats/sound/vag.hpp"

namespace gw::audio {
namespace {

// The base pitch of a speech stream.
constexpr std::int32_t STREAM_PITCH = 0x759;
constexpr std::size_t MAX_OCCUPIED_SUB_SLOTS = 100;
// A partner voice of a stereo pair starts this much later, in seconds.
constexpr float PARTNER_DELAY = 0.0005f;

// A stereo pair counts once, because only its main voice is stored in the item.
std::size_t occupied_sub_slots(const SoundItem& item) {
    return static_cast<std::size_t>(std::ranges::count_if(item.voices, [](const auto& v) { return v.has_value(); }));
}

// The result counts steps: step_items and item_finished take one off per pass.
std::int32_t delay_draw(SoundRandom& random, const SfxDef& def) {
    return def.delay_min + random.below(def.delay_max - def.delay_min);
}

}  // namespace

// A 64-bit FNV-1a hash over the samples, low byte before high byte, so the result does not depend
// on the byte order of the machine. The loop start is not part of it.
std::uint64_t sample_digest(const Sample& sample) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::int16_t s : sample.samples) {
        const auto u = static_cast<std::uint16_t>(s);
        h = (h ^ (u & 0xFFu)) * 0x100000001b3ull;
        h = (h ^ (u >> 8)) * 0x100000001b3ull;
    }
    return h;
}

// Returns each position below the capped count exactly once, since every pick lands on an unmarked
// position and marks it.
std::vector<std::uint32_t> shuffled_order(SoundRandom& random, std::size_t count) {
    std::array<bool, MAX_SEQUENCE_VARIANTS> marked{};
    const std::size_t c = std::min(count, MAX_SEQUENCE_VARIANTS);
    // The first unmarked position at or after j; a walk past the table stays at its end.
    const auto unmarked_from = [&marked](std::size_t j) {
        while (j < MAX_SEQUENCE_VARIANTS && marked[j]) ++j;
        return j;
    };
    std::vector<std::uint32_t> order;
    order.reserve(c);
    for (std::size_t i = 0; i < c; ++i) {
        const std::int32_t k = random.below(static_cast<std::int32_t>(c - i));
        std::size_t j = 0;  // every walk starts at position 0, marked or not
        // Each step moves to the next unmarked position. With only position 0 marked, a draw of 0
        // and a draw of 1 both end on position 1. Changing the walk would change the order that a
        // given series of draws produces.
        for (std::int32_t n = 0; n < k; ++n) j = unmarked_from(j + 1);
        j = unmarked_from(j);
        if (j >= MAX_SEQUENCE_VARIANTS) j = MAX_SEQUENCE_VARIANTS - 1;
        marked[j] = true;
        order.push_back(static_cast<std::uint32_t>(j));
    }
    return order;
}

// Hands the hold time to play through a member, which play resets at once, so it applies to this
// one call. The item is held for 5 steps longer than asked.
int SoundSystem::precache(std::vector<MixCommand>& batch, std::uint32_t sound_id, std::int32_t frames) {
    precache_frames = frames + 5;
    return play(batch, sound_id, std::nullopt, 0, std::nullopt);
}

// Returns 0 when the sound was started or a held one was taken over, 1 when it is unknown, already
// held or refused, and 2 when the item list is full.
int SoundSystem::play(std::vector<MixCommand>& batch, std::uint32_t sound_id, std::optional<Vec3> position,
                      std::uint32_t handle, std::optional<std::pair<std::int32_t, std::int32_t>> distances) {
    // Taken before the lookup, so that a precache of an unknown id cannot leave its hold time to
    // the next play.
    const std::int32_t hold = std::exchange(precache_frames, 0);
    auto found = find_sfx_def(banks_, preferred_bank_, sound_id);
    if (!found) return 1;
    auto& [bank_key, def] = *found;

    const auto held = std::ranges::find_if(
        items, [sound_id](const SoundItem& i) { return i.sound_id == sound_id && i.hold_frames >= 1 && !i.killed; });
    if (held != items.end()) {
        // A second precache of a sound that is still held leaves the first one as it is.
        if (hold != 0) return 1;
        // The hold must go to 0 along with the emptied command list, or the countdown in
        // step_items would go on and the item would stay barred from finishing.
        held->hold_frames = 0;
        held->started_in_cutscene = cutscene_playing;
        std::vector<MixCommand> taken = std::exchange(held->held_commands, {});
        for (const MixCommand& c : taken) {
            const auto* on = std::get_if<MixCommand::KeyOn>(&c.op);
            if (on == nullptr || on->voice >= VOICE_COUNT) continue;
            VoiceSlot& slot = voice_slots[on->voice];
            if (slot.link == VoiceSlot::FREE) continue;
            if (sound_log_on() && !slot.active)
                sound_log(fmt::format("[snd] f{} takeover {:#x}: voice {} carried a stale end (cleared by the key-on)",
                                      frame_number, sound_id, on->voice));
            // The slot was claimed when the line was precached and may have been marked as ended
            // since then. It starts only now, so it counts as sounding, and as fresh so that the
            // next step ignores an end report for its voice.
            slot.active = true;
            slot.fresh = true;
        }
        if (sound_log_on())
            sound_log(fmt::format("[snd] f{} takeover {:#x} handle {} keys on {} voice(s)", frame_number, sound_id,
                                  handle, taken.size()));
        for (MixCommand& c : taken) batch.push_back(std::move(c));
        return 0;
    }

    // Only a sound with a single streamed variant, marked by a negative sample number, can be
    // held.
    if (hold != 0 && !(def->variant_count == 1 && !def->variants.empty() && def->variants[0].sample < 0)) return 1;
    // Tested after the takeover, which adds no item, so a held line can still start while the list
    // is full.
    if (items.size() >= MAX_SOUND_ITEMS) return 2;

    SoundItem item;
    item.definition = def;
    item.bank_key = bank_key;
    item.sound_id = sound_id;
    item.handle = handle;
    if (position)
        item.world_position = {saturate_i32(position->x * 1000.0f), saturate_i32(position->y * 1000.0f),
                               saturate_i32(position->z * 1000.0f)};
    item.effective_position = item.world_position;
    item.near_distance = def->near_distance;
    item.far_distance = def->far_distance;
    // Either distance can be overridden alone; -1 keeps the value from the definition.
    if (distances) {
        if (distances->first != -1) item.near_distance = distances->first;
        if (distances->second != -1) item.far_distance = distances->second;
    }
    item.item_volume = 100;
    item.hold_frames = hold;
    item.started_in_cutscene = cutscene_playing;
    // New items go to the front, so admit gets index 0, and the search for the lowest priority
    // meets the newest item first.
    items.insert(items.begin(), std::move(item));

    if (admit(batch, 0)) return 0;
    // A refused item is dropped here without key-offs. It holds no voices, because start_variant
    // claims slots only once nothing can fail any more.
    if (!items.empty() && items.front().killed) items.erase(items.begin());
    return 1;
}

// Admits a new item from play or restarts a repeating one from item_finished. The checks run from
// distance to voice budget to instance limit, and only an item that passes them all adds to the
// load, ducks the others and starts or schedules its variants. Each false return leaves the item
// killed, which both callers rely on. On a repeat, step_items has already freed the old slots, so
// forgetting the voices here loses none.
bool SoundSystem::admit(std::vector<MixCommand>& batch, std::size_t index) {
    SoundItem& me = items.at(index);
    const SfxDef& def = *me.definition;
    me.voices.fill(std::nullopt);
    load = std::min(load, 2000);
    me.killed = false;
    me.end_reason.clear();
    me.streamed = false;

    std::size_t others = 0;
    // Killed items still count until the removal pass takes them out, because they keep their
    // voices until then.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (i != index) others += occupied_sub_slots(items[i]);
    // Recent admissions shrink the budget: a load of 0 allows 15, 900 allows 13, and the cap of
    // 2000 leaves 10.
    const std::int32_t budget = 15 - load / 400;

    // A priority of 100 or more skips this test altogether.
    if (def.placement_mode == 2 && def.priority <= 99) {
        // Decimetres divided by 10, to match the near and far distances, which voice_gains
        // multiplies by 10 for its own sums in decimetres.
        const std::int32_t dist = isqrt(squared_decimetres(listener, me.world_position)) / 10;
        bool refused = dist > me.far_distance;
        if (!refused) {
            const std::int64_t span = std::int64_t{me.far_distance} - me.near_distance;
            const std::int64_t k = span >= 2 ? span : 1;
            // Falls linearly from 100 at the near distance to 0 at the far one. The divisor k is
            // at least 1, so equal or swapped distances do not divide by zero.
            const std::int64_t vol = std::clamp<std::int64_t>(100 - (std::int64_t{dist} - me.near_distance) * 100 / k,
                                                              0, 100);
            const std::int64_t b = budget;
            // Comes to 2000 * others / b, so the bar rises with the voices in use. With 6 others
            // and a budget of 15 the need is 800. A source at 30 between near 0 and far 50 has vol
            // 40, so priority 10 gives 400 and is refused, while priority 20 gives 800 and passes.
            const std::int64_t need = b * static_cast<std::int64_t>(others) * 2000 / (b * b);
            refused = vol * def.priority < need;
        }
        if (refused) {
            kill(me, "distance-reject");
            return false;
        }
    }

    if (static_cast<std::int64_t>(others) > budget) {
        for (std::int64_t n = 0; n < static_cast<std::int64_t>(others) - budget; ++n) {
            // Each round marks one more item as killed, so the next round finds the next lowest.
            // The comparison is strict, so of equal priorities the one nearer the front goes, and
            // that can be the new item itself. Streamed items and those of placement mode 3 are
            // spared. The voices of a killed item become free only in the removal pass, not for
            // the start below.
            SoundItem* lowest = nullptr;
            for (SoundItem& it : items)
                if (!it.killed && !it.streamed && it.definition->placement_mode != 3 &&
                    (lowest == nullptr || it.definition->priority < lowest->definition->priority))
                    lowest = &it;
            if (lowest != nullptr) kill(*lowest, "budget-steal");
        }
        if (def.reject_when_full != 0) {
            kill(me, "max-reject");
            return false;
        }
        if (me.killed) return false;
    }

    // A limit of 0 means no limit. With a limit of 2 and two others present, the one with the
    // highest age makes room.
    if (def.max_instances != 0) {
        SoundItem* oldest = nullptr;
        std::int64_t same = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (i != index && items[i].sound_id == me.sound_id) {
                ++same;
                if (oldest == nullptr || items[i].age > oldest->age) oldest = &items[i];
            }
        if (same >= def.max_instances) {
            if (def.reject_when_full != 0) {
                kill(me, "max-reject");
                return false;
            }
            if (oldest != nullptr) kill(*oldest, "max-voices-oldest");
        }
    }

    load += 100;
    me.sequence_remaining = 0;

    if (def.duck_depth != 0 && (def.placement_mode == 0 || def.placement_mode == 3)) {
        duck_start = clock;
        duck_time = def.duck_time;
        // A depth of 60 gives a target of 40. step_items moves duck_level there gradually and back
        // to 100 once duck_time has passed, and a later ducking sound replaces the target and
        // restarts the time.
        duck_target = 100 - def.duck_depth;
    }

    // The variant list always holds entry 0, so a count of 0 still plays it
    // singly; a sequence of none has nothing to play.
    const auto variant = [&def](std::size_t v) -> const SfxVariant* {
        return v < def.variants.size() ? &def.variants[v] : nullptr;
    };
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(def.variant_count, 0));
    if (def.sequence == 0) {
        const auto v = static_cast<std::size_t>(random.below(static_cast<std::int32_t>(
            std::min<std::int64_t>(def.variant_count, std::numeric_limits<std::int32_t>::max()))));
        const SfxVariant* chosen = variant(v);
        if (chosen == nullptr || !start_variant(batch, index, *chosen, 0)) {
            kill(items[index], "no-voice");
            return false;
        }
        // Drawn whether or not the sound repeats, which keeps the number of draws the same.
        // item_finished uses it as the wait before a repeat.
        items[index].delays[0] = delay_draw(random, def);
    } else if (def.scatter == 0) {
        if (count == 0) {
            kill(me, "no-voice");
            return false;
        }
        me.delays[0] = 0;
        if (def.shuffle != 0) {
            me.variant_order = shuffled_order(random, count);
        } else {
            me.variant_order.resize(count);
            // Stored backwards because step_items consumes the order from its end: a count of 3
            // gives 2, 1, 0, which plays variants 0, 1 and 2.
            for (std::size_t i = 0; i < count; ++i) me.variant_order[i] = static_cast<std::uint32_t>(count - 1 - i);
        }
        me.sequence_remaining = me.variant_order.size() - 1;
        // A failed start does not end a sequence. Sub-slot 0 then has no voice, so step_items
        // waits out the delay and goes on to the next entry.
        if (const SfxVariant* next = variant(me.variant_order[me.sequence_remaining]))
            start_variant(batch, index, *next, 0);
        items[index].delays[0] = delay_draw(random, def);
    } else {
        // Nothing sounds yet: a scatter only draws one delay per variant here, and step_items
        // starts each one when its delay reaches 0.
        for (std::size_t i = 0; i < std::min(count, MAX_SEQUENCE_VARIANTS); ++i) me.delays[i] = delay_draw(random, def);
        me.variant_order.resize(count);
        for (std::size_t i = 0; i < count; ++i) me.variant_order[i] = static_cast<std::uint32_t>(i);
    }
    return true;
}

// Finds the sample and free voices for one variant, draws its pitch, volume and pan, and issues
// the key-ons. Each return of false comes before the first draw and before any slot is claimed, so
// a failed start neither shifts the random sequence nor leaves a voice behind. Keep new checks
// above the draws.
bool SoundSystem::start_variant(std::vector<MixCommand>& batch, std::size_t index, const SfxVariant& variant,
                                std::size_t sub_slot) {
    SoundItem& me = items.at(index);
    const SfxDef& def = *me.definition;
    const bool stream = variant.sample < 0;
    std::shared_ptr<const Sample> sample;
    std::int32_t base = 0;
    bool loop = false;
    SoundBank* bank = nullptr;
    std::uint64_t sample_index = 0;

    if (stream) {
        me.streamed = true;
        // Counts items rather than voices, so an item with several streamed voices uses up one
        // place.
        const auto streaming = std::ranges::count_if(items, [this](const SoundItem& it) {
            return std::ranges::any_of(it.voices, [this](const std::optional<std::uint32_t>& v) {
                return v && voice_slots.at(*v).link != VoiceSlot::FREE && voice_slots[*v].stream;
            });
        });
        if (streaming >= static_cast<std::ptrdiff_t>(MAX_STREAMED_ITEMS)) return false;
        // Maps -1 to stream 0, -2 to stream 1 and so on, in 64 bits so that the lowest sample
        // number does not overflow.
        const auto n = static_cast<std::uint64_t>(-(std::int64_t{variant.sample} + 1));
        if (const auto cached = stream_cache.find(n); cached != stream_cache.end()) {
            sample = cached->second;
        } else {
            if (!streams_ || n >= streams_->table.size() || !streams_->data) return false;
            const FormatResult<Bytes> bytes = stream_data(*streams_->data, streams_->table[n]);
            if (!bytes) return false;
            auto decoded = std::make_shared<Sample>();
            decoded->samples = decode_adpcm(*bytes);
            sample = decoded;
            stream_cache.emplace(n, sample);
        }
        base = STREAM_PITCH;
    } else {
        const auto found = banks_.find(me.bank_key);
        if (found == banks_.end()) return false;
        bank = &found->second;
        sample_index = static_cast<std::uint64_t>(variant.sample);
        if (sample_index >= bank->bank.headers.size()) return false;
        const ShfHeader& header = bank->bank.headers[sample_index];
        base = static_cast<std::int32_t>(header.pitch);
        loop = (header.flags & 1u) != 0;
    }

    std::size_t occupied = 0;
    for (const SoundItem& it : items) occupied += occupied_sub_slots(it);
    if (occupied >= MAX_OCCUPIED_SUB_SLOTS) return false;

    // Every placement mode except 0 needs a second voice for the rear gain. If just one is free
    // the variant does not start at all.
    const bool pair = def.placement_mode != 0;
    std::array<std::uint32_t, 2> free{};
    std::size_t found_free = 0;
    for (const VoiceSlot& slot : voice_slots)
        if (slot.link == VoiceSlot::FREE && found_free < (pair ? 2u : 1u)) free[found_free++] = slot.voice;
    if (found_free < (pair ? 2u : 1u)) return false;

    // Bank samples are decoded only now, when voices are known to be free, and then kept in the
    // bank's cache for later starts.
    if (bank != nullptr) {
        if (const auto cached = bank->sample_cache.find(sample_index); cached != bank->sample_cache.end()) {
            sample = cached->second;
        } else {
            FormatResult<DecodedSample> decoded = bank_sample(bank->bank.headers, bank->samples, sample_index);
            if (!decoded) return false;
            auto made = std::make_shared<Sample>();
            made->samples = std::move(decoded->samples);
            if (decoded->looping) made->loop_start = decoded->loop_start;
            sample = made;
            bank->sample_cache.emplace(sample_index, sample);
        }
    }

    // Three draws in the fixed order pitch, volume, pan, made even when a range is 0 and the value
    // cannot matter.
    const std::int64_t tp = random.spread();
    const std::int64_t tv = random.spread();
    const std::int64_t tn = random.spread();
    // The shift is relative to the base, and 12288 stands for one whole base: with a base of 4096,
    // a shift of 3072 adds 1024 and gives 5120.
    const std::int64_t pitch =
        (((tp * variant.pitch_range) >> 10) + variant.pitch_offset) * std::int64_t{base} / 12288 + base;
    const std::int64_t volume = std::clamp<std::int64_t>(((tv * variant.volume_range) >> 10) + variant.volume, 0, 100);
    const std::int64_t pan = std::clamp<std::int64_t>(((tn * variant.pan_range) >> 10) + variant.pan, -100, 100);
    me.volume.at(sub_slot) = static_cast<std::int32_t>(volume);
    me.pitch.at(sub_slot) = static_cast<std::int32_t>(pitch);
    me.pan.at(sub_slot) = static_cast<std::int32_t>(pan);
    if (sub_slot == 0) me.first_sample = sample;

    const std::uint32_t main = free[0];
    const std::optional<std::uint32_t> partner = pair ? std::optional(free[1]) : std::nullopt;
    // The voice gets no negative pitch, while the item keeps the value as computed.
    const auto p = static_cast<std::int32_t>(std::max<std::int64_t>(pitch, 0));
    const auto start_slot = [&](std::uint32_t v, std::int32_t link) {
        VoiceSlot& slot = voice_slots[v];
        slot.link = link;
        slot.voice = v;
        slot.pitch = p;
        slot.loop = loop;
        slot.active = true;
        slot.stream = stream;
        slot.fresh = true;
    };
    start_slot(main, partner ? VoiceSlot::PAIR_MAIN : VoiceSlot::SINGLE);
    // The partner's slot is marked as single and no item refers to it, so this field is the only
    // way to mute, free or key it off.
    if (partner) voice_slots[main].partner = *partner;
    me.voices.at(sub_slot) = main;

    me.effective_position = me.world_position;
    // The gains below use effective_position, so the item must be placed first.
    place_item(me);
    const auto [left_gain, right_gain, rear] = voice_gains(me, sub_slot);
    const bool held = me.hold_frames > 0;
    if (sound_log_on())
        sound_log(fmt::format("[snd] f{} start {:#x} handle {} voice {} rear {} len {} pitch {:#x} stream {} held {} nis {}",
                              frame_number, me.sound_id, me.handle, main,
                              partner ? fmt::format("Some({})", *partner) : std::string("None"),
                              sample->samples.size(), p, stream, held, me.started_in_cutscene));

    // A held item keeps its key-ons to itself until play takes it over. Its slots are claimed
    // already, so no other sound can take the voices in the meantime.
    std::vector<MixCommand>& out = held ? me.held_commands : batch;
    const std::uint8_t reverb = def.reverb != 0 ? 1 : 0;
    out.emplace_back(MixCommand::KeyOn{.reverb = reverb,
                                       .voice = main,
                                       .pitch = static_cast<std::uint32_t>(p),
                                       .volume_left = left_gain,
                                       .volume_right = right_gain,
                                       .delay = 0.0f,
                                       .sample = sample});
    if (partner) {
        start_slot(*partner, VoiceSlot::SINGLE);
        // The partner plays the same sample with the rear gain on both sides. In stereo its right
        // side is inverted and it starts slightly late; in mono both sides are equal and it starts
        // together with the main voice.
        out.emplace_back(MixCommand::KeyOn{.reverb = reverb,
                                           .voice = *partner,
                                           .pitch = static_cast<std::uint32_t>(p),
                                           .volume_left = rear,
                                           .volume_right = stereo != 0 ? -rear : rear,
                                           .delay = stereo != 0 ? PARTNER_DELAY : 0.0f,
                                           .sample = sample});
    }
    return true;
}

}  // namespace gw::audio
