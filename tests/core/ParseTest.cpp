/*
 * Checks the text-to-number conversions. StrToFloat and its non-throwing twin TryStrToFloat are
 * checked on valid and invalid text, along with the exact EConvertError message text. StrToInt is
 * checked for integer range and rejects. ReadTextFloat reads a number from the start of a line and
 * throws EInOutError instead. The locale test switches the process locale and restores it before
 * returning.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Parse.h"

using namespace velm;

namespace {

// Compares the first ten bytes of the two values' storage, so a parsed value must match the
// literal exactly there, sign of zero included; bytes past the tenth are ignored.
bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

// 1e4000 still fits in Real and 1e-5000 underflows to an accepted zero, while 1e5000 in the next
// test is rejected.
TEST(StrToFloat, AcceptsDecimalAndScientificNumbers) {
    const struct {
        const char* text;
        Real value;
    } cases[] = {
        {"1.5", 1.5L},         {"  -12.25  ", -12.25L}, {"+3", 3.0L},       {"0.1", 0.1L},
        {".5", 0.5L},          {"5.", 5.0L},            {"1e3", 1000.0L},   {"1E+3", 1000.0L},
        {"2.5e-3", 0.0025L},   {" 1.00000000000000E+0000", 1.0L},          {"1e4000", 1e4000L},
        {"-1E100", -1e100L},   {"1.23456789E+4000", 1.23456789E+4000L},    {"0e99999", 0.0L},
        {"1e-5000", 0.0L},     {"587.5618", 587.5618L},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SameBits(StrToFloat(c.text), c.value)) << c.text;
        Real v = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
    }
}

TEST(StrToFloat, RejectsTextThatIsNotANumber) {
    // Hex, inf and nan spellings, a decimal comma, a leading tab and overflow all fail; none of
    // these texts is altered by the message quoting.
    for (const char* text : {"", "   ", "FLAT", "1,5", "1.2.3", "abc", "1e", "1e+", "-", ".", "e5", "1 2",
                             "0x10", "inf", "nan", "INFINITY", "1e5000", "-1e5000", "1.5x", "\t1.5"}) {
        try {
            StrToFloat(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid floating point value");
        }
        Real v = 7;
        EXPECT_FALSE(TryStrToFloat(text, v)) << text;
        EXPECT_EQ(v, 7) << "failed conversion changed the value";
    }
}

// A message box shows a message up to its first zero byte, and a whole line of a
// file is too long to read in one: control characters show as '?', long texts are cut.
TEST(StrToFloat, MessagesQuoteTheTextReadably) {
    const auto message = [](const std::string& text) {
        try {
            StrToFloat(text);
        } catch (const EConvertError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // An embedded zero byte is shown as '?', so the text after it still appears in the message.
    EXPECT_EQ(message(std::string("\0" "1", 2)), "'?1' is not a valid floating point value");
    // CR, DEL and LF become '?', while the tab is kept as it is.
    EXPECT_EQ(message("\r1\x7f" "2\n3\t"), "'?1?2?3\t' is not a valid floating point value");
    // 61 characters are cut to the first 60 followed by "..."; exactly 60 are quoted whole.
    EXPECT_EQ(message(std::string(61, 'x')), "'" + std::string(60, 'x') + "...' is not a valid floating point value");
    EXPECT_EQ(message(std::string(60, 'x')), "'" + std::string(60, 'x') + "' is not a valid floating point value");
    // Shift-JIS: the cut does not split a double-byte character.
    EXPECT_EQ(QuotedText(std::string(59, 'x') + "\x83\x8C\x83\x93"), "'" + std::string(59, 'x') + "...'");
}

TEST(StrToFloat, IgnoresTheProcessLocale) {
    // setlocale's returned name can be overwritten by the next call, so it is copied before
    // switching.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    EXPECT_EQ(StrToFloat("1.25"), 1.25L);
    EXPECT_THROW(StrToFloat("1,25"), EConvertError);
    EXPECT_EQ(FloatToStr(1.25L), "1.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The original locale is back before the skip, so later tests see it; the checks above have
    // already run and still count.
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(StrToFloat, ReadsBackGeneralFormat) {
    for (Real v : {0.1L, 1.0L / 3, -2.0L / 7, 1e-300L, 6.02e23L, 1e4000L}) {
        const Real back = StrToFloat(G(v, 18));
        // A tolerance of 1e-17 is below the gap between 1.0 and the next double under it (about
        // 1.1e-16), so the ratio must round to exactly 1.0.
        EXPECT_NEAR(static_cast<double>(back / v), 1.0, 1e-17);
    }
}

TEST(StrToInt, Integers) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt("  -7 "), -7);
    EXPECT_EQ(StrToInt("+0"), 0);
    EXPECT_EQ(StrToInt("9223372036854775807"), 9223372036854775807LL);
    for (const char* text : {"", " ", "1.5", "1e3", "abc", "12x", "-", "+", "1 2", "9223372036854775808",
                             "-99999999999999999999"}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(ReadTextFloat, NumberAtTheStartOfALine) {
    // Leading blanks, trailing words, a tab and a CR are accepted here, but letters glued to the
    // number and a decimal comma are not.
    EXPECT_EQ(ReadTextFloat(" 1.00000000000000E+0000"), 1.0L);
    EXPECT_EQ(ReadTextFloat("  -2.5 trailing words"), -2.5L);
    EXPECT_EQ(ReadTextFloat("\t3\r"), 3.0L);
    for (const char* text : {"", "   ", "abc", "1.5abc", "1,5"})
        EXPECT_THROW(ReadTextFloat(text), EInOutError) << text;
}

}  // namespace
