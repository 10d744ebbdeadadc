#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/LayoutRays.h"
#include "analysis/PlanLayout.h"
#include "analysis/WireFrameLayout.h"
#include "model/MathHelpers.h"
#include "model/Outline.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"
#include "trace/RayTrace.h"

using namespace velm;

namespace {

// A biconvex singlet of diameter 20 in air (n = 1.5, 4 thick), stop on surface 1.
std::unique_ptr<TOptSystem> Singlet() {
    auto sys = std::make_unique<TOptSystem>();
    sys->SetSurfaceCount(2);
    sys->SetWavelengthCount(1);
    for (int i : {1, 2}) sys->Surface(i).Diameter = 20;
    sys->ImageSurface().Diameter = 20;
    sys->Surface(1).SetCurvatureValue(0.02L);
    sys->Surface(2).SetCurvatureValue(-0.02L);
    sys->Medium(1).Thickness = 4;
    for (int l = 0; l < 10; ++l) sys->Medium(1).Index[l] = 1.5L;
    sys->BackFocus[0] = 48;
    sys->ImagePrincipal[0] = -1.25L;
    sys->ObjectPrincipal[0] = 1.25L;
    sys->ExitPupilPos = -2.75L;
    return sys;
}

PlanViewport Viewport(Real mag = 1) {
    PlanViewport v;
    v.Width = 400;
    v.Height = 300;
    v.DisplayStart = 20;
    v.CentreY = 150;
    v.Magnification = mag;
    return v;
}

int CountStrokes(const Picture& p, uint32_t colour, size_t points) {
    int n = 0;
    for (const Stroke& s : p.Strokes) n += s.Colour == colour && s.Points.size() == points;
    return n;
}

}  // namespace

TEST(AngleTenths, StayOnWholeTenthsWithinRange) {
    Real v = 0;
    v = StepAngleTenths(v, true);
    EXPECT_EQ(v, 0.1L);
    EXPECT_EQ(StepAngleTenths(v, false), 0);
    for (int i = 0; i < 12; ++i) v = StepAngleTenths(v, true);
    EXPECT_EQ(v, 0.9L);
    for (int k = 9; k >= -9; --k) {
        EXPECT_NEAR(v, k / 10.0L, 1e-18L);
        EXPECT_FALSE(std::signbit(v) && v == 0);
        v = StepAngleTenths(v, false);
    }
    EXPECT_EQ(v, -0.9L);
    EXPECT_EQ(StepAngleTenths(v, false), -0.9L);
    // Up from the bottom walks back through every tenth to exactly zero.
    for (int i = 0; i < 9; ++i) v = StepAngleTenths(v, true);
    EXPECT_EQ(v, 0);
}

TEST(PlanLayout, FlatSurfaceSectionIsAVerticalLine) {
    auto sys = Singlet();
    sys->Surface(1).SetCurvatureValue(0);
    PlanSections sec;
    ComputePlanSections(*sys, 1, sec);
    EXPECT_EQ(sec.Count, 3);
    EXPECT_EQ(sec.SectionPoints[1][1], (IntPoint3{0, 10, 0}));
    EXPECT_EQ(sec.SectionPoints[1][31], (IntPoint3{0, -10, 0}));
    for (int j = 1; j <= 31; ++j) EXPECT_EQ(sec.SectionPoints[1][j].x, 0);
    EXPECT_EQ(sec.SectionOffset[2], (IntPoint3{4, 0, 0}));
    EXPECT_EQ(sec.SectionOffset[3], (IntPoint3{52, 0, 0}));
    EXPECT_EQ(sec.SectionPoints[2][1].x, 4 + TruncToInt32(SurfaceSag(sys->Surface(2), 10, 0)));
}

