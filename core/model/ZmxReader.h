#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/GlassLibrary.h"
#include "model/ImportReport.h"
#include "model/OptSystem.h"

namespace velm {

// How an import is to find its glasses.
struct ZmxImportOptions {
    std::string GlassDir;                   // the shipped catalogues (the program's directory)
    const GlassLibrary* Library = nullptr;  // used instead of GlassDir when set
    // What the user gives for a glass the catalogues do not have: an index ("1.523")
    // or the name of another glass ("L-TIM28"). Names are UTF-8.
    struct GlassChoice {
        std::string Name;
        std::string Value;
    };
    std::vector<GlassChoice> GlassChoices;
};

// The aperture a .zmx file asks for. VELM holds an aperture as the diameter of its
// stop surface; the import fits that diameter with the real trace afterwards.
enum class ZmxApertureKind { StopSize, EntrancePupilDiameter, ImageFNumber, ObjectNA };

struct ZmxReadResult {
    ImportReport Report;
    ZmxApertureKind Aperture = ZmxApertureKind::StopSize;
    Real ApertureValue = 0;      // EPD in mm, F-number or NA
    std::string ApertureCommand; // "ENPD 22.86", ...
    int FieldType = 0;           // FTYP: 0 angle, 1 object height, 2 paraxial image height, 3 real image height, 4 theodolite
    std::vector<Real> FieldX, FieldY;  // as the file gives them (degrees or millimetres), Zemax's sign
    // Per VELM surface 1..N: true when the file gave its semi-diameter, and the
    // surface's number in the file (they differ after a coordinate break; index 0 unused).
    std::vector<bool> DiameterGiven;
    std::vector<int> FileSurface;
};

// Reads a Zemax .zmx lens file (sequential mode) into `target`, which is cleared first:
// surfaces, media with the indices of the file's own wavelengths, slots and line labels,
// stop, object distance, image distance. The stop's diameter is the file's until the
// aperture is fitted (ImportZmx). Raises EUnknownGlass for glasses found nowhere and
// EImportRefused for anything VELM cannot represent, naming the surface and the command;
// `target` may then be partly filled.
ZmxReadResult ReadZmx(const std::vector<uint8_t>& bytes, const std::string& fileName,
                      const ZmxImportOptions& options, TOptSystem& target);

// The slot label of a wavelength: the line's own label ("nd") within 1 nm of one of
// the ten lines, else "n" and the wavelength in nanometres ("n780", "n632.8").
std::string SlotLabelForWavelength(Real micrometres);
// The wavelength a slot label stands for (the inverse); NaN for another label.
Real WavelengthOfSlotLabel(const std::string& label);

}  // namespace velm
