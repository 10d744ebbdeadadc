#include <gtest/gtest.h>

#include "platform/Sjis.h"

using namespace velm;

namespace {

TEST(Sjis, RoundTripsJapaneseAndAscii) {
    const struct {
        const char* utf8;
        const char* sjis;
    } cases[] = {
        {"光学系名称", "\x8C\xF5\x8A\x77\x8C\x6E\x96\xBC\x8F\xCC"},
        {"ﾍﾟｯﾂﾊﾟｰﾙ和", "\xCD\xDF\xAF\xC2\xCA\xDF\xB0\xD9\x98\x61"},
        {"Cooke triplet f/4.5", "Cooke triplet f/4.5"},
        {"開く", "\x8A\x4A\x82\xAD"},
        {"　面", "\x81\x40\x96\xCA"},  // ideographic space
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
    }
}

TEST(Sjis, BadBytesBecomeQuestionMarks) {
    // a lead byte cut off at the end of a 255-byte field
    EXPECT_EQ(SjisToUtf8("AB\x8C"), "AB?");
    // a lead byte followed by a byte that cannot trail: the ASCII byte survives
    EXPECT_EQ(SjisToUtf8("\x8C" " A" "\x8C\xF5"), "? A光");
    // bytes with no character in the code page
    EXPECT_EQ(SjisToUtf8(std::string("x\xFD" "y")), "x?y");
    // characters with no Shift-JIS code and broken UTF-8
    EXPECT_EQ(Utf8ToSjis("a😀b"), "a?b");
    EXPECT_EQ(Utf8ToSjis("a\xE5\x85" "b"), "a??b");
    EXPECT_EQ(Utf8ToSjis("x\xFFz"), "x?z");
    EXPECT_EQ(Utf8ToSjis("光\xE5"), "\x8C\xF5?");
}

TEST(Sjis, LongTextConvertsWhole) {
    std::string utf8;
    for (int i = 0; i < 400; ++i) utf8 += "光学";
    const std::string sjis = Utf8ToSjis(utf8);
    EXPECT_EQ(sjis.size(), 1600u);
    EXPECT_EQ(SjisToUtf8(sjis), utf8);
}

TEST(Sjis, TruncateKeepsWholeCharacters) {
    const std::string name = Utf8ToSjis("A光学系");  // 1 + 3 x 2 bytes
    EXPECT_EQ(TruncateSjis(name, 255), name);
    EXPECT_EQ(TruncateSjis(name, 5), Utf8ToSjis("A光学"));
    EXPECT_EQ(TruncateSjis(name, 4), Utf8ToSjis("A光"));
    EXPECT_EQ(TruncateSjis(name, 0), "");
    const std::string longName(300, 'x');
    EXPECT_EQ(TruncateSjis(longName).size(), 255u);
}

}  // namespace
