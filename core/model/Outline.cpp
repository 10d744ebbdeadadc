/*
 * Builds the drawing geometry of a system in two stages. BuildOutline samples each surface in its
 * own frame: 64 rim points and two 31-point profiles, each point stored as (sag, y, z), with the
 * optical axis along x. BuildLayout rebuilds every outline, stacks the surfaces along the axis by
 * thickness, and then applies axis shifts and rotations to each flagged surface and all surfaces
 * behind it. ScaleLayout truncates the model points into the integer view arrays, and RotateView,
 * FlipViewDepth and ShiftView then change those view arrays in place, so they must come after
 * ScaleLayout, which overwrites them.
 */
#include "model/Outline.h"

#include <cmath>

#include "model/MathHelpers.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"

namespace velm {

namespace {

// Only Fresnel kinds 1 and 2 get the limited profile and the rim drop; every other kind is drawn
// as the plain surface.
bool IsFresnelDrawn(const TOpticalSurface& s) { return s.FresnelKind == 1 || s.FresnelKind == 2; }

// Profile sag of a Fresnel lens: the central zone, then a flat plate at the level of the
// zone edge (or at the vertex plane when the zone edge lies behind it).
Real FresnelLimitedSag(const TOpticalSurface& s, Real u, bool meridional) {
    // The meridional profile samples along y with z = 0 and the sagittal one along z with y = 0.
    const Real plain = meridional ? SurfaceSag(s, u, 0) : SurfaceSag(s, 0, u);
    if (!IsFresnelDrawn(s) || std::fabs(u) < std::fabs(s.FresnelZeroZone)) return plain;
    // The plate level is always taken from the meridional sag at the zone edge, even for the
    // sagittal profile.
    const Real v = SurfaceSag(s, s.FresnelZeroZone, 0);
    // For example, a zone-edge sag of -0.3 puts the plate at -0.3, while a zone-edge sag of 0.2
    // puts it at 0.
    return v <= 0 ? v : 0;
}

void BuildRoundOutline(TOpticalSurface& s) {
    const Real r = s.Diameter / 2;
    // The 31 profile points run from +r down to r - 30 step = -r, so for D = 20 the samples are u
    // = 10, 9.33, ..., 0 (i = 16), ..., -10.
    const Real step = s.Diameter / 30;
    for (int i = 1; i <= RimPointCount; ++i) {
        // The 64 rim angles are spaced by pi/32 and end at 63 pi/32, so the first point is not
        // repeated at the end.
        const Real t = (i - 1) * Pi / 32;
        const Real y = r * std::cos(t), z = r * std::sin(t);
        s.RimPoints[i] = {SurfaceSag(s, y, z), y, z};
    }
    for (int i = 1; i <= ProfilePoints; ++i) {
        const Real u = r - (i - 1) * step;
        s.ProfileY[i] = {FresnelLimitedSag(s, u, true), u, 0};
        s.ProfileZ[i] = {FresnelLimitedSag(s, u, false), 0, u};
    }
}

// Y of the ellipse with semi-axes h (Y) and w (Z) at Z; the radicand is clamped at the two
// ends, where rounding can make it slightly negative.
Real OvalHeight(Real h, Real w, Real z) {
    // This is y = h sqrt(1 - z^2 / w^2), from the ellipse equation y^2/h^2 + z^2/w^2 = 1.
    const Real radicand = h * h - z * z * h * h / (w * w);
    return std::sqrt(radicand > 0 ? radicand : 0);
}

void BuildApertureOutline(TOpticalSurface& s) {
    const Real H = s.ApertureHeight, W = s.ApertureWidth;
    const Real h = H / 2, w = W / 2;
    auto rim = [&s](int i, Real y, Real z) { s.RimPoints[i] = {SurfaceSag(s, y, z), y, z}; };

    if (s.ApertureShape == ShapeRect) {
        // Each side takes 16 points and stops one step short of the next corner, which then opens
        // the next side. With H = 16, the first side runs y = 8, 7, ..., -7 at z = w.
        for (int i = 1; i <= 16; ++i) rim(i, h - (i - 1) * H / 16, w);
        for (int i = 17; i <= 32; ++i) rim(i, -h, w - (i - 17) * W / 16);
        for (int i = 33; i <= 48; ++i) rim(i, -h + (i - 33) * H / 16, -w);
        for (int i = 49; i <= 64; ++i) rim(i, h, -w + (i - 49) * W / 16);
    } else {  // Oval and UpperOval share the upper half of the ellipse
        // The upper arc runs z = w down to -w + W/32 at +OvalHeight. The lower half runs back from
        // z = -w at -OvalHeight for Oval, or along the straight line y = 0 for UpperOval.
        for (int i = 1; i <= 32; ++i) {
            const Real z = w - (i - 1) * W / 32;
            rim(i, OvalHeight(h, w, z), z);
        }
        for (int i = 33; i <= 64; ++i) {
            const Real z = -w + (i - 33) * W / 32;
            rim(i, s.ApertureShape == ShapeOval ? -OvalHeight(h, w, z) : 0, z);
        }
    }

    if (s.ApertureShape == ShapeUpperOval) {
        // The meridional profile runs from the top down to the closing diameter and stays there.
        for (int i = 1; i <= ProfilePoints; ++i) {
            // Points 1..16 step by H/30 from h down to h - 15H/30 = 0, and points 17..31 repeat y
            // = 0. With H = 30 this gives 15, 14, ..., 0, 0, ... The profiles of this shape use
            // the plain sag, with no Fresnel limit.
            const Real y = i <= 16 ? h - (i - 1) * H / 30 : 0;
            s.ProfileY[i] = {SurfaceSag(s, y, 0), y, 0};
            const Real z = w - (i - 1) * W / 30;
            s.ProfileZ[i] = {SurfaceSag(s, 0, z), 0, z};
        }
    } else {
        for (int i = 1; i <= ProfilePoints; ++i) {
            // Both profiles run from +h to -h (or from +w to -w) in 30 equal steps.
            const Real y = h - (i - 1) * H / 30;
            s.ProfileY[i] = {FresnelLimitedSag(s, y, true), y, 0};
            const Real z = w - (i - 1) * W / 30;
            s.ProfileZ[i] = {FresnelLimitedSag(s, z, false), 0, z};
        }
    }

    // Shift and turn the aperture within its plane; the sag stays where it was computed.
    const Real sn = s.ApertureTiltSin, cs = s.ApertureTiltCos;
    // Each point is shifted first and then rotated about the local origin, so the shift is turned
    // along with the tilt. Only y and z change.
    auto move = [&](Vec3& p) {
        const Real y = p.y + s.ApertureShiftY, z = p.z + s.ApertureShiftZ;
        p.y = y * cs - z * sn;
        p.z = y * sn + z * cs;
    };
    // Only non-round apertures are moved like this; the round outline is never shifted or tilted
    // here.
    for (int i = 1; i <= RimPointCount; ++i) move(s.RimPoints[i]);
    for (int i = 1; i <= ProfilePoints; ++i) {
        move(s.ProfileY[i]);
        move(s.ProfileZ[i]);
    }
}

template <class F>
void ForEachOutlinePoint(TOpticalSurface& s, F&& f) {
    for (int i = 1; i <= RimPointCount; ++i) f(s.RimPoints[i]);
    for (int i = 1; i <= ProfilePoints; ++i) {
        f(s.ProfileY[i]);
        f(s.ProfileZ[i]);
    }
}

template <class F>
void ForEachViewPoint(TOpticalSurface& s, F&& f) {
    for (int i = 1; i <= RimPointCount; ++i) f(s.ViewRimPoints[i]);
    for (int i = 1; i <= ProfilePoints; ++i) {
        f(s.ViewProfileY[i]);
        f(s.ViewProfileZ[i]);
    }
}

// Only shapes 1, 2 and 3 count as non-round; 0 and any other value fall back to the round outline.
bool IsNonRoundShape(uint8_t shape) {
    return shape == ShapeRect || shape == ShapeOval || shape == ShapeUpperOval;
}

}  // namespace

void BuildOutline(TOpticalSurface& s) {
    // A surface flagged as non-round whose shape is Round (or unknown) is drawn round.
    if (s.ApertureOn == 1 && IsNonRoundShape(s.ApertureShape))
        BuildApertureOutline(s);
    else
        BuildRoundOutline(s);

    if (s.DecenterOn == 1) {
        const Matrix3 d = MatrixFromDirection(s.DecenterDirection);
        ForEachOutlinePoint(s, [&](Vec3& p) {
            MatrixRotate(p, d, true);
            p += s.DecenterShift;
        });
    }
}

void MatrixRotate(Real& x, Real& y, Real& z, Matrix3 m, bool transposed) {
    // The copy v is taken before any output is written, so y and z are not computed from an x that
    // has already been overwritten.
    const Vec3 v{x, y, z};
    const Vec3 r = transposed ? m.TransposeTimes(v) : m * v;
    x = r.x;
    y = r.y;
    z = r.z;
}

void MatrixRotate(Vec3& v, const Matrix3& m, bool transposed) { MatrixRotate(v.x, v.y, v.z, m, transposed); }

void BuildLayout(TOptSystem& sys) {
    const int n = sys.GetSurfaceCount();
    // Index N + 1 stands for the image surface, so the shift and rotation loops can treat it as
    // one more surface.
    auto surface = [&sys, n](int i) -> TOpticalSurface& {
        return i == n + 1 ? sys.ImageSurface() : sys.Surface(i);
    };

    // Every call starts again from the local outlines, so calling BuildLayout twice does not stack
    // the positions, shifts or rotations.
    ForEachDrawnSurface(sys, [](TOpticalSurface& s) { BuildOutline(s); });

    // Axial placement; the rim of a Fresnel lens drops to the level of its flat plate.
    Real position = 0;
    for (int i = 1; i <= n; ++i) {
        TOpticalSurface& s = sys.Surface(i);
        // Medium i is the gap after surface i, so with thicknesses 5 and 3 the surfaces sit at 0,
        // 5 and 8.
        if (i > 1) position += sys.Medium(i - 1).Thickness;
        Real drop = 0;
        if (IsFresnelDrawn(s)) {
            const Real edge = std::fabs(s.ProfileY[1].y);
            const Real zoneSag = SurfaceSag(s, s.FresnelZeroZone, 0);
            const Real edgeSag = SurfaceSag(s, edge, 0);
            // Example: with edgeSag = 1.5 and zoneSag = -0.5 the drop is 2.0, so the rim sits near
            // position - 0.5, at the same plate level FresnelLimitedSag gives. With zoneSag >= 0
            // the drop is edgeSag, so the rim sits at the vertex plane.
            drop = zoneSag < 0 ? edgeSag - zoneSag : edgeSag;
        }
        for (int j = 1; j <= ProfilePoints; ++j) {
            s.ProfileY[j].x += position;
            s.ProfileZ[j].x += position;
        }
        // Only the rim is dropped; the profiles already carry the limited sag.
        for (int j = 1; j <= RimPointCount; ++j) s.RimPoints[j].x += position - drop;
    }
    // The image lies BackFocus[0] behind surface N. The thickness of medium N is never added,
    // because the loop stops at N.
    const Real imagePosition = position + sys.BackFocus[0];
    ForEachOutlinePoint(sys.ImageSurface(), [&](Vec3& p) { p.x += imagePosition; });

    // An axis shift moves its surface and everything behind it.
    for (int i = 1; i <= n + 1; ++i) {
        const TOpticalSurface& s = surface(i);
        if (s.AxisShiftOn != 1) continue;
        const Vec3 shift = s.AxisShift;
        // Shifts add up: if surfaces 2 and 4 are both shifted, surfaces 4 to N + 1 receive both
        // shifts.
        for (int j = i; j <= n + 1; ++j) ForEachOutlinePoint(surface(j), [&](Vec3& p) { p += shift; });
    }

    // An axis rotation turns its surface and everything behind it about the surface's
    // section centre; the last joint is turned first so that the rotations chain.
    for (int i = n + 1; i >= 1; --i) {
        const TOpticalSurface& s = surface(i);
        if (s.AxisRotationOn != 1) continue;
        // Point 16 of the meridional profile is its middle sample (u = 0 before any aperture shift
        // or decenter).
        const Vec3 pivot = s.ProfileY[16];
        const Matrix3 r = s.RotationMatrix;
        for (int j = i; j <= n + 1; ++j) {
            ForEachOutlinePoint(surface(j), [&](Vec3& p) {
                Vec3 v = p - pivot;
                MatrixRotate(v, r, true);
                p = v + pivot;
            });
        }
    }
}

void ScaleLayout(TOptSystem& sys, Real scale) {
    // The view arrays are replaced outright, so any earlier view rotation, flip or shift is lost.
    auto scaled = [scale](const Vec3& p) { return TruncPoint(scale * p.x, scale * p.y, scale * p.z); };
    ForEachDrawnSurface(sys, [&](TOpticalSurface& s) {
        for (int i = 1; i <= RimPointCount; ++i) s.ViewRimPoints[i] = scaled(s.RimPoints[i]);
        for (int i = 1; i <= ProfilePoints; ++i) {
            s.ViewProfileY[i] = scaled(s.ProfileY[i]);
            s.ViewProfileZ[i] = scaled(s.ProfileZ[i]);
        }
    });
}

// At zero angles this is the identity. With only ax = pi/2 it maps (0, 1, 0) to (0, 0, 1) through
// m[1][1] = 0 and m[2][1] = 1.
Matrix3 ViewRotationMatrix(Real ax, Real ay, Real az) {
    const Real sx = std::sin(ax), cx = std::cos(ax);
    const Real sy = std::sin(ay), cy = std::cos(ay);
    const Real sz = std::sin(az), cz = std::cos(az);
    Matrix3 m;
    m.m[0][0] = cy * cz - sx * sy * sz;
    m.m[0][1] = -cx * sz;
    m.m[0][2] = sy * cz + sx * cy * sz;
    m.m[1][0] = cy * sz + sx * sy * cz;
    m.m[1][1] = cx * cz;
    m.m[1][2] = sy * sz - sx * cy * cz;
    m.m[2][0] = -cx * sy;
    m.m[2][1] = sx;
    m.m[2][2] = cx * cy;
    return m;
}

IntPoint3 RotateIntPoint(const IntPoint3& p, const Matrix3& m) {
    // The products are formed in Real, so large coordinates cannot overflow int32 before the
    // truncation.
    const Real x = p.x, y = p.y, z = p.z;
    return TruncPoint(m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z,
                      m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z,
                      m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z);
}

IntPoint3 RotateIntPointTransposed(const IntPoint3& p, const Matrix3& m) {
    const Real x = p.x, y = p.y, z = p.z;
    // This multiplies by the columns of m instead of its rows.
    return TruncPoint(m.m[0][0] * x + m.m[1][0] * y + m.m[2][0] * z,
                      m.m[0][1] * x + m.m[1][1] * y + m.m[2][1] * z,
                      m.m[0][2] * x + m.m[1][2] * y + m.m[2][2] * z);
}

void RotateView(TOptSystem& sys, Real ax, Real ay, Real az) {
    const Matrix3 m = ViewRotationMatrix(ax, ay, az);
    ForEachDrawnSurface(sys, [&](TOpticalSurface& s) {
        // Each call truncates again, so a rotation followed by its inverse need not return exactly
        // the same integer points.
        ForEachViewPoint(s, [&](IntPoint3& p) { p = RotateIntPoint(p, m); });
    });
}

void FlipViewDepth(TOptSystem& sys) {
    // -INT32_MIN does not exist; it cannot come out of a truncation either, but stay checked.
    ForEachDrawnSurface(sys, [](TOpticalSurface& s) {
        ForEachViewPoint(s, [](IntPoint3& p) { p.z = SubInt32(0, p.z); });
    });
}

void ShiftView(TOptSystem& sys, int32_t dx, int32_t dy, int32_t dz) {
    const IntPoint3 d{dx, dy, dz};
    ForEachDrawnSurface(sys, [&](TOpticalSurface& s) {
        ForEachViewPoint(s, [&](IntPoint3& p) { p = AddPoints(p, d); });
    });
}

int32_t SubInt32(int32_t a, int32_t b) {
    int32_t r;
    // The builtin stores the wrapped difference and reports the overflow. For example, SubInt32(0,
    // INT32_MIN) throws.
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

IntPoint3 AddPoints(const IntPoint3& a, const IntPoint3& b) {
    // The braced list is evaluated left to right, so x is checked first, then y, then z.
    return {AddInt32(a.x, b.x), AddInt32(a.y, b.y), AddInt32(a.z, b.z)};
}

IntPoint3 SubPoints(const IntPoint3& a, const IntPoint3& b) {
    return {SubInt32(a.x, b.x), SubInt32(a.y, b.y), SubInt32(a.z, b.z)};
}

IntPoint3 TruncPoint(Real x, Real y, Real z) { return {TruncToInt32(x), TruncToInt32(y), TruncToInt32(z)}; }

}  // namespace velm
