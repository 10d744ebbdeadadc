#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/OptSystem.h"
#include "platform/Errors.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "trace/Paraxial.h"

using namespace velm;

namespace {

// One surface and the medium after it.
struct Surf {
    Real curvature;
    Real thickness;
    Real index;  // the same at every line
    Real diameter = 40;
};

std::unique_ptr<TOptSystem> Build(const std::vector<Surf>& surfaces, int wavelengths = 1) {
    auto sys = std::make_unique<TOptSystem>();
    sys->SetSurfaceCount(static_cast<uint8_t>(surfaces.size()));
    sys->SetWavelengthCount(wavelengths);
    for (size_t k = 1; k <= surfaces.size(); ++k) {
        const Surf& s = surfaces[k - 1];
        sys->Surface(static_cast<int>(k)).SetCurvatureValue(s.curvature);
        sys->Surface(static_cast<int>(k)).Diameter = s.diameter;
        sys->Medium(static_cast<int>(k)).Thickness = s.thickness;
        for (int line = 0; line < 10; ++line) sys->Medium(static_cast<int>(k)).Index[line] = s.index;
    }
    return sys;
}

// Powers, reduced thicknesses and both traces, as the full trace starts.
bool Traces(TOptSystem& sys) {
    ComputeSurfacePowers(sys);
    ComputeReducedThicknesses(sys);
    return ParaxialTrace(sys) && ReverseParaxialTrace(sys);
}

class Paraxial : public ::testing::Test {
protected:
    void SetUp() override {
        messages_.clear();
        SetMessageSink([this](const std::string& m) { messages_.push_back(m); });
    }
    void TearDown() override {
        SetMessageSink([](const std::string&) {});
    }
    std::vector<std::string> messages_;
    TOptSystem scratch_;
};

}  // namespace

