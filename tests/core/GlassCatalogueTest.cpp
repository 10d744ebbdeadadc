#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "model/GlassCatalogue.h"
#include "model/OptSystem.h"
#include "model/StringGridIO.h"
#include "platform/Errors.h"
#include "platform/Format.h"

using namespace velm;

namespace {

// A scratch directory holding one catalogue file written by the test.
class CatalogueDir {
public:
    explicit CatalogueDir(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("velm_glass_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~CatalogueDir() { std::filesystem::remove_all(dir_); }
    void Write(const std::string& file, const std::string& text) const {
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }
    std::string Path() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
};

// "Glass\tx\t..." with `cells` fields, the given cells set.
std::string Row(int cells, std::initializer_list<std::pair<int, const char*>> set) {
    std::vector<std::string> f(cells);
    for (auto& [col, text] : set) f[col] = text;
    std::string line;
    for (int i = 0; i < cells; ++i) line += (i ? "\t" : "") + f[i];
    return line + "\r\n";
}

}  // namespace

TEST(StringGridIO, FieldsGoLeftAndTheLastFieldGoesToTheLastColumn) {
    TStringTable grid(300, 300);
    grid.SetCell(5, 0, "old");
    TStringGridIO io;
    io.TargetGrid = &grid;
    io.LoadFromLines({"a\tb\tc", "x", "\"q\"\t\"\"\tz"}, '\t', false);
    EXPECT_EQ(grid.Cell(0, 0), "a");
    EXPECT_EQ(grid.Cell(1, 0), "b");
    for (int col = 2; col <= 298; ++col) ASSERT_EQ(grid.Cell(col, 0), "") << col;
    EXPECT_EQ(grid.Cell(299, 0), "c");
    // A line without a delimiter is all "after the last delimiter".
    EXPECT_EQ(grid.Cell(0, 1), "");
    EXPECT_EQ(grid.Cell(299, 1), "x");
    // Quotes stay unless asked for.
    EXPECT_EQ(grid.Cell(0, 2), "\"q\"");

    io.LoadFromLines({"\"q\"\t\"\"\t\"z\"", "\"\t"}, '\t', true);
    EXPECT_EQ(grid.Cell(0, 0), "q");
    EXPECT_EQ(grid.Cell(1, 0), "");  // two quotes enclose the empty text
    EXPECT_EQ(grid.Cell(299, 0), "z");
    EXPECT_EQ(grid.Cell(0, 1), "\"");  // a single quote character is kept
}

TEST(StringGridIO, RowsBeyondTheGridAreNotReadAndStretchSizesTheGrid) {
    TStringTable grid(3, 2);
    TStringGridIO io;
    io.TargetGrid = &grid;
    io.LoadFromLines({"1\t2\t3\t4", "5", "6"}, '\t', false);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(0, 0), "1");
    EXPECT_EQ(grid.Cell(1, 0), "2");
    EXPECT_EQ(grid.Cell(2, 0), "3\t4");  // the rest of the line in the last column
    EXPECT_EQ(grid.Cell(2, 1), "5");

    io.Stretch = true;
    io.LoadFromLines({"a;b", "c;d;e", "f"}, ';', false);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(2, 1), "e");
    EXPECT_EQ(grid.Cell(2, 0), "b");
    EXPECT_EQ(grid.Cell(1, 0), "");
    EXPECT_EQ(grid.Cell(2, 2), "f");

    // A single column keeps whole lines.
    io.LoadFromLines({"one", "two"}, ';', false);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.Cell(0, 1), "two");

    io.TargetGrid = nullptr;
    EXPECT_NO_THROW(io.LoadFromLines({"a"}, ';', false));
}

