#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Format.h"
#include "platform/Parse.h"

using namespace velm;

namespace {

constexpr Real kFailedRayMark = 1.23456789E+4000L;

struct GeneralCase {
    Real value;
    int precision;
    int digits;
    const char* text;
};

class GeneralFormat : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralFormat, Text) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(G(c.value, c.precision, c.digits), c.text)
        << "value " << static_cast<double>(c.value) << " G" << c.precision << "," << c.digits;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralFormat,
    ::testing::Values(
        GeneralCase{0.1L, 15, 0, "0.1"}, GeneralCase{1e20L, 15, 0, "1E20"},
        GeneralCase{1.5e-10L, 7, 4, "1.5E-0010"}, GeneralCase{123456789.0L, 7, 4, "1.234568E0008"},
        GeneralCase{-0.000333333333L, 6, 2, "-0.000333333"},
        GeneralCase{5.0533333e-12L, 6, 2, "5.05333E-12"}, GeneralCase{0.0L, 7, 4, "0"},
        GeneralCase{-0.0L, 15, 0, "0"}, GeneralCase{0.00001L, 15, 0, "0.00001"},
        GeneralCase{0.000009999L, 15, 0, "9.999E-6"}, GeneralCase{100.0L, 3, 0, "100"},
        GeneralCase{1234.0L, 3, 0, "1.23E3"}, GeneralCase{-1234.0L, 4, 0, "-1234"},
        GeneralCase{1.0L / 3, 15, 0, "0.333333333333333"},
        GeneralCase{2.0L / 3, 7, 4, "0.6666667"},
        GeneralCase{1e4000L, 15, 0, "1E4000"}, GeneralCase{kFailedRayMark, 15, 0, "1.23456789E4000"},
        GeneralCase{-1e100L, 15, 0, "-1E100"}, GeneralCase{1e-4000L, 7, 4, "1E-4000"},
        // rounding: half away from zero, carries into a new digit and across the
        // fixed/scientific boundary
        GeneralCase{2.5L, 1, 0, "3"}, GeneralCase{-2.5L, 1, 0, "-3"}, GeneralCase{0.125L, 2, 0, "0.13"},
        GeneralCase{0.12345L, 4, 0, "0.1235"}, GeneralCase{99.96L, 3, 0, "100"},
        GeneralCase{9999.6L, 4, 2, "1E04"}, GeneralCase{0.0000099999999L, 7, 4, "0.00001"},
        GeneralCase{1.5L, 15, 2, "1.5"}, GeneralCase{12345.678L, 5, 3, "12346"},
        GeneralCase{0.00012345678L, 5, 3, "0.00012346"}, GeneralCase{3.14159265358979L, 4, 2, "3.142"},
        // precision and digit counts outside their ranges are clamped
        GeneralCase{1.5e-10L, 7, 9, "1.5E-0010"}, GeneralCase{1.0L / 3, 30, 0, "0.333333333333333333"}));

struct FormatCase {
    Real value;
    FloatFormat format;
    int precision;
    int digits;
    const char* text;
};

class OtherFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OtherFormats, Text) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherFormats,
    ::testing::Values(
        FormatCase{100.0L, FloatFormat::Exponent, 2, 2, "1.0E+02"},
        FormatCase{10.0L, FloatFormat::Exponent, 2, 2, "1.0E+01"},
        FormatCase{0.0L, FloatFormat::Exponent, 2, 2, "0.0E+00"},
        FormatCase{-0.00125L, FloatFormat::Exponent, 3, 2, "-1.25E-03"},
        FormatCase{9.96L, FloatFormat::Exponent, 2, 0, "1.0E+1"},
        FormatCase{1e4000L, FloatFormat::Exponent, 4, 2, "1.000E+4000"},
        FormatCase{0.123456789L, FloatFormat::Fixed, 6, 6, "0.123457"},
        FormatCase{-12.5L, FloatFormat::Fixed, 6, 6, "-12.500000"},
        FormatCase{123.456L, FloatFormat::Fixed, 4, 6, "123.500000"},
        FormatCase{0.000123456L, FloatFormat::Fixed, 6, 6, "0.000123"},
        FormatCase{-0.0000001L, FloatFormat::Fixed, 6, 6, "0.000000"},
        FormatCase{0.0000005L, FloatFormat::Fixed, 6, 6, "0.000001"},
        FormatCase{0.0L, FloatFormat::Fixed, 6, 6, "0.000000"},
        FormatCase{7.0L, FloatFormat::Fixed, 6, 0, "7"},
        FormatCase{1234567.0L, FloatFormat::Fixed, 6, 6, "1.23457E0006"},
        FormatCase{-2.5e10L, FloatFormat::Fixed, 6, 2, "-2.5E10"}));

