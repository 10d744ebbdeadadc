#pragma once
#include <string>

#include "platform/Real.h"

namespace velm {

// Values the editors and the paraxial window hand to other windows when those
// exist (each call is skipped for a window that is not there).

// The plan and wire-frame views take a typed object distance as their object point.
void GiveObjectDistanceToViews(Real objectDistance);
// The spot diagram's object-distance field (TSpotForm Edit3) takes the typed cell text.
void GiveObjectDistanceTextToSpot(const std::string& text);
// The spot diagram's image-plane field (TSpotForm Edit15) after a paraxial trace.
void GiveImageDistanceTextToSpot(const std::string& text);
// The glass window's target medium (the editors' current row - 1), and its "ガラス選択".
void SetGlassTargetMedium(int medium);
void ShowGlassWindow();

// "INFINITY" for an object at infinity, otherwise the number.
std::string ObjectDistanceText(Real objectDistance);

}  // namespace velm
