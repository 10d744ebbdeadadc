#pragma once
#include <cstdint>
#include "platform/Real.h"

namespace velm {

constexpr Real Pi = 3.14159265358979323846264338327950288L;

Real DegToRad(Real x);
Real RadToDeg(Real x);
Real Tan(Real x);
// pi/2 for exactly 1; otherwise arctan(x / sqrt(1 - x^2)).
Real ArcSin(Real x);
// pi/2 for exactly 0; otherwise arctan(sqrt(1 - x^2) / x), so a negative x gives a negative angle.
Real ArcCos(Real x);
// a^b as exp(b ln a), a > 0.
Real Power(Real a, Real b);
// x multiplied by itself: 1 for n = 0, x for n = 1.
Real IntPower(uint16_t n, Real x);

// Truncation toward zero into a signed 32-bit picture unit; raises ERangeError outside the range.
int32_t TruncToInt32(Real x);
// Checked 32-bit addition; raises EIntOverflow.
int32_t AddInt32(int32_t a, int32_t b);

}  // namespace velm
