// Every computation of the program over a few hundred random systems and the degenerate
// ones: each must end with finite values, values marked missing, or one of the program's
// errors; never a crash, a hang, or a NaN or infinity where a window would show a number.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RandomSystems.h"
#include "analysis/CurveComputation.h"
#include "analysis/DiffractionMtf.h"
#include "analysis/LateralFans.h"
#include "analysis/PlanLayout.h"
#include "analysis/PointSpread.h"
#include "analysis/SpotDiagram.h"
#include "analysis/Wavefront.h"
#include "analysis/WireFrameLayout.h"
#include "design/CoefficientBending.h"
#include "design/LeastSquaresCorrection.h"
#include "design/LongitudinalBending.h"
#include "design/LongitudinalChangeTable.h"
#include "design/SpotOptimisation.h"
#include "platform/Errors.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "trace/D3Ray.h"
#include "trace/Paraxial.h"
#include "trace/ThirdOrder.h"

namespace velm {
namespace {

using randomsys::Generator;

// Base seed; system i is generated from kSeed + i, so each random system is reproducible on its
// own.
constexpr uint64_t kSeed = 20261212;
// VELM_SWEEP_COUNT overrides the number of random systems (for longer runs by hand).
int RandomSystemCount() {
    // A non-numeric VELM_SWEEP_COUNT reads as 0 through atoi, which runs no random systems.
    const char* v = std::getenv("VELM_SWEEP_COUNT");
    if (v) return std::atoi(v);
#if defined(__SANITIZE_ADDRESS__)
    return 80;  // the instrumented build traces several times slower
#else
    return 200;
#endif
}

// A value a window may show: a finite number or the missing-value mark.
bool Shown(Real v) { return std::isfinite(v) || IsFailedMark(v); }
// Rejects any NaN spelling and lowercase "inf"; uppercase "INF" passes only when "INFINITY" also
// appears somewhere in the text.
bool ShownText(const std::string& t) {
    return t.find("NAN") == std::string::npos && t.find("nan") == std::string::npos &&
           (t.find("INF") == std::string::npos || t.find("INFINITY") != std::string::npos) &&
           t.find("inf") == std::string::npos;
}

// Runs the computations of one system as the windows do (each command inside a fault
// guard) and records what went wrong.
class Sweep {
public:
    // The name prefixes every failure so a failing system can be identified and rerun by its
    // index.
    explicit Sweep(std::string name) : name_(std::move(name)) {}

    // Runs compute inside a floating-point guard, sorts how it ended into the shared tallies, and
    // calls check only when compute and the guard's Check both returned normally.
    template <class F, class C>
    void Run(const char* computation, F&& compute, C&& check) {
        bool completed = false;
        const auto t0 = std::chrono::steady_clock::now();
        try {
            // The guard spans compute only; Check runs before completed is set, so anything it
            // throws counts as an error ending, not a completion.
            FpGuard guard;
            compute();
            guard.Check();
            completed = true;
        } catch (const VelmError& e) {
            // A program error is an accepted ending; the Errors key joins computation and message
            // so identical failures are counted together.
            ++Ended[computation];
            ++Errors[std::string(computation) + ": " + e.what()];
            if (std::getenv("VELM_SWEEP_VERBOSE")) std::printf("%s: %s: %s\n", name_.c_str(), computation, e.what());
        } catch (const std::exception& e) {
            // Any other standard exception is a test failure; that run then counts as neither
            // completed nor ended, though its time is still added.
            ADD_FAILURE() << name_ << ": " << computation << " ended with a foreign error: " << e.what();
        }
        // Time is accumulated whether the run completed or threw.
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Seconds[computation] += t;
        if (std::getenv("VELM_SWEEP_VERBOSE") && t > 0.5) std::printf("%s: %s %.2f s\n", name_.c_str(), computation, t);
        if (completed) {
            ++Completed[computation];
            // The check runs outside the try and the guard, so results left behind by a run that
            // threw are never inspected.
            check();
        }
    }
    // Records a failure without stopping, so one system reports every bad value it produced.
    void Expect(bool ok, const char* computation, const std::string& what) {
        if (!ok) ADD_FAILURE() << name_ << ": " << computation << ": " << what;
    }

