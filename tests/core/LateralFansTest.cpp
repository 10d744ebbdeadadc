#include <gtest/gtest.h>

#include "AnalysisSystems.h"
#include "analysis/LateralFans.h"
#include "analysis/ImagePlane.h"
#include "trace/RayTrace.h"

using namespace velm;
using namespace velm::testsys;

namespace {

class FansTest : public ::testing::Test {
protected:
    TOptSystem scratch;
    std::unique_ptr<TOptSystem> sys = Singlet(scratch);
    std::unique_ptr<TLateralFans> fans = std::make_unique<TLateralFans>();

    // Height on the flat image plane at BackFocus[0] of a ray traced from `pos` along `dir`.
    Vec3 ImagePoint(Vec3 pos, Vec3 dir, int line, bool* passed = nullptr) {
        TD3Ray ray;
        ray.Reset();
        ray.PupilPos = sys->EntrancePupilPos;
        ray.Pos = pos;
        ray.Dir = dir;
        const bool ok = TraceRay(*sys, ray, line);
        if (passed) *passed = ok;
        const Real t = (sys->BackFocus[0] - ray.Pos.x) / ray.Dir.x;
        return {sys->BackFocus[0], ray.Pos.y + t * ray.Dir.y, ray.Pos.z + t * ray.Dir.z};
    }
};

TEST_F(FansTest, SamplesAreRaysCarriedToTheImageSurface) {
    ComputeMeridionalFans(*sys, scratch, -10, *fans);
    ComputeSagittalFans(*sys, scratch, -10, *fans);
    EXPECT_EQ(fans->Angles[1], 0);
    EXPECT_EQ(fans->Angles[5], -10);
    for (int n : {1, 3, 5}) {
        const Vec3 dir = MeridionalFieldDirection(fans->Angles[n]);
        TD3Ray chief;
        chief.Reset();
        chief.PupilPos = sys->EntrancePupilPos;
        SetChiefRay(*sys, chief, fans->Angles[n]);
        const Vec3 c = ImagePoint(chief.Pos, chief.Dir, 0);
        for (int line = 0; line <= 2; ++line) {
            for (int j : {1, 20, 50}) {
                bool passed;
                const Vec3 p = ImagePoint({0, fans->PupilY[n][j], 0}, dir, line, &passed);
                if (!passed) {
                    EXPECT_TRUE(IsFailedMark(fans->Meridional[line][n][j]));
                    continue;
                }
                EXPECT_NEAR(fans->Meridional[line][n][j], p.y - c.y, 1e-12) << n << " " << line << " " << j;
            }
        }
        for (int j : {1, 30, 50}) {
            EXPECT_NEAR(fans->PupilZ[n][j], (j - 1) * sys->BeamDiameter / 2 / 49, 1e-15);
            bool passed;
            const Vec3 p = ImagePoint({0, 0, fans->PupilZ[n][j]}, dir, 0, &passed);
            if (!passed) {
                EXPECT_TRUE(IsFailedMark(fans->Sagittal[0][n][j]));
                continue;
            }
            EXPECT_NEAR(fans->Sagittal[0][n][j], p.z - c.z, 1e-12);
        }
        // The fan spans exactly the rays that pass: lowest and highest start heights.
        EXPECT_LT(fans->PupilY[n][1], 0);
        EXPECT_GT(fans->PupilY[n][50], 0);
    }
    EXPECT_EQ(fans->Sagittal[1][3][20], 0);  // only line 0 has a sagittal fan
}

TEST_F(FansTest, OnAxisFansAreAntisymmetricAndIdenticalForEveryGraph) {
    ComputeMeridionalFans(*sys, scratch, 0, *fans);
    for (int n = 2; n <= 5; ++n)
        for (int j = 1; j <= 50; ++j) EXPECT_EQ(fans->Meridional[0][n][j], fans->Meridional[0][1][j]);
    EXPECT_NEAR(fans->PupilY[1][1], -fans->PupilY[1][50], 0.05);
    EXPECT_GT(fans->Meridional[0][1][1], 0);  // undercorrected: the lower rim ray lands above
    EXPECT_NEAR(fans->Meridional[0][1][1], -fans->Meridional[0][1][50], 1e-3);
}

TEST_F(FansTest, NoBeamDiameterCollapsesTheSagittalFans) {
    sys->BeamDiameter = 0;
    ComputeSagittalFans(*sys, scratch, -5, *fans);
    for (int n = 1; n <= 5; ++n)
        for (int j = 1; j <= 50; ++j) {
            EXPECT_EQ(fans->PupilZ[n][j], 0);
            EXPECT_NEAR(fans->Sagittal[0][n][j], 0, 1e-15);
        }
}

TEST_F(FansTest, MeridionalRunClearsBothTables) {
    fans->Sagittal[0][2][2] = 5;
    fans->Meridional[7][2][2] = 5;
    ComputeMeridionalFans(*sys, scratch, 0, *fans);
    EXPECT_EQ(fans->Sagittal[0][2][2], 0);
    EXPECT_EQ(fans->Meridional[7][2][2], 0);
}

}  // namespace
