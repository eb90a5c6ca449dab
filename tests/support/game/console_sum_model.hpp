// The console's single-precision sums and products modelled in MPFR: the
// smaller operand is cut to the larger one's exponent (keeping one guard
// bit), then the exact result is rounded toward zero in 24 bits. Tests check
// the console maths built into game code against it bit for bit. Only where
// MPFR is installed (GW_HAVE_MPFR); the tests that use it skip otherwise.
#pragma once

#if defined(GW_HAVE_MPFR)
#include <mpfr.h>

#include <cstdint>

#include "core/console_math.hpp"

namespace gw::test {

class ConsoleSumModel {
public:
    ConsoleSumModel() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        mpfr_set_emin(-148);
        mpfr_set_emax(128);
        mpfr_inits2(24, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~ConsoleSumModel() {
        mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    ConsoleSumModel(const ConsoleSumModel&) = delete;
    ConsoleSumModel& operator=(const ConsoleSumModel&) = delete;

    float add(float a, float b) {
        std::uint32_t ua = float_bits(a), ub = float_bits(b);
        const int ea = static_cast<int>(ua >> 23 & 0xFF), eb = static_cast<int>(ub >> 23 & 0xFF);
        auto cut = [](std::uint32_t v, int d) -> std::uint32_t {
            if (d < 2) return v;
            if (d >= 25) return v & 0x80000000u;
            return v >> (d - 1) << (d - 1);
        };
        if (ea > eb) ub = cut(ub, ea - eb);
        if (eb > ea) ua = cut(ua, eb - ea);
        return exact(mpfr_add, float_from_bits(ua), float_from_bits(ub));
    }
    float sub(float a, float b) { return add(a, flip_sign(b)); }
    // Products of normal operands with a normal result (no alignment to model).
    float mul(float a, float b) { return exact(mpfr_mul, a, b); }

private:
    float exact(int (*op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), float a, float b) {
        mpfr_set_flt(x_, a, MPFR_RNDN);
        mpfr_set_flt(y_, b, MPFR_RNDN);
        int t = op(r_, x_, y_, MPFR_RNDZ);
        t = mpfr_check_range(r_, t, MPFR_RNDZ);
        mpfr_subnormalize(r_, t, MPFR_RNDZ);
        return mpfr_get_flt(r_, MPFR_RNDZ);
    }

    mpfr_exp_t emin_, emax_;
    mpfr_t x_, y_, r_;
};

}  // namespace gw::test

#endif
