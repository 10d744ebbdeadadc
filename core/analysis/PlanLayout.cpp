#include "analysis/PlanLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/LayoutRays.h"
#include "model/MathHelpers.h"
#include "model/Outline.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"
#include "platform/FpGuard.h"

namespace velm {

PixelPoint PlanViewport::ToPixel(const IntPoint3& p) const {
    return {AddInt32(p.x, DisplayStart), SubInt32(CentreY, p.y)};
}

namespace {

const TOpticalSurface& DrawnSurface(const TOptSystem& sys, int i) {
    return i == sys.GetSurfaceCount() + 1 ? sys.ImageSurface() : sys.Surface(i);
}

// Section sag: a Fresnel lens is drawn as its central zone and a flat plate beyond it.
Real SectionSag(const TOpticalSurface& s, Real y, bool isImage) {
    if (isImage || s.FresnelKind == 0 || std::fabs(s.FresnelZeroZone) > std::fabs(y)) return SurfaceSag(s, y, 0);
    const Real v = SurfaceSag(s, s.FresnelZeroZone, 0);
    return v > 0 ? 0 : v;
}

// Every section point p of surface i becomes the integer rotation of (p - pivot) by m, plus pivot.
void TurnSection(IntPoint3* points, const IntPoint3& pivot, const Matrix3& m) {
    for (int j = 1; j <= ProfilePoints; ++j)
        points[j] = AddPoints(RotateIntPointTransposed(SubPoints(points[j], pivot), m), pivot);
}

}  // namespace

void ComputePlanSections(const TOptSystem& sys, Real mag, PlanSections& out) {
    const int n = sys.GetSurfaceCount();
    out.Count = n + 1;

    for (int i = 1; i <= n + 1; ++i) {
        const TOpticalSurface& s = DrawnSurface(sys, i);
        const Real r = s.Diameter / 2, step = s.Diameter / 30;
        for (int j = 1; j <= ProfilePoints; ++j) {
            const Real y = r - (j - 1) * step;
            const Real x = SectionSag(s, y, i == n + 1);
            out.SectionPoints[i][j] = {TruncToInt32(x * mag), TruncToInt32(y * mag), 0};
        }
    }

    // Axial offsets, summed in double precision.
    double sum = 0;
    out.SectionOffset[1] = {};
    for (int j = 2; j <= n; ++j) {
        sum += static_cast<double>(sys.Medium(j - 1).Thickness * mag);
        out.SectionOffset[j] = {TruncToInt32(sum), 0, 0};
    }
    sum += TruncToInt32(sys.BackFocus[0] * mag);
    out.SectionOffset[n + 1] = {TruncToInt32(sum), 0, 0};
    for (int i = 1; i <= n + 1; ++i)
        for (int j = 1; j <= ProfilePoints; ++j)
            out.SectionPoints[i][j] = AddPoints(out.SectionPoints[i][j], out.SectionOffset[i]);

    // Surface decentering: shift within the section, then turn about the section centre.
    for (int i = 1; i <= n + 1; ++i) {
        const TOpticalSurface& s = DrawnSurface(sys, i);
        if (s.DecenterOn != 1) continue;
        const IntPoint3 shift{TruncToInt32(s.DecenterShift.x * mag), TruncToInt32(s.DecenterShift.y * mag), 0};
        for (int j = 1; j <= ProfilePoints; ++j) out.SectionPoints[i][j] = AddPoints(out.SectionPoints[i][j], shift);
        TurnSection(out.SectionPoints[i], out.SectionPoints[i][16], MatrixFromDirection(s.DecenterDirection));
    }

    // Axis shifts move a surface and everything behind it.
    for (int i = 1; i <= n + 1; ++i) {
        const TOpticalSurface& s = DrawnSurface(sys, i);
        if (s.AxisShiftOn != 1) continue;
        const IntPoint3 shift = TruncPoint(s.AxisShift.x * mag, s.AxisShift.y * mag, s.AxisShift.z * mag);
        for (int k = i; k <= n + 1; ++k)
            for (int j = 1; j <= ProfilePoints; ++j) out.SectionPoints[k][j] = AddPoints(out.SectionPoints[k][j], shift);
    }

    // Axis rotations turn a surface and everything behind it about its section centre,
    // the last joint first.
    for (int i = n + 1; i >= 1; --i) {
        const TOpticalSurface& s = DrawnSurface(sys, i);
        if (s.AxisRotationOn != 1) continue;
        const IntPoint3 pivot = out.SectionPoints[i][16];
        for (int k = i; k <= n + 1; ++k) TurnSection(out.SectionPoints[k], pivot, s.RotationMatrix);
    }
}

void DrawPlan(const TOptSystem& sys, const PlanViewport& view, PlanSections& sections, Picture& picture) {
    const int n = sys.GetSurfaceCount();
    const Real mag = view.Magnification;
    ComputePlanSections(sys, mag, sections);

    picture.Clear(Colours::Gray);
    picture.Line(Colours::Silver, {0, view.CentreY}, {view.Width, view.CentreY});

    auto pixel = [&](int i, int j) { return view.ToPixel(sections.SectionPoints[i][j]); };
    for (int i = 1; i <= n + 1; ++i) {
        Stroke& section = picture.Add(Colours::White);
        for (int j = 1; j <= ProfilePoints; ++j) section.Points.push_back(pixel(i, j));
    }
    for (int i = 1; i <= n - 1; ++i) {
        if (!IsLensElement(sys, i)) continue;
        picture.Line(Colours::White, pixel(i, 1), pixel(i + 1, 1));
        picture.Line(Colours::White, pixel(i, ProfilePoints), pixel(i + 1, ProfilePoints));
    }
    for (int i = 1; i <= n; ++i) picture.Line(Colours::Silver, pixel(i, 16), pixel(i + 1, 16));

    auto marker = [&](int32_t offset, Real position, uint32_t colour, PenStyle style) {
        const int32_t c = AddInt32(AddInt32(view.DisplayStart, offset), TruncToInt32(position * mag));
        picture.Line(colour, {c, SubInt32(view.CentreY, 10)}, {c, AddInt32(view.CentreY, 10)}, style);
    };
    const int32_t first = sections.SectionOffset[1].x, last = sections.SectionOffset[n].x;
    marker(last, sys.ImagePrincipal[0], Colours::Red, PenStyle::Dotted);
    marker(first, sys.ObjectPrincipal[0], Colours::Red, PenStyle::Solid);
    marker(first, sys.EntrancePupilPos, Colours::Blue, PenStyle::Solid);
    marker(last, sys.ExitPupilPos, Colours::Blue, PenStyle::Dotted);
}

void DrawPlanRays(TOptSystem& sys, TOptSystem& scratch, const PlanViewport& view, const PlanRaySettings& settings,
                  Picture& picture) {
    const Real mag = view.Magnification;
    const Real t = std::tan(DegToRad(settings.IncidentAngle));
    const Real gap = PrepareImageStep(sys, scratch);
    TD3Ray ray, imageRay;
    LayoutRayPath path;

    auto draw = [&]() {
        if (!TraceLayoutRay(sys, scratch, gap, ray, imageRay, mag, path)) return;
        ApplyAxisChangesToRay(sys, mag, path);
        Stroke& stroke = picture.Add(Colours::Yellow);
        for (int i = 1; i <= path.Count; ++i) stroke.Points.push_back(view.ToPixel(path.Points[i]));
        const PixelPoint first = stroke.Points.front();
        PixelPoint start;
        if (sys.ObjectAtInfinity()) {
            start = {SubInt32(first.x, 1000), SubInt32(first.y, TruncToInt32(t * 1000))};
        } else {
            // Far objects start at the left edge of the drawable range.
            const Real column = view.DisplayStart + std::trunc(settings.ObjectPoint.x * mag);
            start = {column < -20000 ? -20000 : TruncToInt32(column),
                     SubInt32(view.CentreY, TruncToInt32(settings.ObjectPoint.y * mag))};
        }
        picture.Line(Colours::Yellow, first, start);
    };

    SetupChiefRay(sys, ray, settings.IncidentAngle, settings.ObjectPoint);
    draw();
    for (bool upper : {true, false}) {
        const Real limit = MeridionalLimit(sys, settings.IncidentAngle, settings.ObjectPoint, upper);
        for (int k = 1; k <= settings.RayCount; ++k) {
            const Real h = limit - (limit / settings.RayCount) * (k - 1);
            SetupMeridionalRay(sys, ray, settings.IncidentAngle, settings.ObjectPoint, h);
            draw();
        }
    }
}

PlanExtent MeasurePlan(const TOptSystem& sys) {
    // The sections at a fine scale (hundredths of a unit) give the extent of the system.
    constexpr Real scale = 100;
    PlanExtent extent;
    auto sections = std::make_unique<PlanSections>();
    try {
        FpGuard guard;
        ComputePlanSections(sys, scale, *sections);
        guard.Check();
    } catch (const VelmError&) {
        return extent;  // too large for picture units even at magnification 1/100
    }
    bool any = false;
    for (int i = 1; i <= sections->Count; ++i)
        for (int j = 1; j <= ProfilePoints; ++j) {
            const IntPoint3& p = sections->SectionPoints[i][j];
            const Real x = p.x / scale, y = std::fabs(p.y / scale);
            extent.MinX = any ? std::min(extent.MinX, x) : x;
            extent.MaxX = any ? std::max(extent.MaxX, x) : x;
            extent.MaxY = std::max(extent.MaxY, y);
            any = true;
        }
    extent.HasLength = any && extent.MaxX > extent.MinX;
    return extent;
}

PlanFit FitPlanView(const TOptSystem& sys, int32_t width, int32_t height, int32_t margin) {
    PlanFit fit;
    const PlanExtent extent = MeasurePlan(sys);
    const Real spanX = extent.MaxX - extent.MinX, spanY = 2 * extent.MaxY;
    const Real freeX = width - 2 * margin, freeY = height - 2 * margin;
    if (!extent.HasLength || freeX <= 0 || freeY <= 0) return fit;
    Real mag = std::min<Real>(50, freeX / spanX);  // 50: the largest magnification the bar offers
    if (spanY > 0) mag = std::min(mag, freeY / spanY);
    fit.MagnificationPosition = static_cast<int32_t>(std::clamp<Real>(std::floor(mag * 100), 1, 5000));
    const Real shown = fit.MagnificationPosition / Real(100);
    const Real start = (width - spanX * shown) / 2 - extent.MinX * shown;
    fit.DisplayStart = static_cast<int32_t>(std::clamp<Real>(std::round(start), -1000, 1000));
    return fit;
}

PlanReadout PlanPixelToModel(const PlanViewport& view, int32_t px, int32_t py) {
    return {(static_cast<Real>(px) - view.DisplayStart) / view.Magnification,
            (static_cast<Real>(view.CentreY) - py) / view.Magnification};
}

}  // namespace velm
