#pragma once
#include <cstdint>

#include "analysis/Picture.h"
#include "model/OptSystem.h"
#include "model/Vec3.h"

namespace velm {

// The plan view: the meridional section of the system in integer picture units, with the
// lens edges, the vertex line, the markers of the principal points and pupils, and fans of
// real rays. A picture point (X, Y) is drawn at pixel (X + DisplayStart, CentreY - Y).

struct PlanViewport {
    int32_t Width = 0, Height = 0;  // paint box size in pixels
    int32_t DisplayStart = 0;       // pixel column of x = 0
    int32_t CentreY = 0;            // pixel row of y = 0
    Real Magnification = 1;         // picture units per model length unit

    PixelPoint ToPixel(const IntPoint3& p) const;
};

// The 31 section points of every drawn surface (i = N+1: the image surface) after the
// axial placement, the decentering and the axis shifts and rotations.
struct PlanSections {
    int Count = 0;                 // N + 1
    IntPoint3 SectionOffset[66];   // [1..65]
    IntPoint3 SectionPoints[66][32];  // [1..65][1..31]
};

void ComputePlanSections(const TOptSystem& sys, Real mag, PlanSections& out);

// Sections, lens edges, vertex line and markers on a cleared picture. Strokes are added as
// they are computed, so when an error ends the drawing the picture keeps what was drawn.
void DrawPlan(const TOptSystem& sys, const PlanViewport& view, PlanSections& sections, Picture& picture);

struct PlanRaySettings {
    Real IncidentAngle = 0;  // degrees
    int RayCount = 1;        // rays per fan
    Vec3 ObjectPoint;        // object point of a finite object
};

// The command "光線表示": the chief ray, the upper fan and the lower fan, in yellow, added to
// the picture. Rays that fail are left out. `scratch` is overwritten by the image step.
void DrawPlanRays(TOptSystem& sys, TOptSystem& scratch, const PlanViewport& view, const PlanRaySettings& settings,
                  Picture& picture);

// Model coordinates of a paint-box pixel.
struct PlanReadout {
    Real X, Y;
};
PlanReadout PlanPixelToModel(const PlanViewport& view, int32_t px, int32_t py);

}  // namespace velm
