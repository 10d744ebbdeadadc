/*
 * Optimises surface curvatures by damped least squares against spot-diagram ray distances and
 * chosen aberrations. BuildEquations traces a base spot diagram and reads base aberrations, then
 * steps each non-fixed surface's curvature in turn, retraces and reads again; StepScope puts the
 * unstepped system back from WorkSystem after each step. The rows are the ray distances that
 * stayed valid in every trace, plus the first UsedAberrations aberrations. Solve drops the fixed
 * columns and calls one of the shared solvers, and Apply moves each curvature by its solution
 * value times its step. Cycle runs these in order and copies the result into WorkSystem.
 */
#include "design/SpotOptimisation.h"

#include <cfloat>
#include <cmath>

#include "analysis/SpotDiagram.h"
#include "design/CorrectionTargets.h"
#include "design/IndeterminateNote.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "trace/D3Ray.h"

namespace velm {

const char* const TSpotOptimisation::AberrationNames[AberrationCount] = {
    "焦点距離", "バックフォーカス", "軸上色C線", "軸上色ｇ線", "球面収差", "コマ収差", "メリジオナルアス", "サジタルアス", "歪曲"};

namespace {

// Ray numbers run from 1, so integer division gives 40 + 1, the middle one of 81.
constexpr int kChiefRay = 9 * 9 / 2 + 1;  // 41, the centre of the 9 x 9 grid
// Step recorded for a fixed curved surface: it adds almost nothing to StepSum, and fixed surfaces
// are neither traced nor written.
constexpr double kFixedStep = 1e-20;

// Restores the current system from the work copy when a surface step ends, also by an
// exception: a stepped curvature must never stay in the user's system.
class StepScope {
public:
    StepScope(TOptSystem& current, const TOptSystem& work) : current_(current), work_(work) {}
    // The whole work system is copied back, so the current system is restored even when a trace
    // returns early or throws.
    ~StepScope() { current_.Assign(work_); }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    TOptSystem& current_;
    const TOptSystem& work_;
};

// A value the solver takes as a double; a missing curve sample (FailedRayMark) cannot be.
double AsDouble(Real v) {
    // Written as !(|v| <= DBL_MAX), so NaN as well as values beyond double range throw EOverflow.
    if (!(std::fabs(v) <= DBL_MAX)) throw EOverflow();
    return static_cast<double>(v);
}

}  // namespace

void SpotRayWalk::Walk(const TSpotData& spots, int lastLine) {
    // Everything is cleared first, so places of skipped fields or failed rays stay invalid with
    // distance 0.
    Valid.fill(false);
    Distance.fill(0);
    ValidCount = 0;
    const TSpotRayTables& t = spots.Spot();
    for (int f = 1; f <= Fields; ++f) {
        const Real y0 = t.SpotY.at(f, 0, kChiefRay);
        const Real z0 = t.SpotZ.at(f, 0, kChiefRay);
        // Without its chief ray a field point has nothing to measure from.
        if (IsFailedMark(y0)) continue;
        for (int w = 0; w <= lastLine; ++w) {
            for (int r = 1; r <= Rays; ++r) {
                const Real y = t.SpotY.at(f, w, r);
                if (IsFailedMark(y)) continue;
                const Real z = t.SpotZ.at(f, w, r);
                const int p = Place(f, w, r);
                Valid[p] = true;
                // Measured from the field's line-0 chief ray, so rays of other lines also carry
                // their offset in colour.
                Distance[p] = std::sqrt((y0 - y) * (y0 - y) + (z0 - z) * (z0 - z));
                ++ValidCount;
            }
        }
    }
}

// Unlike SpotRayWalk, the ray count and centre come from the spot data; fields 1..3 are walked.
Real SpotRmsRadius(const TSpotData& spots, int lastLine) {
    const TSpotRayTables& t = spots.Spot();
    const int count = spots.RayCount();
    const int centre = spots.CentreRay();
    Real sum = 0;
    int passed = 0;
    for (int f = 1; f <= 3; ++f) {
        const Real y0 = t.SpotY.at(f, 0, centre), z0 = t.SpotZ.at(f, 0, centre);
        if (IsFailedMark(y0)) continue;
        for (int w = 0; w <= lastLine; ++w) {
            for (int r = 1; r <= count; ++r) {
                const Real y = t.SpotY.at(f, w, r);
                if (IsFailedMark(y)) continue;
                const Real z = t.SpotZ.at(f, w, r);
                sum += (y - y0) * (y - y0) + (z - z0) * (z - z0);
                ++passed;
            }
        }
    }
    // No ray passed: there is no spot to measure, which is not a spot of radius 0.
    return passed == 0 ? FailedRayMark : std::sqrt(sum / passed);
}

TSpotOptimisation::TSpotOptimisation()
    : WorkSystem(std::make_unique<TOptSystem>()), Grid(1, 1), curves_(std::make_unique<CorrectionCurves>()) {
    WorkSystem->Clear();
    Weights.fill(1.0);
}

TSpotOptimisation::~TSpotOptimisation() = default;

// Focal length and back focus (j = 1, 2) always weigh 1; Weights[0] is the spot weight used for
// the ray rows.
double TSpotOptimisation::AberrationWeight(int j) const { return j <= 2 ? 1.0 : Weights[j]; }

void TSpotOptimisation::SetData(const TOptSystem& current) {
    WorkSystem->Assign(current);
    // Cycle calls SetData itself only while this flag is unset.
    dataSet_ = true;
    const int n = current.GetSurfaceCount();
    Grid.SetSize(SpotRayWalk::Rays * current.WavelengthCount * SpotRayWalk::Fields, MaxSurfaces + 3);
    Grid.Clear();
    Grid.SetCell(1, 0, "曲率");
    Grid.SetCell(2, 0, "固定");
    for (int i = 1; i <= n; ++i) {
        Grid.SetCell(0, i, std::to_string(i) + "　面");
        Grid.SetCell(1, i, G(current.Surface(i).Curvature, 5, 3));
        Grid.SetCell(2, i, FixedFlags[i] ? "FIX" : "");
    }
}

void TSpotOptimisation::ToggleFixed(int row) {
    // Only a surface row that exists in both FixedFlags and the grid, with a fix column, is
    // toggled.
    if (row < 1 || row > MaxSurfaces || row >= Grid.RowCount() || Grid.ColCount() < 3) return;
    if (Grid.Cell(2, row) != "FIX") {
        Grid.SetCell(2, row, "FIX");
        FixedFlags[row] = true;
    } else {
        Grid.SetCell(2, row, "");
        FixedFlags[row] = false;
    }
}

void TSpotOptimisation::ReadAberrations(const TOptSystem& sys, const CorrectionCurves& c,
                                        std::array<Real, AberrationCount + 1>& v) const {
    // The array is 1-based to match the aberration numbering j; v[0] is not written.
    v[1] = sys.FocalLength[0];
    v[2] = sys.BackFocus[0];
    v[3] = AxialColour(sys, 1);
    v[4] = AxialColour(sys, 3);
    v[5] = c.SACurve[0][36];
    v[6] = c.SineCondition[36];
    v[7] = c.TanCurve[40];
    v[8] = c.SagCurve[40];
    v[9] = c.DistCurve[40];
}

bool TSpotOptimisation::BuildEquations(TOptSystem& current, TOptSystem& scratch, TSpotData& spots,
                                       const SpotComputation& computeSpots) {
    ShowEachMessageOnce once;
    FpGuard guard;
    CorrectionCurves& c = *curves_;
    const int n = current.GetSurfaceCount();
    // Checked before anything is traced or changed.
    if (n > MaxVariables) throw ERangeError();
    const int lastLine = current.LastLine;
    const int K = UsedAberrations;

    // Base: fresh first-order data, so that the aberration rows compare like with like.
    EvaluateCurves(current, scratch, FieldAngle, c, false);
    // The unstepped system that every StepScope restores from.
    WorkSystem->Assign(current);
    ReadAberrations(current, c, AberrationBase);

    // Set before each computeSpots call so the callback traces at this grid size.
    spots.GridSide = GridSide;
    if (!computeSpots()) return false;
    SpotRayWalk base;
    base.Walk(spots, lastLine);

    StepSum = 0;
    for (int i = 1; i <= n; ++i) {
        const Real curvature = current.Surface(i).Curvature;
        // A flat surface gets step 0, so Apply leaves it where it is; a fixed curved one gets
        // kFixedStep, every other one CurvatureIncrement.
        CurvatureStep[i] = curvature == 0 ? 0 : FixedFlags[i] ? kFixedStep : CurvatureIncrement;
        StepSum += CurvatureStep[i];
    }

    // Surface steps. A fixed surface takes no part in the solve, so its step is not traced.
    std::vector<SpotRayWalk> walks(n + 1);
    std::array<bool, SpotRayWalk::Places> validAll = base.Valid;
    std::vector<std::array<Real, AberrationCount + 1>> change(n + 1);
    for (int i = 1; i <= n; ++i) {
        change[i].fill(0);
        if (FixedFlags[i]) continue;
        StepScope restore(current, *WorkSystem);
        TOpticalSurface& s = current.Surface(i);
        s.SetCurvatureValue(s.Curvature + CurvatureStep[i]);
        // Returning here still restores the system through restore's destructor.
        if (!computeSpots()) return false;
        walks[i].Walk(spots, lastLine);
        // A ray lost in any single step is dropped from every row, so each ray row has a
        // difference for every traced surface.
        for (int p = 0; p < SpotRayWalk::Places; ++p) validAll[p] = validAll[p] && walks[i].Valid[p];
        EvaluateCurves(current, scratch, FieldAngle, c, false);
        std::array<Real, AberrationCount + 1> v{};
        ReadAberrations(current, c, v);
        for (int j = 1; j <= AberrationCount; ++j) change[i][j] = v[j] - AberrationBase[j];
    }

    // Rays valid in every walk, in walk order (field, line, ray).
    RayPlaces.clear();
    for (int f = 1; f <= SpotRayWalk::Fields; ++f)
        for (int w = 0; w <= lastLine; ++w)
            for (int r = 1; r <= SpotRayWalk::Rays; ++r)
                if (validAll[SpotRayWalk::Place(f, w, r)]) RayPlaces.push_back(SpotRayWalk::Place(f, w, r));
    const int q = static_cast<int>(RayPlaces.size());

    RayEquationCount = q;
    EquationCount = q + K;
    VariableCount = n;
    // Rows for all AberrationCount aberrations are allocated though only K are filled; at least
    // one column is kept when there are no surfaces.
    Jacobian = DMatrix(q + AberrationCount, n > 0 ? n : 1);
    WantedChanges.assign(q + AberrationCount, 0.0);
    const double spotWeight = Weights[0];
    for (int k = 0; k < q; ++k) {
        const int p = RayPlaces[k];
        for (int i = 1; i <= n; ++i)
            if (!FixedFlags[i])
                Jacobian(k, i - 1) = static_cast<double>((walks[i].Distance[p] - base.Distance[p]) * spotWeight);
        // A row asks the weighted distance to fall to 0, in units of one step: base 0.02, stepped
        // 0.018, weight 1 give an entry of -0.002 and a wanted change of -0.02, so without damping
        // x = 10 steps.
        WantedChanges[k] = static_cast<double>(-base.Distance[p] * spotWeight);
    }
    // Aberration rows; only the first K enter the solve, so an unused one may even be a
    // missing sample.
    for (int j = 1; j <= K; ++j) {
        const double w = AberrationWeight(j);
        for (int i = 1; i <= n; ++i) Jacobian(q + j - 1, i - 1) = AsDouble(change[i][j] * w);
        // Focal length and back focus take the requested increments; every other aberration is
        // driven towards 0.
        if (j == 1)
            WantedChanges[q] = FocalIncrement;
        else if (j == 2)
            WantedChanges[q + 1] = BackFocusIncrement;
        else
            WantedChanges[q + j - 1] = AsDouble(-AberrationBase[j] * w);
    }
    guard.Check();
    return true;
}

std::optional<std::vector<double>> TSpotOptimisation::Solve(SolveMethod method) const {
    const int n = VariableCount;
    const int m = EquationCount;
    std::vector<int> free;
    for (int i = 1; i <= n; ++i)
        if (!FixedFlags[i]) free.push_back(i);
    const int nf = static_cast<int>(free.size());
    DMatrix A(m > 0 ? m : 1, nf > 0 ? nf : 1);
    for (int k = 0; k < m; ++k)
        for (int c = 0; c < nf; ++c) A(k, c) = Jacobian(k, free[c] - 1);
    // The solvers add D to every wanted change.
    const double D = StepSum * DampingFactor;
    const IndeterminateNote note = [&](int column) {
        // The column the solver reports counts free surfaces only.
        return SingularSurfacesNote(A, m, free, column, *WorkSystem, "をFIXにする", "をFIXにする");
    };
    std::optional<std::vector<double>> xf = method == SolveMethod::NormalEquations
                                                ? SolveNormalEquations(A, WantedChanges, D, m, nf, note)
                                                : SolveQR(A, WantedChanges, D, m, nf, note);
    if (!xf) return std::nullopt;
    std::vector<double> x(n, 0.0);
    // Fixed surfaces keep x = 0.
    for (int c = 0; c < nf; ++c) x[free[c] - 1] = (*xf)[c];
    return x;
}

void TSpotOptimisation::Apply(const std::vector<double>& x, TOptSystem& current) {
    FpGuard guard;
    std::vector<Real> next(VariableCount + 1);
    for (int i = 1; i <= VariableCount; ++i)
        next[i] = current.Surface(i).Curvature + static_cast<Real>(x[i - 1]) * CurvatureStep[i];
    guard.Check();  // nothing is written when a curvature would not be a number
    for (int i = 1; i <= VariableCount; ++i) {
        if (FixedFlags[i]) continue;
        TOpticalSurface& s = current.Surface(i);
        // Only a curvature that actually changes is written, so a flat surface with step 0 is not
        // touched.
        if (s.Curvature != next[i]) s.SetCurvatureValue(next[i]);
    }
}

bool TSpotOptimisation::Cycle(SolveMethod method, TOptSystem& current, TOptSystem& scratch, TSpotData& spots,
                              const SpotComputation& computeSpots) {
    // The first Cycle fills WorkSystem and the grid from current when SetData was never called.
    if (!dataSet_) SetData(current);
    if (!BuildEquations(current, scratch, spots, computeSpots)) return false;
    const std::optional<std::vector<double>> x = Solve(method);
    if (!x) return false;
    Apply(*x, current);
    // Keeps the restore point equal to the system just applied.
    WorkSystem->Assign(current);
    return true;
}

void TSpotOptimisation::ShowEquations() {
    const int n = VariableCount;
    const int m = EquationCount;
    // The grid only grows; column k shows equation k, rows 1..n its coefficients, row n + 2 its
    // wanted change.
    Grid.SetSize(std::max(Grid.ColCount(), m + 1), std::max(Grid.RowCount(), n + 3));
    Grid.Clear();
    for (int k = 1; k <= m; ++k) {
        Grid.SetCell(k, 0, std::to_string(k));
        for (int i = 1; i <= n; ++i) Grid.SetCell(k, i, G(Jacobian(k - 1, i - 1), 5, 3));
        Grid.SetCell(k, n + 2, G(WantedChanges[k - 1], 5, 3));
    }
    for (int i = 1; i <= n; ++i) Grid.SetCell(0, i, std::to_string(i));
}

std::string TSpotOptimisation::AberrationMemo() const {
    std::string memo = "スポットダイヤグラム\r\n";
    // Stops at whichever of UsedAberrations and AberrationCount is smaller; names are stored
    // 0-based.
    for (int j = 1; j <= UsedAberrations && j <= AberrationCount; ++j) memo += std::string(AberrationNames[j - 1]) + "\r\n";
    return memo;
}

}  // namespace velm