TEST(PlanLayout, FresnelSectionsAndDecentering) {
    auto sys = Singlet();
    TOpticalSurface& s = sys->Surface(2);
    s.FresnelKind = 3;  // drawn with the flat plate in the section
    s.FresnelZeroZone = 5;
    PlanSections sec;
    ComputePlanSections(*sys, 10, sec);
    EXPECT_EQ(sec.SectionPoints[2][1].x, 40 + TruncToInt32(10 * SurfaceSag(s, 5, 0)));
    EXPECT_EQ(sec.SectionPoints[2][16].x, 40);

    s.FresnelKind = 0;
    s.DecenterOn = 1;
    s.DecenterDirection = {std::cos(DegToRad(30)), std::sin(DegToRad(30)), 0};
    s.DecenterShift = {1, 2, 7};  // no z shift in the section
    ComputePlanSections(*sys, 10, sec);
    // The section turns about its own centre after the shift.
    const IntPoint3 centre = sec.SectionPoints[2][16];
    EXPECT_EQ(centre.y, 20);
    EXPECT_EQ(centre.z, 0);
    EXPECT_LT(sec.SectionPoints[2][1].x, centre.x - 40);
}

TEST(PlanLayout, AxisRotationTurnsTheFollowingSections) {
    auto sys = Singlet();
    PlanSections plain, turned;
    ComputePlanSections(*sys, 1, plain);
    TOpticalSurface& s = sys->Surface(2);
    s.AxisRotationOn = 1;
    s.RotationMatrix = MatrixFromDirection({std::cos(DegToRad(90)), std::sin(DegToRad(90)), 0});
    ComputePlanSections(*sys, 1, turned);
    for (int j = 1; j <= 31; ++j) EXPECT_EQ(turned.SectionPoints[1][j], plain.SectionPoints[1][j]);
    // An axis turned to +Y at surface 2 takes the image surface (48 behind) to 48 above it.
    const IntPoint3 v2 = plain.SectionPoints[2][16];
    EXPECT_EQ(turned.SectionPoints[2][16], v2);
    EXPECT_EQ(turned.SectionPoints[3][16].x, v2.x);
    EXPECT_EQ(turned.SectionPoints[3][16].y, v2.y + 48);
}

TEST(PlanLayout, SingletGetsTwoEdgesAndMirrorNone) {
    auto sys = Singlet();
    PlanSections sec;
    Picture pic;
    DrawPlan(*sys, Viewport(), sec, pic);
    EXPECT_TRUE(pic.HasBackground);
    EXPECT_EQ(pic.Background, Colours::Gray);
    EXPECT_EQ(CountStrokes(pic, Colours::White, 31), 3);  // two surfaces and the image surface
    EXPECT_EQ(CountStrokes(pic, Colours::White, 2), 2);   // the two edge lines
    std::vector<const Stroke*> edges;
    for (const Stroke& s : pic.Strokes)
        if (s.Colour == Colours::White && s.Points.size() == 2) edges.push_back(&s);
    ASSERT_EQ(edges.size(), 2u);
    const PlanViewport v = Viewport();
    EXPECT_EQ(edges[0]->Points, (std::vector<PixelPoint>{v.ToPixel(sec.SectionPoints[1][1]), v.ToPixel(sec.SectionPoints[2][1])}));
    EXPECT_EQ(edges[1]->Points, (std::vector<PixelPoint>{v.ToPixel(sec.SectionPoints[1][31]), v.ToPixel(sec.SectionPoints[2][31])}));
    EXPECT_EQ(edges[0]->Points[0].y, 150 - 10);

    for (int l = 0; l < 10; ++l) sys->Medium(1).Index[l] = -1;  // a mirror: light returns in air
    DrawPlan(*sys, Viewport(), sec, pic);
    EXPECT_EQ(CountStrokes(pic, Colours::White, 2), 0);
}

