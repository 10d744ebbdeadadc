#pragma once
#include <cstdint>

#include "analysis/Picture.h"
#include "model/OptSystem.h"
#include "model/Vec3.h"

namespace velm {

// The wire-frame view: the outlines of the system's layout seen in perspective from a
// direction set by three angles, with chief and limit rays. View points are projected to
// (Trunc(f X), Trunc(f Y)), f = ProjectionDistance / Z, and drawn at (CentreX + x, CentreY - y).

struct WireFrameViewport {
    int32_t Width = 0, Height = 0;  // paint box size in pixels
    int32_t CentreX = 0, CentreY = 0;
    Real Magnification = 1;
    Real ViewAngles[3] = {20, 20, 0};  // degrees about X, Y, Z
    int32_t OriginDepth = 20000;
    int32_t ProjectionDistance = 2000;
    uint32_t ProfileYColour = Colours::Blue;
    uint32_t ProfileZColour = Colours::Navy;
    uint32_t RimColour = Colours::Silver;
    uint32_t EndMarkColour = Colours::Red;
    uint32_t MeridionalRayColour = Colours::Blue;
    uint32_t SagittalRayColour = Colours::Navy;
    uint32_t ChiefRayColour = Colours::Yellow;

    // "輪郭のみ": the profiles and their end marks take the background colour.
    void SetOutlineOnly(bool on);
    PixelPoint ToPixel(const IntPoint3& p) const;
};

// Perspective projection of a view point; a depth of exactly 0 is taken as 1.
IntPoint3 ProjectViewPoint(IntPoint3 p, int32_t projectionDistance);

// Rebuilds the layout of the system in view units and draws profiles, rims and lens edges
// on a cleared picture. Strokes are added as they are computed.
void DrawWireFrame(TOptSystem& sys, const WireFrameViewport& view, Picture& picture);

// The magnification and origin at which the wire frame of the system, seen as `view` sees
// it (angles, depths), fills a paint box of view.Width x view.Height with `margin` pixels
// free around it and sits in its middle: the magnification bar's position (tenths,
// 1..5000) and the positions of the horizontal and vertical origin bars (-1000..1000).
// A system without length (see MeasurePlan), or too large to place, keeps magnification 1
// and the origin in the middle.
struct WireFrameFit {
    int32_t MagnificationPosition = 10;
    int32_t OriginX = 0;  // ScrollBar7: CentreX = width / 2 + OriginX
    int32_t OriginY = 0;  // ScrollBar8: CentreY = height / 2 - OriginY
};
WireFrameFit FitWireFrame(TOptSystem& sys, WireFrameViewport view, int32_t margin = 12);

enum class WireFrameRayKind { Meridional, Sagittal };

// "子午光線": chief ray and the upper and lower meridional limit rays; "球欠光線": chief ray
// and the sagittal limit rays from below and from above. Added to the picture; rays that
// fail are left out. `scratch` is overwritten by the image step.
void DrawWireFrameRays(TOptSystem& sys, TOptSystem& scratch, const WireFrameViewport& view, WireFrameRayKind kind,
                       Real incidentAngle, const Vec3& objectPoint, Picture& picture);

}  // namespace velm