TEST_F(Paraxial, SingleSurfaceFocalLengthAndBackFocus) {
    // Refracting surface and concave mirror: f = 1/phi, back focus n'/phi.
    struct Case {
        Real c, n2;
    } cases[] = {{0.02L, 1.5L}, {-0.01L, 1.7L}, {-0.01L, -1.0L}};
    for (const Case& k : cases) {
        auto sys = Build({{k.c, 0, k.n2}});
        ASSERT_TRUE(Traces(*sys));
        const Real phi = (k.n2 - 1) * k.c;
        EXPECT_NEAR(sys->FocalLength[0], 1 / phi, 1e-12L);
        EXPECT_NEAR(sys->BackFocus[0], k.n2 / phi, 1e-12L);
        EXPECT_EQ(sys->ImagePrincipal[0], 0);
        EXPECT_NEAR(sys->FrontFocus[0], -1 / phi, 1e-12L);
        EXPECT_EQ(sys->ObjectPrincipal[0], 0);
        EXPECT_NEAR(sys->SagFocalLength[0], 1 / phi, 1e-12L);
        EXPECT_NEAR(sys->SagBackFocus[0], k.n2 / phi, 1e-12L);
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Paraxial, ThickLensAgreesWithLensmakerPerLine) {
    const Real r1 = 50, r2 = -80, d = 8;
    const Real nd = 1.6L, nC = 1.59L;
    auto sys = Build({{1 / r1, d, nd}, {1 / r2, 0, 1}}, 2);
    sys->Medium(1).Index[1] = nC;
    ASSERT_TRUE(Traces(*sys));
    for (int line = 0; line <= 1; ++line) {
        const Real n = line == 0 ? nd : nC;
        const Real phi = (n - 1) * (1 / r1 - 1 / r2 + (n - 1) * d / (n * r1 * r2));
        const Real f = 1 / phi;
        const Real bfl = f * (1 - (n - 1) * d / (n * r1));
        const Real ffl = f * (1 + (n - 1) * d / (n * r2));
        SCOPED_TRACE(line);
        EXPECT_NEAR(sys->FocalLength[line], f, 1e-11L);
        EXPECT_NEAR(sys->BackFocus[line], bfl, 1e-11L);
        EXPECT_NEAR(sys->ImagePrincipal[line], bfl - f, 1e-11L);
        EXPECT_NEAR(sys->FrontFocus[line], -ffl, 1e-11L);
        EXPECT_NEAR(sys->ObjectPrincipal[line], f - ffl, 1e-11L);
        EXPECT_NEAR(sys->SagFocalLength[line], f, 1e-11L);
    }
}

TEST_F(Paraxial, FiniteObjectGivesMagnification) {
    // phi = 0.01 into n' = 1.5, object 300 in front: image at 225, m = -0.5.
    auto sys = Build({{0.02L, 0, 1.5L}});
    sys->ObjectDistance = -300;
    sys->ImagePrincipal[0] = 99;
    ASSERT_TRUE(Traces(*sys));
    EXPECT_NEAR(sys->FocalLength[0], -0.5L, 1e-15L);
    EXPECT_NEAR(sys->BackFocus[0], 225, 1e-12L);
    EXPECT_EQ(sys->ImagePrincipal[0], 0);
}

TEST_F(Paraxial, DisplayRayHoldsHeightsAndReducedAngles) {
    auto sys = Build({{1 / 50.0L, 8, 1.6L}, {-1 / 80.0L, 0, 1}});
    ComputeSurfacePowers(*sys);
    ComputeReducedThicknesses(*sys);
    TParAxialRay ray;
    ray.ObjectDistance = sys->ObjectDistance;
    ParaxialTraceRay(*sys, ray);
    const Real phi1 = 0.6L / 50;
    EXPECT_EQ(ray.GetHeight(1, 0), 1);
    EXPECT_EQ(ray.GetAngle(1, 0), 0);
    EXPECT_NEAR(ray.GetAngle(2, 0), phi1, 1e-18L);
    EXPECT_NEAR(ray.GetHeight(2, 0), 1 - 8 / 1.6L * phi1, 1e-18L);
    EXPECT_THROW(ray.GetHeight(65, 0), ERangeError);
    EXPECT_THROW(ray.SetAngle(0, 0, 1), ERangeError);
}

TEST_F(Paraxial, AfocalTelescope) {
    // Thin lenses f1 = 100 and f2 = 25 (n = 1.5), 120 apart: h at the eyepiece is
    // -0.2, the emerging reduced angle 0.002.
    auto sys = Build({{0.01L, 0, 1.5L}, {-0.01L, 120, 1}, {0.04L, 0, 1.5L}, {-0.04L, 0, 1}});
    sys->Afocal = 1;
    ASSERT_TRUE(Traces(*sys));
    EXPECT_NEAR(sys->FocalLength[0], 1 / -0.2L, 1e-12L);  // angular magnification n0 h1 / (n' hN)
    EXPECT_NEAR(sys->BackFocus[0], (0.002L / -0.2L) * -0.001L, 1e-16L);
    EXPECT_EQ(sys->ImagePrincipal[0], 0);
    // Reverse: from the eyepiece h = 1 to the objective h = -3.8, w = -0.002.
    EXPECT_NEAR(sys->FrontFocus[0], (-0.002L / -3.8L) * 0.0001L, 1e-17L);
    EXPECT_EQ(sys->ObjectPrincipal[0], 0);
}

TEST_F(Paraxial, CylinderTurnedBy90ExchangesTheSections) {
    auto sys = Build({{0.01L, 0, 1.5L}});
    TOpticalSurface& s = sys->Surface(1);
    s.CylinderKind = 1;
    s.CylinderCurvature = 0.02L;
    ASSERT_TRUE(Traces(*sys));
    EXPECT_NEAR(sys->FocalLength[0], 200, 1e-11L);
    EXPECT_NEAR(sys->SagFocalLength[0], 100, 1e-11L);
    s.CylinderTilt = 90;
    ASSERT_TRUE(Traces(*sys));
    EXPECT_NEAR(sys->FocalLength[0], 100, 1e-11L);
    EXPECT_NEAR(sys->SagFocalLength[0], 200, 1e-11L);
    EXPECT_NEAR(sys->SagBackFocus[0], 300, 1e-11L);
    s.CylinderTilt = 89.999L;  // only exactly 90 turns it
    ASSERT_TRUE(Traces(*sys));
    EXPECT_NEAR(sys->FocalLength[0], 200, 1e-11L);
}

TEST_F(Paraxial, ZeroEmergentAngleFailsWithMessageAndKeepsFinishedLines) {
    // A telescope of binary-exact powers 1/128 and 1/32, 160 apart: for index 1.5 the
    // emerging angle is exactly 0, for 1.51 it is not.
    auto sys = Build({{1 / 128.0L, 0, 1.5L}, {-1 / 128.0L, 160, 1}, {1 / 32.0L, 0, 1.5L}, {-1 / 32.0L, 0, 1}}, 2);
    for (int k : {1, 3}) sys->Medium(k).Index[0] = 1.51L;
    sys->BackFocus[1] = 777;
    ComputeSurfacePowers(*sys);
    ComputeReducedThicknesses(*sys);
    EXPECT_FALSE(ParaxialTrace(*sys));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "近軸追跡が出来ませんでした。光学データを確認して下さい。");
    EXPECT_TRUE(std::isfinite(sys->BackFocus[0]));
    EXPECT_NE(sys->BackFocus[0], 0);
    EXPECT_EQ(sys->BackFocus[1], 777);  // the failing line stored nothing
    // The same fault inside ComputeParaxial stops it before the pupils.
    sys->EntrancePupilPos = 5;
    EXPECT_FALSE(ComputeParaxial(*sys, scratch_));
    EXPECT_EQ(sys->EntrancePupilPos, 5);
}

