#include "editors/pages/FresnelPage.h"

#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "widgets/StringGrid.h"

namespace velm {

FresnelPage::FresnelPage(StringGrid* grid) : Grid(grid) {
    grids_ = {grid};
    SetupEditorGrid(*grid, 4);
    SetHeadings(*grid, {"種類", "0ゾーン", "ピッチ"});
}

void FresnelPage::Show(TOptSystem& sys) {
    MarkShown();
    Grid->ClearCells(0, Grid->ColCount() - 1, 1, Grid->RowCount() - 1);
    const int n = sys.GetSurfaceCount();
    for (int r = 1; r <= n; ++r) {
        const TOpticalSurface& s = sys.Surface(r);
        Grid->SetCells(0, r, SurfaceRowLabel(r));
        SetIntCell(*Grid, 1, r, s.FresnelKind);
        SetFloatCell(*Grid, 2, r, s.FresnelZeroZone);
        SetFloatCell(*Grid, 3, r, s.FresnelPitch);
    }
    Shown = true;
}

void FresnelPage::Apply(TOptSystem& sys) {
    if (!Shown) return;
    const int n = sys.GetSurfaceCount();
    auto each = [&](auto&& store) {
        for (int r = 1; r <= n; ++r) store(sys.Surface(r), r);
    };
    each([&](TOpticalSurface& s, int r) { s.FresnelKind = CellRangedInt(*Grid, 1, r, MaxFresnelKind); });
    each([&](TOpticalSurface& s, int r) { s.FresnelZeroZone = CellNumber(*Grid, 2, r, s.FresnelZeroZone); });
    each([&](TOpticalSurface& s, int r) { s.FresnelPitch = CellNumber(*Grid, 3, r, s.FresnelPitch); });
}

}  // namespace velm
