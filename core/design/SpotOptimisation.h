#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/LeastSquaresCorrection.h"
#include "design/Solvers.h"
#include "model/OptSystem.h"
#include "model/StringTable.h"
#include "platform/Real.h"

namespace velm {

class TSpotData;
struct CorrectionCurves;

// Distances of the spot rays of field points 1..3 (axis, -A/2, -A), every line in use and
// every ray of a 9 x 9 grid from the chief ray (the grid centre) of line 0 at the same
// field point, by grid place.
class SpotRayWalk {
public:
    static constexpr int Fields = 3;
    static constexpr int Lines = 10;
    static constexpr int Rays = 81;
    static constexpr int Places = Fields * Lines * Rays;

    static int Place(int field, int line, int ray) { return ((field - 1) * Lines + line) * Rays + (ray - 1); }

    // Walks fields 1..3, lines 0..lastLine, rays 1..81 of the spot tables. A ray is valid
    // when its spot y is not FailedRayMark and the chief ray of line 0 of its field
    // passed as well.
    void Walk(const TSpotData& spots, int lastLine);

    std::array<Real, Places> Distance{};
    std::array<bool, Places> Valid{};
    int ValidCount = 0;
};

// RMS distance of the rays of fields 1..3 and every line in use from the chief ray of line
// 0 at their field point, over the current grid of the spot tables (FailedRayMark when no
// ray passed).
Real SpotRmsRadius(const TSpotData& spots, int lastLine);

// Computes the spot tables for the current system (the spot diagram's computation without
// drawing). False when nothing could be computed (an object at finite distance).
using SpotComputation = std::function<bool()>;

// Optimisation of the curvatures for small spots.
//
// Every valid ray of the spot diagram at field points 1..3 in every line gives one
// equation (its distance from the chief ray of line 0 should vanish), and up to nine
// aberrations give more: focal length, back focus (both held, or moved by the wanted
// increments), axial colour C and g, spherical aberration, coma, the two field curves and
// distortion. Derivatives come from re-tracing the spot diagram once per surface step.
//
// A ray enters the equations only when it is valid in the base walk and in the walk of
// every surface step; rays are matched by their grid place (field, line, ray number).
// Fixed surfaces are left out of the solve, so the free surfaces get the best change
// with the fixed ones held where they are.
class TSpotOptimisation {
public:
    static constexpr int GridSide = 9;
    static constexpr int MaxVariables = 127;
    static constexpr int AberrationCount = 9;

    TSpotOptimisation();
    ~TSpotOptimisation();
    TSpotOptimisation(const TSpotOptimisation&) = delete;
    TSpotOptimisation& operator=(const TSpotOptimisation&) = delete;

    std::unique_ptr<TOptSystem> WorkSystem;
    std::array<bool, 129> FixedFlags{};     // [1..128]
    double CurvatureIncrement = 1e-6;
    std::array<double, 129> CurvatureStep{};  // [1..128]
    double StepSum = 0;
    double DampingFactor = 0;
    double FieldAngle = 0;                  // degrees, whole + tenths
    int UsedAberrations = 9;                // K
    double FocalIncrement = 0;
    double BackFocusIncrement = 0;
    std::array<double, 10> Weights{};       // 0 spot, 3..9 the weighted aberrations
    TStringTable Grid;

    // Result of the last build.
    int RayEquationCount = 0;  // q'
    int EquationCount = 0;     // m = q' + K
    int VariableCount = 0;     // n
    DMatrix Jacobian;          // (q' + 9) x n, surface i in column i - 1
    std::vector<double> WantedChanges;
    std::vector<int> RayPlaces;  // grid place of each ray equation (SpotRayWalk::Place)
    std::array<Real, AberrationCount + 1> AberrationBase{};  // [1..9]

    bool DataSet() const { return dataSet_; }
    // "データのセット": the work copy and the grid (surfaces, curvatures, "FIX" flags).
    void SetData(const TOptSystem& current);
    // Double click on column 2 of `row`: toggles "FIX" and the flag of that surface.
    void ToggleFixed(int row);
    // Weight of aberration equation j (1..9); focal length and back focus carry none.
    double AberrationWeight(int j) const;

    // First step of a cycle: the equations of `current` (which is stepped and restored;
    // `scratch` is overwritten). `spots` is the table `computeSpots` fills for `current`;
    // its grid side is set to 9. False when the spots could not be computed.
    bool BuildEquations(TOptSystem& current, TOptSystem& scratch, TSpotData& spots,
                        const SpotComputation& computeSpots);
    // x of the last build's equations (free surfaces only; 0 for fixed ones). No value
    // after "不定です。".
    std::optional<std::vector<double>> Solve(SolveMethod method) const;
    // The free surfaces' curvatures move by x times their steps; fixed ones keep theirs.
    void Apply(const std::vector<double>& x, TOptSystem& current);
    // Build, solve, apply. False when nothing was applied (spots not computable or
    // the solve indeterminate). Runs SetData first when it never ran.
    bool Cycle(SolveMethod method, TOptSystem& current, TOptSystem& scratch, TSpotData& spots,
               const SpotComputation& computeSpots);

    // "数値データをグリッドに表示": the last build's equations into the grid.
    void ShowEquations();

    // The memo "最適化に使われる収差" for K aberrations.
    std::string AberrationMemo() const;
    static const char* const AberrationNames[AberrationCount];  // memo lines, by j - 1

private:
    void ReadAberrations(const TOptSystem& sys, const CorrectionCurves& c, std::array<Real, AberrationCount + 1>& v) const;

    std::unique_ptr<CorrectionCurves> curves_;
    bool dataSet_ = false;
};

}  // namespace velm
