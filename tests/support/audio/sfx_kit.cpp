/*
 * Builds sound banks in memory in the byte layout the real readers parse, and turns what a sound
 * system delivers into text. An SfxBank gathers sound blocks, sample headers and sample bytes,
 * build parses them into a set, and sound_system_with loads such sets into a system. SoundRig owns
 * one system with a mirror sink, empties the sink before each delivery and formats what then
 * arrives with detail.
 */
#include "support/audio/sfx_kit.hpp"

#include <stdexcept>
#include <variant>

#include <fmt/format.h>

#include "support/audio/music_kit.hpp"
#include "support/sound/sound_builders.hpp"

namespace gw::test {

SfxParams sfx_params(std::int32_t placement, std::int32_t near_m, std::int32_t far_m, std::size_t variants) {
    SfxParams p;
    p.kind = static_cast<std::uint32_t>(placement);
    p.word8 = static_cast<std::uint32_t>(near_m);
    p.word12 = static_cast<std::uint32_t>(far_m);
    p.word40 = 100;
    p.voices.assign(variants, SfxVoiceParams{.volume = 100});
    // The count is one less than the variants, so 3 variants give 2. None gives 0, since 0 - 1 in
    // std::size_t would wrap to its largest value.
    p.count = variants == 0 ? 0 : variants - 1;
    return p;
}

SfxBank& SfxBank::sound(std::uint32_t id, const SfxParams& p) {
    return sound(id, p, p.voices.empty() ? 0 : static_cast<std::int32_t>(p.voices.size() - 1));
}

SfxBank& SfxBank::sound(std::uint32_t id, const SfxParams& p, std::int32_t stored_count) {
    return raw_sound(id, sfx_block(p, stored_count));
}

SfxBank& SfxBank::raw_sound(std::uint32_t id, ByteVec block) {
    sounds_.emplace_back(id, std::move(block));
    return *this;
}

SfxBank& SfxBank::sample(ByteVec adpcm, std::uint32_t flags, std::uint32_t pitch) {
    // The offset is the size of sbf_ before the bytes go in, so the header must be pushed first:
    // after one sample of 64 bytes the next starts at 64.
    headers_.push_back(ShfHeader{.flags = flags,
                                 .sbf_offset = static_cast<std::uint32_t>(sbf_.size()),
                                 .sbf_size = static_cast<std::uint32_t>(adpcm.size()),
                                 .pitch = pitch});
    sbf_.insert(sbf_.end(), adpcm.begin(), adpcm.end());
    return *this;
}

std::pair<SoundBankSet, ByteVec> SfxBank::build() const {
    const ByteVec shf = shf_file(headers_);
    const SfxFile sfx = sfx_file(sounds_);
    FormatResult<SoundBankSet> set = parse_sound_banks(shf, sfx.bytes);
    if (!set) throw std::logic_error("sfx_kit built a bank its reader refuses");
    return {std::move(*set), sbf_};
}

audio::SoundSystem sound_system_with(const std::vector<std::pair<std::uint64_t, SfxBank>>& banks) {
    audio::SoundSystem s = audio::SoundSystem::create();
    bool first = true;
    for (const auto& [key, bank] : banks) {
        auto [set, sbf] = bank.build();
        if (first)
            s.add_bank(key, std::move(set), std::move(sbf));
        else
            s.add_extra_bank(key, std::move(set), std::move(sbf));
        first = false;
    }
    return s;
}

ByteVec one_shot(std::size_t blocks, std::uint32_t seed) {
    ByteVec b = adpcm_blocks(blocks, seed);
    // The flag byte is the second of a 16-byte block, so for 64 bytes this is index 64 - 16 + 1 =
    // 49. With no blocks there is no byte to set.
    if (!b.empty()) b[b.size() - 16 + 1] = 0x01;
    return b;
}

void add_speech_streams(audio::SoundSystem& s, std::span<const std::size_t> blocks) {
    std::vector<StreamLutEntry> table;
    auto bin = std::make_shared<std::vector<std::uint8_t>>();
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        const ByteVec data = adpcm_blocks(blocks[n], static_cast<std::uint32_t>(n + 1));
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> end = {{static_cast<std::uint32_t>(data.size()), 9}};
        const ByteVec header = stream_header(end);
        // Taken before the inserts: a stream is its header followed by its data, and the entry
        // needs the offsets of both. With a 32-byte header at 0 and 256 bytes of data, the data is
        // at 32 and the next stream starts at 288.
        const auto at = static_cast<std::uint32_t>(bin->size());
        table.push_back({at, static_cast<std::uint32_t>(header.size()), at + static_cast<std::uint32_t>(header.size()), 0});
        bin->insert(bin->end(), header.begin(), header.end());
        bin->insert(bin->end(), data.begin(), data.end());
    }
    s.set_streams(std::move(table), std::move(bin));
}

SoundRig::SoundRig(const std::vector<std::pair<std::uint64_t, SfxBank>>& banks, bool with_output)
    : sound(sound_system_with(banks)) {
    if (with_output) {
        auto started = audio::start_audio_output(host);
        if (!started) throw std::logic_error("the fake device gave no output");
        sound.output = std::move(*started);
    }
    sound.attach_mirror(sink);
}

std::string SoundRig::frame(const Requests& requests) {
    std::vector<audio::MixCommand> batch;
    // Calling an empty std::function would throw, and frames passes none.
    if (requests) requests(sound, batch);
    (void)sink->take();
    sound.finish_frame(std::move(batch));
    return detail(sink->take());
}

std::string SoundRig::update(audio::SoundSource source) {
    (void)sink->take();
    sound.update(std::move(source));
    return detail(sink->take());
}

std::string SoundRig::frames(int n) {
    std::string out;
    // A frame without commands still keeps its place: two silent frames give " | ".
    for (int i = 0; i < n; ++i) out += (i == 0 ? "" : " | ") + frame();
    return out;
}

std::string detail(std::span<const audio::MixCommand> commands) {
    using audio::MixCommand;
    std::string out;
    for (const MixCommand& command : commands) {
        if (!out.empty()) out += ' ';
        // Volume 0.5 left and 0.25 right on voice 0, pitch 0x1000, no delay or reverb and 112
        // samples read "on(0 0x1000 0.5000 0.2500 0 len 112)".
        if (const auto* on = std::get_if<MixCommand::KeyOn>(&command.op))
            out += fmt::format("on({} {:#x} {:.4f} {:.4f} {} len {}{})", on->voice, on->pitch, on->volume_left,
                               on->volume_right, on->delay, on->sample->samples.size(), on->reverb != 0 ? " rev" : "");
        else if (const auto* set = std::get_if<MixCommand::SetVoice>(&command.op))
            out += fmt::format("set({} {:#x} {:.4f} {:.4f})", set->voice, set->pitch, set->volume_left,
                               set->volume_right);
        else
            out += describe(std::span(&command, 1));  // the music kit's short form says all of the rest
    }
    return out;
}

}  // namespace gw::test
