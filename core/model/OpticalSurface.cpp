#include "model/OpticalSurface.h"

#include "platform/Errors.h"

namespace velm {

namespace {
void CheckTerm(int k) {
    if (k < 1 || k > MaxTerms) throw ERangeError();
}
void CheckProfile(int i) {
    if (i < 1 || i > ProfilePoints) throw ERangeError();
}
void CheckRim(int i) {
    if (i < 1 || i > RimPointCount) throw ERangeError();
}
}  // namespace

TOpticalSurface::TOpticalSurface() { Clear(); }

void TOpticalSurface::Clear() {
    Curvature = 0;
    Radius = FlatRadius;
    Diameter = 1.0L;
    for (int i = 0; i < 10; ++i) PowerM[i] = PowerS[i] = 0;
    Conic = 1.0L;
    AxisRotationTilt = AxisRotationAzimuth = 0;
    DecenterTilt = DecenterAzimuth = 0;
    RotationMatrix = Matrix3{};
    AxisShift = DecenterDirection = DecenterShift = Vec3{};
    AsphericTermCount = 0;
    FreeformTermCount = 0;
    for (int k = 0; k <= MaxTerms; ++k) {
        AsphericCoef[k] = FreeformCoef[k] = FreeformYPower[k] = FreeformZPower[k] = 0;
    }
    FreeformTilt = 0;
    FreeformTiltSin = 0;
    FreeformTiltCos = 1.0L;
    CylinderCurvature = 0;
    CylinderTilt = 0;
    CylinderTiltSin = 0;
    CylinderTiltCos = 1.0L;
    ApertureShape = ShapeRound;
    CentralObscuration = 0;
    ApertureHeight = ApertureWidth = 0;
    ApertureShiftY = ApertureShiftZ = 0;
    ApertureTiltSin = 0;
    ApertureTiltCos = 1.0L;
    FresnelZeroZone = FresnelPitch = FresnelOffset = 0;
    AxisRotationOn = AxisShiftOn = DecenterOn = 0;
    FresnelKind = AsphericKind = FreeformOn = ConicOn = CylinderKind = 0;
    ApertureOn = SpareByte = TraceMethod = 0;
}

void TOpticalSurface::Assign(const TOpticalSurface& s) {
    Curvature = s.Curvature;
    Radius = s.Radius;
    Diameter = s.Diameter;
    for (int i = 0; i < 10; ++i) {
        PowerM[i] = s.PowerM[i];
        PowerS[i] = s.PowerS[i];
    }
    Conic = s.Conic;
    AxisRotationTilt = s.AxisRotationTilt;
    AxisRotationAzimuth = s.AxisRotationAzimuth;
    DecenterTilt = s.DecenterTilt;
    DecenterAzimuth = s.DecenterAzimuth;
    RotationMatrix = s.RotationMatrix;
    AxisShift = s.AxisShift;
    DecenterDirection = s.DecenterDirection;
    DecenterShift = s.DecenterShift;
    AsphericTermCount = s.AsphericTermCount;
    FreeformTermCount = s.FreeformTermCount;
    for (int k = 0; k <= MaxTerms; ++k) {
        AsphericCoef[k] = s.AsphericCoef[k];
        FreeformCoef[k] = s.FreeformCoef[k];
        FreeformYPower[k] = s.FreeformYPower[k];
        FreeformZPower[k] = s.FreeformZPower[k];
    }
    FreeformTilt = s.FreeformTilt;
    FreeformTiltSin = s.FreeformTiltSin;
    FreeformTiltCos = s.FreeformTiltCos;
    CylinderCurvature = s.CylinderCurvature;
    CylinderTilt = s.CylinderTilt;
    CylinderTiltSin = s.CylinderTiltSin;
    CylinderTiltCos = s.CylinderTiltCos;
    ApertureShape = s.ApertureShape;
    CentralObscuration = s.CentralObscuration;
    ApertureHeight = s.ApertureHeight;
    ApertureWidth = s.ApertureWidth;
    ApertureShiftY = s.ApertureShiftY;
    ApertureShiftZ = s.ApertureShiftZ;
    ApertureTiltSin = s.ApertureTiltSin;
    ApertureTiltCos = s.ApertureTiltCos;
    FresnelZeroZone = s.FresnelZeroZone;
    FresnelPitch = s.FresnelPitch;
    FresnelOffset = s.FresnelOffset;
    AxisRotationOn = s.AxisRotationOn;
    AxisShiftOn = s.AxisShiftOn;
    DecenterOn = s.DecenterOn;
    FresnelKind = s.FresnelKind;
    AsphericKind = s.AsphericKind;
    FreeformOn = s.FreeformOn;
    ConicOn = s.ConicOn;
    CylinderKind = s.CylinderKind;
    ApertureOn = s.ApertureOn;
    SpareByte = s.SpareByte;
    TraceMethod = s.TraceMethod;
}

Real TOpticalSurface::GetRotation(int row, int col) const {
    if (row < 1 || row > 3 || col < 1 || col > 3) throw ERangeError();
    return RotationMatrix.m[row - 1][col - 1];
}
void TOpticalSurface::SetRotation(int row, int col, Real v) {
    if (row < 1 || row > 3 || col < 1 || col > 3) throw ERangeError();
    RotationMatrix.m[row - 1][col - 1] = v;
}

Real TOpticalSurface::GetAsphericCoef(int k) const { CheckTerm(k); return AsphericCoef[k]; }
void TOpticalSurface::SetAsphericCoef(int k, Real v) { CheckTerm(k); AsphericCoef[k] = v; }
Real TOpticalSurface::GetFreeformCoef(int k) const { CheckTerm(k); return FreeformCoef[k]; }
void TOpticalSurface::SetFreeformCoef(int k, Real v) { CheckTerm(k); FreeformCoef[k] = v; }
Real TOpticalSurface::GetFreeformYPower(int k) const { CheckTerm(k); return FreeformYPower[k]; }
void TOpticalSurface::SetFreeformYPower(int k, Real v) { CheckTerm(k); FreeformYPower[k] = v; }
Real TOpticalSurface::GetFreeformZPower(int k) const { CheckTerm(k); return FreeformZPower[k]; }
void TOpticalSurface::SetFreeformZPower(int k, Real v) { CheckTerm(k); FreeformZPower[k] = v; }

Real TOpticalSurface::GetProfileY(int i, char a) const { CheckProfile(i); return ProfileY[i][a]; }
void TOpticalSurface::SetProfileY(int i, char a, Real v) { CheckProfile(i); ProfileY[i][a] = v; }
Real TOpticalSurface::GetProfileZ(int i, char a) const { CheckProfile(i); return ProfileZ[i][a]; }
void TOpticalSurface::SetProfileZ(int i, char a, Real v) { CheckProfile(i); ProfileZ[i][a] = v; }
Real TOpticalSurface::GetRimPoint(int i, char a) const { CheckRim(i); return RimPoints[i][a]; }
void TOpticalSurface::SetRimPoint(int i, char a, Real v) { CheckRim(i); RimPoints[i][a] = v; }
int32_t TOpticalSurface::GetViewProfileY(int i, char a) const { CheckProfile(i); return ViewProfileY[i][a]; }
void TOpticalSurface::SetViewProfileY(int i, char a, int32_t v) { CheckProfile(i); ViewProfileY[i][a] = v; }
int32_t TOpticalSurface::GetViewProfileZ(int i, char a) const { CheckProfile(i); return ViewProfileZ[i][a]; }
void TOpticalSurface::SetViewProfileZ(int i, char a, int32_t v) { CheckProfile(i); ViewProfileZ[i][a] = v; }
int32_t TOpticalSurface::GetViewRimPoint(int i, char a) const { CheckRim(i); return ViewRimPoints[i][a]; }
void TOpticalSurface::SetViewRimPoint(int i, char a, int32_t v) { CheckRim(i); ViewRimPoints[i][a] = v; }

void TOpticalSurface::SetRadiusValue(Real r) {
    if (r > 1e10L) {
        Radius = FlatRadius;
        Curvature = 0;
    } else {
        Radius = r;
        Curvature = 1.0L / r;
    }
}

void TOpticalSurface::SetCurvatureValue(Real c) {
    if (c != 0) {
        Curvature = c;
        Radius = 1.0L / c;
    } else {
        Curvature = 0;
        Radius = FlatRadius;
    }
}

}  // namespace velm
