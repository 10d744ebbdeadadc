#include "design/CoefficientBending.h"

#include <cmath>
#include <memory>

#include "design/BendRule.h"
#include "design/DesignEvaluation.h"
#include "platform/Format.h"
#include "platform/FpGuard.h"
#include "platform/Messages.h"
#include "platform/Spreadsheet.h"
#include "trace/ThirdOrder.h"

namespace velm {

const char* const BendingTableHeadings[11] = {
    "", "基準面曲率", "対向面曲率", "球面収差", "コマ収差", "非点収差", "ペッツパ-ル", "歪曲収差", "色収差", "倍率色収差", "焦点距離",
};

const char* const MissingValueText = "—";

const char* const ChangeTableMemoTitle = "各面をベンディング量エディットで設定した分変化させた時の係数の変化表";
const char* const ChangeTableMemoHeader =
    "       増分 \u3000      球面 \u3000\u3000    コマ \u3000\u3000  非点   ペッツパール    歪曲      色収差     倍率色    焦点距離 ";

namespace {

// Numbers of the table and of the spreadsheet's increment row: 4 digits, 2 exponent digits.
std::string G4(Real v) { return FloatToStrF(v, FloatFormat::General, 4, 2); }

// Numbers of the change-table memo: 6 decimals after rounding to 6 significant digits.
std::string F6(Real v) { return FloatToStrF(v, FloatFormat::Fixed, 6, 6); }

}  // namespace

CoefficientTotals EvaluateCoefficientTotals(TOptSystem& sys, TOptSystem& scratch) {
    CoefficientTotals t;
    if (!ParaxialSucceeded(sys, scratch)) {
        t.Missing = true;
        return t;
    }
    auto tables = std::make_unique<ThirdOrderTables>();
    FpGuard guard;
    ThirdOrderCoefficients(sys, *tables);
    guard.Check();
    const int sum = sys.GetSurfaceCount() + 1;
    const Real totals[CoefficientSeriesCount] = {
        tables->Mono[sum][1], tables->Mono[sum][2],   tables->Mono[sum][3],   tables->Mono[sum][4],
        tables->Mono[sum][5], tables->Chroma[sum][1], tables->Chroma[sum][2], tables->Mono[sum][7],
    };
    for (int s = 0; s < CoefficientSeriesCount; ++s) {
        // A total beyond the range of a single has no stored value.
        if (!FitsSingle(totals[s])) {
            t.Missing = true;
            t.Value = {};
            t.Exact = {};
            return t;
        }
        t.Value[s] = static_cast<float>(totals[s]);
        t.Exact[s] = totals[s];
    }
    return t;
}

void ComputeBending(TOptSystem& bendSystem, const TOptSystem& current, TOptSystem& scratch, int base, int opposite,
                    double fraction, CoefficientBendingStates& states) {
    ShowEachMessageOnce once;
    CoefficientBendingStates s;
    s.Computed = true;
    s.BaseSurface = base;
    s.OppositeSurface = opposite;
    s.BendFraction = fraction;

    bendSystem.Assign(current);
    EvaluateCoefficientTotals(bendSystem, scratch);  // sets the pupils the first state starts from
    const Real cb = bendSystem.Surface(base).Curvature;
    const Real co = bendSystem.Surface(opposite).Curvature;
    const Real a = std::fabs(BendingReference(cb, co)) * fraction;
    for (int k = 0; k < BendStateCount; ++k) {
        const Real shift = k <= 5 ? a * k : -(a * (k - 5));
        const BentPair pair = ShiftElement(cb, co, shift);
        s.BaseCurvature[k] = pair.Base;
        s.OppositeCurvature[k] = pair.Opposite;
    }
    for (int k = 0; k < BendStateCount; ++k) {
        WriteCurvature(bendSystem.Surface(base), s.BaseCurvature[k]);
        WriteCurvature(bendSystem.Surface(opposite), s.OppositeCurvature[k]);
        const CoefficientTotals t = EvaluateCoefficientTotals(bendSystem, scratch);
        s.Missing[k] = t.Missing;
        for (int series = 0; series < CoefficientSeriesCount; ++series) s.BendTotals[series][k] = t.Value[series];
    }
    states = s;
}

int BendStateOfRow(int row) {
    if (row >= 1 && row <= 6) return 6 - row;
    if (row >= 7 && row <= 11) return row - 1;
    return 0;
}

bool ApplyBendingState(TOptSystem& bendSystem, TOptSystem& current, const CoefficientBendingStates& states,
                       int state) {
    if (!states.Computed) return false;
    if (state < 0 || state >= BendStateCount) state = 0;
    WriteCurvature(bendSystem.Surface(states.BaseSurface), states.BaseCurvature[state]);
    WriteCurvature(bendSystem.Surface(states.OppositeSurface), states.OppositeCurvature[state]);
    current.Assign(bendSystem);
    return true;
}

TextTable BendingTableTexts(const CoefficientBendingStates& states, double fraction) {
    TextTable t(12, std::vector<std::string>(11));
    for (int c = 1; c <= 10; ++c) t[0][c] = BendingTableHeadings[c];
    for (int r = 0; r <= 10; ++r) {
        const int row = r + 1;
        t[row][0] = FloatToStr((5 - r) * fraction * 100) + "％";
        const int s = BendStateOfRow(row);
        if (row == 6) {
            t[row][1] = G4(states.BaseCurvature[0]);
            t[row][2] = G4(states.OppositeCurvature[0]);
        } else {
            t[row][1] = G4(states.BaseCurvature[s] - states.BaseCurvature[0]);
            t[row][2] = G4(states.OppositeCurvature[s] - states.OppositeCurvature[0]);
        }
        const bool missing = states.Missing[s] || states.Missing[0];
        for (int series = 0; series < CoefficientSeriesCount; ++series) {
            const Real change = static_cast<Real>(states.BendTotals[series][s]) - states.BendTotals[series][0];
            t[row][3 + series] = missing ? MissingValueText : G4(change);
        }
    }
    return t;
}

std::array<GraphPoint, BendStateCount> BendingGraphPoints(const std::array<float, BendStateCount>& values, int w,
                                                          int h, Real scale) {
    std::array<GraphPoint, BendStateCount> p{};
    const Real halfH = h * 0.5L;
    const Real halfW = w * 0.5L;
    for (int j = 0; j < BendStateCount; ++j) {
        p[j].y = TruncPixel(halfH) - TruncPixel(values[j] / (scale / halfH));
        const Real dx = halfW / 5 * (j <= 5 ? j : j - 5);
        p[j].x = j <= 5 ? TruncPixel(halfW) + TruncPixel(dx) : TruncPixel(halfW) - TruncPixel(dx);
    }
    return p;
}

// ---------------------------------------------------------------- change table

void BuildChangeTable(TOptSystem& changeSystem, const TOptSystem& current, TOptSystem& scratch, double fraction,
                      CoefficientChangeTable& table) {
    ShowEachMessageOnce once;
    CoefficientChangeTable t;
    changeSystem.Assign(current);
    const CoefficientTotals base = EvaluateCoefficientTotals(changeSystem, scratch);
    t.Missing[0] = base.Missing;
    for (int s = 0; s < CoefficientSeriesCount; ++s) t.ChangeTotals[s][0] = base.Value[s];
    t.SurfaceCount = changeSystem.GetSurfaceCount();
    for (int i = 1; i <= t.SurfaceCount; ++i) {
        changeSystem.Assign(current);
        const Real c = changeSystem.Surface(i).Curvature;
        t.ChangeIncrement[i] = static_cast<float>(std::fabs(c * fraction));
        WriteCurvature(changeSystem.Surface(i), c + t.ChangeIncrement[i]);
        const CoefficientTotals changed = EvaluateCoefficientTotals(changeSystem, scratch);
        t.Missing[i] = changed.Missing || base.Missing;
        for (int s = 0; s < CoefficientSeriesCount && !t.Missing[i]; ++s) {
            // From the unrounded totals: an unchanged system shows no change at all.
            const Real change = changed.Exact[s] - base.Exact[s];
            if (!FitsSingle(change)) t.Missing[i] = true;
            t.ChangeTotals[s][i] = t.Missing[i] ? 0.0f : static_cast<float>(change);
        }
        if (t.Missing[i])
            for (int s = 0; s < CoefficientSeriesCount; ++s) t.ChangeTotals[s][i] = 0;
    }
    table = t;
}

std::vector<std::string> ChangeTableMemoLines(const CoefficientChangeTable& t) {
    std::vector<std::string> lines{ChangeTableMemoHeader};
    for (int i = 1; i <= t.SurfaceCount; ++i) {
        std::string line = "r" + std::to_string(i) + "   " + F6(t.ChangeIncrement[i]);
        for (int s = 0; s < CoefficientSeriesCount; ++s)
            line += " || " + (t.Missing[i] ? std::string(MissingValueText) : F6(t.ChangeTotals[s][i]));
        lines.push_back(line + " ");
        lines.push_back("\r");
    }
    return lines;
}

void ExportChangeTable(const CoefficientChangeTable& t, const TOptSystem& current, SpreadsheetSheet& sheet) {
    for (int i = 1; i <= t.SurfaceCount; ++i) sheet.SetNumber(1, i + 1, i);
    static const char* const names[] = {"球面収差", "コマ収差", "非点収差", "ペッツパール", "歪曲",
                                        "色収差",   "倍率色",   "焦点距離"};
    for (int s = 0; s < CoefficientSeriesCount; ++s) sheet.SetText(2 + s, 1, names[s]);
    sheet.SetText(11, 1, "曲率");
    sheet.SetText(12, 1, "増分");
    for (int i = 1; i <= t.SurfaceCount; ++i) {
        for (int s = 0; s < CoefficientSeriesCount; ++s) {
            if (t.Missing[i])
                sheet.ClearCell(2 + s, i + 1);
            else
                sheet.SetNumber(2 + s, i + 1, static_cast<double>(t.ChangeTotals[s][i]));
        }
        sheet.SetNumber(11, i + 1, static_cast<double>(current.Surface(i).Curvature));
        sheet.SetText(12, i + 1, G4(t.ChangeIncrement[i]));
    }
}

}  // namespace velm