TEST(PlanLayout, MarkersAndAxis) {
    auto sys = Singlet();
    sys->EntrancePupilPos = 3;
    PlanSections sec;
    Picture pic;
    DrawPlan(*sys, Viewport(10), sec, pic);
    std::vector<const Stroke*> markers;
    for (const Stroke& s : pic.Strokes)
        if (s.Colour == Colours::Red || s.Colour == Colours::Blue) markers.push_back(&s);
    ASSERT_EQ(markers.size(), 4u);
    // Image-side principal point, object-side principal point, entrance pupil, exit pupil.
    const int32_t cols[4] = {20 + 40 - 12, 20 + 12, 20 + 30, 20 + 40 - 27};
    const PenStyle styles[4] = {PenStyle::Dotted, PenStyle::Solid, PenStyle::Solid, PenStyle::Dotted};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(markers[k]->Points[0], (PixelPoint{cols[k], 140})) << k;
        EXPECT_EQ(markers[k]->Points[1], (PixelPoint{cols[k], 160})) << k;
        EXPECT_EQ(markers[k]->Style, styles[k]) << k;
    }
    EXPECT_EQ(pic.Strokes[0].Colour, Colours::Silver);
    EXPECT_EQ(pic.Strokes[0].Points, (std::vector<PixelPoint>{{0, 150}, {400, 150}}));
}

TEST(PlanLayout, OversizeMagnificationEndsTheDrawingWithARangeError) {
    auto sys = Singlet();
    PlanSections sec;
    Picture pic;
    pic.Clear(Colours::White);
    pic.Add(Colours::Red);
    EXPECT_THROW(DrawPlan(*sys, Viewport(1e9L), sec, pic), ERangeError);
    EXPECT_EQ(pic.Strokes.size(), 1u);  // nothing was drawn over the old picture
}

TEST(PlanLayout, MouseReadout) {
    PlanViewport v = Viewport(0.5L);
    const PlanReadout r = PlanPixelToModel(v, v.DisplayStart + 50, v.CentreY - 20);
    EXPECT_EQ(r.X, 100);
    EXPECT_EQ(r.Y, 40);
}

TEST(LayoutRays, ImageGapFollowsTheSideOfTheImageSpace) {
    auto sys = Singlet();
    struct Case {
        Real index, backFocus, gap;
    };
    for (Case c : {Case{1, 48, 48}, Case{1, -48, 48}, Case{-1, 48, -48}, Case{-1, -48, -48}}) {
        for (int l = 0; l < 10; ++l) sys->Medium(2).Index[l] = c.index;
        sys->BackFocus[0] = c.backFocus;
        EXPECT_EQ(ImageGap(*sys), c.gap);
    }
    TOptSystem scratch;
    sys->ImageSurface().SetCurvatureValue(0.01L);
    EXPECT_EQ(PrepareImageStep(*sys, scratch), -48);
    EXPECT_EQ(scratch.GetSurfaceCount(), 1);
    EXPECT_EQ(scratch.Surface(1).Curvature, 0.01L);
    EXPECT_EQ(scratch.Medium(0).Index[0], -1);
    EXPECT_EQ(scratch.RayRangeCheck, 0);
    EXPECT_EQ(scratch.EntrancePupilPos, 48);
}

TEST(LayoutRays, FiniteObjectDirectionPointsForwards) {
    auto sys = Singlet();
    sys->EntrancePupilPos = 2;
    const Vec3 d = ObjectDirection(*sys, {-100, 0, 0}, 3, 0);
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1, 1e-15L);
    EXPECT_GT(d.x, 0);
    EXPECT_NEAR(d.y / d.x, 3.0L / 102, 1e-15L);
    const Vec3 back = ObjectDirection(*sys, {5, 0, 0}, 3, 0);  // object behind the pupil
    EXPECT_GT(back.x, 0);
    EXPECT_NEAR(back.y / back.x, -1, 1e-15L);
}

