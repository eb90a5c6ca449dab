#include "audio/reverb.hpp"

#include <algorithm>
#include <stdexcept>

#include "audio/wrapping.hpp"

namespace gw::audio {
namespace {

// The unit wraps on overflow (the up filter and the all-pass stage really
// overflow on loud input). A sample times a volume: each such product is
// shifted on its own before it is added.
std::int32_t scaled(std::int32_t sample, std::int32_t volume) { return wrap_mul(sample, volume) >> 15; }

std::int16_t clamp16(std::int32_t x) { return static_cast<std::int16_t>(std::clamp(x, -32768, 32767)); }

// The remainder in 0..n-1 also for a negative `a`.
std::size_t non_negative_mod(std::int64_t a, std::size_t n) {
    const std::int64_t m = a % static_cast<std::int64_t>(n);
    return static_cast<std::size_t>(m < 0 ? m + static_cast<std::int64_t>(n) : m);
}

std::int32_t volume(std::uint16_t reg) { return static_cast<std::int16_t>(reg); }

// The filters read 39 consecutive ring values. Each ring is kept twice over,
// at p and p + 64, so that those values always lie in one run of the array.
// A product of two 16-bit values always fits; only the sum wraps.
std::int32_t filter(const std::array<std::int16_t, 39>& taps, const std::int16_t* values) {
    std::uint32_t acc = 0;
    for (std::size_t k = 0; k < taps.size(); ++k)
        acc += static_cast<std::uint32_t>(std::int32_t{taps[k]} * std::int32_t{values[k]});
    return static_cast<std::int32_t>(acc);
}

}  // namespace

Reverb::Reverb(const ReverbPreset& r) : registers_(r), work_(REVERB_WORK_WORDS, 0) {
    const auto at = [](std::int64_t word_offset) { return non_negative_mod(word_offset, REVERB_WORK_WORDS); };
    const auto side = [&](std::int64_t same, std::int64_t d_same, std::int64_t diff, std::int64_t d_diff,
                          std::array<std::int64_t, 4> comb, std::int64_t apf1, std::int64_t apf2) {
        return Offsets{
            .same = at(same * 4),
            .same_before = at(same * 4 - 1),
            .d_same = at(d_same * 4),
            .diff = at(diff * 4),
            .diff_before = at(diff * 4 - 1),
            .d_diff = at(d_diff * 4),
            .comb = {at(comb[0] * 4), at(comb[1] * 4), at(comb[2] * 4), at(comb[3] * 4)},
            .apf1 = at(apf1 * 4),
            .apf1_read = at((apf1 - r.d_apf1) * 4),
            .apf2 = at(apf2 * 4),
            .apf2_read = at((apf2 - r.d_apf2) * 4),
        };
    };
    // Each side's cross reflection reads the other side's register.
    offsets_[0] = side(r.m_lsame, r.d_lsame, r.m_ldiff, r.d_rdiff, {r.m_lcomb1, r.m_lcomb2, r.m_lcomb3, r.m_lcomb4},
                       r.m_lapf1, r.m_lapf2);
    offsets_[1] = side(r.m_rsame, r.d_rsame, r.m_rdiff, r.d_ldiff, {r.m_rcomb1, r.m_rcomb2, r.m_rcomb3, r.m_rcomb4},
                       r.m_rapf1, r.m_rapf2);
}

Reverb Reverb::create(std::size_t preset) {
    if (preset >= REVERB_PRESETS.size()) throw std::out_of_range("reverb preset index out of range");
    return Reverb(REVERB_PRESETS[preset]);
}

std::pair<std::int16_t, std::int16_t> Reverb::process(std::int16_t left, std::int16_t right) {
    const std::size_t p = ring_pos_;
    in_[0][p] = in_[0][p + RING] = left;
    in_[1][p] = in_[1][p + RING] = right;

    const ReverbPreset& r = registers_;
    const bool is_left = (ticks_ & 1u) == 0;
    const std::size_t c = is_left ? 0 : 1;
    const Offsets& at = offsets_[c];
    const std::int32_t v_in = volume(is_left ? r.v_lin : r.v_rin);

    // The 39 values stored before this tick's, oldest first.
    const std::int32_t x = clamp16(filter(REVERB_DOWN_FILTER, &in_[c][p + 25]) >> 15);

    // Every read comes before the first write.
    const std::int32_t dsame = word(at.d_same);
    const std::int32_t same1 = word(at.same_before);
    const std::int32_t ddiff = word(at.d_diff);
    const std::int32_t diff1 = word(at.diff_before);
    const std::int32_t c1 = word(at.comb[0]), c2 = word(at.comb[1]), c3 = word(at.comb[2]), c4 = word(at.comb[3]);
    const std::int32_t apf1 = word(at.apf1_read);
    const std::int32_t apf2 = word(at.apf2_read);

    const std::int32_t in = scaled(x, v_in);
    const std::int32_t v_wall = volume(r.v_wall), v_iir = volume(r.v_iir);
    const std::int32_t s = wrap_add(scaled(wrap_sub(wrap_add(scaled(dsame, v_wall), in), same1), v_iir), same1);
    word(at.same) = clamp16(s);
    const std::int32_t d = wrap_add(scaled(wrap_sub(wrap_add(scaled(ddiff, v_wall), in), diff1), v_iir), diff1);
    word(at.diff) = clamp16(d);

    std::int32_t o = wrap_add(wrap_add(scaled(c1, volume(r.v_comb1)), scaled(c2, volume(r.v_comb2))),
                              wrap_add(scaled(c3, volume(r.v_comb3)), scaled(c4, volume(r.v_comb4))));
    const std::int32_t v_apf1 = volume(r.v_apf1), v_apf2 = volume(r.v_apf2);
    o = wrap_sub(o, scaled(apf1, v_apf1));
    word(at.apf1) = clamp16(o);
    // The second stage takes the first one's sum unclamped.
    const std::int32_t o2 = wrap_sub(wrap_add(scaled(o, v_apf1), apf1), scaled(apf2, v_apf2));
    word(at.apf2) = clamp16(o2);
    const std::int32_t y = wrap_add(scaled(o2, v_apf2), apf2);

    out_[c][p] = out_[c][p + RING] = clamp16(y);
    out_[1 - c][p] = out_[1 - c][p + RING] = 0;

    ring_pos_ = (p + 1) % RING;
    if (!is_left && ++address_ == work_.size()) address_ = 0;
    ++ticks_;

    // The 39 newest values, this tick's included, oldest first.
    return {clamp16(filter(REVERB_UP_FILTER, &out_[0][p + 26]) >> 15),
            clamp16(filter(REVERB_UP_FILTER, &out_[1][p + 26]) >> 15)};
}

}  // namespace gw::audio
