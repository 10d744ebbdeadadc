#include "editors/pages/BasicDataPage.h"

#include "model/OptSystem.h"
#include "widgets/StringGrid.h"

namespace velm {

BasicDataPage::BasicDataPage(StringGrid* grid) : Grid(grid) {
    grids_ = {grid};
    SetupEditorGrid(*grid, ColFirstLine + 10);
    SetHeadings(*grid, {"曲率半径", "口径", "面間隔", "ガラス名", "アッベ数"});
}

void BasicDataPage::Show(TOptSystem& sys, CurvatureMode mode) {
    MarkShown();
    Grid->ClearCells(0, Grid->ColCount() - 1, 1, Grid->RowCount() - 1);
    Grid->ClearCells(ColFirstLine, Grid->ColCount() - 1, 0, 0);  // line headings follow the wavelength count
    Mode = mode;
    ShowSurfaceRowLabels(*Grid, sys);
    ShowSurfaceColumn(*Grid, ColSurface, sys, mode);
    ShowDiameterColumn(*Grid, ColDiameter, sys);
    ShowSpacingColumn(*Grid, ColSpacing, sys);
    ShowGlassColumn(*Grid, ColGlass, sys);
    ShowAbbeColumn(*Grid, ColAbbe, sys);
    ShowLineColumns(*Grid, ColFirstLine, sys);
    Shown = true;
}

void BasicDataPage::Apply(TOptSystem& sys) {
    if (!Shown) return;
    ApplySurfaceColumns(*Grid, ColSurface, ColDiameter, sys, Mode);
    ApplyObjectDistance(*Grid, ColSpacing, sys, ObjectDistanceCopies::ViewsAndSpotField);
    ApplyThicknesses(*Grid, ColSpacing, sys);
    ApplyGlassColumn(*Grid, ColGlass, sys);
    ApplyAbbeColumn(*Grid, ColAbbe, sys);
    ApplyLineColumns(*Grid, ColFirstLine, sys);
}

}  // namespace velm