TEST(LayoutRays, AxialRayAndFailedRay) {
    auto sys = Singlet();
    TOptSystem scratch;
    const Real gap = PrepareImageStep(*sys, scratch);
    TD3Ray ray, imageRay;
    LayoutRayPath path;
    SetupChiefRay(*sys, ray, 0, {});
    ASSERT_TRUE(TraceLayoutRay(*sys, scratch, gap, ray, imageRay, 10, path));
    ASSERT_EQ(path.Count, 3);
    EXPECT_EQ(path.Points[1], (IntPoint3{0, 0, 0}));
    EXPECT_EQ(path.Points[2], (IntPoint3{40, 0, 0}));
    EXPECT_EQ(path.Points[3], (IntPoint3{520, 0, 0}));
    EXPECT_EQ(path.Pivot[3], (IntPoint3{520, 0, 0}));

    // Far outside the clear aperture: the ray fails and is left out, never truncated.
    SetupMeridionalRay(*sys, ray, 0, {}, 50);
    path.Count = -1;
    EXPECT_FALSE(TraceLayoutRay(*sys, scratch, gap, ray, imageRay, 10, path));
    EXPECT_EQ(path.Count, -1);
}

TEST(LayoutRays, PlanRayFansAtInfinity) {
    auto sys = Singlet();
    TOptSystem scratch;
    PlanViewport v = Viewport(2);
    Picture pic;
    PlanRaySettings settings;
    settings.IncidentAngle = 5;
    settings.RayCount = 3;
    DrawPlanRays(*sys, scratch, v, settings, pic);
    // Chief ray plus two fans of three, each a polyline and an incoming part.
    ASSERT_EQ(CountStrokes(pic, Colours::Yellow, 3), 7);
    ASSERT_EQ(CountStrokes(pic, Colours::Yellow, 2), 7);
    const Real t = std::tan(DegToRad(5));
    for (size_t k = 0; k + 1 < pic.Strokes.size(); k += 2) {
        const PixelPoint first = pic.Strokes[k].Points[0];
        const std::vector<PixelPoint>& in = pic.Strokes[k + 1].Points;
        EXPECT_EQ(in[0], first);
        EXPECT_EQ(in[1], (PixelPoint{first.x - 1000, first.y - TruncToInt32(t * 1000)}));
    }
    // The upper fan starts at the limit height and steps towards the axis.
    const int32_t top = pic.Strokes[2].Points[0].y, next = pic.Strokes[4].Points[0].y;
    EXPECT_LT(top, next);
    EXPECT_LE(next, v.CentreY);
    EXPECT_NEAR(pic.Strokes[0].Points[2].x, v.DisplayStart + 2 * 52, 1);  // ends on the image surface
}

TEST(LayoutRays, PlanRaysOfAFiniteObjectStartAtTheObject) {
    auto sys = Singlet();
    sys->ObjectDistance = -80;
    TOptSystem scratch;
    Picture pic;
    PlanRaySettings settings;
    settings.ObjectPoint = {-80, 0, 0};
    DrawPlanRays(*sys, scratch, Viewport(1), settings, pic);
    ASSERT_GE(pic.Strokes.size(), 2u);
    EXPECT_EQ(pic.Strokes[1].Points[1], (PixelPoint{20 - 80, 150}));
    settings.ObjectPoint = {-1e6L, 0, 0};  // far away: the start is kept at the drawable edge
    sys->ObjectDistance = -1e6L;
    DrawPlanRays(*sys, scratch, Viewport(1), settings, pic);
    EXPECT_EQ(pic.Strokes.back().Points[1].x, -20000);
}

