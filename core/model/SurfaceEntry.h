#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "model/OpticalSurface.h"
#include "model/Vec3.h"

namespace velm {

// What the surface editors write into a surface besides plain numbers: flag
// cells, aperture shape words, ranged integers, and the values the trace reads
// that follow from typed angles. Shared by every editor page that shows them.

// Flag cells read "True" or "False". Apply takes "True" or "true" as set.
std::string FlagText(uint8_t flag);
uint8_t ParseFlag(const std::string& text);
// A double click: "False" becomes "True", anything else "False".
std::string ToggledFlag(const std::string& text);

// Aperture shapes: "Round" 0, "Rect" 1, "Oval" 2, "UpperOval" 3.
extern const char* const ApertureShapeNames[4];
// The word of a stored shape ("" for a code no editor writes).
std::string ApertureShapeText(uint8_t shape);
// An unrecognised word gives 0 ("Round").
uint8_t ParseApertureShape(const std::string& text);
// The next word of the cycle Round -> Rect -> Oval -> UpperOval -> Round;
// nothing for other text, which a double click leaves alone.
std::optional<std::string> NextApertureShape(const std::string& text);

// Largest values the integer cells accept.
constexpr int MaxAsphericKind = 2;  // 0 none, 1 even orders, 2 odd orders
constexpr int MaxTraceMethod = 3;
constexpr int MaxCylinderKind = 3;
constexpr int MaxFresnelKind = 3;
constexpr int MaxTermCount = MaxTerms;  // the coefficient arrays have 32 slots

// An integer cell: EConvertError when the text is not an integer, ERangeError
// when it lies outside 0..maxValue.
uint8_t ParseRangedInt(const std::string& text, int maxValue);

// Unit vector of a tilt t from the axis toward the azimuth phi (degrees):
// (cos t, sin t cos phi, sin t sin phi).
Vec3 DirectionFromTiltAzimuth(Real tiltDegrees, Real azimuthDegrees);

// DecenterDirection from DecenterTilt and DecenterAzimuth; components below
// 1e-7 in magnitude become exactly 0 (so 90 degrees gives (0, 1, 0)).
void UpdateDecenterDirection(TOpticalSurface& s);
// RotationMatrix from AxisRotationTilt and AxisRotationAzimuth through MatrixFromDirection.
void UpdateAxisRotationMatrix(TOpticalSurface& s);

// Typed tilts: the angle is kept in degrees and the trace reads its sine and cosine.
void SetCylinderTilt(TOpticalSurface& s, Real degrees);
void SetFreeformTilt(TOpticalSurface& s, Real degrees);
// The aperture keeps only the sine and cosine; it is shown as arcsin of the sine,
// so angles beyond 90 degrees come back folded (120 shows as 60).
void SetApertureTilt(TOpticalSurface& s, Real degrees);
Real ApertureTiltDegrees(const TOpticalSurface& s);

}  // namespace velm
