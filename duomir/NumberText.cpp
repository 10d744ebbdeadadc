#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "CalcErrors.h"

namespace duomir {

std::string FormatG(double value) { return FormatGeneral(value, 6, 2); }

std::string FormatGeneral(double value, int precision, int exponentDigits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";  // also for -0: a paraboloid's zero terms print as "0"

    // Round to `precision` significant digits in decimal: "d.ddddde+XX".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    const std::string sci = buf;
    const bool negative = sci[0] == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // The rounded value decides: at least 1E-5, at most `precision` integer digits.
    if (exponent >= -5 && exponent < precision) {
        if (exponent >= 0) {
            const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits + std::string(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
            }
        } else {
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E";
    if (exponent < 0) out += "-";
    std::string expText = std::to_string(std::abs(exponent));
    if (static_cast<int>(expText.size()) < exponentDigits)
        expText.insert(0, static_cast<std::size_t>(exponentDigits) - expText.size(), '0');
    return out + expText;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void NotANumber(const std::string& text) {
    throw ConvertError("'" + text + "' is not a valid floating point value");
}

}  // namespace

double ParseFloat(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;

    // Check the whole grammar ourselves: from_chars alone would accept "inf",
    // "nan" and hexadecimal forms, and would stop at trailing rubbish.
    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t numberStart = i;
    std::size_t mantissaDigits = 0;
    while (i < end && IsDigit(text[i])) ++i, ++mantissaDigits;
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && IsDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) NotANumber(text);
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < end && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) NotANumber(text);
    }
    if (i != end) NotANumber(text);

    const char* first = text.data() + numberStart;
    const char* last = text.data() + end;
    // The extended parse tells a value too large for a 64-bit real from one
    // that merely underflows; the 64-bit parse gives the correctly rounded value.
    long double wide = 0;
    const auto wideResult = std::from_chars(first, last, wide);
    if (wideResult.ec != std::errc() || wide > std::numeric_limits<double>::max()) NotANumber(text);
    double value = 0;
    const auto narrowResult = std::from_chars(first, last, value);
    if (narrowResult.ec != std::errc()) value = static_cast<double>(wide);
    return text[begin] == '-' ? -value : value;
}

}  // namespace duomir
