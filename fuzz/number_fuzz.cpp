// Text to number: StrToFloat, StrToInt and ReadTextFloat take any text without
// crashing; a number read is finite, reads back from its lens text form (23
// characters, 15 digits) and from its on-screen form, and the lens text form of
// the value read back is the same text.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Parse.h"

using namespace velm;
using velmfuzz::Expect;
using velmfuzz::Fail;

namespace {

Real ReadBack(const std::string& text, const char* form) {
    try {
        return StrToFloat(text);
    } catch (const EConvertError&) {
        Fail(std::string("the ") + form + " form '" + text + "' does not read back");
    }
}

void CheckNumber(Real v, const std::string& source) {
    Expect(std::isfinite(v), "'" + source + "' read as a value that is not finite");
    const std::string text = LensTextFloat(v);
    Expect(text.size() == 23, "lens text float '" + text + "' is not 23 characters");
    const Real back = ReadBack(text, "lens text");
    Expect(LensTextFloat(back) == text, "'" + text + "' reads back as " + LensTextFloat(back));
    // 15 significant digits: within half a unit of the 15th digit. The writer rounds
    // the 18-digit form, so a value just below a tie may round up: allow that much.
    const Real tolerance = std::fabs(v) * 5.01e-15L + 1e-4940L;
    Expect(std::fabs(back - v) <= tolerance, "'" + text + "' is too far from the value read");
    ReadBack(FloatToStr(v), "on-screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    Real tried = 0;
    const bool ok = TryStrToFloat(text, tried);
    try {
        const Real v = StrToFloat(text);
        Expect(ok && (v == tried || (std::isnan(v) && std::isnan(tried))), "TryStrToFloat and StrToFloat disagree");
        CheckNumber(v, text);
    } catch (const EConvertError&) {
        Expect(!ok, "StrToFloat refuses what TryStrToFloat reads");
    }

    try {
        (void)StrToInt(text);
    } catch (const EConvertError&) {
    }

    try {
        CheckNumber(ReadTextFloat(text), text);
    } catch (const EInOutError&) {
    }
    return 0;
}