TEST(StringGridIO, FileLinesEndAtCrLfOrEitherAloneAndKeepTheirBytes) {
    CatalogueDir dir("lines");
    dir.Write("t.txt", "a\r\nb\rc\n\x8B\xF3\x8B\x43\tz");  // "空気" in Shift-JIS
    const auto lines = ReadTextLines(dir.Path() + "/t.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[3], "\x8B\xF3\x8B\x43\tz");
    EXPECT_THROW(ReadTextLines(dir.Path() + "/missing.txt"), EInOutError);
}

struct GlassCase {
    const char* catalogue;
    const char* glass;
    Real abbe;
    Real t, d, i;
};

class RealCatalogue : public ::testing::TestWithParam<GlassCase> {};

TEST_P(RealCatalogue, SelectedGlassFillsTheMedium) {
    const GlassCase& c = GetParam();
    TGlassCatalogue cat;
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue(c.catalogue));
    EXPECT_EQ(cat.CatalogueName, c.catalogue);
    EXPECT_EQ(cat.SelectedRow, cat.HeadingRows);
    const int row = cat.FindGlass(c.glass);
    ASSERT_GE(row, cat.HeadingRows);
    cat.SelectedRow = row;
    TOpticalMedium m;
    m.Thickness = 7;
    ASSERT_TRUE(cat.CopySelected(m));
    EXPECT_EQ(m.GlassName, c.glass);
    EXPECT_EQ(m.AbbeNumber, c.abbe);
    EXPECT_EQ(m.Index[9], c.t);
    EXPECT_EQ(m.Index[0], c.d);
    EXPECT_EQ(m.Index[6], c.i);
    EXPECT_EQ(m.Thickness, 7);
    // Display order t, s, r, C, d, e, F, g, h, i rises for a normal glass.
    for (int k = 1; k < 10; ++k) EXPECT_GT(m.Index[DisplayOrder[k]], m.Index[DisplayOrder[k - 1]]) << k;
}

INSTANTIATE_TEST_SUITE_P(
    SixMakers, RealCatalogue,
    ::testing::Values(GlassCase{"HOYA", "BSC7", 64.20L, 1.507330L, 1.516798L, 1.536218L},
                      GlassCase{"Ohara", "S-BSL7", 64.14L, 1.506862L, 1.516330L, 1.535785L},
                      GlassCase{"schott", "N-BK7", 64.17L, 1.507308L, 1.516800L, 1.536267L},
                      GlassCase{"sumita", "K-BK7", 64.1L, 1.506857L, 1.516330L, 1.535840L},
                      GlassCase{"OldSchott", "BK7", 64.17L, 1.507308L, 1.516800L, 1.536267L},
                      GlassCase{"HIKARI", "J-BK7A", 64.13L, 1.507356L, 1.516800L, 1.536301L}),
    [](const auto& info) { return std::string(info.param.catalogue); });

TEST(GlassCatalogue, GlassesPastRow300AreReachable) {
    TGlassCatalogue cat;
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue("HOYA"));
    EXPECT_EQ(cat.GlassNames().size(), 407u);
    EXPECT_EQ(cat.GlassNames().back(), "ZNC7");
    cat.SelectedRow = cat.FindGlass("ZNC7");
    EXPECT_EQ(cat.SelectedRow, 407);
    TOpticalMedium m;
    ASSERT_TRUE(cat.CopySelected(m));
    EXPECT_EQ(m.GlassName, "ZNC7");
    EXPECT_GT(m.Index[0], 1.4L);
}

TEST(GlassCatalogue, SumitaSLineIsComputedAndCutToFiveDecimals) {
    TGlassCatalogue cat;
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue("sumita"));
    for (const char* glass : {"K-BK7", "K-CaFK95", "F2"}) {
        cat.SelectedRow = cat.FindGlass(glass);
        TOpticalMedium m;
        ASSERT_TRUE(cat.CopySelected(m));
        const Real s = m.Index[8];
        EXPECT_EQ(FormatFloat("0.00000", s), FloatToStr(s)) << glass;  // no sixth decimal
        // The file's own s column (7) holds the formula value to six decimals.
        const Real listed = std::stold(cat.Table.Cell(7, cat.SelectedRow));
        EXPECT_NEAR(s, listed, 0.0000051L) << glass;
    }
    const double bk7[6] = {2.2705778, -0.010059376, 0.010414999, 0.00028872517, -2.2214495e-05, 1.4258559e-06};
    EXPECT_EQ(SumitaSLineIndex(bk7), 1.50934L);
}

