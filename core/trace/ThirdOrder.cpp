/*
 * Traces a paraxial marginal ray (h, a) and chief ray (hb, b) through every surface in one pass.
 * Each surface's third-order contributions go into its own row, and the columns are summed into
 * row count + 1 at the end. Heights, angles and powers are scaled by f, so FocalLength[0] must be
 * nonzero.
 */
#include "trace/ThirdOrder.h"

namespace velm {

// Clears every cell of both arrays, including row 0, column 0 and the rows past the sum row, none
// of which ThirdOrderCoefficients writes.
void ThirdOrderTables::Zero() {
    for (auto& row : Mono)
        for (Real& v : row) v = 0;
    for (auto& row : Chroma)
        for (Real& v : row) v = 0;
}

void ThirdOrderCoefficients(const TOptSystem& sys, ThirdOrderTables& tables) {
    const int count = sys.GetSurfaceCount();
    const int sumRow = count + 1;
    const Real f = sys.FocalLength[0];
    const Real n0 = sys.Medium(0).Index[0];
    // With fewer than two wavelengths the Chroma table is not touched, so it keeps whatever it
    // held before the call.
    const bool colour = sys.WavelengthCount >= 2;
    // Dispersion against the C line for two or three lines, against g from four on.
    const int m = sys.WavelengthCount >= 4 ? 3 : 1;

    // Marginal ray (h, a) from an object at infinity and chief ray (hb, b) through the
    // entrance pupil, both in units of the focal length.
    Real h = 1, a = 0;
    Real b = -n0;
    // The chief height on surface 1 follows from the pupil position; with n0 = 1 and
    // EntrancePupilPos = 0, hb = 0 and the chief ray crosses the first vertex.
    Real hb = b * (sys.EntrancePupilPos / f);
    // Column 7 of the sum row stores the unscaled focal length; no surface row uses that column.
    tables.Mono[sumRow][7] = f;

    for (int k = 1; k <= count; ++k) {
        const TOpticalSurface& s = sys.Surface(k);
        const TOpticalMedium& before = sys.Medium(k - 1);
        const TOpticalMedium& after = sys.Medium(k);
        const Real n = before.Index[0];
        const Real n2 = after.Index[0];
        const Real conic = s.ConicOn == 1 ? s.Conic : 1;
        const Real c = s.Curvature;
        const Real a1 = s.AsphericCoef[1];
        // The effective paraxial curvature: a sag term a1 h^2 adds 2 a1 to the curvature, so it
        // changes both the power and the sums.
        const Real t = f * (c + 2 * a1);
        const Real cf = f * c;

        const Real phi = t * (n2 - n);
        const Real a2 = a + h * phi;
        const Real b2 = b + hb * phi;
        const Real q = t * n * h - a;
        const Real qb = t * n * hb - b;
        const Real d = a2 / (n2 * n2) - a / (n * n);
        const Real db = b2 / (n2 * n2) - b / (n * n);

        Real* row = tables.Mono[k];
        row[1] = d * h * q * q;
        row[2] = d * h * q * qb;
        row[3] = d * h * qb * qb;
        row[4] = phi / (n * n2);
        row[5] = db * qb + d * hb * qb * qb;
        row[6] = row[3] + row[4];

        if (colour) {
            const Real e = h * (after.Index[m] / n2 - before.Index[m] / n);
            tables.Chroma[k][1] = q * e;
            tables.Chroma[k][2] = qb * e;
        }

        // Departure from the sphere: conic and the h^4 polynomial term.
        if (s.AsphericKind != 0 || s.ConicOn == 1) {
            Real psiBig = 0;
            if (s.ConicOn == 1) psiBig = (conic - 1) * t * t * t;
            if (s.AsphericKind != 0) {
                const Real fa1 = f * a1;
                psiBig += 8 * f * f * f * s.AsphericCoef[2] - 2 * fa1 * (3 * cf * t + 4 * fa1 * fa1);
            }
            const Real psi = (n2 - n) * psiBig;
            row[1] += psi * h * h * h * h;
            row[2] += psi * h * h * h * hb;
            row[3] += psi * h * h * hb * hb;
            row[5] += psi * h * hb * hb * hb;
        }

        // Transfer to the next surface uses the thickness of the medium after surface k and the
        // refracted angles a2, b2.
        const Real e = after.Thickness / (n2 * f);
        h -= e * a2;
        hb -= e * b2;
        a = a2;
        b = b2;
    }

    // The sum row must stay inside the 66 rows, so count may be at most 64.
    for (int col = 1; col <= 6; ++col) {
        tables.Mono[sumRow][col] = 0;
        for (int k = 1; k <= count; ++k) tables.Mono[sumRow][col] += tables.Mono[k][col];
    }
    for (int col = 1; col <= 2; ++col) {
        tables.Chroma[sumRow][col] = 0;
        for (int k = 1; k <= count; ++k) tables.Chroma[sumRow][col] += tables.Chroma[k][col];
    }
}

}  // namespace velm
