#include "editors/pages/CylinderPage.h"

#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "widgets/StringGrid.h"

namespace velm {

CylinderPage::CylinderPage(StringGrid* grid) : Grid(grid) {
    grids_ = {grid};
    SetupEditorGrid(*grid, 4);
    SetHeadings(*grid, {"種類", "Z軸曲率", "傾角"});
}

void CylinderPage::Show(TOptSystem& sys) {
    MarkShown();
    Grid->ClearCells(0, Grid->ColCount() - 1, 1, Grid->RowCount() - 1);
    const int n = sys.GetSurfaceCount();
    for (int r = 1; r <= n + 1; ++r) {
        const TOpticalSurface& s = sys.SurfaceByNumber(r);
        Grid->SetCells(0, r, r <= n ? SurfaceRowLabel(r) : QString::fromUtf8("焦点面"));
        SetIntCell(*Grid, 1, r, s.CylinderKind);
        SetFloatCell(*Grid, 2, r, s.CylinderCurvature);
        SetFloatCell(*Grid, 3, r, s.CylinderTilt);
    }
    Shown = true;
}

void CylinderPage::Apply(TOptSystem& sys) {
    if (!Shown) return;
    const int last = sys.GetSurfaceCount() + 1;
    auto each = [&](auto&& store) {
        for (int r = 1; r <= last; ++r) store(sys.SurfaceByNumber(r), r);
    };
    each([&](TOpticalSurface& s, int r) { s.CylinderKind = CellRangedInt(*Grid, 1, r, MaxCylinderKind); });
    each([&](TOpticalSurface& s, int r) { s.CylinderCurvature = CellNumber(*Grid, 2, r, s.CylinderCurvature); });
    each([&](TOpticalSurface& s, int r) { SetCylinderTilt(s, CellNumber(*Grid, 3, r, s.CylinderTilt)); });
}

}  // namespace velm