    // Static, so the tallies accumulate over every Sweep in the process and are never cleared; a
    // chunk reported after another chunk in the same process includes the earlier counts.
    static inline std::map<std::string, int> Completed, Ended;
    static inline std::map<std::string, double> Seconds;
    static inline std::map<std::string, int> Errors;

private:
    std::string name_;
};

void ExpectCurve(Sweep& s, const char* c, const TAberrationCurve& curve, const char* what) {
    for (int j = 1; j <= CurveSamples; ++j)
        s.Expect(Shown(curve[j]), c, std::string(what) + " sample " + std::to_string(j));
}

// Shared tables (the spot tables are large and allocated once).
struct Workspace {
    // current holds the copy being swept; work and work2 are handed to the design computations,
    // and work2 is reassigned from current before each design cycle.
    TOptSystem scratch, work, work2, current;
    TSpotData spots;
    TLateralFans fans;
    TCurveTables curves;
    ThirdOrderTables third;
    PlanSections sections;
    Picture picture;
};

// The computations that evaluate the whole system once per surface (the longitudinal change
// table, the correction and the spot optimisation) run on the shorter systems, and on every
// system when VELM_SWEEP_FULL is set (runs by hand).
bool PerSurfaceComputations(int surfaces) { return surfaces <= 5 || std::getenv("VELM_SWEEP_FULL"); }

// Runs every computation on a copy of original at field angle angle, in degrees; variant picks the
// surfaces to bend and the solve method, so consecutive systems vary both.
void SweepSystem(const TOptSystem& original, const std::string& name, Real angle, int variant, Workspace& w) {
    Sweep s(name);
    TOptSystem& sys = w.current;
    // Copying keeps the caller's system unchanged even though the paraxial step writes
    // ImageDistance into the copy.
    sys.Assign(original);
    const int n = sys.GetSurfaceCount();
    // Lines run from 0 to LastLine, and every per-line check loops over that range.
    const int last = sys.LastLine;

    // Paraxial window: the trace and the image plane at the paraxial focus.
    bool paraxial = false;
    s.Run("paraxial",
          [&] {
              paraxial = ComputeParaxial(sys, w.scratch);
              if (paraxial) sys.ImageDistance = sys.BackFocus[0];
          },
          [&] {
              // A false paraxial result is not an error ending, so there is simply nothing to
              // check.
              if (!paraxial) return;
              for (int l = 0; l <= last; ++l)
                  for (Real v : {sys.BackFocus[l], sys.FrontFocus[l], sys.ImagePrincipal[l], sys.ObjectPrincipal[l],
                                 sys.FocalLength[l], sys.SagBackFocus[l], sys.SagFrontFocus[l],
                                 sys.SagImagePrincipal[l], sys.SagObjectPrincipal[l], sys.SagFocalLength[l]})
                      s.Expect(std::isfinite(v), "paraxial", "result of line " + std::to_string(l));
              for (Real v : {sys.BeamDiameter, sys.EntrancePupilPos, sys.ExitPupilPos})
                  s.Expect(std::isfinite(v), "paraxial", "beam diameter or pupil");
          });

    // The analysis windows run on whatever the last paraxial trace left in the system.
    // The coefficient window computes into zeroed tables (a one-line system leaves the
    // colour columns as they were).
    w.third.Zero();
    s.Run("third order", [&] { ThirdOrderCoefficients(sys, w.third); },
          [&] {
              // Checks rows 1 to n+1: the first seven mono columns and two chroma columns of each.
              for (int r = 1; r <= n + 1; ++r) {
                  for (int c = 1; c <= 7; ++c) s.Expect(std::isfinite(w.third.Mono[r][c]), "third order", "mono");
                  for (int c = 1; c <= 2; ++c) s.Expect(std::isfinite(w.third.Chroma[r][c]), "third order", "chroma");
              }
          });

    s.Run("spherical aberration curves", [&] { ComputeSphericalAberrationTab(sys, w.curves); },
          [&] {
              for (int l = 0; l <= last; ++l) ExpectCurve(s, "spherical aberration curves", w.curves.SACurve[l], "SA");
              ExpectCurve(s, "spherical aberration curves", w.curves.SineCondition, "OSC");
          });
    s.Run("astigmatism curves", [&] { ComputeAstigmatismTab(sys, w.curves, angle); },
          [&] {
              ExpectCurve(s, "astigmatism curves", w.curves.TanCurve, "tan");
              ExpectCurve(s, "astigmatism curves", w.curves.SagCurve, "sag");
          });
    s.Run("distortion curve", [&] { ComputeDistortionTab(sys, w.curves, angle); },
          [&] { ExpectCurve(s, "distortion curve", w.curves.DistCurve, "distortion"); });
    s.Run("lateral colour curves", [&] { ComputeLateralColourTab(sys, w.curves, angle); },
          [&] {
              for (int l = 0; l <= last; ++l) ExpectCurve(s, "lateral colour curves", w.curves.LatColour[l], "colour");
          });

    // Both fan kinds fill the same w.fans, so one check covers the pupil coordinates and both
    // aberration tables, indexed from 1 by angle and sample.
    s.Run("lateral fans",
          [&] {
              ComputeMeridionalFans(sys, w.scratch, angle, w.fans);
              ComputeSagittalFans(sys, w.scratch, angle, w.fans);
          },
          [&] {
              for (int a = 1; a <= FanAngleCount; ++a)
                  for (int j = 1; j <= FanSampleCount; ++j) {
                      s.Expect(Shown(w.fans.PupilY[a][j]) && Shown(w.fans.PupilZ[a][j]), "lateral fans", "pupil");
                      for (int l = 0; l <= last; ++l)
                          s.Expect(Shown(w.fans.Meridional[l][a][j]) && Shown(w.fans.Sagittal[l][a][j]),
                                   "lateral fans", "aberration");
                  }
          });

    // Spot diagram and MTF, or the spot of a finite object point.
    w.spots.GridSide = 9;
    // The spot optimisation further down sets the angle again before its own run.
    w.spots.SpotAngle = angle;
    // fields is SpotFieldCount for the full diagram and 1 for the finite-object spot; statistics
    // are checked for each field and line.
    auto checkSpots = [&](const char* c, int fields) {
        for (int f = 1; f <= fields; ++f)
            for (int l = 0; l <= last; ++l) {
                for (int r = 1; r <= w.spots.RayCount(); ++r)
                    s.Expect(Shown(w.spots.SpotY(f, l, r)) && Shown(w.spots.SpotZ(f, l, r)), c, "spot point");
                const TSpotStats st = SpotStatistics(w.spots, f, l);
                for (Real v : {st.RmsRef, st.RmsCentroid, st.CentroidY, st.CentroidZ})
                    s.Expect(Shown(v), c, "spot statistics");
            }
    };
    // A finite object gets the spot of one object point whose height follows from the angle: angle
    // 10 and ObjectDistance -100 give -tan(10°)·(-100) ≈ 17.6.
    if (sys.ObjectAtInfinity()) {
        s.Run("spot diagram and MTF", [&] { ComputeSpots(sys, w.scratch, w.spots); },
              [&] {
                  checkSpots("spot diagram and MTF", SpotFieldCount);
                  for (int k = 1; k <= MtfSampleCount; ++k)
                      for (Real v : {w.spots.MeridionalMtf1[k], w.spots.SagittalMtf1[k], w.spots.MeridionalMtf2[k],
                                     w.spots.SagittalMtf2[k]})
                          s.Expect(Shown(v), "spot diagram and MTF", "MTF");
                  s.Expect(Shown(w.spots.ImageHeight2) && Shown(w.spots.ImageHeight3), "spot diagram and MTF",
                           "image height");
              });
    } else {
        s.Run("finite-object spot",
              [&] { ComputeFiniteSpot(sys, w.scratch, w.spots, 0, 0, -std::tan(angle * Pi / 180) * sys.ObjectDistance, 0); },
              [&] { checkSpots("finite-object spot", 1); });
    }

    // Diffraction analysis of the field point, every line in use, coarse sampling.
    s.Run("diffraction analysis",
          [&] {
              // The checks sit inside compute because the results are locals; an Expect failure
              // there does not stop the run from counting as completed.
              TDiffractionSettings d;
              if (sys.ObjectAtInfinity())
                  d.FieldAngle = angle;
              else
                  d.ObjectHeight = -std::tan(angle * Pi / 180) * sys.ObjectDistance;
              for (int l = 0; l <= last; ++l) d.Lines.push_back(l);
              d.PupilSamples = 32;
              d.Padding = 2;
              const TDiffractionRays rays = TraceDiffractionRays(sys, d);
              const TWavefrontStats st = WavefrontStatistics(rays.Lines[0]);
              const TPsf psf = ComputePsf(rays);
              const TMtfCurves mtf = ComputeDiffractionMtf(rays, DefaultMtfFrequencies());
              for (Real v : {st.Rms, st.PeakToValley, psf.Strehl, psf.CentroidY})
                  s.Expect(std::isfinite(v), "diffraction analysis", "figure");
              // MTF values must lie between 0 and 1, with 1e-9 above 1 allowed for rounding.
              for (size_t k = 0; k < mtf.Frequencies.size(); ++k)
                  for (Real v : {mtf.Tangential[k], mtf.Sagittal[k], mtf.GeometricTangential[k]})
                      s.Expect(std::isfinite(v) && v >= 0 && v <= 1 + 1e-9, "diffraction analysis", "MTF");
          },
          [] {});

    // Layout drawings: integer pictures; an error keeps what was drawn.
    PlanViewport plan;
    // The drawings have empty checks: they only have to end with a finite result or a program
    // error under the guard.
    plan.Width = 800;
    plan.Height = 600;
    plan.DisplayStart = 50;
    plan.CentreY = 300;
    plan.Magnification = 1;
    PlanRaySettings rays;
    rays.IncidentAngle = angle;
    rays.RayCount = 3;
    // Rays start from the on-axis object point at ObjectDistance.
    rays.ObjectPoint = {sys.ObjectDistance, 0, 0};
    s.Run("plan view", [&] { DrawPlan(sys, plan, w.sections, w.picture); }, [] {});
    s.Run("plan view rays", [&] { DrawPlanRays(sys, w.scratch, plan, rays, w.picture); }, [] {});
    WireFrameViewport wire;
    wire.Width = 800;
    wire.Height = 600;
    wire.CentreX = 400;
    wire.CentreY = 300;
    s.Run("wire frame", [&] { DrawWireFrame(sys, wire, w.picture); }, [] {});
    // Both ray kinds run under one name, so the tally counts two wire-frame ray runs per system.
    for (WireFrameRayKind kind : {WireFrameRayKind::Meridional, WireFrameRayKind::Sagittal})
        s.Run("wire frame rays",
              [&] { DrawWireFrameRays(sys, w.scratch, wire, kind, angle, rays.ObjectPoint, w.picture); }, [] {});

    // Bending of an element against its neighbour, and the two change tables.
    const int base = 1 + variant % n;
    // opposite is the surface after base, wrapping to 1: n = 4 and variant 7 give base 4 and
    // opposite 1, and a one-surface system bends surface 1 against itself.
    const int opposite = n > 1 ? 1 + (base % n) : 1;
    {
        CoefficientBendingStates states;
        // The same step 0.02 goes to ComputeBending and BendingTableTexts, and every table text is
        // checked for NaN or infinity spellings.
        s.Run("coefficient bending", [&] { ComputeBending(w.work, sys, w.scratch, base, opposite, 0.02, states); },
              [&] {
                  for (const auto& row : BendingTableTexts(states, 0.02))
                      for (const std::string& t : row) s.Expect(ShownText(t), "coefficient bending", t);
              });
        auto table = std::make_unique<CoefficientChangeTable>();
        s.Run("coefficient change table", [&] { BuildChangeTable(w.work, sys, w.scratch, 0.01, *table); },
              [&] {
                  for (int k = 0; k <= n; ++k)
                      for (int q = 0; q < CoefficientSeriesCount; ++q)
                          s.Expect(table->Missing[k] || std::isfinite(table->ChangeTotals[q][k]),
                                   "coefficient change table", "change");
                  for (const std::string& t : ChangeTableMemoLines(*table))
                      s.Expect(ShownText(t), "coefficient change table", t);
              });
    }
    {
        LongitudinalCurves curves;
        // One check serves both longitudinal runs, since both fill the same curves.
        auto checkCurves = [&](const char* c) {
            for (int l = 0; l <= last; ++l) ExpectCurve(s, c, curves.SA[l], "SA");
            ExpectCurve(s, c, curves.SineCondition, "OSC");
            ExpectCurve(s, c, curves.Tan, "tan");
            ExpectCurve(s, c, curves.Sag, "sag");
            ExpectCurve(s, c, curves.Dist, "distortion");
        };
        BendEvaluation bent;
        s.Run("longitudinal bending",
              [&] { bent = BendForCurves(w.work, sys, w.scratch, base, opposite, 0.05, angle, curves); },
              [&] {
                  checkCurves("longitudinal bending");
                  s.Expect(std::isfinite(bent.NewBaseCurvature) && std::isfinite(bent.NewOppositeCurvature),
                           "longitudinal bending", "curvature");
              });
        Real thickness = 0;
        // base % n is 0 when base equals n: n = 4 and variant 3 give base 4, so 0 is passed.
        s.Run("spacing scaling",
              [&] { thickness = ScaleSpacingForCurves(w.work, sys, w.scratch, base % n, 0.1L, angle, curves); },
              [&] {
                  checkCurves("spacing scaling");
                  s.Expect(std::isfinite(thickness), "spacing scaling", "thickness");
              });
        // Gated like the correction and the spot optimisation: at most five surfaces unless
        // VELM_SWEEP_FULL is set.
        if (PerSurfaceComputations(n)) {
            auto table = std::make_unique<LongitudinalChangeTable>();
            s.Run("longitudinal change table",
                  [&] { ComputeLongitudinalChangeTable(w.work, sys, w.scratch, 0.01, angle, *table); },
                  [&] {
                      for (int q = 0; q < LongitudinalSeriesCount; ++q)
                          for (int k = 0; k <= n; ++k)
                              s.Expect(table->Missing[q][k] || std::isfinite(table->Changes[q][k]),
                                       "longitudinal change table", "change");
                      for (const std::string& t : LongitudinalChangeMemoLines(*table))
                          s.Expect(ShownText(t), "longitudinal change table", t);
                  });
        }
    }

    // One correction cycle and one spot optimisation cycle on a copy of the system.
    const SolveMethod method = variant % 2 ? SolveMethod::QR : SolveMethod::NormalEquations;
    // A flat surface may keep FlatRadius in place of a finite radius, but its curvature must still
    // be finite.
    auto checkCurvatures = [&](const char* c) {
        for (int k = 1; k <= n; ++k) {
            const TOpticalSurface& f = w.work2.Surface(k);
            s.Expect(std::isfinite(f.Curvature) && (std::isfinite(f.Radius) || f.Radius == FlatRadius), c,
                     "curvature of surface " + std::to_string(k));
        }
    };
    if (PerSurfaceComputations(n)) {
        auto lsm = std::make_unique<TLeastSquaresCorrection>();
        lsm->FieldAngle = angle;
        // Reassigning work2 here and again before the spot optimisation means neither design cycle
        // starts from the other's result.
        w.work2.Assign(sys);
        s.Run("least-squares correction", [&] { lsm->Cycle(method, w.work2, w.scratch); },
              [&] {
                  for (int r = 0; r < lsm->Grid.RowCount(); ++r)
                      for (int c = 0; c < lsm->Grid.ColCount(); ++c)
                          s.Expect(ShownText(lsm->Grid.Cell(c, r)), "least-squares correction", lsm->Grid.Cell(c, r));
                  checkCurvatures("least-squares correction");
              });
    }
    // Like the spot diagram above, this runs only for an object at infinity.
    if (sys.ObjectAtInfinity() && PerSurfaceComputations(n)) {
        auto spc = std::make_unique<TSpotOptimisation>();
        spc->FieldAngle = static_cast<double>(angle);
        w.work2.Assign(sys);
        // The fixed flags are set after SetData. On long systems only every (n/4)-th surface stays
        // free: with n = 12, surfaces 3, 6, 9 and 12 remain free, and with n ≤ 8 every surface is
        // free.
        spc->SetData(w.work2);
        // Long systems vary a few surfaces only: each free surface re-traces the spot diagram.
        for (int k = 1; k <= n; ++k) spc->FixedFlags[k] = n > 8 && k % (n / 4) != 0;
        w.spots.SpotAngle = angle;
        s.Run("spot optimisation",
              [&] {
                  spc->Cycle(method, w.work2, w.scratch, w.spots,
                             [&] { return ComputeSpots(w.work2, w.scratch, w.spots); });
                  spc->ShowEquations();
              },
              [&] {
                  for (int r = 0; r < spc->Grid.RowCount(); ++r)
                      for (int c = 0; c < spc->Grid.ColCount(); ++c)
                          s.Expect(ShownText(spc->Grid.Cell(c, r)), "spot optimisation", spc->Grid.Cell(c, r));
                  checkCurvatures("spot optimisation");
              });
    }
}

class RandomSystemSweep : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts each message text sent to the sink; the counts are printed at the end of the
        // random-system test.
        SetMessageSink([this](const std::string& t) { ++messages_[t]; });
    }
    // The sink captures this, so it is cleared before the fixture and its map go away.
    void TearDown() override { SetMessageSink(nullptr); }
    std::map<std::string, int> messages_;
};

