#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Errors.h"

namespace velm {
namespace {

// A rounded decimal number: value = 0.d1 d2 d3 ... x 10^exponent, digits without
// trailing zeros (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

constexpr int kMaxPrecision = 18;  // an extended real holds 18 significant decimal digits

// Converts |value| to 18 significant digits (correctly rounded), then rounds half
// away from zero to at most `precision` significant digits and at most `decimals`
// digits after the point. The two-step rounding makes a typed 0.12345 round to
// 0.1235 at four digits even though its binary value lies a hair below the tie.
Decimal ToDecimal(Real value, int precision, int decimals) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) {
        d.negative = false;
        return d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", kMaxPrecision - 1, std::fabs(value));
    // buf: "d.ddddddddddddddddde[+-]x"
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    d.exponent = std::atoi(p + 1) + 1;

    long long keep = std::min<long long>(precision, static_cast<long long>(d.exponent) + decimals);
    if (keep < 0) {
        d.digits.clear();
    } else if (keep < static_cast<long long>(digits.size())) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = static_cast<int>(keep) - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {  // 99.96 -> 100.0: the carry raises the exponent
                digits.assign(1, '1');
                ++d.exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    d.digits = digits;
    if (d.digits.empty()) {
        d.negative = false;
        d.exponent = 0;
    }
    return d;
}

std::string SpecialText(Real value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

char DigitAt(const Decimal& d, int i) {
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

// Exponent text with at least `minDigits` digits.
std::string ExponentText(int exponent, int minDigits) {
    std::string s = std::to_string(std::abs(exponent));
    if (static_cast<int>(s.size()) < minDigits) s.insert(0, minDigits - s.size(), '0');
    return s;
}

// Fixed notation with `decimals` digits after the point (at least one integer digit).
std::string FixedText(const Decimal& d, int decimals) {
    std::string s = d.negative ? "-" : "";
    if (d.exponent <= 0) {
        s += '0';
    } else {
        for (int i = 0; i < d.exponent; ++i) s += DigitAt(d, i);
    }
    if (decimals > 0) {
        s += '.';
        for (int i = 0; i < decimals; ++i) s += DigitAt(d, d.exponent + i);
    }
    return s;
}

// Scientific notation of the general format: mantissa without trailing zeros, no
// plus sign in the exponent.
std::string GeneralScientific(const Decimal& d, int expDigits) {
    std::string s = d.negative ? "-" : "";
    s += DigitAt(d, 0);
    if (d.digits.size() > 1) {
        s += '.';
        s.append(d.digits, 1, std::string::npos);
    }
    s += 'E';
    const int x = d.exponent - 1;
    if (x < 0) s += '-';
    s += ExponentText(x, expDigits);
    return s;
}

bool GeneralUsesFixed(const Decimal& d, int precision) {
    if (d.digits.empty()) return true;
    // |value| >= 0.00001 and at most `precision` integer digits
    return d.exponent >= -4 && d.exponent <= precision;
}

std::string GeneralText(const Decimal& d, int precision, int expDigits) {
    if (!GeneralUsesFixed(d, precision)) return GeneralScientific(d, expDigits);
    const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
    return FixedText(d, decimals);
}

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

std::string FloatToStrF(Real value, FloatFormat format, int precision, int digits) {
    if (!std::isfinite(value)) return SpecialText(value);
    precision = Clamp(precision, 1, kMaxPrecision);
    switch (format) {
        case FloatFormat::General: {
            const Decimal d = ToDecimal(value, precision, 9999);
            return GeneralText(d, precision, Clamp(digits, 0, 4));
        }
        case FloatFormat::Exponent: {
            const Decimal d = ToDecimal(value, precision, 9999);
            std::string s = d.negative ? "-" : "";
            s += DigitAt(d, 0);
            if (precision > 1) {
                s += '.';
                for (int i = 1; i < precision; ++i) s += DigitAt(d, i);
            }
            const int x = d.digits.empty() ? 0 : d.exponent - 1;
            s += 'E';
            s += x < 0 ? '-' : '+';
            s += ExponentText(x, Clamp(digits, 0, 4));
            return s;
        }
        case FloatFormat::Fixed: {
            const int decimals = Clamp(digits, 0, kMaxPrecision);
            const Decimal d = ToDecimal(value, precision, decimals);
            if (d.exponent > precision)  // too many integer digits for fixed notation
                return GeneralScientific(ToDecimal(value, precision, 9999), Clamp(digits, 0, 4));
            return FixedText(d, decimals);
        }
    }
    return {};
}

std::string FloatToStr(Real value) { return FloatToStrF(value, FloatFormat::General, 15, 0); }

std::string FormatFloat(const std::string& pattern, Real value) {
    // Patterns of digit placeholders: '0' always shows a digit, '#' only a significant one.
    int minInteger = 0, minDecimals = 0, maxDecimals = 0;
    bool point = false;
    for (char c : pattern) {
        if (c == '.') {
            if (point) throw EConvertError("Invalid format pattern '" + pattern + "'");
            point = true;
        } else if (c == '0' || c == '#') {
            if (point) {
                ++maxDecimals;
                if (c == '0') minDecimals = maxDecimals;
            } else if (c == '0') {
                ++minInteger;
            }
        } else {
            throw EConvertError("Invalid format pattern '" + pattern + "'");
        }
    }
    if (!std::isfinite(value)) return SpecialText(value);
    const Decimal d = ToDecimal(value, kMaxPrecision, maxDecimals);
    if (d.exponent > kMaxPrecision) return FloatToStr(value);

    std::string intPart;
    for (int i = 0; i < d.exponent; ++i) intPart += DigitAt(d, i);
    if (static_cast<int>(intPart.size()) < minInteger)
        intPart.insert(0, minInteger - intPart.size(), '0');
    std::string frac;
    for (int i = 0; i < maxDecimals; ++i) frac += DigitAt(d, d.exponent + i);
    while (static_cast<int>(frac.size()) > minDecimals && frac.back() == '0') frac.pop_back();

    std::string s = d.negative ? "-" : "";
    s += intPart;
    if (!frac.empty()) s += '.' + frac;
    if (intPart.empty() && frac.empty()) s += '0';
    return s;
}

std::string LensTextFloat(Real value) {
    constexpr int kDigits = 15;
    if (!std::isfinite(value)) {
        std::string s = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "+INF";
        return std::string(23 - s.size(), ' ') + s;
    }
    const Decimal d = ToDecimal(value, kDigits, 9999);
    // Negative zero keeps its sign so that the text reads back to the same bits.
    std::string s = (d.negative || (value == 0 && std::signbit(value))) ? "-" : " ";
    s += DigitAt(d, 0);
    s += '.';
    for (int i = 1; i < kDigits; ++i) s += DigitAt(d, i);
    const int x = d.digits.empty() ? 0 : d.exponent - 1;
    s += 'E';
    s += x < 0 ? '-' : '+';
    s += ExponentText(x, 4);
    return s;
}

}  // namespace velm
