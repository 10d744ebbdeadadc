#include "design/LeastSquaresCorrection.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include "design/CorrectionTargets.h"
#include "design/IndeterminateNote.h"
#include "design/Solvers.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "platform/Parse.h"

namespace velm {

const char* const TLeastSquaresCorrection::TargetHeaders[TargetTotal] = {
    "焦点距離", "色収差C線", "色収差ｇ線", "ＢＦＬ", "SA像高９割", "SA像高7割", "コマ収差９割",
    "コマ収差７割", "Mアス", "Sアス", "歪曲", "色収差係数", "倍率色係数", "倍率色g線"};

namespace {

// Target indices (grid column - 4).
constexpr int kFocalLength = 0;
constexpr int kBackFocus = 3;
constexpr int kSA90 = 4;  // the one target kept in extended precision
constexpr int kAxialColourCoefficient = 11;
constexpr int kLateralColourCoefficient = 12;

bool IsCoefficientTarget(int t) { return t == kAxialColourCoefficient || t == kLateralColourCoefficient; }
// Focal length and back focus are held (wanted change typed by the user, unweighted).
bool IsHeldTarget(int t) { return t == kFocalLength || t == kBackFocus; }

// Storage precision of a change: double except for the spherical aberration at nine
// tenths. Changes are differences of unrounded values, so a surface that does not move
// changes nothing. A value beyond the range of a double (a missing sample) is kept as it
// is, so that the table shows it and the solve refuses it.
Real Stored(int t, Real v) {
    if (t == kSA90 || !(std::fabs(v) <= DBL_MAX)) return v;
    return static_cast<double>(v);
}

std::string TableNumber(int t, Real v) { return G(v, 5, t == kSA90 ? 2 : 3); }
std::string Number53(Real v) { return G(v, 5, 3); }
std::string Number52(Real v) { return G(v, 5, 2); }

// A cell read by the solve, as the double the solver works with.
double CellDouble(const TStringTable& grid, int col, int row) {
    const Real v = StrToFloat(grid.Cell(col, row));
    if (!(std::fabs(v) <= DBL_MAX)) throw EOverflow();
    return static_cast<double>(v);
}

// Sets a curvature, leaving a surface whose curvature does not change exactly as it was.
void WriteCurvature(TOpticalSurface& s, Real c) {
    if (s.Curvature != c) s.SetCurvatureValue(c);
}

}  // namespace

Real AxialColour(const TOptSystem& sys, int line) {
    // A line that is not in use has no focal length of this system (the array keeps an
    // old value): it has no colour error to correct.
    if (line > sys.LastLine) return 0;
    return sys.FocalLength[line] - sys.FocalLength[0];
}

Real CorrectionTargetValue(const TOptSystem& sys, const CorrectionCurves& c, int t) {
    const int sumRow = sys.GetSurfaceCount() + 1;
    switch (t) {
        case 0: return sys.FocalLength[0];
        case 1: return AxialColour(sys, 1);
        case 2: return AxialColour(sys, 3);
        case 3: return sys.BackFocus[0];
        case 4: return c.SACurve[0][36];
        case 5: return c.SACurve[0][28];
        case 6: return c.SineCondition[36];
        case 7: return c.SineCondition[28];
        case 8: return c.TanCurve[40];
        case 9: return c.SagCurve[40];
        case 10: return c.DistCurve[40];
        case 11: return c.Coefficients.Chroma[sumRow][1];
        case 12: return c.Coefficients.Chroma[sumRow][2];
        case 13: return c.LateralColour[3][40];
        default: throw ERangeError();
    }
}

TLeastSquaresCorrection::TLeastSquaresCorrection()
    : WorkSystem(std::make_unique<TOptSystem>()),
      PreviousSystem(std::make_unique<TOptSystem>()),
      FirstSystem(std::make_unique<TOptSystem>()),
      TrialSystem(std::make_unique<TOptSystem>()),
      curves_(std::make_unique<CorrectionCurves>()),
      trialCurves_(std::make_unique<CorrectionCurves>()) {
    for (TOptSystem* s : {WorkSystem.get(), PreviousSystem.get(), FirstSystem.get(), TrialSystem.get()}) s->Clear();
    FixedFlags.fill(1);
    Weights.fill(1.0);
}

TLeastSquaresCorrection::~TLeastSquaresCorrection() = default;

void TLeastSquaresCorrection::SetFieldAngleText(const std::string& text) { FieldAngle = StrToFloat(text); }

void TLeastSquaresCorrection::BuildChangeTable(const TOptSystem& current, TOptSystem& scratch) {
    if (FirstBuild) {
        FirstSystem->Assign(current);
        firstTaken_ = true;
        FirstBuild = false;
    }
    hasSolution_ = false;
    WorkSystem->Assign(current);
    const int n = WorkSystem->GetSurfaceCount();
    VariableCount = n;
    TargetCount = TargetTotal;

    ShowEachMessageOnce once;  // a failing paraxial trace would repeat its message per surface
    FpGuard guard;
    CorrectionCurves& c = *curves_;

    // Real-ray and paraxial targets: differences for the step of each surface.
    EvaluateCurves(*WorkSystem, scratch, FieldAngle, c);
    for (int t = 0; t < TargetTotal; ++t)
        if (!IsCoefficientTarget(t)) BaseValue[t] = CorrectionTargetValue(*WorkSystem, c, t);

    StepSquareSum = 0;
    std::array<Real, 65> curvature{};
    for (int i = 1; i <= n; ++i) {
        curvature[i] = WorkSystem->Surface(i).Curvature;
        CurvatureStep[i] = static_cast<double>(std::fabs(curvature[i] * IncrementFraction) * FixedFlags[i]);
        StepSquareSum += CurvatureStep[i] * CurvatureStep[i];
    }
    for (int i = 1; i <= n; ++i) {
        WorkSystem->Assign(current);
        WriteCurvature(WorkSystem->Surface(i), curvature[i] + CurvatureStep[i]);
        EvaluateCurves(*WorkSystem, scratch, FieldAngle, c);
        for (int t = 0; t < TargetTotal; ++t)
            if (!IsCoefficientTarget(t)) Change[i][t] = Stored(t, CorrectionTargetValue(*WorkSystem, c, t) - BaseValue[t]);
    }

    // Coefficient targets: differences for the signed step c * fraction, whatever the flag.
    WorkSystem->Assign(current);
    EvaluateCoefficients(*WorkSystem, scratch, c);
    for (int t : {kAxialColourCoefficient, kLateralColourCoefficient})
        BaseValue[t] = CorrectionTargetValue(*WorkSystem, c, t);
    for (int i = 1; i <= n; ++i) {
        WorkSystem->Assign(current);
        WriteCurvature(WorkSystem->Surface(i), curvature[i] * IncrementFraction + curvature[i]);
        EvaluateCoefficients(*WorkSystem, scratch, c);
        for (int t : {kAxialColourCoefficient, kLateralColourCoefficient})
            Change[i][t] = Stored(t, CorrectionTargetValue(*WorkSystem, c, t) - BaseValue[t]);
    }

    WorkSystem->Assign(current);
    guard.Check();
    WriteTable(*WorkSystem);
}

void TLeastSquaresCorrection::WriteLabels() {
    const int n = VariableCount;
    Grid.SetCell(1, 0, "固定");
    Grid.SetCell(2, 0, "曲率");
    Grid.SetCell(3, 0, "増分");
    for (int t = 0; t < TargetTotal; ++t) Grid.SetCell(FirstTargetColumn + t, 0, TargetHeaders[t]);
    Grid.SetCell(0, 2, "全系");
    for (int i = 1; i <= n; ++i) {
        Grid.SetCell(0, i + 2, std::to_string(i));
        Grid.SetCell(1, i + 2, std::to_string(FixedFlags[i]));
    }
    Grid.SetCell(0, WantedRow(), "変化量");
    Grid.SetCell(0, WeightRow(), "ウェイト");
    Grid.SetCell(0, WeightedRow(), "変化量*Ｗ");
    Grid.SetCell(0, DampedRow(), "変化量*Ｗ+Ｐ");
}

void TLeastSquaresCorrection::WriteTable(const TOptSystem& built) {
    const int n = VariableCount;
    // A table of another system must not keep rows or a solution of the last one.
    Grid.Clear();
    WriteLabels();
    for (int i = 1; i <= n; ++i) {
        Grid.SetCell(2, i + 2, Number53(built.Surface(i).Curvature));
        Grid.SetCell(3, i + 2, Number53(CurvatureStep[i]));
    }
    Grid.SetCell(3, 2, Number53(StepSquareSum));
    for (int t = 0; t < TargetTotal; ++t) {
        const int col = FirstTargetColumn + t;
        Grid.SetCell(col, 2, TableNumber(t, BaseValue[t]));
        for (int i = 1; i <= n; ++i) Grid.SetCell(col, i + 2, TableNumber(t, Change[i][t]));
        Grid.SetCell(col, WantedRow(), IsHeldTarget(t) ? std::string("0") : Number53(-BaseValue[t]));
        Grid.SetCell(col, WeightRow(), FloatToStr(Weights[col]));
    }
    ReadWeights();
    WriteWeightedRow(3, false);
    Grid.SetCell(3, DampedRow(), Number53(DampingTerm()));
    for (int t = 0; t < TargetTotal; ++t) {
        const int col = FirstTargetColumn + t;
        Grid.SetCell(col, DampedRow(), Grid.Cell(col, IsHeldTarget(t) ? WantedRow() : WeightedRow()));
    }
}

void TLeastSquaresCorrection::ReadWeights() {
    for (int t = 0; t < TargetTotal; ++t) {
        const int col = FirstTargetColumn + t;
        Weights[col] = static_cast<double>(StrToFloat(Grid.Cell(col, WeightRow())));
    }
}

// Minus the base value times the weight for the driven targets; for focal length and
// back focus "0", or with `copyWantedForHeldTargets` the wanted change as typed.
void TLeastSquaresCorrection::WriteWeightedRow(int exponentDigits, bool copyWantedForHeldTargets) {
    for (int t = 0; t < TargetTotal; ++t) {
        const int col = FirstTargetColumn + t;
        std::string text;
        if (IsHeldTarget(t))
            text = copyWantedForHeldTargets ? Grid.Cell(col, WantedRow()) : std::string("0");
        else
            text = G(-BaseValue[t] * Weights[col], 5, exponentDigits);
        Grid.SetCell(col, WeightedRow(), text);
    }
}

void TLeastSquaresCorrection::ConfirmWeights() {
    ReadWeights();
    WriteWeightedRow(2, false);
}

void TLeastSquaresCorrection::ConfirmFixedSurfaces() {
    const int n = WorkSystem->GetSurfaceCount();
    for (int i = 1; i <= n; ++i) {
        const long long flag = StrToInt(Grid.Cell(1, i + 2));
        if (flag < INT32_MIN || flag > INT32_MAX) throw ERangeError();
        FixedFlags[i] = static_cast<int32_t>(flag);
    }
}

bool TLeastSquaresCorrection::Solve(SolveMethod method, TOptSystem& current, TOptSystem& scratch) {
    ReadWeights();
    WriteWeightedRow(2, true);
    if (method == SolveMethod::QR) {
        VariableCount = WorkSystem->GetSurfaceCount();
        TargetCount = TargetTotal;
    }
    const int n = VariableCount;
    const int m = TargetCount;

    // The table as displayed, hand edits included.
    DMatrix A(m, n > 0 ? n : 1);
    std::vector<double> b(m);
    for (int k = 1; k <= m; ++k) {
        for (int i = 1; i <= n; ++i) A(k - 1, i - 1) = CellDouble(Grid, k + 3, i + 2);
        b[k - 1] = CellDouble(Grid, k + 3, WeightedRow());
    }
    const double D = DampingTerm();
    std::vector<int> surfaces(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) surfaces[i] = i + 1;
    const IndeterminateNote note = [&](int column) {
        return SingularSurfacesNote(A, m, surfaces, column, *WorkSystem, "の曲率を0でない値にする", "");
    };
    std::optional<std::vector<double>> x = method == SolveMethod::NormalEquations
                                               ? SolveNormalEquations(A, b, D, m, n, note)
                                               : SolveQR(A, b, D, m, n, note);
    if (!x) {
        hasSolution_ = false;
        return false;
    }
    FpGuard guard;
    Solution = *x;
    for (int i = 1; i <= n; ++i)
        NewCurvature[i] = WorkSystem->Surface(i).Curvature + static_cast<Real>(Solution[i - 1]) * CurvatureStep[i];
    guard.Check();

    WriteSolution(method);
    Grid.SetCell(3, DampedRow(), Number52(D));
    for (int k = 1; k <= m; ++k) Grid.SetCell(k + 3, DampedRow(), Number52(static_cast<Real>(D) + b[k - 1]));

    ComputeMerit(current, scratch);
    Grid.SetCell(MeritColumn, 2, G(Merit, 4, 2));
    hasSolution_ = true;
    return true;
}

void TLeastSquaresCorrection::WriteSolution(SolveMethod method) {
    const int precision = method == SolveMethod::NormalEquations ? 5 : 4;
    Grid.SetCell(MeritColumn, 0, "メリット");
    Grid.SetCell(SolutionColumn, 0, "解");
    Grid.SetCell(SolutionColumn + 1, 0, "解*増分");
    Grid.SetCell(SolutionColumn + 2, 0, "新データ");
    for (int i = 1; i <= VariableCount; ++i) {
        const Real x = Solution[i - 1];
        Grid.SetCell(SolutionColumn, i + 2, G(x, precision, 2));
        Grid.SetCell(SolutionColumn + 1, i + 2, G(x * CurvatureStep[i], precision, 2));
        Grid.SetCell(SolutionColumn + 2, i + 2, G(NewCurvature[i], precision, 2));
    }
}

void TLeastSquaresCorrection::ComputeMerit(TOptSystem& current, TOptSystem& scratch) {
    ShowEachMessageOnce once;
    FpGuard guard;
    TrialSystem->Assign(current);
    Merit = 0;
    CorrectionCurves& now = *curves_;
    CorrectionCurves& trial = *trialCurves_;
    EvaluateCurves(current, scratch, FieldAngle, now);
    now.Coefficients.Zero();
    ThirdOrderCoefficients(current, now.Coefficients);
    for (int i = 1; i <= VariableCount; ++i) WriteCurvature(TrialSystem->Surface(i), NewCurvature[i]);
    EvaluateCurves(*TrialSystem, scratch, FieldAngle, trial);
    trial.Coefficients.Zero();
    ThirdOrderCoefficients(*TrialSystem, trial.Coefficients);

    const int nowSum = current.GetSurfaceCount() + 1;
    const int trialSum = TrialSystem->GetSurfaceCount() + 1;
    const Real d[12] = {
        TrialSystem->FocalLength[1] - current.FocalLength[1],
        TrialSystem->FocalLength[3] - current.FocalLength[3],
        trial.SACurve[0][36] - now.SACurve[0][36],
        trial.SACurve[0][28] - now.SACurve[0][28],
        trial.SineCondition[36] - now.SineCondition[36],
        trial.SineCondition[28] - now.SineCondition[28],
        trial.DistCurve[40] - now.DistCurve[40],
        trial.TanCurve[40] - now.TanCurve[40],
        trial.SagCurve[40] - now.SagCurve[40],
        trial.Coefficients.Chroma[trialSum][1] - now.Coefficients.Chroma[nowSum][1],
        trial.Coefficients.Chroma[trialSum][2] - now.Coefficients.Chroma[nowSum][2],
        trial.LateralColour[3][40] - now.LateralColour[3][40],
    };
    double merit = 0;
    for (Real v : d) merit += static_cast<double>(v * v);
    guard.Check();
    Merit = merit;
}

bool TLeastSquaresCorrection::Rewrite(TOptSystem& current) {
    if (!hasSolution_) return false;
    PreviousSystem->Assign(current);
    previousTaken_ = true;
    for (int i = 1; i <= VariableCount; ++i) WriteCurvature(current.Surface(i), NewCurvature[i]);
    return true;
}

bool TLeastSquaresCorrection::RestorePrevious(TOptSystem& current) {
    if (!previousTaken_) return false;
    current.Assign(*PreviousSystem);
    return true;
}

bool TLeastSquaresCorrection::RestoreFirst(TOptSystem& current) {
    if (!firstTaken_) return false;
    current.Assign(*FirstSystem);
    return true;
}

void TLeastSquaresCorrection::TakeAsFirst(const TOptSystem& current) {
    FirstSystem->Assign(current);
    firstTaken_ = true;
}

void TLeastSquaresCorrection::TakePrevious(const TOptSystem& before) {
    PreviousSystem->Assign(before);
    previousTaken_ = true;
    if (FirstBuild) {
        FirstSystem->Assign(before);
        firstTaken_ = true;
        FirstBuild = false;
    }
}

void TLeastSquaresCorrection::Clear(const TOptSystem& current) {
    Grid.Clear();
    PreviousSystem->Assign(current);
    FirstSystem->Assign(current);
    previousTaken_ = firstTaken_ = true;
    hasSolution_ = false;
}

bool TLeastSquaresCorrection::Cycle(SolveMethod method, TOptSystem& current, TOptSystem& scratch) {
    BuildChangeTable(current, scratch);
    if (!Solve(method, current, scratch)) return false;
    return Rewrite(current);
}

}  // namespace velm
