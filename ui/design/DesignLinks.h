#pragma once

namespace velm {

// Calls from the design windows into other windows; each is skipped for a window that
// is not there.

// After a design window wrote CurrentSystem: the basic data editor shows curvatures and
// applies its grid ("曲率表示", "データ確定"), and with `trace` also runs "近軸追跡".
// Without the editor the main window's refresh runs instead.
void ConfirmThroughDataEditor(bool trace);

// The plan view redraws ("表示") and draws its rays ("光線表示").
void RedrawPlanViewWithRays();

// The least-squares correction window and the spot optimisation window.
bool CorrectionWindowExists();
void ShowCorrectionWindow();
bool SpotOptimisationWindowExists();
void ShowSpotOptimisationWindow();

}  // namespace velm
