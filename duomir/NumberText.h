#pragma once
#include <string>

namespace duomir {

// General format with six significant digits and at least two exponent
// digits: trailing zeros dropped, fixed notation for magnitudes from 0.00001
// with at most six integer digits, scientific otherwise ("5.05333E-12",
// "1E20"; no plus sign on positive exponents).
std::string FormatG(double value);

// The general format with any precision and minimum exponent digit count.
std::string FormatGeneral(double value, int precision, int exponentDigits);

// Text to number: optional sign, digits with an optional decimal point and
// an optional exponent, blanks allowed around it. Anything else throws
// ConvertError "'<text>' is not a valid floating point value".
double ParseFloat(const std::string& text);

}  // namespace duomir
