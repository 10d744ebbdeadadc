#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CalcErrors.h"
#include "NumberText.h"
#include "RitcheyChretien.h"

using namespace duomir;

namespace {

// The window's initial inputs.
ConicInputTexts InitialInputs() {
    return {"-1500", "-784", "-505", "2000.0", "653.3333", "1", "0.32667", "0.074167",
            "0.0013333", "0.0005"};
}

const char* const kInitialConicReport =
    "山下の式\r\n主鏡円錐係数=-0.136448\r\n副鏡円錐係数=-5.55089\r\n \r\n"
    "西条の式\r\n主鏡円錐係数=-0.136448\r\n副鏡円錐係数=-5.55089\r\n \r\n"
    "吉田の式\r\n主鏡円錐係数=-0.136458\r\n副鏡円錐係数=-5.55128\r\n";

}  // namespace

TEST(ConicFormulas, InitialInputsGiveTheThreeResults) {
    const ConicResults r = ComputeConics(InitialInputs());
    EXPECT_EQ(ConicReport(r), kInitialConicReport);
    // 山下 and 西条 are the same relation written two ways.
    EXPECT_NEAR(r.yamashitaK1, r.saijoK1, 1e-12);
    EXPECT_NEAR(r.yamashitaK2, r.saijoK2, 1e-12);
}

TEST(ConicFormulas, AllThreeAgreeForAConsistentParaxialTrace) {
    // Trace the axial ray of a two-mirror system exactly (h1 = 1 from infinity)
    // and hand its heights and slopes to the calculator with full precision.
    const double R1 = -1000, d = -400, f = 2500, h1 = 1;
    const double u2 = -2 * h1 / R1;        // after the primary
    const double h2 = h1 + d * u2;         // at the secondary
    const double u3 = h1 / f;              // after the secondary
    const double R2 = 2 * h2 / (u3 - u2);  // the secondary that gives f
    const double h3 = h2 + d * u3;         // back at the primary's vertex
    auto text = [](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return std::string(buf);
    };
    const ConicResults r = ComputeConics({text(R1), text(R2), text(d), text(f), "0", text(h1),
                                          text(h2), text(h3), text(u2), text(u3)});
    EXPECT_NEAR(r.yoshidaK1, r.saijoK1, 1e-12);
    EXPECT_NEAR(r.yoshidaK2, r.saijoK2, 1e-11);
    EXPECT_NEAR(r.yamashitaK1, r.saijoK1, 1e-12);
    EXPECT_NEAR(r.yamashitaK2, r.saijoK2, 1e-11);
    EXPECT_LT(r.saijoK1, 0);  // a Ritchey-Chretien primary is a hyperboloid
}

TEST(ConicFormulas, DivisionsByZeroAreReported) {
    struct Case {
        const char* what;
        void (*change)(ConicInputTexts&);
    };
    const Case cases[] = {
        {"u3 = 0", [](ConicInputTexts& in) { in.u3 = "0"; }},
        {"u2 = 0 (m = 0)", [](ConicInputTexts& in) { in.u2 = "0"; }},
        {"m = 1", [](ConicInputTexts& in) { in.u2 = in.u3; }},
        {"h1 = 0", [](ConicInputTexts& in) { in.h1 = "0"; }},
        {"rho = 1", [](ConicInputTexts& in) { in.h3 = in.h1; }},
        {"R1 = 0", [](ConicInputTexts& in) { in.R1 = "0"; }},
        {"d = 0", [](ConicInputTexts& in) { in.d = "0"; }},
        {"f = 0", [](ConicInputTexts& in) { in.f = "0"; }},
        {"q = 0 (d = R1/2)", [](ConicInputTexts& in) { in.d = "-750"; }},
        {"C = 1 (f = -R1/2)", [](ConicInputTexts& in) { in.f = "750"; }},
    };
    for (const Case& c : cases) {
        ConicInputTexts in = InitialInputs();
        c.change(in);
        try {
            ComputeConics(in);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ZeroDivideError& e) {
            EXPECT_STREQ(e.what(), "Floating point division by zero") << c.what;
        }
    }
}

