// Every cell of the program's grids shows its number or heading whole: no "0....",
// "-0.0071…", "BackFoc…" or "Petzval …".
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "analysis/CoefficientForm.h"
#include "analysis/ParAxialDataForm.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "design/LSMForm.h"
#include "design/SPCForm.h"
#include "editors/GlassDataForm.h"
#include "editors/MediumGridForm.h"
#include "editors/ScalingForm.h"
#include "editors/UnitedDataForm.h"
#include "widgets/StringGrid.h"

namespace velm::test {
namespace {

std::string Example(const char* file) { return std::string(VELM_EXAMPLES_DIR) + "/" + file; }

// The cells whose text the item view would cut: wider than the cell without its grid line.
std::vector<std::string> CutCells(const StringGrid& grid) {
    std::vector<std::string> cut;
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) {
            if (grid.Cells(c, r).isEmpty()) continue;
            const int needed = grid.sizeHintForIndex(grid.model()->index(r, c)).width();
            if (needed > grid.columnWidth(c) - 1)
                cut.push_back("(" + std::to_string(c) + "," + std::to_string(r) + ") " + grid.CellText(c, r));
        }
    return cut;
}

TEST(GridWidths, NumbersAndHeadingsAreShownWhole) {
    DialogScript dialogs;
    TFormVELM& main = *Windows().FormVELM;
    const WindowRegistry& w = Windows();
    main.OpenLensDataFile(Example("double-gauss.lns"));
    w.ParAxialDataForm->BitBtn1Click();
    w.CoefficientForm->BitBtn1Click();
    w.MediumGridForm->BitBtn1Click();
    w.GlassDataForm->ShowForm();
    // Scaled to an awkward focal length: long numbers in the united view.
    main.N22->trigger();
    auto* scaling = main.findChildren<TScalingForm*>().value(0);
    ASSERT_NE(scaling, nullptr);
    dialogs.AnswerText("73.3");
    scaling->Button1Click();
    scaling->close();
    w.LSMForm->Button1->click();  // the change table with its increments
    w.SPCForm->Button1->click();  // the curvatures set for optimisation
    ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();

    const std::pair<const char*, const StringGrid*> grids[] = {
        {"近軸値", w.ParAxialDataForm->StringGrid1},    {"サジタル", w.ParAxialDataForm->StringGrid2},
        {"像高", w.ParAxialDataForm->StringGrid3},      {"傾角", w.ParAxialDataForm->StringGrid4},
        {"3次収差係数", w.CoefficientForm->StringGrid1}, {"屈折率", w.MediumGridForm->DataGrid},
        {"統合表示", w.UnitedDataForm->BasicDataGrid},    {"変化表", w.LSMForm->StringGrid1},
        {"スポットによる最適化", w.SPCForm->StringGrid1}, {"ガラス", w.GlassDataForm->IndexGrid},
    };
    for (const auto& [name, grid] : grids) {
        const auto cut = CutCells(*grid);
        EXPECT_TRUE(cut.empty()) << name << ": " << cut.size() << " cells cut, first " << cut.front();
    }
    w.GlassDataForm->hide();
}

// The paraxial tables have no scroll bars: the grid grows with its columns.
TEST(GridWidths, GridsWithoutScrollBarsGrowWithTheirColumns) {
    StringGrid grid(nullptr, 3, 2);
    grid.SetDefaultColWidth(40);
    grid.SetDefaultRowHeight(20);
    grid.SetFixedToCells(true);
    const int before = grid.width();
    grid.SetCells(1, 1, "-0.00712345678901234");
    EXPECT_EQ(grid.width(), before + grid.columnWidth(1) - 40);
    EXPECT_TRUE(CutCells(grid).empty());
    // Columns never narrow.
    grid.SetCells(1, 1, "1");
    EXPECT_GT(grid.columnWidth(1), 40);
}

}  // namespace
}  // namespace velm::test
