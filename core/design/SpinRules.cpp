/*
 * Implements the up/down step rules of the optimisation windows; several of them do the arithmetic
 * in Real and narrow the result back to double, and the text results come from the platform's
 * float formatting.
 */
#include "design/SpinRules.h"

#include "platform/Format.h"
#include "platform/Parse.h"

namespace velm {

namespace {

std::string ExponentText(double v) { return FloatToStrF(v, FloatFormat::Exponent, 2, 2); }

}  // namespace

std::string DampingFactorUp(double& factor, const std::string& shown, const char* textFromZero) {
    // The decision reads the shown text, so a field showing 0 restarts at 10 whatever the stored
    // factor holds.
    if (StrToFloat(shown) != 0) {
        factor = static_cast<double>(static_cast<Real>(factor) * 10);
        return ExponentText(factor);
    }
    factor = 10;
    return textFromZero;
}

std::string DampingFactorDown(double& factor, const std::string& shown) {
    if (StrToFloat(shown) > 10) {
        factor = static_cast<double>(static_cast<Real>(factor) / 10);
        return ExponentText(factor);
    }
    factor = 0;
    return "0";
}

// The limits are extended constants while the fraction is a double: the doubles nearest
// 0.001 and 0.002 lie above them, so a fraction of exactly those values counts as reached.
void IncrementFractionUp(double& fraction) {
    const Real f = fraction;
    // Example: 0.0005 becomes 0.0006; 0.001 becomes 0.002.
    fraction = static_cast<double>(f < 0.001L ? f + 0.0001L : f + 0.001L);
}

void IncrementFractionDown(double& fraction) {
    const Real f = fraction;
    fraction = static_cast<double>(f >= 0.002L ? f - 0.001L : f - 0.0001L);
}

std::string IncrementFractionText(double fraction) { return FloatToStr(static_cast<Real>(fraction) * 100); }

std::string CorrectionAngleUp(Real angle) { return FloatToStr(angle >= 1 ? angle + 1 : angle + 0.1L); }

std::string CorrectionAngleDown(Real angle) {
    if (angle > 1) return FloatToStr(angle - 1);
    // Only an angle equal to the Real constant 0.1L goes to 0; 0.5 becomes 0.4.
    if (angle == 0.1L) return FloatToStr(0);
    return FloatToStr(angle - 0.1L);
}

int TenthsUp(int tenths) { return tenths < 9 ? tenths + 1 : tenths; }
int TenthsDown(int tenths) { return tenths > 0 ? tenths - 1 : tenths; }

void CurvatureIncrementUp(double& increment) { increment += 1e-6; }

void CurvatureIncrementDown(double& increment) {
    // At or below 1e-6 the increment is set to 1e-6 rather than reduced.
    if (increment <= 1e-6)
        increment = 1e-6;
    else
        increment -= 1e-6;
}

std::string CurvatureIncrementText(double increment) { return G(increment, 8, 3); }

void WeightUp(double& weight) { weight += 0.1; }

void WeightDown(double& weight) {
    // A weight below 0.1 is left as it is; 0.15 becomes 0.05, which then becomes 0.
    if (weight < 0.1) return;
    weight -= 0.1;
    if (weight < 0.1) weight = 0;
}

}  // namespace velm
