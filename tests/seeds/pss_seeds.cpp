// Seeds of the movie container target: whole .PSS files.
#include <vector>

#include "seeds/seeds.hpp"
#include "support/bytes.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/sound/sound_builders.hpp"

GW_SEEDS(pss) {
    using gw::test::ByteVec;
    // A sequence header of 32 by 32, then picture headers at offsets 12, 20 and 28 with coding
    // types 1, 2 and 3, and no slice data.
    const ByteVec es = {0x00, 0x00, 0x01, 0xB3, 0x02, 0x00, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18,
                        0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                        0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x18, 0x00, 0x00};
    gw::test::SshdFields mono;
    mono.kind = 1;
    mono.channels = 1;
    mono.interleave = 16;
    const ByteVec adpcm = gw::test::sshd_substream({}, gw::test::adpcm_blocks(96, 2));
    const ByteVec pcm = gw::test::sshd_substream(mono, gw::test::adpcm_blocks(4, 8));

    gw::test::PssBuilder movie;
    movie.pack(5, 1234).system_header().padding(7);
    movie.audio(0, ByteVec(adpcm.begin(), adpcm.begin() + 700), 3000);
    // Cutting at 20 keeps the sequence header and first picture here and leaves the other two for
    // the 0xE1 packet. 0x1FFFFFFFF is the largest 33-bit value, the full width of an MPEG time
    // stamp.
    movie.video(ByteVec(es.begin(), es.begin() + 20), 0x1FFFFFFFFull, 0x123456789ull);
    movie.pack(0, 2000).audio(0, ByteVec(adpcm.begin() + 700, adpcm.end()), {}, 0xA1);
    movie.audio(1, pcm, 3000).pes(0xC0, ByteVec{1, 2, 3}, 4500);
    movie.video(ByteVec(es.begin() + 20, es.end()), {}, {}, 0xE1);
    movie.plain_packet(0xBF, ByteVec{'n', 'a', 'v'}).end_code().raw(ByteVec(10, 0xEE));

    gw::test::PssBuilder chunked;
    // Pieces of 8 bytes end right after each picture start code, so its coding type falls into the
    // next piece: the code in bytes 12 to 15, the type in byte 17.
    chunked.pack(2).video_stream(es, 8).end_code();
    return {{"movie", movie.bytes()}, {"chunked-video", chunked.bytes()}};
}
