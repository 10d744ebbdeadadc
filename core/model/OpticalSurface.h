#pragma once
#include <cstdint>

#include "model/Vec3.h"
#include "platform/Real.h"

namespace velm {

class BinaryReader;
class BinaryWriter;
class TextReader;
class TextWriter;

// Aperture shapes (開口形).
enum ApertureShapeKind : uint8_t { ShapeRound = 0, ShapeRect = 1, ShapeOval = 2, ShapeUpperOval = 3 };

constexpr Real FlatRadius = 1e4000L;   // radius of a plane surface, shown "FLAT"
constexpr int MaxTerms = 32;            // aspheric and arbitrary-order term slots
constexpr int ProfilePoints = 31;
constexpr int RimPointCount = 64;

// One optical surface: curvature, aperture, aspheric, arbitrary-order, cylinder,
// Fresnel, decentring and aperture data, per-line paraxial powers, and the
// outline tables the drawings fill. Arrays marked [1..n] are indexed from 1
// (slot 0 unused) so that the code reads like the optics it implements.
class TOpticalSurface {
public:
    Real Curvature;
    Real Radius;
    Real Diameter;
    Real PowerM[10];  // by line index
    Real PowerS[10];
    Real Conic;
    Real AxisRotationTilt;
    Real AxisRotationAzimuth;
    Real DecenterTilt;
    Real DecenterAzimuth;
    Matrix3 RotationMatrix;
    Vec3 AxisShift;
    Vec3 DecenterDirection;
    Vec3 DecenterShift;
    uint8_t AsphericTermCount;
    Real AsphericCoef[MaxTerms + 1];  // [1..32]
    uint8_t FreeformTermCount;
    Real FreeformCoef[MaxTerms + 1];  // [1..32]
    Real FreeformTilt;
    Real FreeformTiltSin, FreeformTiltCos;
    Real FreeformYPower[MaxTerms + 1];  // [1..32]
    Real FreeformZPower[MaxTerms + 1];  // [1..32]
    Real CylinderCurvature;
    Real CylinderTilt;
    Real CylinderTiltSin, CylinderTiltCos;
    uint8_t ApertureShape;
    Real CentralObscuration;
    Real ApertureHeight;
    Real ApertureWidth;
    Real ApertureShiftY, ApertureShiftZ;
    Real ApertureTiltSin, ApertureTiltCos;
    Real FresnelZeroZone;
    Real FresnelPitch;
    Real FresnelOffset;
    uint8_t AxisRotationOn;
    uint8_t AxisShiftOn;
    uint8_t DecenterOn;
    uint8_t FresnelKind;
    uint8_t AsphericKind;
    uint8_t FreeformOn;
    uint8_t ConicOn;
    uint8_t CylinderKind;
    uint8_t ApertureOn;
    uint8_t SpareByte;
    uint8_t TraceMethod;

    // Outline tables of the drawings: working storage only (not stored, not copied, not cleared).
    IntPoint3 ViewProfileY[ProfilePoints + 1];  // [1..31]
    IntPoint3 ViewProfileZ[ProfilePoints + 1];
    IntPoint3 ViewRimPoints[RimPointCount + 1];  // [1..64]
    Vec3 ProfileY[ProfilePoints + 1];
    Vec3 ProfileZ[ProfilePoints + 1];
    Vec3 RimPoints[RimPointCount + 1];

    TOpticalSurface();

    void Clear();
    void Assign(const TOpticalSurface& source);

    void LoadBinary(BinaryReader& in);
    void SaveBinary(BinaryWriter& out) const;
    void LoadText(TextReader& in);
    void SaveText(TextWriter& out) const;

    // Per-line accessors (line 0..9; not range-checked, as every per-line loop is bounded by LastLine).
    Real GetPowerM(int line) const { return PowerM[line]; }
    void SetPowerM(int line, Real v) { PowerM[line] = v; }
    Real GetPowerS(int line) const { return PowerS[line]; }
    void SetPowerS(int line, Real v) { PowerS[line] = v; }

    // Range-checked accessors.
    Real GetRotation(int row, int col) const;
    void SetRotation(int row, int col, Real v);
    Real GetAxisShift(char axis) const { return AxisShift[axis]; }
    void SetAxisShift(char axis, Real v) { AxisShift[axis] = v; }
    Real GetDecenterDirection(char axis) const { return DecenterDirection[axis]; }
    void SetDecenterDirection(char axis, Real v) { DecenterDirection[axis] = v; }
    Real GetDecenterShift(char axis) const { return DecenterShift[axis]; }
    void SetDecenterShift(char axis, Real v) { DecenterShift[axis] = v; }
    Real GetAsphericCoef(int k) const;
    void SetAsphericCoef(int k, Real v);
    Real GetFreeformCoef(int k) const;
    void SetFreeformCoef(int k, Real v);
    Real GetFreeformYPower(int k) const;
    void SetFreeformYPower(int k, Real v);
    Real GetFreeformZPower(int k) const;
    void SetFreeformZPower(int k, Real v);

    // Outline accessors: index 1..31 (profiles) or 1..64 (rim), axis 'X'..'Z'.
    Real GetProfileY(int i, char axis) const;
    void SetProfileY(int i, char axis, Real v);
    Real GetProfileZ(int i, char axis) const;
    void SetProfileZ(int i, char axis, Real v);
    Real GetRimPoint(int i, char axis) const;
    void SetRimPoint(int i, char axis, Real v);
    int32_t GetViewProfileY(int i, char axis) const;
    void SetViewProfileY(int i, char axis, int32_t v);
    int32_t GetViewProfileZ(int i, char axis) const;
    void SetViewProfileZ(int i, char axis, int32_t v);
    int32_t GetViewRimPoint(int i, char axis) const;
    void SetViewRimPoint(int i, char axis, int32_t v);

    // Radius and curvature are two views of one quantity; editors keep them consistent.
    void SetRadiusValue(Real r);     // r >= 1e10 stores the flat radius and curvature 0
    void SetCurvatureValue(Real c);  // c = 0 stores the flat radius
    bool IsFlat() const { return Radius >= FlatRadius; }
};

}  // namespace velm
