#include "editors/pages/NonCoaxialPage.h"

#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "widgets/StringGrid.h"

namespace velm {

namespace {

constexpr char Axes[3] = {'X', 'Y', 'Z'};

void ShowRowLabels(StringGrid& grid, int n) {
    grid.SetCells(0, 1, ObjectRowLabel());
    for (int r = 2; r <= n + 1; ++r) grid.SetCells(0, r, " " + std::to_string(r - 1));
    grid.SetCells(0, n + 2, ImageRowLabel());
}

}  // namespace

NonCoaxialPage::NonCoaxialPage(StringGrid* decenter, StringGrid* axisShift, StringGrid* axisRotation)
    : Decenter(decenter), AxisShift(axisShift), AxisRotation(axisRotation) {
    grids_ = {decenter, axisShift, axisRotation};
    SetupEditorGrid(*decenter, 7);
    SetHeadings(*decenter, {"判別", "傾角", "方位角", " X", " Y", " Z"});
    SetupEditorGrid(*axisShift, 5);
    SetHeadings(*axisShift, {"判別", " X", " Y", " Z"});
    SetupEditorGrid(*axisRotation, 4);
    SetHeadings(*axisRotation, {"判別", "傾角", "方位角"});
}

void NonCoaxialPage::Show(TOptSystem& sys) {
    MarkShown();
    for (StringGrid* g : grids_) g->ClearCells(0, g->ColCount() - 1, 1, g->RowCount() - 1);
    const int n = sys.GetSurfaceCount();
    for (StringGrid* g : grids_) ShowRowLabels(*g, n);
    for (int r = 1; r <= n + 2; ++r) {
        const TOpticalSurface& s = sys.SurfaceByNumber(r - 1);
        Decenter->SetCells(1, r, FlagText(s.DecenterOn));
        SetFloatCell(*Decenter, 2, r, s.DecenterTilt);
        SetFloatCell(*Decenter, 3, r, s.DecenterAzimuth);
        for (int a = 0; a < 3; ++a) SetFloatCell(*Decenter, 4 + a, r, s.GetDecenterShift(Axes[a]));
    }
    for (int r = 1; r <= n + 2; ++r) {
        const TOpticalSurface& s = sys.SurfaceByNumber(r - 1);
        AxisRotation->SetCells(1, r, FlagText(s.AxisRotationOn));
        SetFloatCell(*AxisRotation, 2, r, s.AxisRotationTilt);
        SetFloatCell(*AxisRotation, 3, r, s.AxisRotationAzimuth);
    }
    for (int r = 1; r <= n + 2; ++r) {
        const TOpticalSurface& s = sys.SurfaceByNumber(r - 1);
        AxisShift->SetCells(1, r, FlagText(s.AxisShiftOn));
        for (int a = 0; a < 3; ++a) SetFloatCell(*AxisShift, 2 + a, r, s.GetAxisShift(Axes[a]));
    }
    Shown = true;
}

void NonCoaxialPage::Apply(TOptSystem& sys) {
    if (!Shown) return;
    const int n = sys.GetSurfaceCount();
    auto each = [&](auto&& store) {
        for (int r = 1; r <= n + 2; ++r) store(sys.SurfaceByNumber(r - 1), r);
    };
    // Only surfaces 1..N carry a derived decentring direction.
    auto direction = [&](TOpticalSurface& s, int r) {
        if (r >= 2 && r <= n + 1) UpdateDecenterDirection(s);
    };

    each([&](TOpticalSurface& s, int r) { s.DecenterOn = ParseFlag(CellString(*Decenter, 1, r)); });
    each([&](TOpticalSurface& s, int r) {
        s.DecenterTilt = CellNumber(*Decenter, 2, r, s.DecenterTilt);
        direction(s, r);
    });
    each([&](TOpticalSurface& s, int r) {
        s.DecenterAzimuth = CellNumber(*Decenter, 3, r, s.DecenterAzimuth);
        direction(s, r);
    });
    for (int a = 0; a < 3; ++a)
        each([&](TOpticalSurface& s, int r) { s.SetDecenterShift(Axes[a], CellNumber(*Decenter, 4 + a, r, s.GetDecenterShift(Axes[a]))); });

    each([&](TOpticalSurface& s, int r) { s.AxisShiftOn = ParseFlag(CellString(*AxisShift, 1, r)); });
    for (int a = 0; a < 3; ++a)
        each([&](TOpticalSurface& s, int r) { s.SetAxisShift(Axes[a], CellNumber(*AxisShift, 2 + a, r, s.GetAxisShift(Axes[a]))); });

    each([&](TOpticalSurface& s, int r) { s.AxisRotationOn = ParseFlag(CellString(*AxisRotation, 1, r)); });
    each([&](TOpticalSurface& s, int r) {
        s.AxisRotationTilt = CellNumber(*AxisRotation, 2, r, s.AxisRotationTilt);
        UpdateAxisRotationMatrix(s);
    });
    each([&](TOpticalSurface& s, int r) {
        s.AxisRotationAzimuth = CellNumber(*AxisRotation, 3, r, s.AxisRotationAzimuth);
        UpdateAxisRotationMatrix(s);
    });
}

void NonCoaxialPage::DoubleClick(StringGrid* grid) {
    if (grid->Col() != 1) return;
    const int r = grid->Row();
    grid->SetCells(1, r, ToggledFlag(CellString(*grid, 1, r)));
    MarkEdited();
}

void UpdateNonCoaxial(TOptSystem& sys) { sys.NonCoaxial = sys.HasNonCoaxialSurface() ? 1 : 0; }

}  // namespace velm
