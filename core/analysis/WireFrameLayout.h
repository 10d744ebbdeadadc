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

enum class WireFrameRayKind { Meridional, Sagittal };

// "子午光線": chief ray and the upper and lower meridional limit rays; "球欠光線": chief ray
// and the sagittal limit rays from below and from above. Added to the picture; rays that
// fail are left out. `scratch` is overwritten by the image step.
void DrawWireFrameRays(TOptSystem& sys, TOptSystem& scratch, const WireFrameViewport& view, WireFrameRayKind kind,
                       Real incidentAngle, const Vec3& objectPoint, Picture& picture);

}  // namespace velm