TEST_F(Paraxial, SixtyFourSurfacesFailBothTraces) {
    std::vector<Surf> surfaces;
    for (int k = 0; k < 64; ++k) surfaces.push_back({k % 2 ? -0.001L : 0.001L, 1, k % 2 ? 1 : 1.5L});
    auto sys = Build(surfaces);
    ComputeSurfacePowers(*sys);
    ComputeReducedThicknesses(*sys);
    EXPECT_FALSE(ParaxialTrace(*sys));
    EXPECT_FALSE(ReverseParaxialTrace(*sys));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "近軸追跡が出来ませんでした。光学データを確認して下さい。");
    EXPECT_EQ(messages_[1], "逆近軸追跡が出来ませんでした。");
    EXPECT_FALSE(ComputeParaxial(*sys, scratch_));
    // 63 surfaces still fit.
    sys->SetSurfaceCount(63);
    messages_.clear();
    EXPECT_TRUE(Traces(*sys));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Paraxial, TraceFaultsDoNotLeakOutOfTheGuard) {
    auto sys = Build({{0, 0, 1.5L}});  // flat: no power, a' = 0
    ComputeSurfacePowers(*sys);
    ComputeReducedThicknesses(*sys);
    FpGuard outer;
    EXPECT_FALSE(ParaxialTrace(*sys));
    EXPECT_NO_THROW(outer.Check());
}

TEST_F(Paraxial, PupilsOfStopOnFirstAndLastSurface) {
    auto sys = Build({{0.02L, 5, 1.5L}, {-0.01L, 0, 1}});
    sys->Medium(0).Thickness = 55;
    sys->StopSurface = 1;
    ASSERT_TRUE(ComputeParaxial(*sys, scratch_));
    EXPECT_EQ(sys->EntrancePupilPos, 0);
    EXPECT_EQ(sys->Medium(0).Thickness, 0);
    sys->StopSurface = 2;
    ASSERT_TRUE(ComputeParaxial(*sys, scratch_));
    EXPECT_EQ(sys->ExitPupilPos, 0);
}

