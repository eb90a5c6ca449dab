// Seeds of the movie sound target: SShd/SSbd sub-streams of every layout.
#include <span>
#include <vector>

#include "seeds/seeds.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/sound/sound_builders.hpp"

GW_SEEDS(pss_audio) {
    using gw::test::SshdFields;
    // At 16 bytes a block this is 2048 bytes, which covers the longest cut below, 1500; first()
    // must not ask for more than the span holds.
    const auto body = gw::test::adpcm_blocks(128, 4);
    SshdFields adpcm_mono;
    adpcm_mono.channels = 1;
    adpcm_mono.interleave = 16;
    SshdFields pcm_stereo;
    pcm_stereo.kind = 1;
    pcm_stereo.interleave = 32;
    // A copy, so the kind stays 1 while channels and interleave change. Its seed has a 7-byte
    // body, less than one interleave of 16.
    SshdFields pcm_mono = pcm_stereo;
    pcm_mono.channels = 1;
    pcm_mono.interleave = 0x10;
    return {
        {"adpcm-stereo", gw::test::sshd_substream({}, body)},
        {"adpcm-stereo-partial-row", gw::test::sshd_substream({}, std::span(body).first(1500))},
        {"adpcm-mono", gw::test::sshd_substream(adpcm_mono, std::span(body).first(320))},
        {"pcm-stereo", gw::test::sshd_substream(pcm_stereo, std::span(body).first(200))},
        {"pcm-mono-short-body", gw::test::sshd_substream(pcm_mono, std::span(body).first(7), 64)},
    };
}
