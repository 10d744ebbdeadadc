// Merge, reversal and scaling of whole systems.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "model/LensDataFile.h"
#include "model/Transforms.h"
#include "platform/Errors.h"

using namespace velm;

namespace {

std::unique_ptr<TOptSystem> Example(const char* file) {
    auto s = std::make_unique<TOptSystem>();
    LoadLensDataFile(std::string(VELM_EXAMPLES_DIR) + "/" + file, *s);
    return s;
}

// n surfaces with distinct radii, diameters, glasses and thicknesses, surface k
// flat when `flat` == k.
std::unique_ptr<TOptSystem> Numbered(int n, const std::string& tag, int flat = 0) {
    auto s = std::make_unique<TOptSystem>();
    s->SetSurfaceCount(static_cast<uint8_t>(n));
    s->SetWavelengthCount(1);
    s->SystemName = tag;
    for (int i = 1; i <= n; ++i) {
        s->Surface(i).SetRadiusValue(i == flat ? FlatRadius : 10.0L * i);
        s->Surface(i).Diameter = i;
        s->Surface(i).Conic = 0.5L * i;
    }
    for (int i = 0; i <= n; ++i) {
        s->Medium(i).Thickness = 100 + i;
        s->Medium(i).GlassName = tag + std::to_string(i);
        s->Medium(i).Index[0] = 1.5L + 0.01L * i;
    }
    s->ImageSurface().Diameter = 77;
    return s;
}

}  // namespace

TEST(Transforms, MergeAppendsSurfacesAndMediaBehind) {
    auto target = Numbered(2, "t");
    target->StopSurface = 2;
    target->ObjectDistance = -500;
    auto source = Numbered(3, "s");
    source->StopSurface = 3;
    source->ObjectDistance = -7;
    source->Medium(0).GlassName = "source object space";

    Merge(*target, *source);
    ASSERT_EQ(target->GetSurfaceCount(), 5);
    for (int j = 3; j <= 5; ++j) {
        EXPECT_EQ(target->Surface(j).Radius, source->Surface(j - 2).Radius);
        EXPECT_EQ(target->Surface(j).Conic, source->Surface(j - 2).Conic);
        EXPECT_EQ(target->Medium(j).GlassName, source->Medium(j - 2).GlassName);
        EXPECT_EQ(target->Medium(j).Thickness, source->Medium(j - 2).Thickness);
    }
    EXPECT_EQ(target->Medium(2).GlassName, "t2");  // the gap keeps its glass
    EXPECT_EQ(target->Medium(2).Thickness, 102);
    EXPECT_EQ(target->Medium(0).GlassName, "t0");
    EXPECT_EQ(target->Surface(1).Radius, 10);
    EXPECT_EQ(target->ImageSurface().Diameter, 77);
    EXPECT_EQ(target->SystemName, "t");
    EXPECT_EQ(target->StopSurface, 2);
    EXPECT_EQ(target->ObjectDistance, -500);
}

TEST(Transforms, MergeBeyond64SurfacesIsRefusedUntouched) {
    auto target = Numbered(60, "t");
    auto source = Numbered(5, "s");
    const auto before = LensDataBytes(*target);
    EXPECT_THROW(Merge(*target, *source), ERangeError);
    EXPECT_EQ(LensDataBytes(*target), before);

    auto full = Numbered(59, "t");  // 59 + 5 = 64 is allowed
    Merge(*full, *source);
    EXPECT_EQ(full->GetSurfaceCount(), 64);
    EXPECT_EQ(full->Medium(64).GlassName, "s5");
}

TEST(Transforms, ReverseSwapsSurfacesAndMedia) {
    auto s = Numbered(3, "m", 3);
    s->Surface(1).AsphericCoef[1] = 0.25L;
    s->StopSurface = 1;
    Reverse(*s);
    EXPECT_EQ(s->Surface(1).Radius, -FlatRadius);  // the flat third surface
    EXPECT_EQ(s->Surface(1).Curvature, 0);
    EXPECT_EQ(s->Surface(2).Radius, -20);
    EXPECT_EQ(s->Surface(3).Radius, -10);
    EXPECT_EQ(s->Surface(3).Curvature, -0.1L);
    EXPECT_EQ(s->Surface(3).Conic, 0.5L);             // other terms travel unchanged
    EXPECT_EQ(s->Surface(3).AsphericCoef[1], 0.25L);
    EXPECT_EQ(s->Medium(0).GlassName, "m3");
    EXPECT_EQ(s->Medium(1).GlassName, "m2");
    EXPECT_EQ(s->Medium(2).GlassName, "m1");
    EXPECT_EQ(s->Medium(3).GlassName, "m0");
    EXPECT_EQ(s->StopSurface, 1);
    EXPECT_EQ(s->ImageSurface().Diameter, 77);
}

