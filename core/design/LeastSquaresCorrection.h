#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/OptSystem.h"
#include "model/StringTable.h"
#include "platform/Real.h"

namespace velm {

struct CorrectionCurves;

enum class SolveMethod { NormalEquations, QR };

// Least-squares correction of the curvatures by a change table.
//
// For every surface the table holds the change of fourteen targets of the whole system
// caused by a small increase of its curvature. The table lives as text (`Grid`, the
// content of the window's grid): the solve reads its derivatives, weights, fixed flags
// and wanted changes back from that text, so numbers typed over the table count.
//
// Grid layout (columns and rows from 0, n = VariableCount):
//   row 0: headers; row 2: "全系", step square sum (column 3), base values, merit (18);
//   rows 3..n+2: surface i: flag (1), curvature (2), step (3), changes (4..17),
//                solution (19), solution times step (20), new curvature (21);
//   row n+4 wanted change, n+5 weight, n+6 weighted wanted change,
//   n+7 weighted wanted change plus the damping term (damping term in column 3).
class TLeastSquaresCorrection {
public:
    static constexpr int TargetTotal = 14;
    static constexpr int FirstTargetColumn = 4;  // targets in columns 4..17
    static constexpr int GridSize = 100;         // columns and rows
    static constexpr int MeritColumn = 18;
    static constexpr int SolutionColumn = 19;

    TLeastSquaresCorrection();
    ~TLeastSquaresCorrection();
    TLeastSquaresCorrection(const TLeastSquaresCorrection&) = delete;
    TLeastSquaresCorrection& operator=(const TLeastSquaresCorrection&) = delete;

    std::unique_ptr<TOptSystem> WorkSystem;      // copy of the current system at the last build
    std::unique_ptr<TOptSystem> PreviousSystem;  // the current system before the last rewrite
    std::unique_ptr<TOptSystem> FirstSystem;     // the start data
    std::unique_ptr<TOptSystem> TrialSystem;     // the current system with the new curvatures
    bool FirstBuild = true;
    double IncrementFraction = 0.001;
    Real FieldAngle = 1;
    double DampingFactor = 0;
    int TargetCount = TargetTotal;
    int VariableCount = 0;
    std::array<int32_t, 101> FixedFlags{};   // [1..100]: step multiplier, 1 free, 0 fixed
    std::array<double, 65> CurvatureStep{};  // [1..64]
    double StepSquareSum = 0;
    std::array<double, 18> Weights{};        // by target column 4..17
    // Base value and change per surface of each target, index target column - 4. The
    // changes of the spherical aberration at nine tenths keep extended precision, the
    // others are held to double precision.
    std::array<Real, TargetTotal> BaseValue{};
    std::array<std::array<Real, TargetTotal>, 65> Change{};  // [surface 1..64][target]
    std::vector<double> Solution;            // x of the last solve, surfaces 1..n at [0..n-1]
    std::array<Real, 101> NewCurvature{};    // [1..n] after the last solve
    double Merit = 0;
    TStringTable Grid{GridSize, GridSize};

    // True while the last solve of the current table produced new curvatures.
    bool HasSolution() const { return hasSolution_; }
    // True once the system the restore commands go back to was taken.
    bool HasPreviousData() const { return previousTaken_; }
    bool HasFirstData() const { return firstTaken_; }

    int WantedRow() const { return VariableCount + 4; }
    int WeightRow() const { return VariableCount + 5; }
    int WeightedRow() const { return VariableCount + 6; }
    int DampedRow() const { return VariableCount + 7; }
    // Damping term added to every wanted change.
    double DampingTerm() const { return StepSquareSum * DampingFactor; }

    // "変化表作成": the change table of `current` at FieldAngle, written into Grid.
    // `scratch` (the merge buffer) is overwritten.
    void BuildChangeTable(const TOptSystem& current, TOptSystem& scratch);
    // "ウェイト確定": weights from the weight row, weighted wanted changes recomputed.
    void ConfirmWeights();
    // "曲率固定面確定": fixed flags from column 1; they act at the next build.
    void ConfirmFixedSurfaces();
    // "最小二乗法" / "QR分解": solves the table as the grid shows it, then the merit.
    // False when the solver found the problem indeterminate ("不定です。" shown): the
    // solution columns and the new curvatures are then left as they were and nothing
    // can be rewritten until the next successful solve.
    bool Solve(SolveMethod method, TOptSystem& current, TOptSystem& scratch);
    // The change the new curvatures would bring to twelve quantities of `current`.
    void ComputeMerit(TOptSystem& current, TOptSystem& scratch);
    // "書き換え": the new curvatures into `current`, the data before into PreviousSystem.
    // False (nothing written) without a solution of the current table.
    bool Rewrite(TOptSystem& current);
    // "前のデータ", "最初のデータに戻る": false (nothing changed) while that data was never taken.
    bool RestorePrevious(TOptSystem& current);
    bool RestoreFirst(TOptSystem& current);
    // "現在のデータを最初のデータとする".
    void TakeAsFirst(const TOptSystem& current);
    // The data before a change made without the table (a damped least-squares run) become
    // the previous data, and the start data if none were taken yet.
    void TakePrevious(const TOptSystem& before);
    // "クリア": empties the grid and takes `current` as previous and first data.
    void Clear(const TOptSystem& current);
    // One cycle of "繰返し": build, solve, rewrite. False when the solve was indeterminate.
    bool Cycle(SolveMethod method, TOptSystem& current, TOptSystem& scratch);

    // The angle field's text became `text` (conversion error for a non-number).
    void SetFieldAngleText(const std::string& text);

    // Target headers of columns 4..17, by target index.
    static const char* const TargetHeaders[TargetTotal];

private:
    void WriteLabels();
    void WriteTable(const TOptSystem& built);
    void WriteWeightedRow(int exponentDigits, bool copyWantedForHeldTargets);
    void ReadWeights();
    void WriteSolution(SolveMethod method);

    std::unique_ptr<CorrectionCurves> curves_;
    std::unique_ptr<CorrectionCurves> trialCurves_;
    bool hasSolution_ = false;
    bool previousTaken_ = false;
    bool firstTaken_ = false;
};

// FocalLength[line] - FocalLength[0]; 0 for a line that is not in use.
Real AxialColour(const TOptSystem& sys, int line);
// Value of target t (0..13, grid column t + 4) read off an evaluated system.
Real CorrectionTargetValue(const TOptSystem& sys, const CorrectionCurves& c, int t);

}  // namespace velm
