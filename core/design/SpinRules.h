#pragma once
#include <string>

#include "platform/Real.h"

namespace velm {

// Stepping rules of the up/down buttons of the correction and spot optimisation windows.
// Each returns the text its field shows afterwards where the rule sets one.

// Damping factor. The decision reads the number shown in the field; the new value comes
// from the stored factor. Up: times 10, or 10 when the field shows 0 (then the field shows
// `textFromZero`); down: divided by 10 while the field shows more than 10, else 0.
// After a multiplication or division the field shows the factor as "1.0E+02".
std::string DampingFactorUp(double& factor, const std::string& shown, const char* textFromZero);
std::string DampingFactorDown(double& factor, const std::string& shown);

// Curvature step of the correction window as a fraction of the curvature: up adds 0.0001
// below 0.001 and 0.001 from there; down subtracts 0.001 from 0.002 on and 0.0001 below.
void IncrementFractionUp(double& fraction);
void IncrementFractionDown(double& fraction);
// The step field: the fraction in percent ("0.1" for 0.001).
std::string IncrementFractionText(double fraction);

// Incidence angle of the correction window: up adds 1 from 1 degree on and 0.1 below;
// down subtracts 1 above 1 degree and 0.1 otherwise, and 0.1 itself goes to 0.
// The result is the text the angle field shows (the angle is read back from it).
std::string CorrectionAngleUp(Real angle);
std::string CorrectionAngleDown(Real angle);

// Tenths of a degree (0..9) beside a whole-degree spin box: up while below 9, down while
// above 0.
int TenthsUp(int tenths);
int TenthsDown(int tenths);

// Curvature increment of the spot optimisation: steps of 1E-6, never below 1E-6.
void CurvatureIncrementUp(double& increment);
void CurvatureIncrementDown(double& increment);
// Its field: 8 significant digits, at least 3 exponent digits.
std::string CurvatureIncrementText(double increment);

// A weight: up adds 0.1; down subtracts 0.1 from 0.1 on, and a result below 0.1 becomes 0.
void WeightUp(double& weight);
void WeightDown(double& weight);

}  // namespace velm
