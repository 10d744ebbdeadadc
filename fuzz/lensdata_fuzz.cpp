// Lens data file reader: any bytes either load or end with an input-output error
// naming the file; a loaded system saves to a file that loads back to the same
// bytes, and its text form loads too (so no value it holds is NaN or infinite).
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzCheck.h"
#include "model/LensDataFile.h"
#include "model/LensTextFile.h"
#include "model/OptSystem.h"
#include "platform/Errors.h"

using namespace velm;
using velmfuzz::Expect;

namespace {

// A system with every surface and term slot filled, so that a merge read over it
// shows what the file leaves alone.
const TOptSystem& FullSystem() {
    static TOptSystem* system = [] {
        auto* s = new TOptSystem;
        s->SetSurfaceCount(MaxSurfaces);
        for (int i = 1; i <= MaxSurfaces; ++i) {
            TOpticalSurface& f = s->Surface(i);
            f.AsphericTermCount = f.FreeformTermCount = MaxTerms;
            for (int k = 1; k <= MaxTerms; ++k) f.AsphericCoef[k] = f.FreeformCoef[k] = 1e-3L * k;
        }
        return s;
    }();
    return *system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const bool merge = size > 0 && (data[size - 1] & 1);  // the trailing byte is past the record
    // Kept between runs: a successful load assigns every field, and a merge starts
    // from the full system each time.
    static TOptSystem* const system = new TOptSystem;
    static TOptSystem* const again = new TOptSystem;
    if (merge) system->Assign(FullSystem());
    try {
        if (merge) LoadLensDataBytesOver(bytes, "fuzz.lns", *system);
        else LoadLensDataBytes(bytes, "fuzz.lns", *system);
    } catch (const EInOutError& e) {
        velmfuzz::ExpectNamesFile(e, "fuzz.lns");
        return 0;
    }

    const std::vector<uint8_t> saved = LensDataBytes(*system);
    try {
        LoadLensDataBytes(saved, "saved.lns", *again);
    } catch (const EInOutError& e) {
        velmfuzz::Fail(std::string("a saved system does not load back: ") + e.what());
    }
    Expect(LensDataBytes(*again) == saved, "save, load and save again changes the file");

    try {
        LoadLensTextBytes(LensTextBytes(*system), "saved.txt", *again);
    } catch (const EInOutError& e) {
        velmfuzz::Fail(std::string("the text form of a loaded system does not load: ") + e.what());
    }
    return 0;
}
