#pragma once
#include <string>

namespace velm {

// Shift-JIS (code page 932) <-> UTF-8 at the file and screen boundaries. The
// model keeps Shift-JIS bytes; windows and the command line work in UTF-8.
// Bytes that do not convert become '?' rather than failing.
std::string SjisToUtf8(const std::string& sjis);
std::string Utf8ToSjis(const std::string& utf8);

// Cuts Shift-JIS text to at most maxBytes bytes (the model's text fields hold 255)
// without leaving half of a double-byte character at the end.
std::string TruncateSjis(const std::string& sjis, size_t maxBytes = 255);

}  // namespace velm