// The random systems in chunks that CTest can run side by side; system i is generated from
// its own seed, so any one can be rerun alone.
constexpr int kChunks = 4;

class RandomSystemChunk : public RandomSystemSweep, public ::testing::WithParamInterface<int> {};

// Chunk p covers systems from count·p/4 up to, but not including, count·(p+1)/4. With 200 systems,
// chunk 1 runs 50 to 99, and integer division leaves no gap or overlap for any count.
TEST_P(RandomSystemChunk, EveryComputationEndsCleanly) {
    // One workspace is shared by every system in the chunk.
    auto w = std::make_unique<Workspace>();
    TOptSystem sys;
    const int count = RandomSystemCount();
    const int first = count * GetParam() / kChunks, end = count * (GetParam() + 1) / kChunks;
    const auto start = std::chrono::steady_clock::now();
    for (int i = first; i < end; ++i) {
        Generator gen(kSeed + static_cast<uint64_t>(i));
        gen.Fill(sys);
        // About one system in ten is swept on axis; the rest use 0.5 to 25 degrees.
        const Real angle = gen.Chance(0.1) ? 0 : gen.Uniform(0.5L, 25);
        SweepSystem(sys, "random system " + std::to_string(i) + " (" + std::to_string(sys.GetSurfaceCount()) +
                             " surfaces)", angle, i, *w);
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("random systems %d to %d in %.2f s\n", first, end - 1, total);
    // Only computations that completed at least once are listed; Ended[c] reads 0 for those that
    // never ended with an error.
    for (const auto& [c, k] : Sweep::Completed)
        std::printf("  %-30s completed %4d, ended with an error %4d, %6.2f s\n", c.c_str(), k, Sweep::Ended[c],
                    Sweep::Seconds[c]);
    for (const auto& [m, k] : Sweep::Errors) std::printf("  error %4d x %s\n", k, m.c_str());
    for (const auto& [m, k] : messages_) std::printf("  message %4d x %s\n", k, m.c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomSystemChunk, ::testing::Range(0, kChunks));

// Eleven degenerate systems are each swept at 0 and 10 degrees; variant counts the 22 sweeps, so
// consecutive runs alternate the solve method and shift the bent surface.
TEST_F(RandomSystemSweep, EveryComputationEndsCleanlyOnDegenerateSystems) {
    auto w = std::make_unique<Workspace>();
    TOptSystem sys;
    int variant = 0;
    for (const randomsys::Degenerate& d : randomsys::DegenerateSystems) {
        // Every Make starts from Clear, directly or through Singlet, so nothing carries over from
        // the previous system.
        d.Make(sys);
        for (Real angle : {0.0L, 10.0L}) SweepSystem(sys, d.Name, angle, variant++, *w);
    }
}

}  // namespace
}  // namespace velm
