#pragma once
// The spot diagram's spots on axis, line d, set against what velm-cli computes from the
// lens data file: rays passed and the rms radius about the chief ray.
#include <cmath>
#include <string>

#include "CliCheck.h"
#include "analysis/SpotForm.h"
#include "trace/D3Ray.h"

namespace velm::test {

// Rays of field 1, line d that reached the image plane.
inline int PassedOnAxis(const TSpotForm& f) {
    int passed = 0;
    for (int j = 1; j <= f.Data->RayCount(); ++j) passed += !IsFailedMark(f.SpotY(1, 0, j));
    return passed;
}

inline long double RmsOnAxis(const TSpotForm& f) {
    const int centre = f.Data->CentreRay();
    const Real y0 = f.SpotY(1, 0, centre), z0 = f.SpotZ(1, 0, centre);
    long double sum = 0;
    int n = 0;
    for (int j = 1; j <= f.Data->RayCount(); ++j) {
        const Real y = f.SpotY(1, 0, j), z = f.SpotZ(1, 0, j);
        if (IsFailedMark(y)) continue;
        sum += (y - y0) * (y - y0) + (z - z0) * (z - z0);
        ++n;
    }
    return std::sqrt(sum / n);
}

struct AxisSpot {
    int passed;
    long double rms;
};
inline AxisSpot CliAxisSpot(const CliCheck& cli, const std::string& file) {
    const auto spot = cli.Run("spot", file)["spots"][0];
    return {static_cast<int>(spot["passed"].number), spot["rmsRef"].number};
}

}  // namespace velm::test
