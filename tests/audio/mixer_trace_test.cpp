// The mixer's "[mix]" trace lines under GW_SOUND_LOG. The switch is read once
// per process, so it is set and read only in a child process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "audio/mixer.hpp"
#include "support/audio/mix_kit.hpp"

namespace gw::audio {
namespace mixer_trace_test {

void render_a_traced_batch() {
    ::setenv("GW_SOUND_LOG", "", 1);
    auto shared = std::make_shared<MixerShared>();
    Mixer mixer(48000, 2, shared);
    test::MixBatch b;
    b.key_on(1, test::constant_sample(10, 100), {.pitch = 0x1300});
    b.key_on(2, test::constant_sample(100, 100), {.pitch = 0x2000});
    b.key_on(3, test::constant_sample(1000, 100));
    b.submit(*shared);
    test::render_frames(mixer, 4);
    // A second key-off of a released voice says nothing; neither does one for a missing voice.
    b.key_off(2).key_off(2).key_off(9).key_on(1, test::constant_sample(3, 100), {.pitch = 0x1800});
    b.submit(*shared);
    test::render_frames(mixer, 200);
    // Releasing every voice at once says nothing either.
    b.key_off_all();
    b.submit(*shared);
    test::render_frames(mixer, 200);
    std::exit(shared->ended == std::vector<std::uint32_t>{2, 1, 3} ? 0 : 1);
}

TEST(MixerTraceDeathTest, PrintsKeyOnsReplacementsKeyOffsAndEndsInVoiceOrder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(render_a_traced_batch(), testing::ExitedWithCode(0),
                testing::StrEq("[mix] t0 key-on voice 1 len 10 pitch 0x1300\n"
                               "[mix] t0 key-on voice 2 len 100 pitch 0x2000\n"
                               "[mix] t0 key-on voice 3 len 1000 pitch 0x1000\n"
                               "[mix] t4 key-off voice 2 at 8/100\n"
                               "[mix] t4 voice 1 replaced at 5/10 releasing false\n"
                               "[mix] t4 key-on voice 1 len 3 pitch 0x1800\n"
                               "[mix] t4 voice 2 ended at 392/100 (released)\n"
                               "[mix] t4 voice 1 ended at 3/3 (sample end)\n"
                               "[mix] t204 voice 3 ended at 396/1000 (released)\n"));
}

}  // namespace mixer_trace_test
}  // namespace gw::audio
