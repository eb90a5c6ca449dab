// The reverb unit, against a second model written plainly beside the test (64-bit
// sums cut to 32 bits where the unit wraps, ring indices taken modulo 64 each
// time), and the reverb's wiring into the mixer: which ticks run, at which
// output rate, how its output is blended, and when it does not run at all.
#include "audio/reverb.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "audio/mixer.hpp"
#include "support/audio/mix_kit.hpp"

namespace gw::audio {
namespace reverb_test {

// The unit as described, one step after the other, sharing nothing with the
// code but the register and filter tables.
class PlainReverb {
public:
    explicit PlainReverb(const ReverbPreset& p) : p_(p), work_(REVERB_WORK_WORDS, 0) {}

    // One call is one tick and computes one side only: even ticks the left, odd ticks the right.
    // Both inputs are stored every tick all the same, because each side's filter spans 39
    // consecutive ticks.
    std::pair<std::int16_t, std::int16_t> tick(std::int16_t left, std::int16_t right) {
        const long long n = static_cast<long long>(work_.size());
        const long long pos = ring_;
        in_l_[pos] = left;
        in_r_[pos] = right;
        const bool l = tick_ % 2 == 0;
        // The "same" path reads back from its own side, while the "diff" path takes its delayed
        // word from the opposite side's register, which is what crosses the channels.
        const long long same = l ? p_.m_lsame : p_.m_rsame, dsame_r = l ? p_.d_lsame : p_.d_rsame;
        const long long diff = l ? p_.m_ldiff : p_.m_rdiff, ddiff_r = l ? p_.d_rdiff : p_.d_ldiff;
        const long long comb[4] = {l ? p_.m_lcomb1 : p_.m_rcomb1, l ? p_.m_lcomb2 : p_.m_rcomb2,
                                   l ? p_.m_lcomb3 : p_.m_rcomb3, l ? p_.m_lcomb4 : p_.m_rcomb4};
        const long long apf1_r = l ? p_.m_lapf1 : p_.m_rapf1, apf2_r = l ? p_.m_lapf2 : p_.m_rapf2;
        const long long vin = sv(l ? p_.v_lin : p_.v_rin);
        const auto& in = l ? in_l_ : in_r_;

        // The window ends one slot before `pos`: with `pos` 0 it covers slots 25 to 63. The input
        // stored in this tick is therefore first heard by the next one.
        long long acc = 0;
        for (long long k = 0; k < 39; ++k)
            acc += REVERB_DOWN_FILTER[static_cast<std::size_t>(k)] * in[static_cast<std::size_t>((pos + 25 + k) % 64)];
        // The order matters: the sum wraps to 32 bits first, then is shifted, and only then
        // clamped. Clamping the 64-bit sum directly would hide an overflow that the test wants to
        // see.
        const long long x = c16(w32(acc) >> 15);

        // Offsets are relative to the moving address `addr_`. An offset can be negative, as `same
        // * 4 - 1` is for a register of 0, so it is brought into [0, n) before the address is
        // added.
        const auto at = [&](long long o) -> std::int16_t& {
            return work_[static_cast<std::size_t>(((o % n + n) % n + addr_) % n)];
        };
        // All delayed words are read before any of the four writes below, so a write in this tick
        // cannot change what the tick reads. As the address moves one word per left and right
        // pair, the word at `same * 4 - 1` is the one this side wrote at `same * 4` two ticks
        // earlier.
        const long long dsame = at(dsame_r * 4), same1 = at(same * 4 - 1);
        const long long ddiff = at(ddiff_r * 4), diff1 = at(diff * 4 - 1);
        long long cv[4];
        for (int k = 0; k < 4; ++k) cv[k] = at(comb[k] * 4);
        const long long apf1 = at((apf1_r - p_.d_apf1) * 4), apf2 = at((apf2_r - p_.d_apf2) * 4);

        const long long vwall = sv(p_.v_wall), viir = sv(p_.v_iir);
        const long long input = m15(x, vin);
        // A one-pole filter: the old value `same1` moves towards the wall reflection plus the
        // input by the fraction `viir`. The steps in between wrap at 32 bits, and only the stored
        // word is clamped to 16.
        const long long s = w32(m15(w32(m15(dsame, vwall) + input - same1), viir) + same1);
        at(same * 4) = static_cast<std::int16_t>(c16(s));
        const long long d = w32(m15(w32(m15(ddiff, vwall) + input - diff1), viir) + diff1);
        at(diff * 4) = static_cast<std::int16_t>(c16(d));
        const long long vcomb[4] = {sv(p_.v_comb1), sv(p_.v_comb2), sv(p_.v_comb3), sv(p_.v_comb4)};
        // The comb sum wraps after each addition. The buffer gets clamped copies of `o` and `o2`,
        // but the next stage goes on with the unclamped values.
        long long o = 0;
        for (int k = 0; k < 4; ++k) o = w32(o + m15(cv[k], vcomb[k]));
        o = w32(o - m15(apf1, sv(p_.v_apf1)));
        at(apf1_r * 4) = static_cast<std::int16_t>(c16(o));
        const long long o2 = w32(m15(o, sv(p_.v_apf1)) + apf1 - m15(apf2, sv(p_.v_apf2)));
        at(apf2_r * 4) = static_cast<std::int16_t>(c16(o2));
        // The result goes into this side's output ring and a 0 into the other's, so each ring
        // alternates samples with zeros and the up filter fills the gaps.
        const long long y = w32(m15(o2, sv(p_.v_apf2)) + apf2);
        (l ? out_l_ : out_r_)[pos] = static_cast<std::int16_t>(c16(y));
        (l ? out_r_ : out_l_)[pos] = 0;

        ring_ = (ring_ + 1) % 64;
        // The address waits for the right tick so that both sides of a pair work from the same
        // base.
        if (!l) addr_ = (addr_ + 1) % n;
        ++tick_;

        long long al = 0, ar = 0;
        for (long long k = 0; k < 39; ++k) {
            // Unlike the input window, this one ends at `pos` itself (k = 38 gives pos + 64), so
            // the sample just written already counts.
            const auto idx = static_cast<std::size_t>((pos + 26 + k) % 64);
            al += REVERB_UP_FILTER[static_cast<std::size_t>(k)] * out_l_[idx];
            ar += REVERB_UP_FILTER[static_cast<std::size_t>(k)] * out_r_[idx];
        }
        return {static_cast<std::int16_t>(c16(w32(al) >> 15)), static_cast<std::int16_t>(c16(w32(ar) >> 15))};
    }

private:
    // A 64-bit value cut to 32-bit two's complement.
    static long long w32(long long v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFF)); }
    // The product wraps to 32 bits before the shift, and the shift rounds down rather than toward
    // zero: -1 times 1 gives -1, not 0.
    static long long m15(long long a, long long b) { return w32(a * b) >> 15; }
    static long long c16(long long v) { return std::min(32767LL, std::max(-32768LL, v)); }
    // Registers are unsigned words read as signed: 0x7FFF stays 32767 and 0x8000 becomes -32768.
    static long long sv(std::uint16_t reg) { return reg >= 0x8000 ? static_cast<long long>(reg) - 0x10000 : reg; }

