#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BendingTestSystems.h"
#include "XlsxReader.h"
#include "design/CoefficientBending.h"
#include "design/LongitudinalChangeTable.h"
#include "model/OptSystem.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Spreadsheet.h"

using namespace velm;
namespace fs = std::filesystem;

namespace {

// Workbooks go to a fresh temporary folder; the desktop is replaced by a recorder.
class SpreadsheetTest : public ::testing::Test {
protected:
    fs::path folder;
    std::vector<fs::path> opened;
    bool desktopHasApplication = true;
    std::vector<std::string> messages;

    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velm-sheet-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        SetSpreadsheetHooks({[this] { return folder / "VELM"; },
                             [this](const fs::path& p) {
                                 opened.push_back(p);
                                 return desktopHasApplication;
                             }});
        SetMessageSink([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override {
        SetSpreadsheetHooks({});
        SetMessageSink(nullptr);
        fs::remove_all(folder);
    }
    static std::string Head(const fs::path& p, size_t n) {
        std::ifstream in(p, std::ios::binary);
        std::string s(n, '\0');
        in.read(s.data(), static_cast<std::streamsize>(n));
        s.resize(static_cast<size_t>(in.gcount()));
        return s;
    }
};

TEST_F(SpreadsheetTest, CellsKeepNumbersAndTextsApartAndTheWorkbookIsWritten) {
    auto app = SpreadsheetApplication::Create();
    app->DisplayAlerts = false;
    SpreadsheetBook& book = app->WorkbooksAdd();
    SpreadsheetSheet& sheet = book.Worksheets(1);
    app->SetVisible(true);
    EXPECT_TRUE(opened.empty()) << "nothing is shown before the cells are written";

    sheet.SetNumber(1, 2, 1);
    sheet.SetText(2, 1, "球面収差");
    sheet.SetNumber(2, 2, static_cast<double>(0.1f));
    sheet.SetText(12, 2, "1.235E-03");
    sheet.SetNumber(3, 3, 5);
    sheet.SetText(3, 3, "over");  // a later value replaces the cell
    app->Update();

    ASSERT_NE(sheet.Find(2, 1), nullptr);
    EXPECT_TRUE(sheet.Find(2, 1)->IsText);
    EXPECT_EQ(sheet.Find(2, 1)->Text, "球面収差");
    EXPECT_FALSE(sheet.Find(2, 2)->IsText);
    EXPECT_EQ(sheet.Find(2, 2)->Number, static_cast<double>(0.1f));
    EXPECT_TRUE(sheet.Find(12, 2)->IsText);
    EXPECT_TRUE(sheet.Find(3, 3)->IsText);
    EXPECT_EQ(sheet.Find(10, 1), nullptr);

    EXPECT_EQ(book.Path().parent_path(), folder / "VELM") << "the folder is created";
    EXPECT_EQ(book.Path().extension(), ".xlsx");
    ASSERT_TRUE(fs::exists(book.Path()));
    EXPECT_EQ(Head(book.Path(), 2), "PK");
    EXPECT_FALSE(fs::exists(book.Path().string() + ".part"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], book.Path());
    EXPECT_TRUE(messages.empty());

    EXPECT_THROW(book.Worksheets(2), ERangeError);
    EXPECT_THROW(sheet.SetNumber(0, 1, 1), ERangeError);
}

TEST_F(SpreadsheetTest, LaterExportsRewriteTheSameWorkbookAndNewBooksGetNewFiles) {
    auto app = SpreadsheetApplication::Create();
    SpreadsheetBook& book = app->WorkbooksAdd();
    SpreadsheetSheet& sheet = book.Worksheets(1);
    app->SetVisible(true);
    sheet.SetNumber(1, 1, 1);
    app->Update();
    const auto firstSize = fs::file_size(book.Path());
    app->Update();  // nothing changed: nothing written or shown again
    EXPECT_EQ(opened.size(), 1u);

    for (int c = 1; c <= 60; ++c) sheet.SetNumber(2, c, c * 0.5);
    app->Update();
    EXPECT_GT(fs::file_size(book.Path()), firstSize);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], book.Path());
    EXPECT_EQ(app->Workbooks().size(), 1u);

    // A second book made in the same second gets a name of its own.
    auto otherApp = SpreadsheetApplication::Create();
    SpreadsheetBook& other = otherApp->WorkbooksAdd();
    EXPECT_NE(other.Path(), book.Path());
    SpreadsheetBook& third = app->WorkbooksAdd();
    EXPECT_NE(third.Path(), book.Path());
}

TEST_F(SpreadsheetTest, WithoutAnApplicationAMessageSaysWhereTheFileIs) {
    desktopHasApplication = false;
    auto app = SpreadsheetApplication::Create();
    SpreadsheetBook& book = app->WorkbooksAdd();
    app->SetVisible(true);
    book.Worksheets(1).SetText(1, 1, "x");
    app->Update();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(book.Path().string()), std::string::npos);
    EXPECT_TRUE(fs::exists(book.Path()));
}

