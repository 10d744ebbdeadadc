#include "platform/TextDecode.h"

namespace velm {
namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = '?';
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string DecodeUtf16(const std::vector<uint8_t>& bytes, size_t start, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t(bytes[i]) << 8) | bytes[i + 1] : (uint32_t(bytes[i + 1]) << 8) | bytes[i];
    };
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, u);
    }
    return out;
}

// Length of the UTF-8 sequence starting at i, or 0 when it is not a valid one.
size_t Utf8SequenceLength(const std::vector<uint8_t>& b, size_t i) {
    const uint8_t c = b[i];
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > b.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// UTF-16LE without a mark: most high bytes of ASCII text are zero.
bool LooksLikeUtf16LE(const std::vector<uint8_t>& b) {
    if (b.size() < 4) return false;
    size_t zeroHigh = 0, zeroLow = 0, pairs = 0;
    for (size_t i = 0; i + 1 < b.size() && pairs < 4096; i += 2, ++pairs) {
        if (b[i + 1] == 0) ++zeroHigh;
        if (b[i] == 0) ++zeroLow;
    }
    return zeroHigh * 10 >= pairs * 9 && zeroLow * 10 < pairs;
}

}  // namespace

const char* TextEncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Ascii: return "ASCII";
        case TextEncoding::Utf8: return "UTF-8";
        case TextEncoding::Utf8Bom: return "UTF-8 with BOM";
        case TextEncoding::Utf16LE: return "UTF-16LE";
        case TextEncoding::Utf16BE: return "UTF-16BE";
        case TextEncoding::Latin1: return "ISO-8859-1";
    }
    return "?";
}

std::string DecodeText(const std::vector<uint8_t>& bytes, TextEncoding* encoding) {
    TextEncoding found;
    std::string out;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        found = TextEncoding::Utf16LE;
        out = DecodeUtf16(bytes, 2, false);
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        found = TextEncoding::Utf16BE;
        out = DecodeUtf16(bytes, 2, true);
    } else if (LooksLikeUtf16LE(bytes)) {
        found = TextEncoding::Utf16LE;
        out = DecodeUtf16(bytes, 0, false);
    } else {
        size_t start = 0;
        bool bom = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
        if (bom) start = 3;
        bool ascii = true, utf8 = true;
        for (size_t i = start; i < bytes.size();) {
            const size_t n = Utf8SequenceLength(bytes, i);
            if (n == 0) {
                utf8 = false;
                break;
            }
            if (n > 1) ascii = false;
            i += n;
        }
        if (utf8) {
            found = bom ? TextEncoding::Utf8Bom : ascii ? TextEncoding::Ascii : TextEncoding::Utf8;
            out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
            for (char& c : out)
                if (c == '\0') c = '?';
        } else {
            found = TextEncoding::Latin1;
            out.reserve(bytes.size() + bytes.size() / 8);
            for (size_t i = start; i < bytes.size(); ++i) AppendUtf8(out, bytes[i]);
        }
    }
    if (encoding) *encoding = found;
    return out;
}

std::string LineEndKind(const std::string& text) {
    size_t crlf = 0, lf = 0, cr = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++crlf, ++i;
            else ++cr;
        } else if (text[i] == '\n') {
            ++lf;
        }
    }
    const int kinds = (crlf > 0) + (lf > 0) + (cr > 0);
    if (kinds == 0) return "none";
    if (kinds > 1) return "mixed";
    return crlf ? "CRLF" : lf ? "LF" : "CR";
}

}  // namespace velm
