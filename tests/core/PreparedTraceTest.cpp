// The prepared trace of the spot grids gives TraceRay's final Pos and Dir to the last
// bit, for rays that pass and for each way a ray can fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AnalysisSystems.h"
#include "model/MathHelpers.h"
#include "trace/PreparedTrace.h"
#include "trace/RayTrace.h"

using namespace velm;
using namespace velm::testsys;

namespace {

bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

// Traces a fan of starts and directions both ways; returns {passed, failed}.
std::pair<int, int> CompareFan(TOptSystem& sys, int line, Real halfWidth) {
    const TPreparedTrace prepared(sys, line);
    TD3Ray reference, fast;
    int passed = 0, failed = 0;
    for (Real angle : {Real(0), Real(-12), Real(31)}) {
        const Real t = std::tan(angle * Pi / 180);
        const Vec3 dir{1 / std::sqrt(1 + t * t), -t / std::sqrt(1 + t * t), 0};
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 12; j += 3) {
                const Vec3 pos{0, -halfWidth + i * halfWidth / 6, -halfWidth + j * halfWidth / 6};
                reference.Reset();
                reference.PupilPos = sys.EntrancePupilPos;
                reference.Pos = pos;
                reference.Dir = dir;
                const bool ok = TraceRay(sys, reference, line);
                fast.PupilPos = sys.EntrancePupilPos;
                fast.Pos = pos;
                fast.Dir = dir;
                EXPECT_EQ(prepared.Trace(sys, fast), ok);
                const Real got[6] = {fast.Pos.x, fast.Pos.y, fast.Pos.z, fast.Dir.x, fast.Dir.y, fast.Dir.z};
                const Real want[6] = {reference.Pos.x, reference.Pos.y, reference.Pos.z,
                                      reference.Dir.x, reference.Dir.y, reference.Dir.z};
                for (int k = 0; k < 6; ++k)
                    EXPECT_TRUE(SameBits(got[k], want[k])) << "angle " << angle << " start " << i << "," << j << " component " << k;
                ++(ok ? passed : failed);
            }
    }
    return {passed, failed};
}

TEST(PreparedTrace, SameNumbersAsTheTraceDriver) {
    TOptSystem scratch;
    // Singlet with a conic back surface and a central obscuration: rays pass, miss the
    // rims or fall into the hole.
    auto singlet = Singlet(scratch);
    singlet->Surface(2).ConicOn = 1;
    singlet->Surface(2).Conic = -0.6L;
    singlet->Surface(1).CentralObscuration = 4;
    singlet->CentralObscurationOn = 1;
    // A mirror: negative index ratio.
    auto mirror = Paraboloid(scratch);
    // Dense glass behind a strong concave face: steep rays are totally reflected, rays
    // beyond the sphere's radius miss it.
    auto dense = std::make_unique<TOptSystem>();
    dense->SetSurfaceCount(2);
    dense->SetWavelengthCount(1);
    SetRadius(*dense, 1, 1e20L);
    SetRadius(*dense, 2, -8);
    dense->Surface(1).Diameter = dense->Surface(2).Diameter = 40;
    dense->Medium(1).Thickness = 3;
    dense->Medium(1).Index[0] = 1.8L;
    dense->StopSurface = 1;

    struct Case {
        const char* name;
        TOptSystem* sys;
        int lines;
        Real halfWidth;
    } cases[] = {{"singlet", singlet.get(), 3, 14}, {"mirror", mirror.get(), 1, 28}, {"dense", dense.get(), 1, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TPreparedTrace(*c.sys, 0).Fast());
        for (uint8_t check : {1, 0}) {
            c.sys->RayRangeCheck = check;
            for (int line = 0; line < c.lines; ++line) {
                const auto [passed, failed] = CompareFan(*c.sys, line, c.halfWidth);
                EXPECT_GT(passed, 0);
                if (check == 1) {
                    EXPECT_GT(failed, 0);
                }
            }
        }
        c.sys->RayRangeCheck = 1;
    }
    // Without the aperture check the dense block still fails rays (total reflection, misses).
    dense->RayRangeCheck = 0;
    EXPECT_GT(CompareFan(*dense, 0, 11).second, 0);
}

TEST(PreparedTrace, SurfacesBeyondTheFastPathUseTheTraceDriver) {
    TOptSystem scratch;
    auto s = Singlet(scratch);
    s->Surface(2).ApertureShape = ShapeRect;
    s->Surface(2).ApertureHeight = 12;
    s->Surface(2).ApertureWidth = 30;
    EXPECT_FALSE(TPreparedTrace(*s, 0).Fast());
    const auto [passed, failed] = CompareFan(*s, 1, 14);
    EXPECT_GT(passed, 0);
    EXPECT_GT(failed, 0);
    s->Surface(2).ApertureShape = ShapeRound;
    s->Surface(1).DecenterOn = 1;
    EXPECT_FALSE(TPreparedTrace(*s, 0).Fast());
}

}  // namespace