    ReverbPreset p_;
    std::vector<std::int16_t> work_;
    std::array<long long, 64> in_l_{}, in_r_{}, out_l_{}, out_r_{};
    long long ring_ = 0, addr_ = 0;
    unsigned long long tick_ = 0;
};

TEST(Reverb, MatchesThePlainModelToTheBitOnRandomInput) {
    for (const std::size_t preset : {std::size_t{4}, std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(preset);
        Reverb r = Reverb::create(preset);
        PlainReverb plain(REVERB_PRESETS[preset]);
        std::mt19937 rng(static_cast<unsigned>(preset));
        // Mismatches are counted rather than asserted per tick, so one early divergence gives a
        // single failure instead of thousands.
        std::size_t differ = 0;
        bool loud = false;
        for (int t = 0; t < 60000; ++t) {
            // Quiet stretches and full-scale bursts, so the sums overflow now and then.
            const bool burst = (t / 3000) % 3 == 2;
            // Outside a burst the values lie in [-1000, 1000]; inside one, the low 16 bits of the
            // generator cover the full range. The first burst is ticks 6000 to 8999.
            const auto draw = [&] {
                return static_cast<std::int16_t>(burst ? static_cast<std::int16_t>(rng())
                                                       : static_cast<int>(rng() % 2001) - 1000);
            };
            const std::int16_t a = draw(), b = draw();
            const auto got = r.process(a, b);
            const auto want = plain.tick(a, b);
            differ += got != want;
            loud = loud || got.first == 32767 || got.first == -32768;
        }
        EXPECT_EQ(differ, 0u);
        // Only preset 4 has to reach the 16-bit limits; the other two are just compared with the
        // model.
        if (preset == 4) {
            EXPECT_TRUE(loud) << "the bursts should drive the output to its ends";
        }
    }
}

TEST(Reverb, AnImpulseComesBackAfter1918TicksInBothModels) {
    Reverb r = Reverb::create(MIXER_REVERB_PRESET);
    PlainReverb plain(REVERB_PRESETS[MIXER_REVERB_PRESET]);
    std::size_t first = 0;
    // `first` at 0 means nothing has been heard yet, so the loop ends at the first non-zero output
    // on either side. If none came within 4000 ticks, `first` would stay 0 and the check below
    // would fail.
    for (std::size_t t = 0; t < 4000 && first == 0; ++t) {
        const std::int16_t in = t == 0 ? 32767 : 0;
        const auto got = r.process(in, in);
        EXPECT_EQ(got, plain.tick(in, in)) << t;
        if (got.first != 0 || got.second != 0) first = t;
    }
    EXPECT_EQ(first, 1918u);
}

TEST(Reverb, StaysSilentOnSilenceAndUnderPresetZero) {
    Reverb quiet = Reverb::create(4);
    // Preset 0 has input volumes of 0, so even random input never gets into its zeroed buffer.
    Reverb zero = Reverb::create(0);
    std::mt19937 rng(1);
    for (int t = 0; t < 5000; ++t) {
        ASSERT_EQ(quiet.process(0, 0), (std::pair<std::int16_t, std::int16_t>{0, 0})) << t;
        const auto a = static_cast<std::int16_t>(rng()), b = static_cast<std::int16_t>(rng());
        ASSERT_EQ(zero.process(a, b), (std::pair<std::int16_t, std::int16_t>{0, 0})) << t;
    }
}

TEST(Reverb, TheBufferAddressStepsAfterEachRightTickAndWrapsAfterTwiceTheBuffer) {
    Reverb r = Reverb::create(4);
    r.process(0, 0);
    EXPECT_EQ(r.buffer_address(), 0u);
    r.process(0, 0);
    EXPECT_EQ(r.buffer_address(), 1u);
    EXPECT_EQ(r.ring_position(), 2u);
    // Two ticks have run already, so this stops at 2 * REVERB_WORK_WORDS - 1 ticks, of which
    // REVERB_WORK_WORDS - 1 were right ticks. The single call after it is the right tick that
    // wraps the address.
    for (std::size_t t = 2; t < 2 * REVERB_WORK_WORDS - 1; ++t) r.process(0, 0);
    EXPECT_EQ(r.buffer_address(), REVERB_WORK_WORDS - 1);
    r.process(0, 0);
    EXPECT_EQ(r.buffer_address(), 0u);
    EXPECT_EQ(r.ticks(), 2 * REVERB_WORK_WORDS);
    EXPECT_EQ(r.ring_position(), 2 * REVERB_WORK_WORDS % 64);
}

TEST(Reverb, TheCoreSeesAFullScaleFilteredInputAsMinus32767) {
    Reverb r = Reverb::create(MIXER_REVERB_PRESET);
    const ReverbPreset& p = REVERB_PRESETS[MIXER_REVERB_PRESET];
    // Ticks 1..39 follow the signs of the down filter's taps, so at tick 40 (a
    // left tick) its sum passes the top and the filtered input is 32767.
    for (int t = 0; t < 40; ++t) {
        // Tick 0 sends silence and tick t sends the sign of tap t - 1, so at tick 40 the window
        // over ticks 1 to 39 lines up each input with its own tap.
        const int k = t - 1;
        const int tap = k >= 0 ? REVERB_DOWN_FILTER[static_cast<std::size_t>(k)] : 0;
        r.process(static_cast<std::int16_t>(tap > 0 ? 32767 : tap < 0 ? -32767 : 0), 0);
    }
    const auto n = REVERB_WORK_WORDS;
    // The address and the two old words must be taken before the next call, which overwrites the
    // buffer. That call is a left tick and leaves the address alone, so `word` still finds the new
    // value afterwards.
    const std::size_t address = r.buffer_address();
    const auto word = [&](std::size_t o) { return std::int64_t{r.work()[(address + o) % n]}; };
    const std::int64_t same1 = word(p.m_lsame * 4u - 1), dsame = word(p.d_lsame * 4u);
    r.process(0, 0);
    const auto wrap = [](std::int64_t v) { return std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(v))}; };
    const std::int64_t wall = static_cast<std::int16_t>(p.v_wall), iir = static_cast<std::int16_t>(p.v_iir);
    // The input volume 0x8000 reads as -32768, and 32767 * -32768 >> 15 is exactly -32767.
    const std::int64_t in = -32767;
    const std::int64_t s = wrap((wrap(wrap(dsame * wall) >> 15) + in - same1) * iir) >> 15;
    EXPECT_EQ(word(p.m_lsame * 4u), std::clamp<std::int64_t>(wrap(s + same1), -32768, 32767));
}