TEST(FloatToStr, IsGeneralWithFifteenDigits) {
    for (Real v : {0.1L, 1.0L / 7, -123456.789L, 1e15L, 1e16L, 2e-5L, 1e-300L, 1e4000L})
        EXPECT_EQ(FloatToStr(v), G(v, 15, 0));
    EXPECT_EQ(FloatToStr(1e15L), "1E15");
    EXPECT_EQ(FloatToStr(999999999999999.0L), "999999999999999");
}

TEST(FloatToStr, NonFiniteValuesDoNotCrash) {
    const Real inf = std::numeric_limits<Real>::infinity();
    EXPECT_EQ(FloatToStr(std::numeric_limits<Real>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStr(inf), "INF");
    EXPECT_EQ(FloatToStrF(-inf, FloatFormat::Fixed, 6, 6), "-INF");
    EXPECT_EQ(FormatFloat("0.00000", -inf), "-INF");
    EXPECT_EQ(LensTextFloat(inf).size(), 23u);
}

TEST(FormatFloat, Patterns) {
    const struct {
        const char* pattern;
        Real value;
        const char* text;
    } cases[] = {
        {"0.00000", 1.525L, "1.52500"},       {"0.00000", 1.5151234L, "1.51512"},
        {"0.00000", 1.514995L, "1.51500"},    {"0.00000", 0.0L, "0.00000"},
        {"0.00000", -0.000004L, "0.00000"},   {"0.00000", -0.000005L, "-0.00001"},
        {"0.00000", 0.999999L, "1.00000"},    {"0.00000", 1234.5L, "1234.50000"},
        {"0.00", 2.675L, "2.68"},             {"0.0", -12.34L, "-12.3"},
        {"0", 2.5L, "3"},                     {"0", 0.4L, "0"},
        {"00.0", 1.25L, "01.3"},              {"0.0##", 1.5L, "1.5"},
        {"0.0##", 1.23456L, "1.235"},         {"0.00000", 1e30L, "1E30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << static_cast<double>(c.value);
}

TEST(LensTextFloat, TwentyThreeCharacters) {
    const struct {
        Real value;
        const char* text;
    } cases[] = {
        {1.0L, " 1.00000000000000E+0000"},      {-0.0025L, "-2.50000000000000E-0003"},
        {1e4000L, " 1.00000000000000E+4000"},   {0.0L, " 0.00000000000000E+0000"},
        {-1e100L, "-1.00000000000000E+0100"},   {1.0L / 3, " 3.33333333333333E-0001"},
        {2.0L / 3, " 6.66666666666667E-0001"},  {kFailedRayMark, " 1.23456789000000E+4000"},
        {9.999999999999999L, " 1.00000000000000E+0001"}, {1e-4000L, " 1.00000000000000E-4000"},
        {-0.0L, "-0.00000000000000E+0000"},
    };
    for (const auto& c : cases) {
        const std::string text = LensTextFloat(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.size(), 23u);
    }
}

bool SameBits(Real a, Real b) {
    // The ten bytes of the x87 format; the padding bytes are not part of the value.
    return std::memcmp(&a, &b, 10) == 0;
}

TEST(LensTextFloat, ReadsBackToTheSameBits) {
    const Real values[] = {1.0L,          -0.0025L,     1e4000L,       0.0L,      -0.0L,
                           -1e100L,       1.5e-10L,     123.456789L,   0.1L,      kFailedRayMark,
                           1.52300000000001L, 6.02214076e23L, -9.87654321012345e-300L,
                           1e-4000L,      587.5618e-6L};
    for (Real v : values) {
        const std::string text = LensTextFloat(v);
        EXPECT_TRUE(SameBits(StrToFloat(text), v)) << text;
    }
}

}  // namespace
