#include "model/OpticalMedium.h"

namespace velm {

TOpticalMedium::TOpticalMedium() { Clear(); }

void TOpticalMedium::Clear() {
    Thickness = 0;
    AbbeNumber = 0;
    GlassName = "air";
    for (int i = 0; i < 10; ++i) {
        ReducedThickness[i] = 0;
        Index[i] = 1.0L;
    }
}

void TOpticalMedium::Assign(const TOpticalMedium& s) {
    Thickness = s.Thickness;
    for (int i = 0; i < 10; ++i) {
        Index[i] = s.Index[i];
        ReducedThickness[i] = s.ReducedThickness[i];
    }
    AbbeNumber = s.AbbeNumber;
    GlassName = s.GlassName;
}

std::string CutTo255(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

}  // namespace velm
