#include "model/MathHelpers.h"

#include <cmath>

#include "platform/Errors.h"

namespace velm {

Real DegToRad(Real x) { return x * Pi / 180.0L; }
Real RadToDeg(Real x) { return x * 180.0L / Pi; }
Real Tan(Real x) { return std::sin(x) / std::cos(x); }

Real ArcSin(Real x) {
    if (x == 1.0L) return Pi / 2.0L;
    return std::atan(x / std::sqrt(1.0L - x * x));
}

Real ArcCos(Real x) {
    if (x == 0.0L) return Pi / 2.0L;
    return std::atan(std::sqrt(1.0L - x * x) / x);
}

Real Power(Real a, Real b) { return std::exp(b * std::log(a)); }

Real IntPower(uint16_t n, Real x) {
    if (n == 0) return 1.0L;
    Real r = x;
    for (uint16_t i = 1; i < n; ++i) r *= x;
    return r;
}

int32_t TruncToInt32(Real x) {
    if (!(x > -2147483649.0L && x < 2147483648.0L)) throw ERangeError();
    return static_cast<int32_t>(x);
}

int32_t AddInt32(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

}  // namespace velm