TEST_F(Paraxial, PupilsAreImagesOfTheStop) {
    // Stop 30 behind a surface c = 0.02 inside glass 1.5: 1.5/30 - 1/p = 0.5 c, p = 25.
    auto front = Build({{0.02L, 30, 1.5L}, {0, 10, 1.5L}, {-0.02L, 0, 1}});
    front->StopSurface = 2;
    ASSERT_TRUE(ComputeParaxial(*front, scratch_));
    EXPECT_NEAR(front->EntrancePupilPos, 25, 1e-7L);  // the stop centre is taken 1e-8 off
    EXPECT_EQ(front->Medium(0).Thickness, front->EntrancePupilPos);
    EXPECT_EQ(scratch_.SystemName, "rear");  // the exit pupil used the scratch last

    // Stop on surface 1, 20 in front of a surface c = 0.02 into 1.5:
    // 1.5/s' + 1/20 = 0.01, s' = -37.5.
    auto rear = Build({{0, 20, 1}, {0.02L, 0, 1.5L}});
    rear->StopSurface = 1;
    ASSERT_TRUE(ComputeParaxial(*rear, scratch_));
    EXPECT_NEAR(rear->ExitPupilPos, -37.5L, 1e-6L);
}

TEST_F(Paraxial, BeamDiameterFollowsTheSmallestAperture) {
    // Flat surfaces in air: surface 2 (diameter 10) limits the parallel beam.
    auto sys = Build({{0, 100, 1, 20}, {0, 0, 1, 10}});
    ComputeBeamDiameter(*sys);
    EXPECT_NEAR(sys->BeamDiameter, 10, 1e-8L);
    // Nothing vignetted: the whole first surface.
    sys->Surface(2).Diameter = 30;
    ComputeBeamDiameter(*sys);
    EXPECT_EQ(sys->BeamDiameter, 20);
}

TEST_F(Paraxial, BeamDiameterOfAFiniteObjectIsTheAxialCone) {
    // Object 100 in front of surface 1: the cone doubles its height at surface 2,
    // 100 behind, so surface 2's radius 5 admits heights up to 2.5 at surface 1.
    auto sys = Build({{0, 100, 1, 20}, {0, 0, 1, 10}});
    sys->ObjectDistance = -100;
    sys->EntrancePupilPos = 0;
    ComputeBeamDiameter(*sys);
    EXPECT_NEAR(sys->BeamDiameter, 5, 1e-8L);
}

TEST_F(Paraxial, BeamDiameterKeptWhenNoRayPasses) {
    // Every candidate height lies off the axis, and a closed second surface stops them all.
    auto sys = Build({{0, 100, 1, 20}, {0, 0, 1, 0}});
    sys->BeamDiameter = 3;
    ComputeBeamDiameter(*sys);
    EXPECT_EQ(sys->BeamDiameter, 3);
}

TEST_F(Paraxial, NonCoaxialFirstOrderOfACentredSurface) {
    // A surface flagged as decentred by nothing: the differential real ray must give
    // the paraxial values f = 1/phi, back focus n'/phi.
    auto sys = Build({{0.02L, 0, 1.5L}});
    TOpticalSurface& s = sys->Surface(1);
    s.DecenterOn = 1;
    s.DecenterDirection = {1, 0, 0};
    sys->NonCoaxial = 1;
    EXPECT_TRUE(NonCoaxialParaxial(*sys));
    EXPECT_NEAR(sys->BackFocus[0], 150, 1e-9L);
    EXPECT_NEAR(sys->FocalLength[0], 100, 1e-9L);
    EXPECT_NEAR(sys->ImagePrincipal[0], 50, 1e-9L);  // |B| - |F| for an object at infinity
    EXPECT_EQ(sys->FrontFocus[0], 0);
    EXPECT_NEAR(sys->SagBackFocus[0], 150, 1e-9L);
    EXPECT_NEAR(sys->SagFocalLength[0], 100, 1e-9L);
}
