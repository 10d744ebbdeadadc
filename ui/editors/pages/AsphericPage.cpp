#include "editors/pages/AsphericPage.h"

#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "widgets/StringGrid.h"

namespace velm {

namespace {
enum Column { ColConicOn = 1, ColConic, ColKind, ColMethod, ColTerms, ColFirstCoef };
}

AsphericPage::AsphericPage(StringGrid* grid) : Grid(grid) {
    grids_ = {grid};
    SetupEditorGrid(*grid, ColFirstCoef + ShownTerms);
    SetHeadings(*grid, {"円錐判別", "円錐係数", "非球面種", "追跡法", "項数"});
    for (int k = 1; k <= ShownTerms; ++k) grid->SetCells(ColTerms + k, 0, "係数 " + std::to_string(k));
}

void AsphericPage::Show(TOptSystem& sys) {
    MarkShown();
    Grid->ClearCells(0, Grid->ColCount() - 1, 1, Grid->RowCount() - 1);
    const int n = sys.GetSurfaceCount();
    Grid->SetCells(0, 1, ObjectRowLabel());
    for (int r = 2; r <= n + 1; ++r) Grid->SetCells(0, r, " " + std::to_string(r - 1) + "  面");
    Grid->SetCells(0, n + 2, ImageRowLabel());
    for (int r = 1; r <= n + 2; ++r) {
        const TOpticalSurface& s = sys.SurfaceByNumber(r - 1);
        Grid->SetCells(ColConicOn, r, FlagText(s.ConicOn));
        SetFloatCell(*Grid, ColConic, r, s.Conic);
        SetIntCell(*Grid, ColKind, r, s.AsphericKind);
        SetIntCell(*Grid, ColMethod, r, s.TraceMethod);
        SetIntCell(*Grid, ColTerms, r, s.AsphericTermCount);
        for (int k = 1; k <= ShownTerms; ++k) SetFloatCell(*Grid, ColTerms + k, r, s.GetAsphericCoef(k));
    }
    Shown = true;
}

void AsphericPage::Apply(TOptSystem& sys) {
    if (!Shown) return;
    const int last = sys.GetSurfaceCount() + 2;
    auto each = [&](auto&& store) {
        for (int r = 1; r <= last; ++r) store(sys.SurfaceByNumber(r - 1), r);
    };
    each([&](TOpticalSurface& s, int r) { s.ConicOn = ParseFlag(CellString(*Grid, ColConicOn, r)); });
    each([&](TOpticalSurface& s, int r) { s.Conic = CellNumber(*Grid, ColConic, r, s.Conic); });
    each([&](TOpticalSurface& s, int r) { s.AsphericKind = CellRangedInt(*Grid, ColKind, r, MaxAsphericKind); });
    each([&](TOpticalSurface& s, int r) { s.TraceMethod = CellRangedInt(*Grid, ColMethod, r, MaxTraceMethod); });
    each([&](TOpticalSurface& s, int r) { s.AsphericTermCount = CellRangedInt(*Grid, ColTerms, r, MaxTermCount); });
    for (int k = 1; k <= ShownTerms; ++k)
        each([&](TOpticalSurface& s, int r) { s.SetAsphericCoef(k, CellNumber(*Grid, ColTerms + k, r, s.GetAsphericCoef(k))); });
}

void AsphericPage::DoubleClick(StringGrid*) {
    if (Grid->Col() != ColConicOn) return;
    const int r = Grid->Row();
    Grid->SetCells(ColConicOn, r, ToggledFlag(CellString(*Grid, ColConicOn, r)));
    MarkEdited();
}

}  // namespace velm
