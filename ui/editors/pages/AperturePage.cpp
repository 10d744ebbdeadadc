#include "editors/pages/AperturePage.h"

#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "widgets/StringGrid.h"

namespace velm {

namespace {
enum Column { ColOn = 1, ColShape, ColHeight, ColWidth, ColShiftY, ColShiftZ, ColTilt, ColObscuration };
}

AperturePage::AperturePage(StringGrid* grid) : Grid(grid) {
    grids_ = {grid};
    SetupEditorGrid(*grid, ColObscuration + 1);
    grid->SetDefaultColWidth(55);
    SetHeadings(*grid, {"判別", "開口形", "高さ", "幅", "シフトY軸", "シフトZ軸", "傾角", "中央遮光"});
}

void AperturePage::Show(TOptSystem& sys) {
    MarkShown();
    Grid->ClearCells(0, Grid->ColCount() - 1, 1, Grid->RowCount() - 1);
    const int n = sys.GetSurfaceCount();
    for (int r = 1; r <= n + 1; ++r) {
        const TOpticalSurface& s = sys.SurfaceByNumber(r);
        Grid->SetCells(0, r, r <= n ? SurfaceRowLabel(r) : ImageRowLabel());
        Grid->SetCells(ColOn, r, FlagText(s.ApertureOn));
        Grid->SetCells(ColShape, r, ApertureShapeText(s.ApertureShape));
        SetFloatCell(*Grid, ColHeight, r, s.ApertureHeight);
        SetFloatCell(*Grid, ColWidth, r, s.ApertureWidth);
        SetFloatCell(*Grid, ColShiftY, r, s.ApertureShiftY);
        SetFloatCell(*Grid, ColShiftZ, r, s.ApertureShiftZ);
        SetFloatCell(*Grid, ColTilt, r, ApertureTiltDegrees(s));
        SetFloatCell(*Grid, ColObscuration, r, s.CentralObscuration);
    }
    Shown = true;
}

void AperturePage::Apply(TOptSystem& sys) {
    if (!Shown) return;
    const int last = sys.GetSurfaceCount() + 1;
    auto each = [&](auto&& store) {
        for (int r = 1; r <= last; ++r) store(sys.SurfaceByNumber(r), r);
    };
    each([&](TOpticalSurface& s, int r) { s.ApertureOn = ParseFlag(CellString(*Grid, ColOn, r)); });
    each([&](TOpticalSurface& s, int r) { s.ApertureShape = ParseApertureShape(CellString(*Grid, ColShape, r)); });
    each([&](TOpticalSurface& s, int r) { s.ApertureHeight = CellNumber(*Grid, ColHeight, r, s.ApertureHeight); });
    each([&](TOpticalSurface& s, int r) { s.ApertureWidth = CellNumber(*Grid, ColWidth, r, s.ApertureWidth); });
    each([&](TOpticalSurface& s, int r) { s.ApertureShiftY = CellNumber(*Grid, ColShiftY, r, s.ApertureShiftY); });
    each([&](TOpticalSurface& s, int r) { s.ApertureShiftZ = CellNumber(*Grid, ColShiftZ, r, s.ApertureShiftZ); });
    each([&](TOpticalSurface& s, int r) {
        // Shown in degrees from its sine: unedited, the sine and cosine stay as they are.
        const Real shown = ApertureTiltDegrees(s);
        const Real tilt = CellNumber(*Grid, ColTilt, r, shown);
        if (tilt != shown) SetApertureTilt(s, tilt);
    });
    each([&](TOpticalSurface& s, int r) { s.CentralObscuration = CellNumber(*Grid, ColObscuration, r, s.CentralObscuration); });
}

void AperturePage::DoubleClick(StringGrid*) {
    const int c = Grid->Col(), r = Grid->Row();
    if (c == ColOn) {
        Grid->SetCells(ColOn, r, ToggledFlag(CellString(*Grid, ColOn, r)));
    } else if (c == ColShape) {
        const auto next = NextApertureShape(CellString(*Grid, ColShape, r));
        if (!next) return;
        Grid->SetCells(ColShape, r, *next);
    } else {
        return;
    }
    MarkEdited();
}

}  // namespace velm