TEST(WireFrame, FrontViewProjection) {
    auto sys = Singlet();
    sys->Surface(1).SetCurvatureValue(0);
    sys->Surface(1).Diameter = 150;
    WireFrameViewport v;
    v.Width = 600;
    v.Height = 400;
    v.CentreX = 300;
    v.CentreY = 200;
    v.ViewAngles[0] = v.ViewAngles[1] = v.ViewAngles[2] = 0;
    Picture pic;
    DrawWireFrame(*sys, v, pic);
    // The first stroke is the red end mark of surface 1's Y profile: model (0, 75) to (0, 70).
    const Real f = 2000.0L / 20000;
    ASSERT_FALSE(pic.Strokes.empty());
    EXPECT_EQ(pic.Strokes[0].Colour, Colours::Red);
    EXPECT_EQ(pic.Strokes[0].Points[0], (PixelPoint{300, 200 - TruncToInt32(f * 75)}));
    EXPECT_EQ(pic.Strokes[0].Points[1], (PixelPoint{300, 200 - TruncToInt32(f * 70)}));
    EXPECT_EQ(ProjectViewPoint({5, 7, 0}, 2000), (IntPoint3{10000, 14000, 1}));
}

TEST(WireFrame, OutlineOnlyAndLensEdges) {
    auto sys = Singlet();
    WireFrameViewport v;
    v.CentreX = 300;
    v.CentreY = 200;
    Picture pic;
    DrawWireFrame(*sys, v, pic);
    EXPECT_EQ(CountStrokes(pic, Colours::Silver, 65), 3);  // closed rims
    EXPECT_EQ(CountStrokes(pic, Colours::Blue, 2), 2);      // lens edges of the Y profiles
    EXPECT_EQ(CountStrokes(pic, Colours::Navy, 2), 2);
    EXPECT_EQ(CountStrokes(pic, Colours::Red, 2), 6);

    v.SetOutlineOnly(true);
    DrawWireFrame(*sys, v, pic);
    for (const Stroke& s : pic.Strokes) EXPECT_TRUE(s.Colour == Colours::Silver || s.Colour == Colours::Gray);
    v.SetOutlineOnly(false);
    EXPECT_EQ(v.ProfileYColour, Colours::Blue);
    EXPECT_EQ(v.EndMarkColour, Colours::Red);

    sys->SetSurfaceCount(1);
    DrawWireFrame(*sys, v, pic);
    EXPECT_EQ(CountStrokes(pic, Colours::Blue, 2), 0);
}

TEST(WireFrame, RayCommands) {
    auto sys = Singlet();
    TOptSystem scratch;
    WireFrameViewport v;
    v.CentreX = 300;
    v.CentreY = 200;
    v.ViewAngles[0] = v.ViewAngles[1] = v.ViewAngles[2] = 0;
    v.Magnification = 2;
    for (WireFrameRayKind kind : {WireFrameRayKind::Meridional, WireFrameRayKind::Sagittal}) {
        Picture pic;
        DrawWireFrameRays(*sys, scratch, v, kind, 3, {}, pic);
        ASSERT_EQ(pic.Strokes.size(), 6u);
        EXPECT_EQ(pic.Strokes[0].Colour, Colours::Yellow);
        const uint32_t fan = kind == WireFrameRayKind::Meridional ? Colours::Blue : Colours::Navy;
        EXPECT_EQ(pic.Strokes[2].Colour, fan);
        EXPECT_EQ(pic.Strokes[5].Colour, fan);
        // The incoming part runs 0.8 x (20000 - 2000) units back along the axis before projection.
        const PixelPoint start = pic.Strokes[1].Points[1];
        EXPECT_EQ(start.x, 300 + TruncToInt32(0.1L * -14400));
    }
    // Seen along the axis (a quarter turn about Y) the sagittal limit rays spread to both sides.
    v.ViewAngles[1] = 90;
    v.Magnification = 20;
    Picture pic;
    DrawWireFrameRays(*sys, scratch, v, WireFrameRayKind::Sagittal, 0, {}, pic);
    ASSERT_EQ(pic.Strokes.size(), 6u);
    EXPECT_LT(pic.Strokes[2].Points[0].x, 300 - 5);
    EXPECT_GT(pic.Strokes[4].Points[0].x, 300 + 5);
}

