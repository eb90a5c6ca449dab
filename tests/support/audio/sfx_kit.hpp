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
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_system.hpp"
#include "formats/sound/soundbank.hpp"
#include "support/bytes.hpp"
#include "support/platform/fake_audio.hpp"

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

// `blocks` PS-ADPCM blocks whose last carries the end flag: a sample that
// plays once, 28 samples a block.
ByteVec one_shot(std::size_t blocks, std::uint32_t seed = 1);

// Speech streams for a sound system: stream n holds `blocks[n]` PS-ADPCM
// blocks (a multiple of 16: a stream's end marker counts whole 256-byte runs).
void add_speech_streams(audio::SoundSystem& s, std::span<const std::size_t> blocks);

// A sound system with chosen banks, playing through an output on a fake
// device or through none, that keeps every batch it delivers.
//
//   test::SoundRig rig({{1, bank}}, true);
//   rig.frame([](auto& s, auto& batch) { s.play(batch, 7, std::nullopt, 3, std::nullopt); });
//   EXPECT_EQ(rig.delivered.back(), "on(0) set(0) reverb(0)");
class SoundRig {
public:
    SoundRig(const std::vector<std::pair<std::uint64_t, SfxBank>>& banks, bool with_output);
    SoundRig(const SoundRig&) = delete;
    SoundRig& operator=(const SoundRig&) = delete;

    using Requests = std::function<void(audio::SoundSystem&, std::vector<audio::MixCommand>&)>;
    // One frame: the requests into a fresh batch, then the item step and the
    // delivery; returns the frame's delivered commands, in detail.
    std::string frame(const Requests& requests = {});
    // One update from `source`; its delivered commands, in detail.
    std::string update(audio::SoundSource source);
    // `n` frames without requests; their commands joined by " | ".
    std::string frames(int n);

    FakeAudioHost host;  // declared first: the output of `sound` plays on it
    audio::SoundSystem sound;
    std::shared_ptr<audio::MirrorSink> sink = std::make_shared<audio::MirrorSink>();
};

// Every field of the commands but the sample's bytes (its length stands for them).
std::string detail(std::span<const audio::MixCommand> commands);

}  // namespace gw::test
