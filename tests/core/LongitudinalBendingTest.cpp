// Longitudinal-aberration bending, its plot points, and the longitudinal change table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BendingTestSystems.h"
#include "design/CoefficientBending.h"
#include "design/LongitudinalBending.h"
#include "design/LongitudinalChangeTable.h"
#include "platform/Format.h"
#include "platform/Spreadsheet.h"
#include "trace/D3Ray.h"
#include "trace/Paraxial.h"

using namespace velm;
using velm::test::Example;
using velm::test::FlatPlate;
using velm::test::MessageLog;

namespace {

bool SameCurves(const LongitudinalCurves& a, const LongitudinalCurves& b, int lines) {
    for (int p = 1; p <= CurveSamples; ++p) {
        for (int i = 0; i < lines; ++i)
            if (a.SA[i][p] != b.SA[i][p]) return false;
        if (a.SineCondition[p] != b.SineCondition[p] || a.Tan[p] != b.Tan[p] || a.Sag[p] != b.Sag[p] ||
            a.Dist[p] != b.Dist[p])
            return false;
    }
    return true;
}

TEST(LongitudinalBending, RateZeroReproducesTheCurrentSystem) {
    auto triplet = Example("cooke-triplet.lns");
    TOptSystem work, scratch, reference;
    auto bent = std::make_unique<LongitudinalCurves>();
    auto plain = std::make_unique<LongitudinalCurves>();
    const BendEvaluation e = BendForCurves(work, *triplet, scratch, 3, 4, 0.0, 12.5L, *bent);
    EXPECT_EQ(e.NewBaseCurvature, triplet->Surface(3).Curvature);
    EXPECT_EQ(e.NewOppositeCurvature, triplet->Surface(4).Curvature);
    EXPECT_EQ(work.Surface(3).Radius, triplet->Surface(3).Radius) << "the surfaces stay untouched";
    reference.Assign(*triplet);
    ComputeParaxial(reference, scratch);
    ASSERT_TRUE(EvaluateLongitudinalCurves(reference, scratch, 12.5L, *plain));
    EXPECT_TRUE(SameCurves(*bent, *plain, triplet->LastLine + 1));
    EXPECT_EQ(work.FocalLength[0], reference.FocalLength[0]);
    EXPECT_EQ(work.BackFocus[0], reference.BackFocus[0]);

    const Real t = ScaleSpacingForCurves(work, *triplet, scratch, 2, 0, 12.5L, *bent);
    EXPECT_EQ(t, triplet->Medium(2).Thickness);
    EXPECT_TRUE(SameCurves(*bent, *plain, triplet->LastLine + 1));
}

TEST(LongitudinalBending, BendAndSpacingChangeTheWorkCopyOnly) {
    auto singlet = Example("singlet.lns");
    const Real c1 = singlet->Surface(1).Curvature;
    TOptSystem work, scratch;
    auto curves = std::make_unique<LongitudinalCurves>();
    // Flat base surface: the step comes from the opposite one.
    BendEvaluation e = BendForCurves(work, *singlet, scratch, 2, 1, 0.1, 5, *curves);
    EXPECT_NEAR(e.NewBaseCurvature, 0.1L * c1, 1e-18L);
    EXPECT_NEAR(e.NewOppositeCurvature, 1.1L * c1, 1e-17L);
    EXPECT_EQ(work.Surface(2).Curvature, e.NewBaseCurvature);
    EXPECT_EQ(singlet->Surface(2).Curvature, 0) << "the current system is left alone";
    EXPECT_FALSE(curves->Missing);

    // Both flat: nothing changes.
    auto plate = FlatPlate();
    MessageLog log;
    e = BendForCurves(work, *plate, scratch, 1, 2, 0.3, 5, *curves);
    EXPECT_EQ(e.NewBaseCurvature, 0);
    EXPECT_EQ(e.NewOppositeCurvature, 0);
    // ... and a plate has no focus: the curves are missing, the message shown once.
    EXPECT_TRUE(curves->Missing);
    EXPECT_TRUE(IsFailedMark(curves->SA[0][1]));
    EXPECT_TRUE(IsFailedMark(curves->Dist[40]));
    EXPECT_EQ(log.texts.size(), 1u);

    const Real t = ScaleSpacingForCurves(work, *singlet, scratch, 1, 0.5L, 5, *curves);
    EXPECT_EQ(t, singlet->Medium(1).Thickness * 1.5L);
    EXPECT_EQ(work.Medium(1).Thickness, t);
}

TEST(LongitudinalBending, PlotPointsStopBeforeTheFirstFailedSample) {
    TAberrationCurve c{};
    for (int p = 1; p <= CurveSamples; ++p) c[p] = 0.5L;
    c[1] = 0;
    c[30] = FailedRayMark;
    const auto pts = CurvePlotPoints(c, 200, 105, 5, 0.5L);
    ASSERT_EQ(pts.size(), 29u);
    EXPECT_EQ(pts[0].x, 100);
    EXPECT_EQ(pts[0].y, 100) << "point 1 on the base line";
    EXPECT_EQ(pts[1].x, 150) << "a value equal to the scale lies a quarter width from the centre";
    EXPECT_EQ(pts[1].y, 100 - static_cast<int>(100.0L / 39));
    c[30] = 0.5L;
    const auto all = CurvePlotPoints(c, 200, 105, 5, 0.5L);
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all[39].y, 0) << "point 40 at the top";
}

// ---------------------------------------------------------------- longitudinal change table

