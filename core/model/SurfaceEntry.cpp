/*
 * Converts the text entries of a surface editor into surface fields and back. It also derives the
 * cached values that go with degree entries: the decenter direction, the axis rotation matrix, and
 * the sine and cosine of the tilts.
 */
#include "model/SurfaceEntry.h"

#include <cmath>

#include "model/MathHelpers.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"
#include "platform/Parse.h"

namespace velm {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    // A field of only blanks and tabs trims to the empty string.
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Below this a derived direction component is taken as exactly zero, so that
// right angles give clean axes.
constexpr Real SnapLimit = 1e-7L;

Real Snapped(Real v) { return std::fabs(v) < SnapLimit ? 0 : v; }

}  // namespace

std::string FlagText(uint8_t flag) { return flag == 1 ? "True" : "False"; }

uint8_t ParseFlag(const std::string& text) {
    const std::string t = Trimmed(text);
    // Any other text, including "TRUE", parses as off.
    return (t == "True" || t == "true") ? 1 : 0;
}

// Only an exact "False" toggles to "True"; anything else, including blank text, gives "False".
std::string ToggledFlag(const std::string& text) { return Trimmed(text) == "False" ? "True" : "False"; }

const char* const ApertureShapeNames[4] = {"Round", "Rect", "Oval", "UpperOval"};

std::string ApertureShapeText(uint8_t shape) { return shape < 4 ? ApertureShapeNames[shape] : ""; }

uint8_t ParseApertureShape(const std::string& text) {
    const std::string t = Trimmed(text);
    for (uint8_t k = 0; k < 4; ++k)
        if (t == ApertureShapeNames[k]) return k;
    // Unknown names parse as Round, while NextApertureShape reports them as nullopt.
    return ShapeRound;
}

std::optional<std::string> NextApertureShape(const std::string& text) {
    const std::string t = Trimmed(text);
    for (int k = 0; k < 4; ++k)
        if (t == ApertureShapeNames[k]) return std::string(ApertureShapeNames[(k + 1) % 4]);
    return std::nullopt;
}

uint8_t ParseRangedInt(const std::string& text, int maxValue) {
    const long long v = StrToInt(text);
    if (v < 0 || v > maxValue) throw ERangeError();
    return static_cast<uint8_t>(v);
}

Vec3 DirectionFromTiltAzimuth(Real tiltDegrees, Real azimuthDegrees) {
    const Real t = DegToRad(tiltDegrees), phi = DegToRad(azimuthDegrees);
    // Tilt is measured from the x axis, and azimuth turns from y toward z; a tilt of 0 gives (1,
    // 0, 0) for any azimuth.
    return {std::cos(t), std::sin(t) * std::cos(phi), std::sin(t) * std::sin(phi)};
}

void UpdateDecenterDirection(TOpticalSurface& s) {
    const Vec3 d = DirectionFromTiltAzimuth(s.DecenterTilt, s.DecenterAzimuth);
    // With a tilt of 90 and an azimuth of 90, the cosines come out as tiny nonzero values, and
    // snapping turns them into the clean axis (0, 0, 1).
    s.DecenterDirection = {Snapped(d.x), Snapped(d.y), Snapped(d.z)};
}

void UpdateAxisRotationMatrix(TOpticalSurface& s) {
    // Unlike the decenter direction, this direction is not snapped.
    s.RotationMatrix = MatrixFromDirection(DirectionFromTiltAzimuth(s.AxisRotationTilt, s.AxisRotationAzimuth));
}

void SetCylinderTilt(TOpticalSurface& s, Real degrees) {
    s.CylinderTilt = degrees;
    s.CylinderTiltSin = std::sin(DegToRad(degrees));
    s.CylinderTiltCos = std::cos(DegToRad(degrees));
}

void SetFreeformTilt(TOpticalSurface& s, Real degrees) {
    s.FreeformTilt = degrees;
    s.FreeformTiltSin = std::sin(DegToRad(degrees));
    s.FreeformTiltCos = std::cos(DegToRad(degrees));
}

void SetApertureTilt(TOpticalSurface& s, Real degrees) {
    // The degrees are not stored. They are read back from the sine alone, so only angles within
    // -90..90 return as entered; 120, for example, reads back as 60.
    s.ApertureTiltSin = std::sin(DegToRad(degrees));
    s.ApertureTiltCos = std::cos(DegToRad(degrees));
}

Real ApertureTiltDegrees(const TOpticalSurface& s) { return RadToDeg(ArcSin(s.ApertureTiltSin)); }

}  // namespace velm