// The fit that shows a whole system: the singlet spans x = 0 (vertex of surface 1) to
// 52 (image surface, 4 + 48 behind it) and y = -10..10.
TEST(PlanLayout, FitShowsTheWholeSystemCentred) {
    struct Case {
        const char* what;
        int32_t width, height, position, start;
    };
    const Case cases[] = {
        // 376 free pixels across for 52 units: 7.23 (the bar's hundredths, rounded down);
        // (400 - 52 * 7.23) / 2 = 12.02 on the left.
        {"length limits", 400, 300, 723, 12},
        // 16 free pixels down for 20 units: 0.8; (400 - 41.6) / 2 = 179.2.
        {"height limits", 400, 40, 80, 179},
        // No room inside the margins: magnification 1.
        {"no room", 20, 300, 100, 0},
    };
    auto sys = Singlet();
    for (const Case& c : cases) {
        const PlanFit fit = FitPlanView(*sys, c.width, c.height);
        EXPECT_EQ(fit.MagnificationPosition, c.position) << c.what;
        EXPECT_EQ(fit.DisplayStart, c.start) << c.what;
    }
    // The largest magnification the bar offers, 50, for a system a few hundredths long.
    auto tiny = Singlet();
    for (int i : {1, 2}) tiny->Surface(i).Diameter = 0.02L;
    tiny->ImageSurface().Diameter = 0.02L;
    tiny->Surface(1).SetCurvatureValue(0);
    tiny->Surface(2).SetCurvatureValue(0);
    tiny->Medium(1).Thickness = 0.01L;
    tiny->BackFocus[0] = 0.01L;
    EXPECT_EQ(FitPlanView(*tiny, 400, 300).MagnificationPosition, 5000);
    // Nothing to draw, or too long to place in picture units: magnification 1, start 0.
    TOptSystem empty;
    empty.SetSurfaceCount(1);
    EXPECT_EQ(FitPlanView(empty, 400, 300).MagnificationPosition, 100);
    sys->Medium(1).Thickness = 1e30L;
    const PlanFit oversize = FitPlanView(*sys, 400, 300);
    EXPECT_EQ(oversize.MagnificationPosition, 100);
    EXPECT_EQ(oversize.DisplayStart, 0);
}

TEST(WireFrame, FitFillsTheBoxAndCentresThePicture) {
    auto sys = Singlet();
    WireFrameViewport v;
    v.Width = 600;
    v.Height = 400;
    const WireFrameFit fit = FitWireFrame(*sys, v);
    EXPECT_GT(fit.MagnificationPosition, 10);
    v.Magnification = fit.MagnificationPosition * 0.1L;
    v.CentreX = v.Width / 2 + fit.OriginX;
    v.CentreY = v.Height / 2 - fit.OriginY;
    Picture pic;
    DrawWireFrame(*sys, v, pic);
    int32_t left = v.Width, right = 0, top = v.Height, bottom = 0;
    for (const Stroke& s : pic.Strokes)
        for (const PixelPoint& p : s.Points) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    // Inside the 12-pixel margins, up to a pixel of rounding; one direction filled to
    // within a step of the bar (a tenth of the magnification).
    EXPECT_GE(left, 11);
    EXPECT_LE(right, v.Width - 11);
    EXPECT_GE(top, 11);
    EXPECT_LE(bottom, v.Height - 11);
    const Real step = 1 + 1.0L / fit.MagnificationPosition;
    EXPECT_TRUE((right - left) * step >= v.Width - 24 - 2 || (bottom - top) * step >= v.Height - 24 - 2)
        << right - left << " x " << bottom - top;
    EXPECT_NEAR(left, v.Width - right, 2);
    EXPECT_NEAR(top, v.Height - bottom, 2);

    TOptSystem empty;
    empty.SetSurfaceCount(1);
    const WireFrameFit none = FitWireFrame(empty, v);
    EXPECT_EQ(none.MagnificationPosition, 10);
    EXPECT_EQ(none.OriginX, 0);
    EXPECT_EQ(none.OriginY, 0);
}
