#pragma once
#include <cstdint>
#include <vector>

#include "model/OptSystem.h"
#include "platform/Real.h"

namespace velm {

class TD3Ray;
class TPreparedTrace;

// The rays a merit function follows: for every field angle and every line in use, the
// same points of the entrance pupil, plus the chief ray (pupil centre, line 0) of each
// field that the errors are measured from.
struct TMeritRayGrid {
    std::vector<Real> FieldAngles;     // degrees, meridional; negative rises, as the spot diagram's fields 2 and 3
    int LineCount = 1;                 // lines 0..LineCount - 1
    std::vector<Real> PupilY, PupilZ;  // start points on the entrance pupil plane
    int CentreRay = -1;                // the point at the pupil centre, if there is one
    std::vector<uint8_t> Traced;       // by grid index: 0 leaves a ray out (failed); empty: all

    int FieldCount() const { return static_cast<int>(FieldAngles.size()); }
    int RayCount() const { return static_cast<int>(PupilY.size()); }
    int Size() const { return FieldCount() * LineCount * RayCount(); }
    int Index(int field, int line, int ray) const { return (field * LineCount + line) * RayCount() + ray; }
};

// The pupil points of the spot diagram: a square grid of `side` rays across `diameter`
// (the aperture decides which of them pass); the centre is one of them for an odd side.
void SetPupilGrid(TMeritRayGrid& grid, int side, Real diameter);

// Image-plane points of one trace of a grid.
struct TMeritRayTrace {
    std::vector<Real> ChiefY, ChiefZ;    // by field
    std::vector<uint8_t> ChiefPassed;    // by field
    std::vector<Real> Y, Z;              // by grid index
    std::vector<uint8_t> Passed;         // by grid index

    void Resize(const TMeritRayGrid& grid);
};

// Traces the grid through `sys` and on to the image plane that `imagePlane` was set up
// for (SetupImageSurfaceSystem), with the spot diagram's rules: the rays through the
// pupil centre (the chief ray of each line) without the aperture check, every other ray
// with the system's check and with its central obscurations (`sys.CentralObscurationOn`
// is the caller's). The centre rays go first, one per field and line; then each field
// and line is one block (TraceMeritBlock), which only reads the systems and writes its
// own entries, so blocks may run side by side.
void TraceMeritRays(TOptSystem& sys, TOptSystem& imagePlane, const TMeritRayGrid& grid, TMeritRayTrace& out);

// The rays of one field and line but its centre ray. `systemTrace` and `imageTrace` are prepared for `line`;
// `ray` and `cont` are the caller's records.
void TraceMeritBlock(TOptSystem& sys, TOptSystem& imagePlane, const TPreparedTrace& systemTrace,
                     const TPreparedTrace& imageTrace, const TMeritRayGrid& grid, int field, int line, TD3Ray& ray,
                     TD3Ray& cont, TMeritRayTrace& out);

}  // namespace velm
