// AGF glass catalogue reader: any bytes either read as a catalogue or end with an
// input-output error naming the file; every glass of a catalogue gives a positive
// index or none at every line, never a crash or an infinite value.
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "model/AgfCatalogue.h"
#include "model/GlassLibrary.h"
#include "model/SpectralLines.h"
#include "platform/Errors.h"

using namespace velm;
using velmfuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AgfCatalogue catalogue;
    try {
        catalogue = ReadAgf(std::vector<uint8_t>(data, data + size), "fuzz.agf");
    } catch (const EInOutError& e) {
        velmfuzz::ExpectNamesFile(e, "fuzz.agf");
        return 0;
    }
    Expect(!catalogue.Glasses.empty(), "a catalogue without glasses was read");
    for (const AgfGlass& g : catalogue.Glasses) {
        for (Real lambda : LineWavelengthMicrons) {
            const Real n = g.Index(lambda);
            Expect(std::isnan(n) || (n > 0 && std::isfinite(n)), "an index that is not a positive number");
        }
        TOpticalMedium medium;
        if (FillMediumAtLines(g, medium))
            for (Real n : medium.Index) Expect(n > 0 && std::isfinite(n), "a filled medium with a bad index");
        Expect(catalogue.Find(g.Name) != nullptr, "a glass cannot be found by its own name");
    }
    return 0;
}
