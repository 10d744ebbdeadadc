#include "editors/pages/FreeformPage.h"

#include "model/OptSystem.h"
#include "model/SurfaceEntry.h"
#include "widgets/StringGrid.h"

namespace velm {

namespace {
enum Column { ColOn = 1, ColMethod, ColTilt, ColTerms };
}

FreeformPage::FreeformPage(StringGrid* main, StringGrid* yPowers, StringGrid* zPowers, StringGrid* coefs)
    : Main(main), YPowers(yPowers), ZPowers(zPowers), Coefs(coefs) {
    grids_ = {main, yPowers, zPowers, coefs};
    SetupEditorGrid(*main, ColTerms + 1);
    SetHeadings(*main, {"判別", "追跡法", "傾角", "項数"});
    for (StringGrid* g : {yPowers, zPowers, coefs}) {
        SetupEditorGrid(*g, ShownTerms + 1);
        for (int k = 1; k <= ShownTerms; ++k) g->SetCells(k, 0, std::to_string(k) + " 項");
    }
}

void FreeformPage::Show(TOptSystem& sys) {
    MarkShown();
    for (StringGrid* g : grids_) g->ClearCells(0, g->ColCount() - 1, 1, g->RowCount() - 1);
    const int n = sys.GetSurfaceCount();
    for (int r = 1; r <= n; ++r) {
        const TOpticalSurface& s = sys.Surface(r);
        Main->SetCells(0, r, SurfaceRowLabel(r));
        Main->SetCells(ColOn, r, FlagText(s.FreeformOn));
        SetIntCell(*Main, ColMethod, r, s.TraceMethod);
        SetFloatCell(*Main, ColTilt, r, s.FreeformTilt);
        SetIntCell(*Main, ColTerms, r, s.FreeformTermCount);
        for (StringGrid* g : {YPowers, ZPowers, Coefs}) g->SetCells(0, r, std::to_string(r) + " 面");
        for (int k = 1; k <= ShownTerms; ++k) {
            SetFloatCell(*YPowers, k, r, s.GetFreeformYPower(k));
            SetFloatCell(*ZPowers, k, r, s.GetFreeformZPower(k));
            SetFloatCell(*Coefs, k, r, s.GetFreeformCoef(k));
        }
    }
    Shown = true;
}

void FreeformPage::Apply(TOptSystem& sys) {
    if (!Shown) return;
    const int n = sys.GetSurfaceCount();
    auto each = [&](auto&& store) {
        for (int r = 1; r <= n; ++r) store(sys.Surface(r), r);
    };
    each([&](TOpticalSurface& s, int r) { s.FreeformOn = ParseFlag(CellString(*Main, ColOn, r)); });
    each([&](TOpticalSurface& s, int r) { s.TraceMethod = CellRangedInt(*Main, ColMethod, r, MaxTraceMethod); });
    each([&](TOpticalSurface& s, int r) { SetFreeformTilt(s, CellNumber(*Main, ColTilt, r, s.FreeformTilt)); });
    each([&](TOpticalSurface& s, int r) { s.FreeformTermCount = CellRangedInt(*Main, ColTerms, r, MaxTermCount); });
    for (int k = 1; k <= ShownTerms; ++k)
        each([&](TOpticalSurface& s, int r) { s.SetFreeformYPower(k, CellNumber(*YPowers, k, r, s.GetFreeformYPower(k))); });
    for (int k = 1; k <= ShownTerms; ++k)
        each([&](TOpticalSurface& s, int r) { s.SetFreeformZPower(k, CellNumber(*ZPowers, k, r, s.GetFreeformZPower(k))); });
    for (int k = 1; k <= ShownTerms; ++k)
        each([&](TOpticalSurface& s, int r) { s.SetFreeformCoef(k, CellNumber(*Coefs, k, r, s.GetFreeformCoef(k))); });
}

void FreeformPage::DoubleClick(StringGrid* grid) {
    if (grid != Main || grid->Col() != ColOn) return;
    const int r = grid->Row();
    grid->SetCells(ColOn, r, ToggledFlag(CellString(*grid, ColOn, r)));
    MarkEdited();
}

}  // namespace velm
