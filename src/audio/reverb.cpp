#include "audio/reverb.hpp"

#include <algorithm>
#include <stdexcept>

namespace gw::audio {
namespace {

// The unit computes in 32-bit two's complement and wraps on overflow (the up
// filter and the all-pass stage really overflow on loud input), so every sum
// and product goes through unsigned arithmetic and back.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// A sample times a volume: each such product is shifted on its own before it is added.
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
std::int32_t filter(const std::array<std::int32_t, 39>& taps, const std::int16_t* values) {
    std::uint32_t acc = 0;
    for (std::size_t k = 0; k < taps.size(); ++k)
        acc += static_cast<std::uint32_t>(taps[k]) * static_cast<std::uint32_t>(std::int32_t{values[k]});
    return static_cast<std::int32_t>(acc);
}

}  // namespace

Reverb Reverb::create(std::size_t preset) {
    if (preset >= REVERB_PRESETS.size()) throw std::out_of_range("reverb preset index out of range");
    return Reverb(REVERB_PRESETS[preset]);
}

std::int16_t& Reverb::word(std::int64_t offset) {
    return work_[(non_negative_mod(offset, work_.size()) + address_) % work_.size()];
}

std::pair<std::int16_t, std::int16_t> Reverb::process(std::int16_t left, std::int16_t right) {
    const std::size_t p = ring_pos_;
    in_[0][p] = in_[0][p + RING] = left;
    in_[1][p] = in_[1][p + RING] = right;

    const ReverbPreset& r = registers_;
    const bool is_left = (ticks_ & 1u) == 0;
    const std::size_t c = is_left ? 0 : 1;
    const std::int64_t same = is_left ? r.m_lsame : r.m_rsame;
    const std::int64_t d_same = is_left ? r.d_lsame : r.d_rsame;
    const std::int64_t diff = is_left ? r.m_ldiff : r.m_rdiff;
    const std::int64_t d_diff = is_left ? r.d_rdiff : r.d_ldiff;  // the other side's
    const std::int64_t comb1 = is_left ? r.m_lcomb1 : r.m_rcomb1;
    const std::int64_t comb2 = is_left ? r.m_lcomb2 : r.m_rcomb2;
    const std::int64_t comb3 = is_left ? r.m_lcomb3 : r.m_rcomb3;
    const std::int64_t comb4 = is_left ? r.m_lcomb4 : r.m_rcomb4;
    const std::int64_t apf1_at = is_left ? r.m_lapf1 : r.m_rapf1;
    const std::int64_t apf2_at = is_left ? r.m_lapf2 : r.m_rapf2;
    const std::int32_t v_in = volume(is_left ? r.v_lin : r.v_rin);

    // The 39 values stored before this tick's, oldest first.
    const std::int32_t x = clamp16(filter(REVERB_DOWN_FILTER, &in_[c][p + 25]) >> 15);

    // Every read comes before the first write.
    const std::int32_t dsame = word(d_same * 4);
    const std::int32_t same1 = word(same * 4 - 1);
    const std::int32_t ddiff = word(d_diff * 4);
    const std::int32_t diff1 = word(diff * 4 - 1);
    const std::int32_t c1 = word(comb1 * 4), c2 = word(comb2 * 4), c3 = word(comb3 * 4), c4 = word(comb4 * 4);
    const std::int32_t apf1 = word((apf1_at - r.d_apf1) * 4);
    const std::int32_t apf2 = word((apf2_at - r.d_apf2) * 4);

    const std::int32_t in = scaled(x, v_in);
    const std::int32_t v_wall = volume(r.v_wall), v_iir = volume(r.v_iir);
    const std::int32_t s = wrap_add(scaled(wrap_sub(wrap_add(scaled(dsame, v_wall), in), same1), v_iir), same1);
    word(same * 4) = clamp16(s);
    const std::int32_t d = wrap_add(scaled(wrap_sub(wrap_add(scaled(ddiff, v_wall), in), diff1), v_iir), diff1);
    word(diff * 4) = clamp16(d);

    std::int32_t o = wrap_add(wrap_add(scaled(c1, volume(r.v_comb1)), scaled(c2, volume(r.v_comb2))),
                              wrap_add(scaled(c3, volume(r.v_comb3)), scaled(c4, volume(r.v_comb4))));
    const std::int32_t v_apf1 = volume(r.v_apf1), v_apf2 = volume(r.v_apf2);
    o = wrap_sub(o, scaled(apf1, v_apf1));
    word(apf1_at * 4) = clamp16(o);
    // The second stage takes the first one's sum unclamped.
    const std::int32_t o2 = wrap_sub(wrap_add(scaled(o, v_apf1), apf1), scaled(apf2, v_apf2));
    word(apf2_at * 4) = clamp16(o2);
    const std::int32_t y = wrap_add(scaled(o2, v_apf2), apf2);

    out_[c][p] = out_[c][p + RING] = clamp16(y);
    out_[1 - c][p] = out_[1 - c][p + RING] = 0;

    ring_pos_ = (p + 1) % RING;
    if (!is_left) address_ = (address_ + 1) % work_.size();
    ++ticks_;

    // The 39 newest values, this tick's included, oldest first.
    return {clamp16(filter(REVERB_UP_FILTER, &out_[0][p + 26]) >> 15),
            clamp16(filter(REVERB_UP_FILTER, &out_[1][p + 26]) >> 15)};
}

}  // namespace gw::audio
