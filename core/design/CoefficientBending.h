#pragma once
#include <array>
#include <string>
#include <vector>

#include "model/OptSystem.h"
#include "platform/Real.h"

namespace velm {

class SpreadsheetSheet;

// Bending an element in eleven steps while the third-order totals of the whole system are
// watched, and the change of those totals per surface (the coefficient change table).

constexpr int BendStateCount = 11;  // 0 unbent, 1..5 = +1..+5 steps, 6..10 = -1..-5 steps
constexpr int CoefficientSeriesCount = 8;
// Order of the eight totals everywhere in this file.
enum CoefficientSeries {
    SeriesSpherical,
    SeriesComa,
    SeriesAstigmatism,
    SeriesPetzval,
    SeriesDistortion,
    SeriesAxialColour,
    SeriesLateralColour,
    SeriesFocalLength,
};

// Totals of one evaluation, stored as singles. Missing after a failed paraxial trace (or a
// total that does not fit a single): the trace's message has been shown, no number exists.
struct CoefficientTotals {
    std::array<float, CoefficientSeriesCount> Value{};  // as stored in the tables
    std::array<Real, CoefficientSeriesCount> Exact{};   // as computed
    bool Missing = false;
};

// ComputeParaxial(sys, scratch), then the third-order totals of sys.
CoefficientTotals EvaluateCoefficientTotals(TOptSystem& sys, TOptSystem& scratch);

struct CoefficientBendingStates {
    bool Computed = false;  // false until the first computation (and after a reset)
    int BaseSurface = 1;    // surfaces the states were computed for
    int OppositeSurface = 2;
    double BendFraction = 0.02;  // step used by the computation
    std::array<Real, BendStateCount> BaseCurvature{};
    std::array<Real, BendStateCount> OppositeCurvature{};
    std::array<std::array<float, BendStateCount>, CoefficientSeriesCount> BendTotals{};
    std::array<bool, BendStateCount> Missing{};
};

// Copies `current` into `bendSystem` and evaluates the eleven states of bending surface
// `base` against `opposite` (surface numbers 1..N) by `fraction` per step. bendSystem keeps
// the last state. Messages of failed traces are shown once per call.
void ComputeBending(TOptSystem& bendSystem, const TOptSystem& current, TOptSystem& scratch, int base, int opposite,
                    double fraction, CoefficientBendingStates& states);

// Bending state shown in table row 1..11 (row 1 = +5 steps, row 6 = unbent, row 11 = -5
// steps); any other row gives the unbent state.
int BendStateOfRow(int row);

// Writes the chosen state into bendSystem and copies it over `current`. Does nothing (and
// returns false) before the first computation: the work copy is then an empty system.
bool ApplyBendingState(TOptSystem& bendSystem, TOptSystem& current, const CoefficientBendingStates& states,
                       int state);

// Texts of the bending table, 12 rows x 11 columns ([row][column]); row 0 and column 0 are
// the headings. `fraction` labels the rows.
using TextTable = std::vector<std::vector<std::string>>;
TextTable BendingTableTexts(const CoefficientBendingStates& states, double fraction);
extern const char* const BendingTableHeadings[11];  // [0] is empty
extern const char* const MissingValueText;           // shown in place of a missing number

// Pixel points of one series of totals on a graph of width w and height h, where
// `scale` maps to half the height: the unbent state in the centre, the positive steps to
// the right, one step per tenth of the width.
struct GraphPoint {
    int x;
    int y;
};
std::array<GraphPoint, BendStateCount> BendingGraphPoints(const std::array<float, BendStateCount>& values, int w,
                                                          int h, Real scale);

// ---------------------------------------------------------------- change table

struct CoefficientChangeTable {
    int SurfaceCount = MaxSurfaces;  // a cleared work system has 64 surfaces
    std::array<float, MaxSurfaces + 1> ChangeIncrement{};  // [1..64]
    // [series][0]: totals of the unchanged system; [series][i]: change caused by surface i.
    std::array<std::array<float, MaxSurfaces + 1>, CoefficientSeriesCount> ChangeTotals{};
    std::array<bool, MaxSurfaces + 1> Missing{};  // [0]: the unchanged system could not be traced
};

// Copies `current` into `changeSystem` once per surface, raises that surface's curvature
// by |c x fraction| and records the change of the eight totals.
void BuildChangeTable(TOptSystem& changeSystem, const TOptSystem& current, TOptSystem& scratch, double fraction,
                      CoefficientChangeTable& table);

extern const char* const ChangeTableMemoTitle;
extern const char* const ChangeTableMemoHeader;
// Lines appended to the memo for one table: the header, then per surface its line and a
// line holding a single carriage return.
std::vector<std::string> ChangeTableMemoLines(const CoefficientChangeTable& table);

// Surface numbers across row 1, the series names down column 1, the changes of surface i
// in column i + 1 (rows 2..9, as singles), its curvature in `current` (row 11) and its
// increment as text (row 12).
void ExportChangeTable(const CoefficientChangeTable& table, const TOptSystem& current, SpreadsheetSheet& sheet);

}  // namespace velm
