#include "support/audio/sfx_kit.hpp"

#include <stdexcept>

#include "support/sound/sound_builders.hpp"

namespace gw::test {

SfxParams sfx_params(std::int32_t placement, std::int32_t near_m, std::int32_t far_m, std::size_t variants) {
    SfxParams p;
    p.kind = static_cast<std::uint32_t>(placement);
    p.word8 = static_cast<std::uint32_t>(near_m);
    p.word12 = static_cast<std::uint32_t>(far_m);
    p.word40 = 100;
    p.voices.assign(variants, SfxVoiceParams{.volume = 100});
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

}  // namespace gw::test
