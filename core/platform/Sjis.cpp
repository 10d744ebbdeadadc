#include "platform/Sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace velm {
namespace {

// Length of the UTF-8 sequence that starts with byte c (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

// Length of the Shift-JIS character that starts with byte c.
size_t SjisSequenceLength(unsigned char c) {
    return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
}

// One converter per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; a byte sequence that does not convert becomes '?'.
    std::string Convert(const std::string& in, size_t (*sequenceLength)(unsigned char)) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial state
        std::string out;
        out.reserve(in.size() * 3 / 2 + 4);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[256];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
            // EILSEQ: skip the bad character; EINVAL: a character cut off at the end.
            out += '?';
            size_t skip = errno == EINVAL ? srcLeft : 1;
            if (errno == EILSEQ) {
                const size_t n = sequenceLength(static_cast<unsigned char>(*src));
                // Skip the whole character only when it is complete and well formed
                // in the input encoding; otherwise only its first byte.
                if (n > 1 && n <= srcLeft && IsWhole(src, n, sequenceLength)) skip = n;
            }
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);  // flush any shift state
        out.append(buf, dst - buf);
        return out;
    }

private:
    static bool IsWhole(const char* s, size_t n, size_t (*sequenceLength)(unsigned char)) {
        if (sequenceLength == Utf8SequenceLength) {
            for (size_t i = 1; i < n; ++i)
                if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
            return true;
        }
        // Shift-JIS trail bytes: 0x40..0x7E, 0x80..0xFC
        const auto t = static_cast<unsigned char>(s[1]);
        return t >= 0x40 && t <= 0xFC && t != 0x7F;
    }

    iconv_t cd_;
};

}  // namespace

std::string SjisToUtf8(const std::string& sjis) {
    thread_local Converter converter("UTF-8", "CP932");
    return converter.Convert(sjis, SjisSequenceLength);
}

std::string Utf8ToSjis(const std::string& utf8) {
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Convert(utf8, Utf8SequenceLength);
}

std::string TruncateSjis(const std::string& sjis, size_t maxBytes) {
    size_t end = 0;
    while (end < sjis.size()) {
        const size_t n = std::min(SjisSequenceLength(static_cast<unsigned char>(sjis[end])),
                                  sjis.size() - end);
        if (end + n > maxBytes) break;
        end += n;
    }
    return sjis.substr(0, end);
}

}  // namespace velm