TEST(ConicFormulas, EveryBoxIsReadAndTheFirstBadOneIsReported) {
    // Reading order: u2, u3, h1, h2, h3, R1, R2, d, f, BFL.
    ConicInputTexts in = InitialInputs();
    in.BFL = "x";
    EXPECT_THROW(ComputeConics(in), ConvertError);  // read though unused
    in.h2 = "y";
    EXPECT_THROW(ComputeConics(in), ConvertError);
    in.R1 = "z";
    in.u3 = "0";  // the slope ratio comes before the radii
    EXPECT_THROW(ComputeConics(in), ZeroDivideError);
    in.u3 = "0.0005";
    try {
        ComputeConics(in);
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'y' is not a valid floating point value");
    }
}

TEST(ConicFormulas, ResultsTooLargeForTheirFieldsOverflow) {
    ConicInputTexts in = InitialInputs();
    in.R1 = "-1e300";
    in.R2 = "-1e300";
    EXPECT_THROW(ComputeConics(in), OverflowError);
}

TEST(ConicSeries, PowerSeriesOfTheConicSag) {
    const double c = -1.0 / 1500;
    // Sphere: c/2, c^3/8, c^5/16, 5c^7/128.
    const SeriesCoefficients sphere = ConicSeries(c, 1);
    EXPECT_DOUBLE_EQ(sphere[0], c / 2);
    EXPECT_DOUBLE_EQ(sphere[1], c * c * c / 8);
    EXPECT_DOUBLE_EQ(sphere[2], c * c * c * c * c / 16);
    EXPECT_DOUBLE_EQ(sphere[3], 5 * c * c * c * c * c * c * c / 128);
    // Paraboloid: only the r^2 term.
    const SeriesCoefficients parabola = ConicSeries(c, 0);
    EXPECT_DOUBLE_EQ(parabola[0], c / 2);
    EXPECT_EQ(parabola[1], 0);
    EXPECT_EQ(parabola[2], 0);
    EXPECT_EQ(parabola[3], 0);
}

TEST(ConicSeries, ReportForTheInitialPrimaryAndSecondary) {
    const SeriesResults r = ComputeSeries({"-1500", "-784", "-0.13644", "-5.55089"});
    EXPECT_EQ(SeriesReport(r),
              "多項式表現の係数\r\n"
              "主鏡係数1=-0.000333333\r\n主鏡係数2=5.05333E-12\r\n"
              "主鏡係数3=-1.53217E-19\r\n主鏡係数4=5.80693E-27\r\n\r\n"
              "副鏡係数1=-0.000637755\r\n副鏡係数2=1.43987E-09\r\n"
              "副鏡係数3=-6.50167E-15\r\n副鏡係数4=3.66974E-20\r\n\r\n");
}

TEST(ConicSeries, SphereAndParaboloidReports) {
    const SeriesResults r = ComputeSeries({"-1500", "-784", "1", "0"});
    EXPECT_EQ(SeriesReport(r),
              "多項式表現の係数\r\n"
              "主鏡係数1=-0.000333333\r\n主鏡係数2=-3.7037E-11\r\n"
              "主鏡係数3=-8.23045E-18\r\n主鏡係数4=-2.28624E-24\r\n\r\n"
              "副鏡係数1=-0.000637755\r\n副鏡係数2=0\r\n"
              "副鏡係数3=0\r\n副鏡係数4=0\r\n\r\n");
}

TEST(ConicSeries, FlatMirrorIsADivisionByZero) {
    EXPECT_THROW(ComputeSeries({"0", "-784", "1", "1"}), ZeroDivideError);
    EXPECT_THROW(ComputeSeries({"-1500", "0", "1", "1"}), ZeroDivideError);
    EXPECT_THROW(ComputeSeries({"-1500", "-784", "1", "K"}), ConvertError);
}
