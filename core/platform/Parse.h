#pragma once
#include <string>
#include <vector>

#include "platform/Real.h"

namespace velm {

// Text to number with a decimal point and an optional exponent. Leading and
// trailing blanks are allowed; anything else raises EConvertError with the
// message "'<text>' is not a valid floating point value".
Real StrToFloat(const std::string& text);
bool TryStrToFloat(const std::string& text, Real& value);

// A text quoted for an error message: '<text>', with control characters other
// than the tab shown as '?' (a zero byte would cut the message short) and a text
// longer than 60 bytes cut there and followed by "...".
std::string QuotedText(const std::string& text);

// Decimal integer (optional sign, surrounding blanks allowed); EConvertError
// "'<text>' is not a valid integer value" otherwise.
long long StrToInt(const std::string& text);

// A number at the start of a line of a text file: leading blanks and tabs are
// skipped, the number ends at the next blank, the rest of the line is ignored.
// EInOutError "Invalid numeric format" when no number is there.
Real ReadTextFloat(const std::string& line);

// The parts of a comma-separated list ("d,C,F", "1,2,1"), empty parts included.
std::vector<std::string> SplitCommas(const std::string& text);

}  // namespace velm