TEST_F(SpreadsheetTest, AnUnwritableFolderEndsTheExportWithAnError) {
    fs::create_directories(folder);
    std::ofstream(folder / "VELM") << "a file where the folder should be";
    auto app = SpreadsheetApplication::Create();
    EXPECT_THROW(app->WorkbooksAdd(), EInOutError);
}

TEST_F(SpreadsheetTest, DefaultFolderIsVelmInTheDocumentsFolderElseTheHomeFolder) {
    const char* oldHome = std::getenv("HOME");
    const char* oldDocs = std::getenv("XDG_DOCUMENTS_DIR");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = oldHome ? oldHome : "", savedDocs = oldDocs ? oldDocs : "",
                      savedConfig = oldConfig ? oldConfig : "";
    const fs::path home = folder / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    const auto exportFolder = DefaultSpreadsheetHooks().ExportFolder;
    EXPECT_EQ(exportFolder(), home) << "no documents folder: the home folder";

    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(exportFolder(), home / "Dokumente" / "VELM");
    EXPECT_TRUE(fs::is_directory(home / "Dokumente" / "VELM"));

    setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    EXPECT_EQ(exportFolder(), folder / "docs" / "VELM");

    auto restore = [](const char* name, const char* old, const std::string& saved) {
        if (old)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("HOME", oldHome, savedHome);
    restore("XDG_DOCUMENTS_DIR", oldDocs, savedDocs);
    restore("XDG_CONFIG_HOME", oldConfig, savedConfig);
}

TEST_F(SpreadsheetTest, ExportedChangeTablesOpenAsWorkbooksWithTheirLayout) {
    auto triplet = test::Example("cooke-triplet.lns");
    TOptSystem work, scratch;
    CoefficientChangeTable coefficients;
    BuildChangeTable(work, *triplet, scratch, 0.02, coefficients);
    LongitudinalChangeTable longitudinal;
    ComputeLongitudinalChangeTable(work, *triplet, scratch, 0.02, 10, longitudinal);

    struct Case {
        std::function<void(SpreadsheetSheet&)> exportTable;
        std::vector<const char*> names;  // column 1, rows 2..9
    };
    const Case cases[] = {
        {[&](SpreadsheetSheet& s) { ExportChangeTable(coefficients, *triplet, s); },
         {"球面収差", "コマ収差", "非点収差", "ペッツパール", "歪曲", "色収差", "倍率色", "焦点距離"}},
        {[&](SpreadsheetSheet& s) { ExportLongitudinalChangeTable(longitudinal, *triplet, s); },
         {"球面9割", "球面7割", "コマ9割", "コマ7割", "Ｍアス", "Ｓアス", "歪曲", "焦点距離"}},
    };
    for (const Case& c : cases) {
        auto app = SpreadsheetApplication::Create();
        SpreadsheetBook& book = app->WorkbooksAdd();
        SpreadsheetSheet& sheet = book.Worksheets(1);
        app->SetVisible(true);
        c.exportTable(sheet);
        app->Update();
        test::ExpectWorkbookHoldsTheSheet(book.Path(), sheet);

        const test::XlsxCells cells = test::XlsxReader(book.Path().string()).FirstSheet();
        auto at = [&](int row, int col) -> const test::XlsxCell* {
            auto it = cells.find({row, col});
            return it == cells.end() ? nullptr : &it->second;
        };
        EXPECT_EQ(at(1, 1), nullptr);
        for (int i = 1; i <= 6; ++i) {
            ASSERT_NE(at(1, i + 1), nullptr);
            EXPECT_EQ(at(1, i + 1)->Number, i) << "surface numbers across row 1";
            for (int r = 2; r <= 9; ++r) EXPECT_FALSE(at(r, i + 1)->IsText) << r << "," << i + 1;
            EXPECT_EQ(at(10, i + 1), nullptr) << "row 10 stays empty";
            EXPECT_DOUBLE_EQ(at(11, i + 1)->Number, static_cast<double>(triplet->Surface(i).Curvature));
            EXPECT_TRUE(at(12, i + 1)->IsText) << "the increment is text";
        }
        EXPECT_EQ(at(1, 8), nullptr);
        for (int r = 0; r < 8; ++r) EXPECT_EQ(at(2 + r, 1)->Text, c.names[r]);
        EXPECT_EQ(at(11, 1)->Text, "曲率");
        EXPECT_EQ(at(12, 1)->Text, "増分");
    }
}

}  // namespace
