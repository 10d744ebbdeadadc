#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velm {

// How the bytes of a foreign text file were read.
enum class TextEncoding { Ascii, Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };
const char* TextEncodingName(TextEncoding encoding);  // "UTF-16LE with BOM", ...

// Text files written by other programs (lens files, glass catalogues) as UTF-8:
// UTF-16 little- or big-endian with a byte-order mark (also little-endian without one,
// recognised by its zero high bytes), UTF-8 with or without a mark, and anything else
// as ISO-8859-1. Never fails: a lone surrogate or a zero character becomes '?'.
std::string DecodeText(const std::vector<uint8_t>& bytes, TextEncoding* encoding = nullptr);

// Line ends found in a text: "CRLF", "LF", "CR", "mixed" or "none".
std::string LineEndKind(const std::string& text);

}  // namespace velm