TEST(GlassCatalogue, EmptyAndZeroIndexCells) {
    CatalogueDir dir("empty");
    // HOYA layout: name 1, Abbe 4, t 9 s 10 r 12 C 13 d 3 e 6 F 19 g 21 h 22, i 23 may be empty.
    const auto hoya = [](const char* i) {
        return Row(34, {{1, "GX"}, {4, "50.5"}, {9, "1.51"}, {10, "1.52"}, {12, "1.53"}, {13, "1.54"},
                        {3, "1.55"}, {6, "1.56"}, {19, "1.57 "}, {21, "1.58"}, {22, "1.59"}, {23, i}});
    };
    dir.Write("HOYA.txt", Row(34, {{1, "Glass"}}) + hoya("") + hoya("0"));
    TGlassCatalogue cat;
    cat.Load(dir.Path(), *FindGlassCatalogue("HOYA"));
    TOpticalMedium m;
    m.Index[6] = 2;
    ASSERT_TRUE(cat.CopySelected(m));
    EXPECT_EQ(m.Index[6], 1.0L);
    EXPECT_EQ(m.Index[2], 1.57L);  // trailing blank removed
    EXPECT_EQ(m.AbbeNumber, 50.5L);
    cat.SelectedRow = 2;  // "0" is a number for HOYA
    ASSERT_TRUE(cat.CopySelected(m));
    EXPECT_EQ(m.Index[6], 0.0L);

    // sumita: "0" in the i cell also gives 1.0; s comes from A0..A5 in 44..49.
    const auto sumita = [](const char* i) {
        return Row(52, {{1, "KX"}, {2, "60"}, {6, "1.5"}, {8, "1.5"}, {9, "1.5"}, {12, "1.5"}, {13, "1.5"},
                        {14, "1.5"}, {16, "1.5"}, {18, "1.5"}, {19, i}, {44, "2.25"}, {45, "0"},
                        {46, "0"}, {47, "0"}, {48, "0"}, {49, "0"}});
    };
    dir.Write("sumita.txt", Row(52, {}) + Row(52, {}) + Row(52, {}) + sumita("0") + sumita(""));
    cat.Load(dir.Path(), *FindGlassCatalogue("sumita"));
    EXPECT_EQ(cat.SelectedRow, 3);
    for (int row : {3, 4}) {
        cat.SelectedRow = row;
        m.Index[6] = 2;
        ASSERT_TRUE(cat.CopySelected(m));
        EXPECT_EQ(m.Index[6], 1.0L);
        EXPECT_EQ(m.Index[8], 1.5L);
    }
}

TEST(GlassCatalogue, BadCellStopsTheCopyAndKeepsWhatCameBefore) {
    CatalogueDir dir("bad");
    dir.Write("HIKARI.txt", Row(23, {{0, "Glass"}}) +
                                Row(23, {{0, "JX"}, {12, "40"}, {2, "1.6"}, {3, "1.61"}, {4, "oops"}}));
    TGlassCatalogue cat;
    cat.Load(dir.Path(), *FindGlassCatalogue("HIKARI"));
    TOpticalMedium m;
    try {
        cat.CopySelected(m);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'oops' is not a valid floating point value");
    }
    EXPECT_EQ(m.GlassName, "JX");
    EXPECT_EQ(m.AbbeNumber, 40);
    EXPECT_EQ(m.Index[9], 1.6L);
    EXPECT_EQ(m.Index[8], 1.61L);
    EXPECT_EQ(m.Index[7], 1.0L);  // r and after untouched

    // A heading row has no Abbe number.
    cat.SelectedRow = 0;
    EXPECT_THROW(cat.CopySelected(m), EConvertError);

    // sumita s line: a coefficient beyond the range of a 64-bit float is not a
    // number (it used to give an infinite index and a message about "INF"), and
    // coefficients giving a negative n squared are an invalid operation.
    const auto sumita = [](const char* a0) {
        return Row(52, {{1, "KX"}, {2, "60"}, {6, "1.5"}, {44, a0}, {45, "0"}, {46, "0"}, {47, "0"}, {48, "0"},
                        {49, "0"}});
    };
    dir.Write("sumita.txt", Row(52, {}) + Row(52, {}) + Row(52, {}) + sumita("1e400") + sumita("-2"));
    cat.Load(dir.Path(), *FindGlassCatalogue("sumita"));
    try {
        cat.CopySelected(m);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1e400' is not a valid floating point value");
    }
    EXPECT_EQ(m.Index[9], 1.5L);
    cat.SelectedRow = 4;
    EXPECT_THROW(cat.CopySelected(m), EInvalidOp);
}

