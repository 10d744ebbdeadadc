/*
 * Builds a finite-difference table of eight real-ray values. It evaluates the unchanged copy of
 * `current` once, then for each surface raises only that surface's curvature by
 * |curvature·fraction| on a fresh copy and stores the difference. An entry is stored as 0 and
 * flagged missing when the paraxial trace failed, the sample is a failed mark, or the value does
 * not fit a single. The table is assembled in a local and assigned to the output at the end. The
 * memo-line builder and the spreadsheet export each write the series in their own column order.
 */
#include "design/LongitudinalChangeTable.h"

#include <cmath>
#include <memory>

#include "design/CoefficientBending.h"
#include "design/DesignEvaluation.h"
#include "design/LongitudinalBending.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Spreadsheet.h"
#include "trace/D3Ray.h"

namespace velm {

const char* const LongitudinalChangeMemoHeader =
    "     増分 \u3000   球面9割 \u3000\u3000 コマ9割 \u3000\u3000アス（メリ）   アス（サジ）   焦点距離      球面7割    "
    "コマ7割     歪曲  ";

namespace {

std::string G4(Real v) { return FloatToStrF(v, FloatFormat::General, 4, 2); }

struct Values {
    std::array<Real, LongitudinalSeriesCount> v{};
    std::array<bool, LongitudinalSeriesCount> missing{};
};

// Reads the eight values at fixed curve samples. The values are read even when the trace failed:
// they then hold FailedRayMark, and `traced` flags them missing anyway. FitsSingle matters because
// the table stores floats.
Values Evaluate(TOptSystem& sys, TOptSystem& scratch, Real angle, LongitudinalCurves& curves) {
    Values r;
    const bool traced = EvaluateLongitudinalCurves(sys, scratch, angle, curves);
    r.v[Spherical90] = curves.SA[0][36];
    r.v[Coma90] = curves.SineCondition[36];
    r.v[MeridionalField] = curves.Tan[40];
    r.v[SagittalField] = curves.Sag[40];
    r.v[FullDistortion] = curves.Dist[40];
    r.v[Spherical70] = curves.SA[0][28];
    r.v[Coma70] = curves.SineCondition[28];
    r.v[FocalLengthValue] = sys.FocalLength[0];
    for (int s = 0; s < LongitudinalSeriesCount; ++s)
        r.missing[s] = !traced || IsFailedMark(r.v[s]) || !FitsSingle(r.v[s]);
    return r;
}

}  // namespace

void ComputeLongitudinalChangeTable(TOptSystem& work, const TOptSystem& current, TOptSystem& scratch,
                                    double fraction, Real angle, LongitudinalChangeTable& table) {
    ShowEachMessageOnce once;
    // A single curve buffer serves every evaluation, and EvaluateLongitudinalCurves zeroes it on
    // each call.
    auto curves = std::make_unique<LongitudinalCurves>();
    LongitudinalChangeTable t;
    work.Assign(current);
    const Values base = Evaluate(work, scratch, angle, *curves);
    for (int s = 0; s < LongitudinalSeriesCount; ++s) {
        t.Missing[s][0] = base.missing[s];
        t.Changes[s][0] = base.missing[s] ? 0.0f : static_cast<float>(base.v[s]);
    }
    t.SurfaceCount = work.GetSurfaceCount();
    for (int i = 1; i <= t.SurfaceCount; ++i)
        t.ChangeIncrement[i] = static_cast<float>(std::fabs(work.Surface(i).Curvature * fraction));
    for (int i = 1; i <= t.SurfaceCount; ++i) {
        // Recopies `current` each time, so only surface i differs from the base system.
        work.Assign(current);
        WriteCurvature(work.Surface(i), work.Surface(i).Curvature + t.ChangeIncrement[i]);
        const Values changed = Evaluate(work, scratch, angle, *curves);
        for (int s = 0; s < LongitudinalSeriesCount; ++s) {
            // From the unrounded values: an unchanged system shows no change at all.
            const Real change = changed.v[s] - base.v[s];
            // A change has no value when either of its two ends has none, or when the difference
            // itself overflows a single.
            const bool missing = base.missing[s] || changed.missing[s] || !FitsSingle(change);
            t.Missing[s][i] = missing;
            t.Changes[s][i] = missing ? 0.0f : static_cast<float>(change);
        }
    }
    table = t;
}

std::vector<std::string> LongitudinalChangeMemoIntro() {
    return {"増分のエディットの設定で各面を変化させ、縦収差を計算した時の変化量", "注）\u3000入射角は縦収差ベンディングフォームの入射角",
            ""};
}

std::vector<std::string> LongitudinalChangeMemoLines(const LongitudinalChangeTable& t) {
    // Text column order: focal length fifth, distortion last.
    static const LongitudinalSeries order[] = {Spherical90, Coma90,      MeridionalField, SagittalField,
                                               FocalLengthValue, Spherical70, Coma70,     FullDistortion};
    std::vector<std::string> lines{LongitudinalChangeMemoHeader};
    for (int i = 1; i <= t.SurfaceCount; ++i) {
        // Each line is "r<i>", the increment, and then the eight series, separated by " || ", with
        // MissingValueText for entries that have no value.
        std::string line = "r" + std::to_string(i) + "   " + G4(t.ChangeIncrement[i]);
        for (LongitudinalSeries s : order)
            line += " || " + (t.Missing[s][i] ? std::string(MissingValueText) : G4(t.Changes[s][i]));
        lines.push_back(line + "  ");
        lines.push_back("\r");
    }
    return lines;
}

void ExportLongitudinalChangeTable(const LongitudinalChangeTable& t, const TOptSystem& current,
                                   SpreadsheetSheet& sheet) {
    // Spreadsheet rows 2..9 in this order.
    static const LongitudinalSeries order[] = {Spherical90,     Spherical70,   Coma90,         Coma70,
                                               MeridionalField, SagittalField, FullDistortion, FocalLengthValue};
    static const char* const names[] = {"球面9割", "球面7割", "コマ9割", "コマ7割", "Ｍアス", "Ｓアス", "歪曲", "焦点距離"};
    // The first argument is the row: surface i goes in column i + 1.
    for (int i = 1; i <= t.SurfaceCount; ++i) sheet.SetNumber(1, i + 1, i);
    // The names follow the order of `order`, so row 2 + r always labels series order[r].
    for (int r = 0; r < LongitudinalSeriesCount; ++r) sheet.SetText(2 + r, 1, names[r]);
    sheet.SetText(11, 1, "曲率");
    sheet.SetText(12, 1, "増分");
    for (int i = 1; i <= t.SurfaceCount; ++i) {
        for (int r = 0; r < LongitudinalSeriesCount; ++r) {
            const LongitudinalSeries s = order[r];
            if (t.Missing[s][i])
                sheet.ClearCell(2 + r, i + 1);  // a later export into the same sheet keeps no old number
            else
                sheet.SetNumber(2 + r, i + 1, static_cast<double>(t.Changes[s][i]));
        }
        sheet.SetNumber(11, i + 1, static_cast<double>(current.Surface(i).Curvature));
        sheet.SetText(12, i + 1, G4(t.ChangeIncrement[i]));
    }
}

}  // namespace velm
