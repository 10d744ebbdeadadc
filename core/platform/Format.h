#pragma once
#include <string>

#include "platform/Real.h"

namespace velm {

enum class FloatFormat { General, Exponent, Fixed };

// Number to text with the rules the windows use (Delphi FloatToStrF semantics):
//  General:  at most `precision` significant digits, trailing zeros removed; fixed
//            notation while the exponent allows (value >= 0.00001 in magnitude and at
//            most `precision` integer digits), scientific otherwise, with at least
//            `digits` exponent digits and no plus sign ("1.5E-0010", "2E20").
//  Exponent: d.ddd with `precision` significant digits, "E", sign, at least `digits`
//            exponent digits ("1.0E+02").
//  Fixed:    `digits` decimals after rounding to `precision` significant digits.
std::string FloatToStrF(Real value, FloatFormat format, int precision, int digits);

// The default conversion: general format, 15 significant digits.
std::string FloatToStr(Real value);

// Shorthand for the general format: G(value, 7, 4) is "G7 with 4 exponent digits".
inline std::string G(Real value, int precision, int digits = 0) {
    return FloatToStrF(value, FloatFormat::General, precision, digits);
}

// Pattern format for the patterns the program uses ("0.00000": five decimals, at least one integer digit).
std::string FormatFloat(const std::string& pattern, Real value);

// The 23-character float of the lens text file: " 1.00000000000000E+0000".
std::string LensTextFloat(Real value);

}  // namespace velm
