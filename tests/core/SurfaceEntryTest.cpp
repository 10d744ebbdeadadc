/*
 * Tests the helpers behind surface entry cells: reading, toggling and showing True/False flags,
 * cycling and parsing aperture shape words, and range-checked integer cells. Also tests the values
 * a TOpticalSurface derives from typed angles. Decenter and axis tilts become a direction vector
 * and a rotation matrix, which are checked against DirectionFromTiltAzimuth and
 * MatrixFromDirection. Cylinder, freeform and aperture tilts are stored with their sine and
 * cosine. Text that is not an integer raises EConvertError, and an integer outside its bound
 * raises ERangeError.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"

using namespace velm;

TEST(SurfaceEntry, FlagCellsReadToggleAndShow) {
    struct Case { const char* text; uint8_t flag; const char* toggled; };
    // ParseFlag trims spaces and accepts only "True" or "true", so "TRUE" and "1" read as 0.
    // ToggledFlag returns "True" only for the exact text "False", and "False" for everything else,
    // including "false" and an empty cell.
    const Case cases[] = {
        {"True", 1, "False"}, {"true", 1, "False"}, {" True ", 1, "False"}, {"TRUE", 0, "False"},
        {"False", 0, "True"}, {"false", 0, "False"}, {"", 0, "False"},      {"1", 0, "False"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFlag(c.text), c.flag) << '"' << c.text << '"';
        EXPECT_EQ(ToggledFlag(c.text), c.toggled) << '"' << c.text << '"';
    }
    EXPECT_EQ(FlagText(1), "True");
    EXPECT_EQ(FlagText(0), "False");
}

TEST(SurfaceEntry, ApertureShapeWordsCycleAndParse) {
    // Shape words cycle Round, Rect, Oval, UpperOval, then back to Round. Matching is
    // case-sensitive, and an unknown or empty word yields no value.
    EXPECT_EQ(NextApertureShape("Round"), "Rect");
    EXPECT_EQ(NextApertureShape("Rect"), "Oval");
    EXPECT_EQ(NextApertureShape("Oval"), "UpperOval");
    EXPECT_EQ(NextApertureShape("UpperOval"), "Round");
    EXPECT_FALSE(NextApertureShape("oval").has_value());
    EXPECT_FALSE(NextApertureShape("").has_value());
    // Each code from 0 to 3 round-trips through its word.
    for (uint8_t k = 0; k < 4; ++k) EXPECT_EQ(ParseApertureShape(ApertureShapeText(k)), k);
    // An unknown word parses as round rather than failing, and a code past the four shapes shows
    // as empty text.
    EXPECT_EQ(ParseApertureShape("Square"), ShapeRound);
    EXPECT_EQ(ApertureShapeText(7), "");
}

TEST(SurfaceEntry, IntegerCellsAreRangeChecked) {
    // Surrounding spaces are trimmed and the bound is inclusive: "2" passes and "3" fails for
    // MaxAsphericKind, and "32" passes and "33" fails for MaxTermCount.
    EXPECT_EQ(ParseRangedInt("2", MaxAsphericKind), 2);
    EXPECT_EQ(ParseRangedInt(" 0 ", MaxAsphericKind), 0);
    EXPECT_EQ(ParseRangedInt("32", MaxTermCount), 32);
    EXPECT_THROW(ParseRangedInt("3", MaxAsphericKind), ERangeError);
    EXPECT_THROW(ParseRangedInt("4", MaxTraceMethod), ERangeError);
    EXPECT_THROW(ParseRangedInt("33", MaxTermCount), ERangeError);
    // A negative number is a range error, while a fraction or an empty cell is a conversion error.
    EXPECT_THROW(ParseRangedInt("-1", MaxCylinderKind), ERangeError);
    EXPECT_THROW(ParseRangedInt("300", MaxFresnelKind), ERangeError);
    EXPECT_THROW(ParseRangedInt("1.5", MaxAsphericKind), EConvertError);
    EXPECT_THROW(ParseRangedInt("", MaxAsphericKind), EConvertError);
}

TEST(SurfaceEntry, DecenterDirectionSnapsRightAngles) {
    TOpticalSurface s;
    struct Case { Real tilt, azimuth; Vec3 direction; };
    // Right angles must give exact 0 and ±1 components, because they are compared with EXPECT_EQ.
    // Tilt 0 gives (1, 0, 0) whatever the azimuth.
    const Case exact[] = {
        {90, 0, {0, 1, 0}}, {90, 90, {0, 0, 1}}, {0, 37, {1, 0, 0}}, {180, 0, {-1, 0, 0}}, {-90, 0, {0, -1, 0}},
    };
    for (const Case& c : exact) {
        s.DecenterTilt = c.tilt;
        s.DecenterAzimuth = c.azimuth;
        UpdateDecenterDirection(s);
        EXPECT_EQ(s.DecenterDirection, c.direction) << c.tilt << " " << c.azimuth;
    }
    // Tilt 30 and azimuth 45 give (cos 30, sin 30 cos 45, sin 30 sin 45), about (0.866, 0.354,
    // 0.354).
    s.DecenterTilt = 30;
    s.DecenterAzimuth = 45;
    UpdateDecenterDirection(s);
    EXPECT_NEAR(double(s.DecenterDirection.x), std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(double(s.DecenterDirection.y), 0.5 * std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(double(s.DecenterDirection.z), 0.5 * std::sqrt(0.5), 1e-15);
}

TEST(SurfaceEntry, AxisRotationMatrixFollowsTiltAndAzimuth) {
    TOpticalSurface s;
    UpdateAxisRotationMatrix(s);  // no tilt: identity
    Matrix3 identity;
    for (int i = 0; i < 3; ++i) identity.m[i][i] = 1;
    EXPECT_EQ(s.RotationMatrix, identity);

    s.AxisRotationTilt = 20;
    s.AxisRotationAzimuth = 60;
    UpdateAxisRotationMatrix(s);
    // The axis rotation uses the same conversion from tilt and azimuth to a direction as the
    // decenter does.
    const Vec3 d = DirectionFromTiltAzimuth(20, 60);
    EXPECT_EQ(s.RotationMatrix, MatrixFromDirection(d));
    // Rows are orthonormal.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Real dot = 0;
            for (int k = 0; k < 3; ++k) dot += s.RotationMatrix.m[i][k] * s.RotationMatrix.m[j][k];
            EXPECT_NEAR(double(dot), i == j ? 1.0 : 0.0, 1e-15);
        }
}

TEST(SurfaceEntry, TypedTiltsSetTheSineAndCosineTheTraceReads) {
    TOpticalSurface s;
    // The setter stores the angle in degrees together with its sine and cosine; 30 gives 0.5 and
    // about 0.866.
    SetCylinderTilt(s, 30);
    EXPECT_EQ(s.CylinderTilt, 30);
    EXPECT_NEAR(double(s.CylinderTiltSin), 0.5, 1e-18);
    EXPECT_NEAR(double(s.CylinderTiltCos), std::sqrt(3.0) / 2, 1e-15);
    // At -90 the sine is -1 and the cosine is 0, each within 1e-18.
    SetFreeformTilt(s, -90);
    EXPECT_EQ(s.FreeformTilt, -90);
    EXPECT_NEAR(double(s.FreeformTiltSin), -1, 1e-18);
    EXPECT_NEAR(double(s.FreeformTiltCos), 0, 1e-18);
}

TEST(SurfaceEntry, ApertureTiltShowsAsArcSinOfTheSine) {
    TOpticalSurface s;
    struct Case { Real typed, shown; };
    // The shown angle is the arcsine of the stored sine, so typed angles past 90 fold back: 120
    // shows as 60 and 150 as 30.
    const Case cases[] = {{30, 30}, {120, 60}, {-30, -30}, {90, 90}, {0, 0}, {150, 30}};
    for (const Case& c : cases) {
        SetApertureTilt(s, c.typed);
        EXPECT_NEAR(double(ApertureTiltDegrees(s)), double(c.shown), 1e-12) << c.typed;
    }
    SetApertureTilt(s, 120);
    EXPECT_NEAR(double(s.ApertureTiltCos), -0.5, 1e-18);  // the cosine keeps the typed angle
}
