#include <gtest/gtest.h>

#include <limits>

#include "CalcErrors.h"
#include "NumberText.h"

using duomir::FormatG;
using duomir::ParseFloat;

TEST(FormatG, SixSignificantDigitsFixedOrScientific) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1500, "-1500"},
        {2000.0, "2000"},
        {-0.136448257, "-0.136448"},
        {-5.550894, "-5.55089"},
        {-1.0 / 3000, "-0.000333333"},
        {5.0533333e-12, "5.05333E-12"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333"},
        {2.0 / 3, "0.666667"},          // rounds up in the last digit
        {0.99999951, "1"},              // rounding carries into a new digit
        {123456.7, "123457"},           // six integer digits stay fixed
        {999999.4, "999999"},
        {999999.6, "1E06"},             // rounds to seven integer digits
        {1234567, "1.23457E06"},
        {1e20, "1E20"},                 // no plus sign on positive exponents
        {1e100, "1E100"},
        {0.00001, "0.00001"},           // smallest magnitude in fixed notation
        {0.0000123456, "0.0000123456"},
        {0.0000099999, "9.9999E-06"},   // at least two exponent digits
        {0.000009999999, "0.00001"},    // the rounded value decides
        {-2.5e-7, "-2.5E-07"},
        {1e-300, "1E-300"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatG(c.value), c.text) << c.value;
}

TEST(ParseFloat, AcceptsDecimalNumbersWithSurroundingBlanks) {
    EXPECT_EQ(ParseFloat("-1500"), -1500.0);
    EXPECT_EQ(ParseFloat("2000.0"), 2000.0);
    EXPECT_EQ(ParseFloat("  0.0013333\t"), 0.0013333);
    EXPECT_EQ(ParseFloat("+.5"), 0.5);
    EXPECT_EQ(ParseFloat("5."), 5.0);
    EXPECT_EQ(ParseFloat("-5.05333E-12"), -5.05333e-12);
    EXPECT_EQ(ParseFloat("1e20"), 1e20);
    EXPECT_EQ(ParseFloat("1E+3"), 1000.0);
    EXPECT_EQ(ParseFloat("1e-400"), 0.0);  // underflow passes silently
}

TEST(ParseFloat, RejectsEverythingElseWithTheText) {
    const char* bad[] = {"", "   ", "abc", "1,5", "1.5x", "1 5", "--1", ".", "-", "1e",
                         "1e+", "inf", "nan", "0x10", "１２", "1e400", "e5"};
    for (const char* text : bad) {
        try {
            ParseFloat(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const duomir::ConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}
