/*
 * Each edit copies the whole system into scratch and then rebuilds the moved surfaces and media
 * from that copy, so nothing is overwritten while it is still being read.
 */
#include "model/SurfaceEdit.h"

#include "platform/Errors.h"

namespace velm {

void DeleteSurface(TOptSystem& sys, TOptSystem& scratch, int s) {
    const int n = sys.GetSurfaceCount();
    if (n < 2 || s < 1 || s > n) throw ERangeError();
    scratch.Assign(sys);
    sys.SetSurfaceCount(static_cast<uint8_t>(n - 1));
    for (int i = s; i <= n - 1; ++i) sys.Surface(i).Assign(scratch.Surface(i + 1));
    // Example with N = 4 and s = 2: surfaces 2..3 take the old surfaces 3..4, and media 1..3 take
    // the old media 2..4.
    for (int i = s - 1; i <= n - 1; ++i) sys.Medium(i).Assign(scratch.Medium(i + 1));
}

void InsertSurface(TOptSystem& sys, TOptSystem& scratch, int r) {
    const int n = sys.GetSurfaceCount();
    if (r < 1 || r > n) throw ERangeError();
    scratch.Assign(sys);
    // The copy into scratch is made before this check, so scratch changes even when the insert
    // fails.
    if (n >= MaxSurfaces) throw ERangeError();
    sys.SetSurfaceCount(static_cast<uint8_t>(n + 1));
    for (int i = r + 1; i <= n + 1; ++i) sys.Surface(i).Assign(scratch.Surface(i - 1));
    sys.Surface(r).Clear();
    // This must come after the copy loop, because Surface(r + 1) is the pushed-back surface only
    // from then on.
    sys.Surface(r).Diameter = sys.Surface(r + 1).Diameter;
    // Example with N = 3 and r = 2: media 2..4 take the old media 1..3, and medium 1 stays, so
    // both gaps around the new surface equal the old gap 1.
    for (int i = r; i <= n + 1; ++i) sys.Medium(i).Assign(scratch.Medium(i - 1));
}

}  // namespace velm
