#include <gtest/gtest.h>

#include "TraceFixtures.h"
#include "platform/Errors.h"
#include "trace/RayTrace.h"

using namespace velm;
using namespace velm::tracetest;

TEST(D3Ray, SetUps) {
    TD3Ray ray;
    ray.Reset();
    ray.SetParallel(0);
    EXPECT_EQ(ray.Pos, (Vec3{0, 0, 0}));
    EXPECT_EQ(ray.Dir, (Vec3{1, 0, 0}));
    // Object point behind the pupil plane (e < 0): the direction still points forward.
    ray.PupilPos = 10;
    ray.SetMeridionalFromPoint(0, 3, 20, 1);
    EXPECT_EQ(ray.Pos, (Vec3{0, 1, 0}));
    EXPECT_CLOSE(ray.Dir.x, 10 / std::sqrt(104.0L), 1e-18L);
    EXPECT_CLOSE(ray.Dir.y, 2 / std::sqrt(104.0L), 1e-18L);
    ray.SetMeridionalFromPoint(0, 0, -90, 0);
    EXPECT_EQ(ray.Dir, (Vec3{1, 0, 0}));
    ray.SetSagittalFromPoint(1, 2, -90, 3);
    EXPECT_EQ(ray.Pos, (Vec3{0, 0, 3}));
    const Real len = std::sqrt(100.0L * 100 + 4 + 4);
    EXPECT_CLOSE(ray.Dir.x, 100 / len, 1e-18L);
    EXPECT_CLOSE(ray.Dir.y, -2 / len, 1e-18L);
    EXPECT_CLOSE(ray.Dir.z, 2 / len, 1e-18L);
    ray.ResetDifferential();
    EXPECT_EQ(ray.TanH, 1);
    EXPECT_EQ(ray.SagH, 1);
    EXPECT_EQ(ray.TanU, 0);
}

TEST(D3Ray, ResetClearsEverythingATraceWrote) {
    auto sys = MakeSystem(3);
    sys->Medium(1).Thickness = 2;
    sys->Medium(2).Thickness = 2;
    sys->SinMax = 1;
    TD3Ray fresh;
    EXPECT_EQ(fresh.touchedSurfaces, 0);
    EXPECT_EQ(fresh.GetHitHeight(64), 0);
    EXPECT_EQ(fresh.DirL[65], 0);

    TD3Ray ray;
    Launch(ray, *sys, 1, 0, {1, 0.1L, 0});
    ray.DiffTrace = 1;
    ray.ResetDifferential();
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_EQ(ray.touchedSurfaces, 3);
    EXPECT_NE(ray.GetHitHeight(3), 0);
    EXPECT_NE(ray.DirL[4], 0);
    EXPECT_NE(ray.GetMaxSinSq(2), 0);
    ray.Reset();
    for (int k = 1; k <= 64; ++k) {
        EXPECT_EQ(ray.GetHitHeight(k), 0);
        EXPECT_EQ(ray.GetHitX(k), 0);
        EXPECT_EQ(ray.GetMaxSinSq(k), 0);
        EXPECT_EQ(ray.DirL[k + 1], 0);
    }
    EXPECT_EQ(ray.Pos, Vec3{});
    EXPECT_EQ(ray.Dir, Vec3{});
    EXPECT_EQ(ray.DiffTrace, 0);
    EXPECT_EQ(ray.TanH, 0);
    EXPECT_EQ(ray.PathLen, 0);
    EXPECT_EQ(ray.touchedSurfaces, 0);
}

TEST(D3Ray, TableAccessIsRangeChecked) {
    TD3Ray ray;
    EXPECT_THROW(ray.GetHitHeight(0), ERangeError);
    EXPECT_THROW(ray.GetHitX(65), ERangeError);
    EXPECT_THROW(ray.GetMaxSinSq(-1), ERangeError);
    EXPECT_NO_THROW(ray.GetHitZ(64));
}
