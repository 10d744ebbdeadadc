#include "platform/Parse.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/Errors.h"
#include "platform/Sjis.h"

namespace velm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The "C" locale for the conversion itself: the windows may have switched
// LC_NUMERIC to a locale with a decimal comma.
locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Strips the blanks around a number; returns false when nothing is left.
bool TrimBlanks(const std::string& text, size_t& begin, size_t& end) {
    begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return false;
    end = text.find_last_not_of(' ') + 1;
    return true;
}

// [sign] digits [. digits] [E [sign] digits], with at least one mantissa digit.
bool IsDecimalNumber(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

bool ConvertFloat(const std::string& number, Real& value) {
    if (!IsDecimalNumber(number)) return false;
    errno = 0;
    char* end = nullptr;
    const Real v = strtold_l(number.c_str(), &end, CLocale());
    if (end != number.c_str() + number.size()) return false;
    if (std::isinf(v)) return false;  // beyond the range of an extended real
    value = v;                        // tiny values underflow to a denormal or zero
    return true;
}

}  // namespace

std::string QuotedText(const std::string& text) {
    constexpr size_t kMaxQuoted = 60;
    std::string shown = text.size() > kMaxQuoted ? TruncateSjis(text, kMaxQuoted) + "..." : text;
    for (char& c : shown) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F) c = '?';
    }
    return "'" + shown + "'";
}

bool TryStrToFloat(const std::string& text, Real& value) {
    size_t begin, end;
    if (!TrimBlanks(text, begin, end)) return false;
    return ConvertFloat(text.substr(begin, end - begin), value);
}

Real StrToFloat(const std::string& text) {
    Real value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QuotedText(text) + " is not a valid floating point value");
    return value;
}

long long StrToInt(const std::string& text) {
    const auto fail = [&] { return EConvertError(QuotedText(text) + " is not a valid integer value"); };
    size_t begin, end;
    if (!TrimBlanks(text, begin, end)) throw fail();
    const std::string s = text.substr(begin, end - begin);
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) throw fail();
    for (size_t k = i; k < s.size(); ++k)
        if (!IsDigit(s[k])) throw fail();
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) throw fail();
    return v;
}

Real ReadTextFloat(const std::string& line) {
    const size_t begin = line.find_first_not_of(" \t");
    Real value = 0;
    if (begin != std::string::npos) {
        const size_t end = line.find_first_of(" \t\r\n", begin);
        if (ConvertFloat(line.substr(begin, end == std::string::npos ? end : end - begin), value))
            return value;
    }
    throw EInOutError("Invalid numeric format");
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

}  // namespace velm
