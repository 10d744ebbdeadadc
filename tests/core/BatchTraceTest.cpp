// The double-precision batch held against the extended-precision trace: the spot grids of
// every example and of random systems of plain surfaces pass and fail the same rays, put
// their image points within 1e-9 of the focal length and their RMS radii within 1e-10,
// and end with the same floating-point faults; rays too close to a decision are left to
// the extended trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "AnalysisSystems.h"
#include "DesignExamples.h"
#include "RandomSystems.h"
#include "analysis/ImagePlane.h"
#include "analysis/SpotDiagram.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "trace/BatchTrace.h"
#include "trace/D3Ray.h"
#include "trace/PreparedTrace.h"

namespace velm {
namespace {

// The spots of a system with the batch and in extended precision alone.
struct SpotPair {
    TSpotData batch, extended;
    std::string batchFault, extendedFault;  // the error a computation ended with, if any

    // ComputeSpots, or the finite-object spot for an object at a finite distance.
    void Compute(TOptSystem& sys, TOptSystem& scratch, int gridSide, Real angle) {
        for (TSpotData* d : {&batch, &extended}) {
            d->GridSide = gridSide;
            d->SpotAngle = angle;
            SetExtendedPrecisionOnly(d == &extended ? 1 : 0);
            std::string& fault = d == &extended ? extendedFault : batchFault;
            try {
                FpGuard guard;
                if (!ComputeSpots(sys, scratch, *d)) ComputeFiniteSpot(sys, scratch, *d, 0, 0, 0, 0);
                guard.Check();
            } catch (const std::exception& e) {
                fault = typeid(e).name();
            }
        }
        SetExtendedPrecisionOnly(-1);
    }
};

// Same rays passed, image points within 1e-9 f, RMS within 1e-10 (relative, with a floor
// of 1e-13 f for spots that are points), MTF within 1e-9.
void ExpectAgreement(const SpotPair& p, const TOptSystem& sys, const std::string& name) {
    const Real f = std::fabs(sys.FocalLength[0]) > 1e-3L ? std::fabs(sys.FocalLength[0]) : 1;
    int compared = 0;
    for (int field = 1; field <= SpotFieldCount; ++field) {
        for (int line = 0; line <= sys.LastLine; ++line) {
            for (int j = 1; j <= p.batch.RayCount(); ++j) {
                const Real yb = p.batch.SpotY(field, line, j), ye = p.extended.SpotY(field, line, j);
                ASSERT_EQ(IsFailedMark(yb), IsFailedMark(ye)) << name << " field " << field << " line " << line
                                                             << " ray " << j;
                if (IsFailedMark(ye)) continue;
                ++compared;
                ASSERT_LE(std::fabs(yb - ye), 1e-9L * f) << name << " field " << field << " ray " << j;
                ASSERT_LE(std::fabs(p.batch.SpotZ(field, line, j) - p.extended.SpotZ(field, line, j)), 1e-9L * f)
                    << name << " field " << field << " ray " << j;
            }
            const TSpotStats b = SpotStatistics(p.batch, field, line), e = SpotStatistics(p.extended, field, line);
            EXPECT_EQ(b.Passed, e.Passed);
            if (IsFailedMark(e.RmsRef) || IsFailedMark(e.RmsCentroid)) continue;
            EXPECT_LE(std::fabs(b.RmsRef - e.RmsRef), 1e-10L * e.RmsRef + 1e-13L * f) << name << " field " << field;
            EXPECT_LE(std::fabs(b.RmsCentroid - e.RmsCentroid), 1e-10L * e.RmsCentroid + 1e-13L * f)
                << name << " field " << field;
        }
    }
    for (int n = 1; n <= MtfSampleCount; ++n) {
        EXPECT_EQ(p.batch.MtfPassedCount(n), p.extended.MtfPassedCount(n));
        EXPECT_NEAR(p.batch.MeridionalMTF30(n), p.extended.MeridionalMTF30(n), 1e-9) << name;
        EXPECT_NEAR(p.batch.SagittalMTF30(n), p.extended.SagittalMTF30(n), 1e-9) << name;
    }
    EXPECT_GT(compared, 0) << name;
}

TEST(BatchTrace, SpotsOfEveryExampleAgreeWithTheExtendedTrace) {
    TOptSystem scratch;
    const std::pair<const char*, Real> examples[] = {
        {"singlet.lns", 10}, {"achromat.lns", 5}, {"cooke-triplet.lns", 20}, {"double-gauss.lns", 14}};
    for (const auto& [file, angle] : examples) {
        auto sys = test::LoadFocusedExample(file, scratch);
        sys->SetWavelengthCount(4);  // and the g line
        ASSERT_TRUE(ComputeParaxial(*sys, scratch));
        SpotPair p;
        p.Compute(*sys, scratch, 31, angle);
        EXPECT_EQ(p.batchFault, "");
        EXPECT_EQ(p.extendedFault, "");
        ExpectAgreement(p, *sys, file);
    }
}

TEST(BatchTrace, EveryInstructionSetAgrees) {
    TOptSystem scratch;
    auto sys = test::LoadFocusedExample("double-gauss.lns", scratch);
    const std::vector<std::string> sets = BatchInstructionSets();
    ASSERT_FALSE(sets.empty());
    for (const std::string& set : sets) {
        UseBatchInstructionSet(set);
        EXPECT_EQ(BatchInstructionSet(), set);
        SpotPair p;
        p.Compute(*sys, scratch, 15, 14);
        ExpectAgreement(p, *sys, "double Gauss with " + set);
    }
    UseBatchInstructionSet("");
}

// A random system with every surface made plain (the batch's domain): conics and
// spheres on the axis, round apertures; mirrors, stops and trace options as generated.
void MakePlain(TOptSystem& sys) {
    for (int k = 1; k <= sys.GetSurfaceCount(); ++k) {
        TOpticalSurface& s = sys.Surface(k);
        s.AsphericKind = 0;
        s.FreeformOn = 0;
        s.CylinderKind = 0;
        s.FresnelKind = 0;
        s.DecenterOn = s.AxisShiftOn = s.AxisRotationOn = 0;
        s.ApertureShape = ShapeRound;
    }
}

// VELM_BATCH_SWEEP_COUNT sets the number of random systems (for longer runs by hand).
int RandomSystemCount() {
    if (const char* v = std::getenv("VELM_BATCH_SWEEP_COUNT")) return std::atoi(v);
#if defined(__SANITIZE_ADDRESS__)
    return 30;  // the instrumented build traces several times slower
#else
    return 60;
#endif
}

TEST(BatchTrace, SpotsOfRandomPlainSystemsAgreeWithTheExtendedTrace) {
    SetMessageSink([](const std::string&) {});
    randomsys::Generator gen(1818);
    TOptSystem sys, scratch;
    int compared = 0, faults = 0;
    for (int n = 0; n < RandomSystemCount(); ++n) {
        gen.Fill(sys);
        MakePlain(sys);
        const Real angle = gen.Uniform(0, 25);
        bool paraxial = false;
        try {
            paraxial = Guarded([&] { return ComputeParaxial(sys, scratch); });
        } catch (const std::exception&) {
        }
        if (!paraxial) continue;
        sys.ImageDistance = sys.BackFocus[0] + gen.Uniform(-1, 1);
        SpotPair p;
        p.Compute(sys, scratch, 11, angle);
        const std::string name = "random system " + std::to_string(n);
        EXPECT_EQ(p.batchFault, p.extendedFault) << name;
        if (!p.extendedFault.empty()) {
            ++faults;
            continue;
        }
        ++compared;
        ExpectAgreement(p, sys, name);
    }
    SetMessageSink(nullptr);
    EXPECT_GT(compared, RandomSystemCount() / 3);
    RecordProperty("faults", faults);
}

// Rays through one sphere (R 20, diameter 10, glass 1.5 behind it) in a batch of odd size
// against the prepared extended trace, one by one.
TEST(BatchTrace, DecisionsNearTheirLimitsGoToTheExtendedTrace) {
    TOptSystem sys;
    sys.SetSurfaceCount(1);
    sys.SetWavelengthCount(1);
    testsys::SetRadius(sys, 1, 20);
    sys.Surface(1).Diameter = 10;
    for (int l = 0; l < 10; ++l) sys.Medium(1).Index[l] = 1.5L;
    sys.EntrancePupilPos = 0;
    const TraceOptions options = SystemTraceOptions(sys);
    struct Case {
        const char* what;
        Real y, z, L, M;
        double expected;
    };
    const Real rim = 5;  // r2 equal to the squared rim radius
    const Case cases[] = {
        {"axis", 0, 0, 1, 0, BatchPassed},
        {"inside", 3, 2, 1, 0, BatchPassed},
        {"tilted", 2, -1, std::cos(0.3L), std::sin(0.3L), BatchPassed},
        {"outside the rim", 6, 0, 1, 0, BatchFailed},
        {"on the rim", rim, 0, 1, 0, BatchUndecided},
        {"misses the sphere", 30, 0, 1, 0, BatchFailed},
        {"backwards", 1, 0, -1, 0, BatchPassed},
        {"at 90 degrees to the axis", 1, 0, 0, 1, BatchUndecided},
        {"far out", 1e45L, 0, 1, 0, BatchUndecided},
    };
    const int n = sizeof(cases) / sizeof(cases[0]);
    TRayBatch b;
    b.Resize(n);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        b.px[i] = 0;
        b.py[i] = static_cast<double>(c.y);
        b.pz[i] = static_cast<double>(c.z);
        b.dx[i] = static_cast<double>(c.L);
        b.dy[i] = static_cast<double>(c.M);
        b.dz[i] = 0;
        b.state[i] = BatchPending;
    }
    const TBatchTrace batch(sys, 0, options);
    ASSERT_TRUE(batch.Usable());
    FpGuard guard;
    batch.Trace(b, 0, n);
    EXPECT_NO_THROW(guard.Check());  // the batch raises no fault, whatever the rays
    const TPreparedTrace extended(sys, 0);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(b.state[i], c.expected) << c.what;
        if (b.state[i] == BatchUndecided) continue;
        TD3Ray ray;
        ray.Pos = {0, c.y, c.z};
        ray.Dir = {c.L, c.M, 0};
        const bool passed = extended.Trace(sys, ray, options);
        EXPECT_EQ(passed, b.state[i] == BatchPassed) << c.what;
        // A failed ray keeps where it was and where it went, as the extended trace leaves it.
        EXPECT_NEAR(b.px[i], static_cast<double>(ray.Pos.x), 1e-12) << c.what;
        EXPECT_NEAR(b.dx[i], static_cast<double>(ray.Dir.x), 1e-12) << c.what;
        EXPECT_NEAR(b.dy[i], static_cast<double>(ray.Dir.y), 1e-12) << c.what;
        if (passed) {
            EXPECT_NEAR(b.py[i], static_cast<double>(ray.Pos.y), 1e-12) << c.what;
        }
    }
    // Rays already decided are left alone.
    b.state[0] = BatchFailed;
    const double y0 = b.py[0];
    batch.Trace(b, 0, 1);
    EXPECT_EQ(b.state[0], BatchFailed);
    EXPECT_EQ(b.py[0], y0);
}

TEST(BatchTrace, SystemsOutsideItsDomainAreNotBatched) {
    TOptSystem scratch;
    auto sys = testsys::Singlet(scratch);
    EXPECT_TRUE(TBatchTrace(*sys, 0, SystemTraceOptions(*sys)).Usable());
    sys->Surface(2).ApertureShape = ShapeRect;
    EXPECT_FALSE(TBatchTrace(*sys, 0, SystemTraceOptions(*sys)).Usable());
    sys->Surface(2).ApertureShape = ShapeRound;
    sys->Surface(1).Curvature = 1e40L;  // beyond what the double products take
    EXPECT_FALSE(TBatchTrace(*sys, 0, SystemTraceOptions(*sys)).Usable());
}

}  // namespace
}  // namespace velm
