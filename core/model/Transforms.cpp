#include "model/Transforms.h"

#include <memory>
#include <string>

#include "model/MathHelpers.h"
#include "platform/Errors.h"
#include "platform/FpGuard.h"

namespace velm {

void Merge(TOptSystem& target, const TOptSystem& source) {
    const int n = target.GetSurfaceCount();
    const int m = source.GetSurfaceCount();
    if (n + m < 1 || n + m > MaxSurfaces)
        throw ERangeError("Range check error: the merged system would have " + std::to_string(n + m) +
                          " surfaces (at most 64)");
    target.SetSurfaceCount(static_cast<uint8_t>(n + m));
    for (int j = n + 1; j <= n + m; ++j) target.Surface(j).Assign(source.Surface(j - n));
    for (int i = n + 1; i <= n + m; ++i) target.Medium(i).Assign(source.Medium(i - n));
    target.ImageSurface().Assign(source.ImageSurface());
}

void Reverse(TOptSystem& system) {
    const int n = system.GetSurfaceCount();
    auto original = std::make_unique<TOptSystem>();
    original->Assign(system);
    for (int i = 1; i <= n; ++i) system.Surface(i).Assign(original->Surface(n + 1 - i));
    for (int i = 1; i <= n; ++i) {
        TOpticalSurface& s = system.Surface(i);
        s.Curvature = -s.Curvature;
        s.Radius = -s.Radius;
    }
    for (int i = 0; i <= n; ++i) system.Medium(i).Assign(original->Medium(n - i));
}

namespace {

// Curvature divided by s, the radius following it, the clear diameter times s.
void ScaleCurvatureAndDiameter(TOpticalSurface& f, Real s) {
    f.Curvature = f.Curvature / s;
    f.Radius = f.Curvature != 0 ? 1.0L / f.Curvature : FlatRadius;
    f.Diameter = f.Diameter * s;
}

}  // namespace

void Scale(TOptSystem& system, Real wantedFocal) {
    if (system.FocalLength[0] == 0) throw EZeroDivide();
    // Worked out on a copy, so that a fault part-way changes nothing.
    auto scaled = std::make_unique<TOptSystem>();
    scaled->Assign(system);
    Guarded([&] {
        const Real s = wantedFocal / system.FocalLength[0];
        for (int i = 1; i <= MaxSurfaces; ++i) ScaleCurvatureAndDiameter(scaled->Surface(i), s);
        for (int i = 0; i <= MaxSurfaces; ++i) scaled->Medium(i).Thickness = scaled->Medium(i).Thickness * s;
        for (int i = 1; i <= MaxSurfaces; ++i) {
            TOpticalSurface& f = scaled->Surface(i);
            for (int j = 1; j <= MaxTerms; ++j) f.AsphericCoef[j] = f.AsphericCoef[j] / Power(s, 2 * j - 1);
        }
        ScaleCurvatureAndDiameter(scaled->ImageSurface(), s);
    });
    system.Assign(*scaled);
}

}  // namespace velm
