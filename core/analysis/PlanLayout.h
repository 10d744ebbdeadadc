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

// The extent of the sections from the first surface to the image surface, in model
// units. A system whose sections all lie on one vertical line (a new system) has no
// length, nor has one too large to place in picture units.
struct PlanExtent {
    Real MinX = 0, MaxX = 0, MaxY = 0;  // MaxY: the largest height either side of the axis
    bool HasLength = false;
};
PlanExtent MeasurePlan(const TOptSystem& sys);

// The magnification and display start at which the whole system fills a paint box of
// width x height with `margin` pixels free around it: the magnification bar's position
// (hundredths, 1..5000) and the display start (-1000..1000). The section is centred
// across the box; the axis stays in its middle. A system without length keeps
// magnification 1 and start 0.
struct PlanFit {
    int32_t MagnificationPosition = 100;
    int32_t DisplayStart = 0;
};
PlanFit FitPlanView(const TOptSystem& sys, int32_t width, int32_t height, int32_t margin = 12);

// Model coordinates of a paint-box pixel.
struct PlanReadout {
    Real X, Y;
};
PlanReadout PlanPixelToModel(const PlanViewport& view, int32_t px, int32_t py);

}  // namespace velm
