// Sound banks for the sound system's tests and benchmarks, laid out as the
// loader reads them and parsed by the real readers, and a sound system with
// chosen banks.
//
//   test::SfxBank bank;
//   bank.sound(7, test::sfx_params(2, 5, 40)).sample(test::adpcm_blocks(4, 1));
//   audio::SoundSystem s = test::sound_system_with({{5, bank}, {2, other}});
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "audio/sound_system.hpp"
#include "formats/sound/soundbank.hpp"
#include "support/bytes.hpp"

namespace gw::test {

// A definition's parameters: placement mode, near and far distance (metres),
// `variants` variants of full volume and no pan, every other field 0 but the
// volume (100).
SfxParams sfx_params(std::int32_t placement, std::int32_t near_m, std::int32_t far_m, std::size_t variants = 1);

class SfxBank {
public:
    // A sound whose block holds `p` with `stored_count` at 64 (by default one
    // less than p's variants, as a bank stores it).
    SfxBank& sound(std::uint32_t id, const SfxParams& p);
    SfxBank& sound(std::uint32_t id, const SfxParams& p, std::int32_t stored_count);
    // A sound with a block of exactly these bytes (a short one, say).
    SfxBank& raw_sound(std::uint32_t id, ByteVec block);
    // A sample of PS-ADPCM bytes; bit 0 of `flags` makes it loop.
    SfxBank& sample(ByteVec adpcm, std::uint32_t flags = 0, std::uint32_t pitch = 0x1000);

    // The bank as the readers make it of its SHF and SFX files, with its SBF bytes.
    std::pair<SoundBankSet, ByteVec> build() const;

private:
    std::vector<std::pair<std::uint32_t, ByteVec>> sounds_;
    std::vector<ShfHeader> headers_;
    ByteVec sbf_;
};

// The first bank added with add_bank (so preferred), the others with add_extra_bank, in order.
audio::SoundSystem sound_system_with(const std::vector<std::pair<std::uint64_t, SfxBank>>& banks);

}  // namespace gw::test