TEST(Reverb, EveryPresetButZeroReadsItsInputNegatedAndItsAllPassOffsetsAreNeverNegative) {
    for (std::size_t i = 0; i < REVERB_PRESETS.size(); ++i) {
        const ReverbPreset& p = REVERB_PRESETS[i];
        // A volume of 0x8000 is -1.0 in this 15-bit fraction, so an input of 1000 enters as -1000.
        EXPECT_EQ(p.v_lin, i == 0 ? 0 : 0x8000) << i;
        EXPECT_EQ(p.v_rin, i == 0 ? 0 : 0x8000) << i;
        EXPECT_GE(p.m_lapf1, p.d_apf1) << i;
        EXPECT_GE(p.m_rapf1, p.d_apf1) << i;
        EXPECT_GE(p.m_lapf2, p.d_apf2) << i;
        EXPECT_GE(p.m_rapf2, p.d_apf2) << i;
    }
}

// A mixer with one reverb-sending impulse voice; out = its dry frames, then the reverb alone.
struct ReverbRig {
    // Must stay declared before `mixer`: members are initialised in declaration order, and the
    // mixer is built from this pointer.
    std::shared_ptr<MixerShared> shared = std::make_shared<MixerShared>();
    Mixer mixer;
    ReverbRig(std::uint32_t rate, std::uint32_t channels, float level) : mixer(rate, channels, shared) {
        test::MixBatch b;
        b.reverb_level(level).key_on(1, test::impulse_sample(4, 0, 30000), {.reverb = true});
        b.submit(*shared);
    }
};

