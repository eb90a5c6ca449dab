/*
 * Turns sound ids into definitions and keeps the data that playback draws on: banks by key, speech
 * streams and the pending music key. find_sfx_def looks up an id's block, and SfxDef::from_params
 * unpacks the parsed block into the fields that sound items share. The random generator and the
 * square root use integers alone, so equal starting states give equal results. Running sounds are
 * not torn down here: remove marks them and leaves them in the list.
 */
#include "audio/sound_system.hpp"

#include <algorithm>
#include <utility>

namespace gw::audio {

SfxDef SfxDef::from_params(const SfxParams& p) {
    SfxDef d;
    d.variants = p.voices;
    // Taken from the block's own count field, not from the size of `variants`.
    d.variant_count = static_cast<std::int64_t>(p.count);
    d.reverb = p.word0;
    d.placement_mode = static_cast<std::int32_t>(p.kind);
    d.near_distance = static_cast<std::int32_t>(p.word8);
    d.far_distance = static_cast<std::int32_t>(p.word12);
    d.max_instances = static_cast<std::int32_t>(p.max_instances);
    d.priority = static_cast<std::int32_t>(p.priority);
    d.duck_time = static_cast<std::int32_t>(p.duck_time);
    d.volume = static_cast<std::int32_t>(p.word40);
    d.delay_min = static_cast<std::int32_t>(p.seq_rand_min);
    d.delay_max = static_cast<std::int32_t>(p.seq_rand_max);
    d.reject_when_full = p.refuse_when_full;
    d.duck_depth = p.duck_percent;
    d.sequence = p.sequence;
    d.shuffle = p.shuffle;
    d.repeat = p.word58;
    // The word at 60 holds three fields: scatter (u16), then a byte each for
    // zone scaling and the cut-scene pause.
    d.scatter = static_cast<std::uint16_t>(p.seq_rand & 0xFFFF);
    // With 0x01020064 in the word, scatter is 100, zone_scaled 2 and cutscene_pause 1.
    d.zone_scaled = static_cast<std::uint8_t>((p.seq_rand >> 16) & 0xFF);
    d.cutscene_pause = static_cast<std::uint8_t>(p.seq_rand >> 24);
    return d;
}

std::uint32_t SoundRandom::step() {
    // The sums are meant to wrap, so they are made unsigned; signed overflow would be undefined.
    // From the initial state the first step sets a to 25464357 and b to 38587480 and returns 388.
    const std::int32_t x = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    a = x;
    std::uint32_t next = static_cast<std::uint32_t>(b) + static_cast<std::uint32_t>(x);
    if (x < 0) next -= 1;
    b = static_cast<std::int32_t>(next);
    return static_cast<std::uint32_t>(x) >> 16;
}

std::int32_t SoundRandom::below(std::int32_t n) {
    if (n < 1) return 0;
    return static_cast<std::int32_t>(step() % static_cast<std::uint32_t>(n));
}

std::int32_t SoundRandom::spread() { return static_cast<std::int32_t>(step() % 2049) - 1024; }

std::int32_t isqrt(std::int32_t n) {
    if (n == 0) return 0;
    const std::int64_t m = n;
    // For 100, x runs 50, 26, 15, 11 and then stays, as 21 / 22 truncates to 0. Far above the root
    // a step only about halves x, so large inputs end higher: 1000000 gives 1297.
    std::int64_t x = 1 - (1 - m) / 2;
    for (int i = 0; i < 9; ++i) {
        // Only a negative n (a wrapped sum of squares) can lead to 0 here;
        // any answer that keeps the game running will do for it.
        if (x == 0) return 0;
        x -= (x * x - m) / (2 * x);
    }
    return static_cast<std::int32_t>(x);
}

std::optional<std::pair<std::uint64_t, std::shared_ptr<const SfxDef>>> find_sfx_def(
    const std::map<std::uint64_t, SoundBank>& banks, std::optional<std::uint64_t> preferred, std::uint32_t sound_id) {
    const auto try_bank = [sound_id](const SoundBank& b) -> std::shared_ptr<const SfxDef> {
        const std::optional<Bytes> block = b.bank.sfx_block(sound_id);
        if (!block) return nullptr;
        FormatResult<SfxParams> params = SfxParams::parse(*block);
        if (!params) return nullptr;
        return std::make_shared<const SfxDef>(SfxDef::from_params(*params));
    };
    if (preferred)
        if (const auto it = banks.find(*preferred); it != banks.end())
            if (std::shared_ptr<const SfxDef> def = try_bank(it->second)) return std::pair{*preferred, std::move(def)};
    for (const auto& [key, bank] : banks) {
        // An empty `preferred` equals no key, so every bank is tried then.
        if (key == preferred) continue;
        if (std::shared_ptr<const SfxDef> def = try_bank(bank)) return std::pair{key, std::move(def)};
    }
    return std::nullopt;
}

SoundSystem SoundSystem::create() {
    SoundSystem s;
    // A default slot names voice 0, so each needs its own id here.
    for (std::size_t i = 0; i < VOICE_COUNT; ++i) s.voice_slots[i].voice = static_cast<std::uint32_t>(i);
    return s;
}

void SoundSystem::add_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples) {
    if (!preferred_bank_) preferred_bank_ = key;
    add_extra_bank(key, std::move(bank), std::move(samples));
}

void SoundSystem::add_extra_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples) {
    // The sample cache starts empty, so replacing a bank also drops the samples decoded from the
    // old one.
    banks_.insert_or_assign(key, SoundBank{std::move(bank), std::move(samples), {}});
}

void SoundSystem::set_streams(std::vector<StreamLutEntry> table,
                              std::shared_ptr<const std::vector<std::uint8_t>> data) {
    streams_ = Streams{std::move(table), std::move(data)};
}

bool SoundSystem::prefer_bank(std::uint64_t key) {
    if (!banks_.contains(key)) return false;
    preferred_bank_ = key;
    return true;
}

void SoundSystem::request_music(std::uint32_t key) {
    // The check is against music_keys_, not the music table; an unknown key leaves an earlier
    // pending request in place.
    if (std::ranges::find(music_keys_, key) != music_keys_.end()) pending_music_ = key;
}

void SoundSystem::remove() {
    for (SoundItem& item : items) kill(item, "remove");
}

bool SoundSystem::handle_live(std::uint32_t handle) const {
    return std::ranges::any_of(live, [handle](const auto& pair) { return pair.second == handle; });
}

}  // namespace gw::audio
