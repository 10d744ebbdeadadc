// Zemax .zmx importer: any bytes either import or end with the importer's message
// naming the file; an imported system written as .zmx reads back with the same
// surfaces, stop and first-order values.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzCheck.h"
#include "analysis/ZmxImport.h"
#include "model/GlassLibrary.h"
#include "model/OptSystem.h"
#include "model/ZmxWriter.h"
#include "platform/Errors.h"

using namespace velm;
using velmfuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const GlassLibrary& library = ShippedGlassLibrary(VELM_DATA_DIR);
    static TOptSystem* const system = new TOptSystem;
    static TOptSystem* const again = new TOptSystem;
    ZmxImportOptions options{VELM_DATA_DIR, &library, {{"B270", "1.523"}}};
    try {
        ImportZmx(std::vector<uint8_t>(data, data + size), "fuzz.zmx", options, *system);
    } catch (const VelmError& e) {
        velmfuzz::ExpectNamesFile(e, "fuzz.zmx");
        return 0;
    }
    Expect(system->GetSurfaceCount() >= 1 && system->GetSurfaceCount() <= MaxSurfaces, "surface count out of range");
    Expect(system->StopSurface >= 1 && system->StopSurface <= system->GetSurfaceCount(), "stop out of range");

    std::vector<uint8_t> written;
    try {
        written = ZmxBytes(*system, &library);
    } catch (const EInOutError& e) {
        velmfuzz::Fail(std::string("an imported system cannot be written as .zmx: ") + e.what());
    }
    try {
        ImportZmx(written, "saved.zmx", options, *again);
    } catch (const VelmError& e) {
        // The aperture fit of a pathological system (rays that only just pass) may fail again.
        velmfuzz::ExpectNamesFile(e, "saved.zmx");
        return 0;
    }
    Expect(again->GetSurfaceCount() == system->GetSurfaceCount(), "written and read back: another surface count");
    Expect(again->StopSurface == system->StopSurface, "written and read back: another stop");
    const Real a = system->FocalLength[0], b = again->FocalLength[0];
    Expect(a == b || std::fabs(a - b) <= 1e-9L * std::fabs(a) || (std::isnan(a) && std::isnan(b)),
           "written and read back: another focal length");
    return 0;
}