TEST(GlassCatalogue, LoadingSelectsTheFirstGlassRowOrKeepsTheCurrentOne) {
    TGlassCatalogue cat;
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue("schott"));
    EXPECT_EQ(cat.HeadingRows, 7);
    EXPECT_EQ(cat.CurrentRow, 7);
    cat.CurrentRow = 20;
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue("HOYA"));  // HOYA keeps the current row
    EXPECT_EQ(cat.SelectedRow, 20);
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue("Ohara"));
    EXPECT_EQ(cat.SelectedRow, 2);

    CatalogueDir empty("missing");
    cat.Table.SetCell(3, 3, "x");
    EXPECT_THROW(cat.Load(empty.Path(), *FindGlassCatalogue("HOYA")), EInOutError);
    EXPECT_EQ(cat.Table.Cell(3, 3), "");
}

// Each line takes a 300-cell row: a long file of blank lines once made the window
// take gigabytes and minutes. It is refused with the table left empty.
TEST(GlassCatalogue, FileWithTooManyLinesIsRefused) {
    CatalogueDir dir("too_long");
    dir.Write("HOYA.txt", std::string(MaxCatalogueLines + 1, '\n'));
    TGlassCatalogue cat;
    cat.Table.SetCell(3, 3, "x");
    try {
        cat.Load(dir.Path(), *FindGlassCatalogue("HOYA"));
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("HOYA.txt"), std::string::npos) << e.what();
    }
    EXPECT_EQ(cat.Table.Cell(3, 3), "");
    EXPECT_EQ(cat.Table.RowCount(), 300);

    dir.Write("HOYA.txt", std::string(MaxCatalogueLines, '\n'));
    cat.Load(dir.Path(), *FindGlassCatalogue("HOYA"));
    EXPECT_EQ(cat.Table.RowCount(), MaxCatalogueLines);
}

TEST(GlassCatalogue, AirAndMirrorSpace) {
    TGlassCatalogue cat;
    cat.Load(VELM_DATA_DIR, *FindGlassCatalogue("OldSchott"));
    cat.SelectedRow = cat.FindGlass("SF6");
    TOpticalMedium glass;
    ASSERT_TRUE(cat.CopySelected(glass));
    TOpticalMedium saved;
    saved.Assign(glass);

    ToggleMirrorSpace(glass);
    for (int line = 0; line < 10; ++line) EXPECT_EQ(glass.Index[line], -saved.Index[line]);
    ToggleMirrorSpace(glass);
    for (int line = 0; line < 10; ++line) EXPECT_EQ(glass.Index[line], saved.Index[line]);
    EXPECT_EQ(glass.GlassName, "SF6");

    cat.SelectAir();
    SetAirMedium(glass);
    EXPECT_EQ(glass.GlassName, "air");
    EXPECT_EQ(glass.AbbeNumber, 1.0L);
    for (Real n : glass.Index) EXPECT_EQ(n, 1.0L);
    EXPECT_TRUE(IsAirName("Air"));
    EXPECT_FALSE(IsAirName("AIR"));

    ToggleMirrorSpace(glass);
    cat.ShowMedium("air", glass);
    EXPECT_EQ(cat.Table.Cell(0, 1), "air");
    EXPECT_EQ(cat.Table.Cell(1, 0), "nt");
    EXPECT_EQ(cat.Table.Cell(5, 0), "nd");
    EXPECT_EQ(cat.Table.Cell(10, 0), "ni");
    EXPECT_EQ(cat.Table.Cell(5, 1), "-1");
    EXPECT_EQ(cat.Table.Cell(1, 2), "");  // the catalogue rows are gone

    // "選択" with no catalogue loaded (the air table) copies nothing.
    EXPECT_EQ(cat.CatalogueName, "air");
    EXPECT_FALSE(cat.CopySelected(glass));
    EXPECT_EQ(glass.GlassName, "air");
}
