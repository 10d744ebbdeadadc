#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisSystems.h"
#include "analysis/ImagePlane.h"
#include "analysis/SpotDiagram.h"
#include "model/MathHelpers.h"
#include "platform/Errors.h"
#include "trace/RayTrace.h"

using namespace velm;
using namespace velm::testsys;

namespace {

class SpotTest : public ::testing::Test {
protected:
    TOptSystem scratch;
    TSpotData d;

    // A ray of the grid traced on its own and carried to the flat image plane by hand.
    static bool ProjectByHand(TOptSystem& sys, Vec3 pos, Vec3 dir, int line, Real plane, Real& y, Real& z) {
        TD3Ray ray;
        ray.Reset();
        ray.PupilPos = sys.EntrancePupilPos;
        ray.Pos = pos;
        ray.Dir = dir;
        if (!TraceRay(sys, ray, line)) return false;
        const Real t = (plane - ray.Pos.x) / ray.Dir.x;
        y = ray.Pos.y + t * ray.Dir.y;
        z = ray.Pos.z + t * ray.Dir.z;
        return true;
    }
};

TEST_F(SpotTest, ParaboloidOnAxisSpotIsAPointWithFullContrast) {
    auto sys = Paraboloid(scratch);
    d.GridSide = 31;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    int passed = 0;
    for (int j = 1; j <= d.RayCount(); ++j) {
        const Real y = d.SpotY(1, 0, j);
        if (IsFailedMark(y)) continue;
        ++passed;
        EXPECT_NEAR(y, 0, 1e-12);
        EXPECT_NEAR(d.SpotZ(1, 0, j), 0, 1e-12);
    }
    EXPECT_GT(passed, 700);  // the round aperture cuts the corners of the square grid
    EXPECT_LT(passed, 961);
    for (int n = 1; n <= 9; ++n) {
        EXPECT_NEAR(d.MeridionalMTF10(n), 1, 1e-12);
        EXPECT_NEAR(d.SagittalMTF10(n), 1, 1e-12);
        EXPECT_NEAR(d.MeridionalMTF30(n), 1, 1e-12);
        EXPECT_NEAR(d.SagittalMTF30(n), 1, 1e-12);
        EXPECT_EQ(d.MtfPassedCount(n), passed);
    }
    const TSpotStats s = SpotStatistics(d, 1, 0);
    EXPECT_EQ(s.Passed, passed);
    EXPECT_NEAR(s.RmsRef, 0, 1e-12);
    EXPECT_NEAR(s.CentroidY, 0, 1e-12);
    // The centre ray lands on the axis at the paraxial focus.
    EXPECT_NEAR(d.SpotY(1, 0, d.CentreRay()), 0, 1e-15);
}

TEST_F(SpotTest, SpotPointsAreTheGridRaysOnTheDefocusedPlane) {
    auto sys = Singlet(scratch);
    d.GridSide = 9;
    d.SpotAngle = 6;
    d.Defocus = -0.3L;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    const Real plane = sys->ImageDistance + d.Defocus;
    for (int field : {1, 3, 4, 7}) {
        const Real a = SpotFieldAngle(6, field);
        const Vec3 dir = SpotFieldIsSagittal(field) ? SagittalFieldDirection(a) : MeridionalFieldDirection(a);
        for (int line = 0; line <= 2; ++line) {
            for (int j : {2, 10, 41, 80}) {
                Real y0, z0;
                SpotGridPoint(9, sys->BeamDiameter, j, y0, z0);
                Real y, z;
                if (!ProjectByHand(*sys, {0, y0, z0}, dir, line, plane, y, z)) {
                    EXPECT_TRUE(IsFailedMark(d.SpotY(field, line, j)));
                    EXPECT_TRUE(IsFailedMark(d.SpotZ(field, line, j)));
                    continue;
                }
                EXPECT_NEAR(d.SpotY(field, line, j), y, 1e-12) << field << " " << line << " " << j;
                EXPECT_NEAR(d.SpotZ(field, line, j), z, 1e-12);
            }
        }
    }
    EXPECT_EQ(d.ImageHeight3, d.SpotY(3, 0, 41));
    EXPECT_GT(d.ImageHeight3, d.ImageHeight2);
    EXPECT_GT(d.ImageHeight2, 0);  // a negative angle rises: its image lies above the axis
    // Sagittal fields image on the z axis.
    EXPECT_NEAR(d.SpotY(7, 0, 41), 0, 1e-15);
    EXPECT_NEAR(d.SpotZ(7, 0, 41), d.ImageHeight3, 1e-12);
}

TEST_F(SpotTest, SquareGridCornersFailAtTheRoundAperture) {
    auto sys = Singlet(scratch);
    d.GridSide = 9;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    for (int corner : {1, 9, 73, 81}) EXPECT_TRUE(IsFailedMark(d.SpotY(1, 0, corner))) << corner;
    EXPECT_FALSE(IsFailedMark(d.SpotY(1, 0, 14)));  // (-7.5, 0): inside
    sys->RayRangeCheck = 0;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    EXPECT_FALSE(IsFailedMark(d.SpotY(1, 0, 1)));
}

TEST_F(SpotTest, CentreRayIsExemptFromTheApertureCheckOnly) {
    auto sys = Singlet(scratch);
    sys->Surface(2).Diameter = 2;  // the chief ray of a 15 degree field misses it
    d.GridSide = 11;
    d.SpotAngle = 15;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    EXPECT_FALSE(IsFailedMark(d.SpotY(3, 0, d.CentreRay())));
    EXPECT_TRUE(IsFailedMark(d.SpotY(3, 0, d.CentreRay() - 1)));
    // The options of the user's system are as they were.
    EXPECT_EQ(sys->RayRangeCheck, 1);
    EXPECT_EQ(sys->CentralObscurationOn, 0);
}

TEST_F(SpotTest, CentralObscurationBlocksTheInnerRays) {
    auto sys = Singlet(scratch);
    sys->Surface(1).CentralObscuration = 10;  // a disc of radius 5 in a pupil of radius 10
    d.GridSide = 11;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    for (int j = 1; j <= d.RayCount(); ++j) {
        Real y, z;
        SpotGridPoint(11, sys->BeamDiameter, j, y, z);
        const Real r = std::sqrt(y * y + z * z);
        if (j == d.CentreRay() || r > 5.5 || r < 4.5) continue;  // skip the rims of the disc
        EXPECT_EQ(IsFailedMark(d.SpotY(1, 0, j)), r < 5) << j;
    }
    // The obscuration belongs to the spot diagram: a single ray passes it.
    TD3Ray ray;
    ray.Reset();
    ray.SetParallel(1);
    EXPECT_TRUE(TraceRay(*sys, ray, 0));
}

TEST_F(SpotTest, WrongObjectKindComputesNothing) {
    auto sys = Singlet(scratch);
    d.SpotY(1, 0, 1);
    EXPECT_FALSE(ComputeFiniteSpot(*sys, scratch, d, 0, 0, 0, 0));
    sys->ObjectDistance = -400;
    EXPECT_FALSE(ComputeSpots(*sys, scratch, d));
    EXPECT_EQ(d.SpotY(1, 0, 1), 0);
}

TEST_F(SpotTest, FiniteObjectSpotStartsFromTheObjectPoint) {
    auto sys = Singlet(scratch);
    sys->ObjectDistance = -400;
    Paraxial(*sys, scratch);
    d.GridSide = 15;
    ASSERT_TRUE(ComputeFiniteSpot(*sys, scratch, d, 0.2L, 0, 3, 0));
    const Real plane = sys->ImageDistance + 0.2L;
    int passed = 0;
    for (int line = 0; line <= 2; ++line) {
        for (int j = 8; j <= 225; j += 15) {  // the middle column: z = 0
            Real y0, z0;
            SpotGridPoint(15, sys->BeamDiameter, j, y0, z0);
            TD3Ray ray;
            ray.Reset();
            ray.PupilPos = sys->EntrancePupilPos;
            ray.SetMeridionalFromPoint(0, 3, sys->ObjectDistance, y0);
            Real y, z;
            if (!ProjectByHand(*sys, ray.Pos, ray.Dir, line, plane, y, z)) {
                EXPECT_TRUE(IsFailedMark(d.SpotY(1, line, j))) << j;
                continue;
            }
            ++passed;
            EXPECT_NEAR(d.SpotY(1, line, j), y, 1e-12);
            EXPECT_NEAR(d.SpotZ(1, line, j), 0, 1e-12);
        }
    }
    EXPECT_GT(passed, 30);
    // Object above the axis: image below it, magnified about f / (s - f).
    EXPECT_LT(d.SpotY(1, 0, d.CentreRay()), -0.3);
}

TEST_F(SpotTest, MtfIsTheContrastOfTheSpreadSpot) {
    auto sys = Singlet(scratch);
    d.GridSide = 15;
    d.SpotAngle = 8;
    d.Defocus = 0.05L;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    const TSpotRayTables& t = d.Mtf();
    for (int n : {1, 4, 9}) {
        const Real y0 = t.SpotY.at(n, 0, d.CentreRay()), z0 = t.SpotZ.at(n, 0, d.CentreRay());
        for (Real nu : {10.0L, 30.0L}) {
            Real cy = 0, sy = 0, cz = 0;
            int count = 0;
            for (int line = 0; line <= 2; ++line)
                for (int j = 1; j <= d.RayCount(); ++j) {
                    const Real y = t.SpotY.at(n, line, j);
                    if (IsFailedMark(y)) continue;
                    ++count;
                    cy += std::cos(2 * Pi * nu * (y0 - y));
                    sy += std::sin(2 * Pi * nu * (y0 - y));
                    cz += std::cos(2 * Pi * nu * (z0 - t.SpotZ.at(n, line, j)));
                }
            EXPECT_EQ(d.MtfPassedCount(n), count);
            EXPECT_NEAR(nu == 10 ? d.MeridionalMTF10(n) : d.MeridionalMTF30(n), std::sqrt(cy * cy + sy * sy) / count, 1e-15);
            EXPECT_NEAR(nu == 10 ? d.SagittalMTF10(n) : d.SagittalMTF30(n), cz / count, 1e-15);
        }
    }
    // Samples 5 and 9 are the spot fields 2 and 3: the same rays.
    EXPECT_EQ(t.SpotY.at(9, 1, 100), d.SpotY(3, 1, 100));
}

TEST_F(SpotTest, MtfOfASampleWithoutRaysIsZero) {
    // Glass in front of a plane surface: beyond the critical angle every ray is reflected.
    auto sys = std::make_unique<TOptSystem>();
    sys->SetSurfaceCount(1);
    sys->SetWavelengthCount(1);
    sys->Surface(1).Diameter = 10;
    sys->Medium(0).Index[0] = 1.5L;
    sys->BeamDiameter = 10;
    d.GridSide = 9;
    d.SpotAngle = 80;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    EXPECT_EQ(d.MtfPassedCount(9), 0);
    EXPECT_EQ(d.MeridionalMTF10(9), 0);
    EXPECT_EQ(d.SagittalMTF30(9), 0);
    EXPECT_GT(d.MtfPassedCount(1), 0);
    const TSpotStats s = SpotStatistics(d, 3, 0);
    EXPECT_EQ(s.Passed, 0);
    EXPECT_TRUE(IsFailedMark(s.RmsCentroid));
}

TEST_F(SpotTest, TablesAreSizedToTheGridAndTheLines) {
    auto sys = Singlet(scratch, 1);
    d.GridSide = 15;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    EXPECT_EQ(d.Spot().SpotY.v.size(), 9u * 225);
    EXPECT_EQ(d.Mtf().PosX.v.size(), 9u * 225);
    EXPECT_EQ(d.SpotY(1, 5, 1), 0);     // a line not in use reads as 0
    EXPECT_EQ(d.SpotY(1, 0, 1089), 0);  // so does a ray beyond the grid
    // The densest grid: 101 x 101 rays, every ray number an index.
    d.GridSide = 101;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    EXPECT_EQ(d.Spot().SpotZ.v.size(), 9u * 10201);
    EXPECT_NEAR(d.SpotY(1, 0, d.CentreRay()), 0, 1e-15);
    EXPECT_NO_THROW(d.SpotY(9, 0, 10201));
    EXPECT_THROW(d.SpotY(9, 0, 10202), ERangeError);
    for (int side : {1, 102}) {
        d.GridSide = side;
        EXPECT_THROW(ComputeSpots(*sys, scratch, d), ERangeError) << side;
    }
    d.ClearTables();
    EXPECT_TRUE(d.Spot().SpotY.v.empty());
    EXPECT_EQ(d.SpotY(1, 0, 1), 0);
}

TEST_F(SpotTest, SpotsLeaveTheSystemAsItWas) {
    // The grids run on all cores: the options a computation sets (the centre ray without
    // the aperture test, the obscuration) belong to its traces, and a curved-edge Fresnel
    // surface keeps the facet offset of each ray in the ray's own record.
    auto sys = Singlet(scratch);
    TOpticalSurface& s = sys->Surface(2);
    s.FresnelKind = 2;
    s.FresnelPitch = 1;
    s.FresnelZeroZone = 2;
    s.FresnelOffset = 0.25L;
    s.CentralObscuration = 5;
    d.GridSide = 11;
    d.SpotAngle = 5;
    ASSERT_TRUE(ComputeSpots(*sys, scratch, d));
    EXPECT_EQ(sys->Surface(2).FresnelOffset, 0.25L);
    EXPECT_EQ(sys->CentralObscurationOn, 0);
    EXPECT_EQ(sys->RayRangeCheck, 1);
    EXPECT_FALSE(IsFailedMark(d.SpotY(1, 0, d.CentreRay())));
    EXPECT_TRUE(IsFailedMark(d.SpotY(1, 0, d.CentreRay() + 1)));  // inside the obscuration
}

TEST_F(SpotTest, IndexesOutsideTheTablesAreRangeErrors) {
    EXPECT_THROW(d.SpotY(0, 0, 1), ERangeError);
    EXPECT_THROW(d.SpotZ(10, 0, 1), ERangeError);
    EXPECT_THROW(d.SpotY(1, 10, 1), ERangeError);
    EXPECT_THROW(d.SpotY(1, 0, 1090), ERangeError);
    EXPECT_THROW(d.MeridionalMTF10(0), ERangeError);
    EXPECT_THROW(d.SagittalMTF30(10), ERangeError);
    EXPECT_NO_THROW(d.SpotZ(9, 9, 1089));
}

}  // namespace