TEST(Reverb, RunsInTheMixerOncePerTickOfItsOwnRateAndOnlyWhenItSounds) {
    struct Row {
        const char* name;
        std::uint32_t rate, channels;
        float level;
        std::uint32_t ticks;  // after 1000 frames
    };
    // Where the reverb runs, the expected count is 1000 * 48000 / rate. A level of 0 or a single
    // output channel stops it entirely.
    const Row rows[] = {
        {"48000: one a frame", 48000, 2, 0.5f, 1000},
        {"24000: two a frame", 24000, 2, 0.5f, 2000},
        {"96000: one every other frame", 96000, 2, 0.5f, 500},
        {"level 0", 48000, 2, 0.0f, 0},
        {"one channel", 48000, 1, 1.0f, 0},
        {"six channels", 48000, 6, 1.0f, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReverbRig rig(row.rate, row.channels, row.level);
        test::render_frames(rig.mixer, 1000);
        EXPECT_EQ(rig.mixer.reverb().ticks(), row.ticks);
    }
    // Back to 0, the tail freezes; raised again, it goes on.
    ReverbRig rig(48000, 2, 1.0f);
    test::render_frames(rig.mixer, 100);
    test::MixBatch b;
    b.reverb_level(0.0f);
    b.submit(*rig.shared);
    test::render_frames(rig.mixer, 100);
    // 200 frames have been rendered by now, but the 100 at level 0 added no ticks.
    EXPECT_EQ(rig.mixer.reverb().ticks(), 100u);
    b.reverb_level(0.25f);
    b.submit(*rig.shared);
    test::render_frames(rig.mixer, 100);
    EXPECT_EQ(rig.mixer.reverb().ticks(), 200u);
}

TEST(Reverb, TheMixerFeedsItTheSendScaledTo16BitsAndBlendsItsOutputByThePhase) {
    for (const std::uint32_t rate : {48000u, 96000u, 32000u}) {
        SCOPED_TRACE(rate);
        const float level = 0.75f;
        ReverbRig rig(rate, 2, level);
        const std::size_t frames = 6000;
        const std::vector<float> out = test::render_frames(rig.mixer, frames);
        // The dry voice is all the output before the reverb answers, and it is what was sent.
        std::vector<std::pair<std::int16_t, std::int16_t>> sent(frames);
        // Multiplying by 4 undoes the 0.25 output factor, and the cast cuts toward zero. Frames
        // from 8 on stay zero in `sent`, as the voice is over by then.
        for (std::size_t f = 0; f < 8; ++f)
            sent[f] = {static_cast<std::int16_t>(out[2 * f] * 4.0f * 32767.0f),
                       static_cast<std::int16_t>(out[2 * f + 1] * 4.0f * 32767.0f)};
        if (rate == 48000) {
            // 146130000 >> 15 is 4459, and 4459 / 32768 * 32767 is 4458.86, which is cut to 4458.
            EXPECT_EQ(sent[1].first, (4871 * 30000 >> 15) - 1);  // x 32767, toward zero
        }

        Reverb r = Reverb::create(MIXER_REVERB_PRESET);
        // The steps are 1, 0.5 and 1.5 for the three rates, all exact in a double, so the phase
        // does not drift.
        const double step = 48000.0 / rate;
        double phase = 0.0;
        std::pair<float, float> prev{0, 0}, cur{0, 0};
        std::size_t mismatches = 0, sounding = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            phase += step;
            // At 32000 the frames alternate between one and two ticks, and both ticks of a frame
            // take the same input. At 96000 every other frame has no tick, and its input is not
            // fed at all.
            while (phase >= 1.0) {
                phase -= 1.0;
                const auto [a, b] = r.process(sent[f].first, sent[f].second);
                prev = cur;
                cur = {a / 32768.0f, b / 32768.0f};
            }
            // The dry voice is still in these frames, so they are not compared, but the ticks
            // above must run for them because they carry the impulse in.
            if (f < 8) continue;
            // At 48000 the phase ends at 0 and t is 1, the newest output alone. At 32000 a phase
            // of 0.5 gives 1 - 0.5 / 1.5, about 0.67 of the way from `prev` to `cur`.
            const auto t = static_cast<float>(std::clamp(1.0 - phase / std::max(step, 1.0), 0.0, 1.0));
            const float l = std::clamp((prev.first + (cur.first - prev.first) * t) * level * 0.25f, -1.0f, 1.0f);
            const float rr = std::clamp((prev.second + (cur.second - prev.second) * t) * level * 0.25f, -1.0f, 1.0f);
            // The floats are compared exactly, so regrouping the expressions above can cause
            // mismatches through rounding alone.
            mismatches += out[2 * f] != l || out[2 * f + 1] != rr;
            sounding += out[2 * f] != 0.0f;
        }
        EXPECT_EQ(mismatches, 0u);
        // Without this check, two silent outputs would also match.
        EXPECT_GT(sounding, 100u);
    }
}

}  // namespace reverb_test
}  // namespace gw::audio
