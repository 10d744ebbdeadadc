#pragma once

namespace velm {

class TSpotForm;

// Calls from the correction and spot optimisation windows into other windows, each
// skipped for a window that is not there.

// "曲率表示", "データ確定", "近軸追跡" and "曲率半径表示" of the united data view.
void EditorsShowCurvatures();
void EditorsApply();
void EditorsParaxialTrace();
void EditorsShowRadii();

// "表示" of the longitudinal-aberration bending window.
void LongitudinalBendingShow();

// The spot diagram window, or null.
TSpotForm* SpotDiagramWindow();

// "最初のデータに戻る" and "現在のデータを最初のデータとする" of the correction window.
void CorrectionBackToFirstData();
void CorrectionTakeCurrentAsFirst();

}  // namespace velm