TEST(Transforms, ReversingTwiceRestoresTheSystem) {
    for (const char* file : {"singlet.lns", "double-gauss.lns"}) {
        SCOPED_TRACE(file);
        auto s = Example(file);  // both hold flat surfaces
        const auto before = LensDataBytes(*s);
        Reverse(*s);
        EXPECT_NE(LensDataBytes(*s), before);
        Reverse(*s);
        EXPECT_EQ(LensDataBytes(*s), before);
    }
}

TEST(Transforms, ScalingToTwiceTheFocalLength) {
    auto s = Example("cooke-triplet.lns");
    s->FocalLength[0] = 50;
    s->Surface(2).AsphericTermCount = 4;
    for (int j = 1; j <= 32; ++j) s->Surface(2).AsphericCoef[j] = 1e-3L * j;
    s->Surface(40).AsphericCoef[32] = 1;  // beyond the surface count as well
    s->Surface(3).CylinderCurvature = 0.02L;
    s->Surface(3).FreeformCoef[1] = 0.3L;
    s->Surface(3).ApertureHeight = 4;
    s->Surface(3).DecenterShift['Y'] = 0.5L;
    s->ObjectSurface().Diameter = 5;
    s->ImageSurface().SetRadiusValue(-80);
    s->ImageSurface().Diameter = 6;
    s->Medium(0).Thickness = 3;
    s->Medium(50).Thickness = 4;
    auto original = std::make_unique<TOptSystem>();
    original->Assign(*s);

    Scale(*s, 100);
    for (int i = 1; i <= 64; ++i) {
        SCOPED_TRACE(i);
        const TOpticalSurface &a = original->Surface(i), &b = s->Surface(i);
        EXPECT_EQ(b.Curvature, a.Curvature / 2);
        if (a.Curvature == 0) EXPECT_EQ(b.Radius, FlatRadius);
        else EXPECT_NEAR(static_cast<double>(b.Radius / a.Radius), 2.0, 1e-15);
        EXPECT_EQ(b.Diameter, a.Diameter * 2);
        for (int j = 1; j <= 32; ++j)
            EXPECT_NEAR(static_cast<double>(b.AsphericCoef[j] * std::ldexp(1.0L, 2 * j - 1)),
                        static_cast<double>(a.AsphericCoef[j]), 1e-15 * std::fabs(static_cast<double>(a.AsphericCoef[j])));
    }
    for (int i = 0; i <= 64; ++i) EXPECT_EQ(s->Medium(i).Thickness, original->Medium(i).Thickness * 2);
    EXPECT_EQ(s->ImageSurface().Curvature, original->ImageSurface().Curvature / 2);
    EXPECT_EQ(s->ImageSurface().Diameter, 12);
    // Not lengths of the scaling: left alone.
    EXPECT_EQ(s->ObjectSurface().Diameter, 5);
    EXPECT_EQ(s->ObjectDistance, original->ObjectDistance);
    EXPECT_EQ(s->Surface(3).CylinderCurvature, 0.02L);
    EXPECT_EQ(s->Surface(3).FreeformCoef[1], 0.3L);
    EXPECT_EQ(s->Surface(3).ApertureHeight, 4);
    EXPECT_EQ(s->Surface(3).DecenterShift['Y'], 0.5L);
    EXPECT_EQ(s->FocalLength[0], 50);  // until the next paraxial trace
    EXPECT_EQ(s->EntrancePupilPos, original->EntrancePupilPos);
}

TEST(Transforms, FailedScalingChangesNothing) {
    auto s = Example("achromat.lns");
    s->FocalLength[0] = 0;
    auto before = LensDataBytes(*s);
    EXPECT_THROW(Scale(*s, 100), EZeroDivide);
    EXPECT_EQ(LensDataBytes(*s), before);

    s->FocalLength[0] = 100;
    before = LensDataBytes(*s);
    EXPECT_THROW(Scale(*s, 0), VelmError);     // scale 0: curvatures divided by zero
    EXPECT_THROW(Scale(*s, -100), EInvalidOp);  // a negative scale has no power series
    EXPECT_EQ(LensDataBytes(*s), before);
}