TEST(LongitudinalChangeTable, ChangesMemoAndExport) {
    auto triplet = Example("cooke-triplet.lns");
    TOptSystem work, scratch;
    LongitudinalChangeTable t;
    ComputeLongitudinalChangeTable(work, *triplet, scratch, 0.01, 15, t);
    ASSERT_EQ(t.SurfaceCount, 6);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(t.ChangeIncrement[i], static_cast<float>(std::fabs(triplet->Surface(i).Curvature * 0.01)));
        for (int s = 0; s < LongitudinalSeriesCount; ++s) EXPECT_FALSE(t.Missing[s][i]);
    }
    EXPECT_NE(t.Changes[Spherical90][1], 0.0f);
    EXPECT_NE(t.Changes[MeridionalField][1], 0.0f);

    // The values of the unchanged system come from the curves at their fixed samples.
    TOptSystem ref;
    ref.Assign(*triplet);
    auto curves = std::make_unique<LongitudinalCurves>();
    ASSERT_TRUE(EvaluateLongitudinalCurves(ref, scratch, 15, *curves));
    EXPECT_EQ(t.Changes[Spherical90][0], static_cast<float>(curves->SA[0][36]));
    EXPECT_EQ(t.Changes[Coma70][0], static_cast<float>(curves->SineCondition[28]));
    EXPECT_EQ(t.Changes[SagittalField][0], static_cast<float>(curves->Sag[40]));
    EXPECT_EQ(t.Changes[FocalLengthValue][0], static_cast<float>(ref.FocalLength[0]));

    // Another angle changes the field values.
    LongitudinalChangeTable wide;
    ComputeLongitudinalChangeTable(work, *triplet, scratch, 0.01, 20, wide);
    EXPECT_NE(wide.Changes[MeridionalField][0], t.Changes[MeridionalField][0]);
    EXPECT_EQ(wide.Changes[Spherical90][0], t.Changes[Spherical90][0]);

    const auto intro = LongitudinalChangeMemoIntro();
    ASSERT_EQ(intro.size(), 3u);
    EXPECT_EQ(intro[0], "増分のエディットの設定で各面を変化させ、縦収差を計算した時の変化量");
    EXPECT_EQ(intro[1], "注）\u3000入射角は縦収差ベンディングフォームの入射角");
    EXPECT_EQ(intro[2], "");
    const auto lines = LongitudinalChangeMemoLines(t);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "     増分 \u3000   球面9割 \u3000\u3000 コマ9割 \u3000\u3000アス（メリ）   アス（サジ）   焦点距離      "
                        "球面7割    コマ7割     歪曲  ");
    auto g4 = [](Real v) { return FloatToStrF(v, FloatFormat::General, 4, 2); };
    const std::string expect = "r1   " + g4(t.ChangeIncrement[1]) + " || " + g4(t.Changes[Spherical90][1]) + " || " +
                               g4(t.Changes[Coma90][1]) + " || " + g4(t.Changes[MeridionalField][1]) + " || " +
                               g4(t.Changes[SagittalField][1]) + " || " + g4(t.Changes[FocalLengthValue][1]) + " || " +
                               g4(t.Changes[Spherical70][1]) + " || " + g4(t.Changes[Coma70][1]) + " || " +
                               g4(t.Changes[FullDistortion][1]) + "  ";
    EXPECT_EQ(lines[1], expect);
    EXPECT_EQ(lines[2], "\r");

    SpreadsheetSheet sheet("Sheet1");
    ExportLongitudinalChangeTable(t, *triplet, sheet);
    const char* names[] = {"球面9割", "球面7割", "コマ9割", "コマ7割", "Ｍアス", "Ｓアス", "歪曲", "焦点距離"};
    const LongitudinalSeries rows[] = {Spherical90,     Spherical70,   Coma90,         Coma70,
                                       MeridionalField, SagittalField, FullDistortion, FocalLengthValue};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(sheet.Find(2 + r, 1)->Text, names[r]);
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(sheet.Find(2 + r, i + 1)->Number, static_cast<double>(t.Changes[rows[r]][i]));
    }
    EXPECT_EQ(sheet.Find(10, 2), nullptr);
    EXPECT_EQ(sheet.Find(1, 7)->Number, 6);
    EXPECT_EQ(sheet.Find(11, 3)->Number, static_cast<double>(triplet->Surface(2).Curvature));
    EXPECT_EQ(sheet.Find(12, 3)->Text, g4(t.ChangeIncrement[2]));
}

TEST(LongitudinalChangeTable, ZeroStepGivesZeroChangesAndAFailedTraceGivesNoNumbers) {
    auto triplet = Example("cooke-triplet.lns");
    TOptSystem work, scratch;
    LongitudinalChangeTable t;
    ComputeLongitudinalChangeTable(work, *triplet, scratch, 0, 10, t);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(t.ChangeIncrement[i], 0.0f);
        for (int s = 0; s < LongitudinalSeriesCount; ++s) EXPECT_EQ(t.Changes[s][i], 0.0f);
    }

    auto plate = FlatPlate();
    MessageLog log;
    ComputeLongitudinalChangeTable(work, *plate, scratch, 0.01, 10, t);
    EXPECT_EQ(log.texts.size(), 1u);
    for (int s = 0; s < LongitudinalSeriesCount; ++s) EXPECT_TRUE(t.Missing[s][1]);
    const auto lines = LongitudinalChangeMemoLines(t);
    EXPECT_NE(lines[1].find(" || —"), std::string::npos);
    // A second export into the same sheet leaves no number where the value is missing.
    SpreadsheetSheet sheet("Sheet1");
    LongitudinalChangeTable good;
    ComputeLongitudinalChangeTable(work, *triplet, scratch, 0.01, 10, good);
    ExportLongitudinalChangeTable(good, *triplet, sheet);
    ASSERT_NE(sheet.Find(2, 2), nullptr);
    ExportLongitudinalChangeTable(t, *plate, sheet);
    EXPECT_EQ(sheet.Find(2, 2), nullptr);
}
}  // namespace
