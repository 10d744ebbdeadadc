#include "analysis/WireFrameLayout.h"

#include <algorithm>
#include <cmath>

#include "analysis/LayoutRays.h"
#include "analysis/PlanLayout.h"
#include "model/MathHelpers.h"
#include "model/Outline.h"
#include "platform/Errors.h"
#include "platform/FpGuard.h"

namespace velm {

void WireFrameViewport::SetOutlineOnly(bool on) {
    ProfileYColour = on ? Colours::Gray : Colours::Blue;
    ProfileZColour = on ? Colours::Gray : Colours::Navy;
    EndMarkColour = on ? Colours::Gray : Colours::Red;
    RimColour = Colours::Silver;
}

PixelPoint WireFrameViewport::ToPixel(const IntPoint3& p) const {
    return {AddInt32(CentreX, p.x), SubInt32(CentreY, p.y)};
}

IntPoint3 ProjectViewPoint(IntPoint3 p, int32_t projectionDistance) {
    if (p.z == 0) p.z = 1;
    const Real f = static_cast<Real>(projectionDistance) / p.z;
    p.x = TruncToInt32(f * p.x);
    p.y = TruncToInt32(f * p.y);
    return p;
}

namespace {

// The view points of one drawn surface after the projection.
struct ProjectedOutline {
    IntPoint3 Rim[RimPointCount + 1];
    IntPoint3 SectionY[ProfilePoints + 1];
    IntPoint3 SectionZ[ProfilePoints + 1];
};

void DrawProfile(Picture& picture, const WireFrameViewport& view, const IntPoint3* points, uint32_t colour) {
    picture.Line(view.EndMarkColour, view.ToPixel(points[1]), view.ToPixel(points[2]));
    Stroke& rest = picture.Add(colour);
    for (int j = 2; j <= ProfilePoints; ++j) rest.Points.push_back(view.ToPixel(points[j]));
}

}  // namespace

void DrawWireFrame(TOptSystem& sys, const WireFrameViewport& view, Picture& picture) {
    const int n = sys.GetSurfaceCount();
    const Real toRad = Pi / 180;
    BuildLayout(sys);
    ScaleLayout(sys, view.Magnification);
    RotateView(sys, view.ViewAngles[0] * toRad, view.ViewAngles[1] * toRad, view.ViewAngles[2] * toRad);
    FlipViewDepth(sys);
    ShiftView(sys, 0, 0, view.OriginDepth);

    std::vector<ProjectedOutline> outlines(n + 2);  // [1..N+1]
    for (int i = 1; i <= n + 1; ++i) {
        const TOpticalSurface& s = i == n + 1 ? sys.ImageSurface() : sys.Surface(i);
        ProjectedOutline& o = outlines[i];
        for (int j = 1; j <= RimPointCount; ++j) o.Rim[j] = ProjectViewPoint(s.ViewRimPoints[j], view.ProjectionDistance);
        for (int j = 1; j <= ProfilePoints; ++j) {
            o.SectionY[j] = ProjectViewPoint(s.ViewProfileY[j], view.ProjectionDistance);
            o.SectionZ[j] = ProjectViewPoint(s.ViewProfileZ[j], view.ProjectionDistance);
        }
    }

    picture.Clear(Colours::Gray);
    for (int i = 1; i <= n + 1; ++i) DrawProfile(picture, view, outlines[i].SectionY, view.ProfileYColour);
    for (int i = 1; i <= n + 1; ++i) DrawProfile(picture, view, outlines[i].SectionZ, view.ProfileZColour);
    for (int i = 1; i <= n + 1; ++i) {
        Stroke& rim = picture.Add(view.RimColour);
        for (int j = 1; j <= RimPointCount; ++j) rim.Points.push_back(view.ToPixel(outlines[i].Rim[j]));
        rim.Points.push_back(rim.Points.front());
    }
    for (int i = 1; i <= n - 1; ++i) {
        if (!IsLensElement(sys, i)) continue;
        const ProjectedOutline &a = outlines[i], &b = outlines[i + 1];
        for (int j : {1, ProfilePoints}) picture.Line(view.ProfileYColour, view.ToPixel(a.SectionY[j]), view.ToPixel(b.SectionY[j]));
        for (int j : {1, ProfilePoints}) picture.Line(view.ProfileZColour, view.ToPixel(a.SectionZ[j]), view.ToPixel(b.SectionZ[j]));
    }
}

namespace {

struct PixelBox {
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool empty = true;
};

PixelBox BoundsOf(const Picture& picture) {
    PixelBox box;
    for (const Stroke& s : picture.Strokes)
        for (const PixelPoint& p : s.Points) {
            if (box.empty) {
                box = {p.x, p.x, p.y, p.y, false};
                continue;
            }
            box.minX = std::min(box.minX, p.x);
            box.maxX = std::max(box.maxX, p.x);
            box.minY = std::min(box.minY, p.y);
            box.maxY = std::max(box.maxY, p.y);
        }
    return box;
}

}  // namespace

WireFrameFit FitWireFrame(TOptSystem& sys, WireFrameViewport view, int32_t margin) {
    WireFrameFit fit;
    const Real freeX = view.Width - 2 * margin, freeY = view.Height - 2 * margin;
    if (freeX <= 0 || freeY <= 0 || !MeasurePlan(sys).HasLength) return fit;
    view.CentreX = view.CentreY = 0;
    Picture picture;
    // Drawn at the magnification of the bar; the perspective makes the picture grow a
    // little faster than the magnification, so the scale is found again until it holds.
    auto boxAt = [&](int32_t position) {
        view.Magnification = position * 0.1L;
        try {
            FpGuard guard;
            DrawWireFrame(sys, view, picture);
            guard.Check();
        } catch (const VelmError&) {
            return PixelBox{};
        }
        return BoundsOf(picture);
    };
    int32_t position = fit.MagnificationPosition;
    PixelBox box = boxAt(position);
    for (int round = 0; round < 8 && !box.empty; ++round) {
        // Spans and middles in 64 bits: the corners of a picture may lie far apart.
        const Real w = std::max<int64_t>(1, int64_t{box.maxX} - box.minX),
                   h = std::max<int64_t>(1, int64_t{box.maxY} - box.minY);
        const Real scale = std::min(freeX / w, freeY / h);
        const auto next = static_cast<int32_t>(std::clamp<Real>(std::floor(position * scale), 1, 5000));
        if (next == position) break;
        const PixelBox nextBox = boxAt(next);
        if (nextBox.empty) break;
        position = next;
        box = nextBox;
    }
    if (box.empty) return fit;
    fit.MagnificationPosition = position;
    fit.OriginX = static_cast<int32_t>(std::clamp<int64_t>(-(int64_t{box.minX} + box.maxX) / 2, -1000, 1000));
    fit.OriginY = static_cast<int32_t>(std::clamp<int64_t>((int64_t{box.minY} + box.maxY) / 2, -1000, 1000));
    return fit;
}

void DrawWireFrameRays(TOptSystem& sys, TOptSystem& scratch, const WireFrameViewport& view, WireFrameRayKind kind,
                       Real incidentAngle, const Vec3& objectPoint, Picture& picture) {
    const Real mag = view.Magnification;
    const Real t = std::tan(DegToRad(incidentAngle));
    const Real toRad = Pi / 180;
    const Matrix3 rotation =
        ViewRotationMatrix(view.ViewAngles[0] * toRad, view.ViewAngles[1] * toRad, view.ViewAngles[2] * toRad);
    const Real gap = PrepareImageStep(sys, scratch);
    TD3Ray ray, imageRay;
    LayoutRayPath path;

    auto toScreen = [&](const IntPoint3& p) {
        IntPoint3 v = RotateIntPoint(p, rotation);
        v.z = AddInt32(SubInt32(0, v.z), view.OriginDepth);
        return view.ToPixel(ProjectViewPoint(v, view.ProjectionDistance));
    };

    auto draw = [&](uint32_t colour) {
        if (!TraceLayoutRay(sys, scratch, gap, ray, imageRay, mag, path)) return;
        IntPoint3 start;
        if (sys.ObjectAtInfinity()) {
            // The incoming part runs back from the first surface with the slope of the field angle.
            const Real run = (static_cast<Real>(view.OriginDepth) - view.ProjectionDistance) * 0.8L;
            start = {SubInt32(path.Points[1].x, TruncToInt32(run)),
                     AddInt32(TruncToInt32(run * t), path.Points[1].y), 0};
        } else {
            const Real x = std::trunc(objectPoint.x * mag);
            start = {x < -18000 ? -18000 : TruncToInt32(x), TruncToInt32(objectPoint.y * mag),
                     TruncToInt32(objectPoint.z * mag)};
        }
        ApplyAxisChangesToRay(sys, mag, path);
        Stroke& stroke = picture.Add(colour);
        for (int i = 1; i <= path.Count; ++i) stroke.Points.push_back(toScreen(path.Points[i]));
        picture.Line(colour, stroke.Points.front(), toScreen(start));
    };

    SetupChiefRay(sys, ray, incidentAngle, objectPoint);
    draw(view.ChiefRayColour);
    if (kind == WireFrameRayKind::Meridional) {
        for (bool upper : {true, false}) {
            const Real limit = MeridionalLimit(sys, incidentAngle, objectPoint, upper);
            SetupMeridionalRay(sys, ray, incidentAngle, objectPoint, limit);
            draw(view.MeridionalRayColour);
        }
    } else {
        for (bool fromBelow : {true, false}) {
            SetupSagittalRimRay(sys, ray, incidentAngle, objectPoint, fromBelow);
            draw(view.SagittalRayColour);
        }
    }
}

}  // namespace velm
