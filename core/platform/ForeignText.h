#pragma once
#include <string>
#include <vector>

#include "platform/Real.h"

namespace velm {

// Small helpers for the line-and-keyword text files of other programs (lens files,
// glass catalogues), once decoded to UTF-8.

// Lines ended by CR LF, LF or CR; a blank last line is not a line.
std::vector<std::string> SplitForeignLines(const std::string& text);
// Words separated by blanks and tabs.
std::vector<std::string> Tokens(const std::string& line);
// The line after its first `skip` words, without the blanks around it.
std::string RestOfLine(const std::string& line, size_t skip);
// A number word, or `fallback` when the word is not a finite number.
Real NumberOr(const std::string& word, Real fallback);
// True and the value when the word is a finite number.
bool NumberWord(const std::string& word, Real& value);
std::string UpperAscii(std::string s);
// A word of a foreign file as a message quotes it: at most 40 bytes (cut between
// UTF-8 characters, "..." added) and no control characters.
std::string Shown(const std::string& word);

}  // namespace velm
