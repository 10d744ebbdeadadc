#include "analysis/SpotDiagram.h"

#include <algorithm>
#include <cmath>

#include "analysis/ImagePlane.h"
#include "model/MathHelpers.h"
#include "platform/Errors.h"
#include "trace/D3Ray.h"
#include "trace/OptionScope.h"
#include "trace/PreparedTrace.h"
#include "trace/RayTrace.h"

namespace velm {

TSpotData::TSpotData() : spot_(std::make_unique<TSpotRayTables>()), mtf_(std::make_unique<TSpotRayTables>()) {
    ClearTables();
}

namespace {

void CheckSpotIndex(int field, int line, int ray) {
    if (field < 1 || field > SpotFieldCount || line < 0 || line >= SpotLineCount || ray < 1 || ray > SpotMaxRays)
        throw ERangeError();
}

void CheckMtfSample(int n) {
    if (n < 1 || n > MtfSampleCount) throw ERangeError();
}

void ClearTable(TSpotTable& t) {
    for (auto& field : t.v)
        for (auto& line : field)
            for (Real& x : line) x = 0;
}

void ClearRayTables(TSpotRayTables& t) {
    for (TSpotTable* table : {&t.PosX, &t.PosY, &t.PosZ, &t.DirL, &t.DirM, &t.DirN, &t.SpotY, &t.SpotZ})
        ClearTable(*table);
}

void CheckGridSide(int n) {
    if (n < 2 || n * n > SpotMaxRays) throw ERangeError();
}

// The two records of a computation: one for the system, one for the image plane.
struct SpotRays {
    std::unique_ptr<TD3Ray> ray = std::make_unique<TD3Ray>();
    std::unique_ptr<TD3Ray> cont = std::make_unique<TD3Ray>();
};

// Traces one grid (all rays of one field and line) through the system and on to the
// image plane set up in `scratch`, and stores the rays in `t`. `direction` gives the
// start direction of a ray from its start point. The centre ray is traced without the
// aperture check so that the plot always has its reference.
template <class DirectionOf>
void TraceGrid(TOptSystem& sys, TOptSystem& scratch, int gridSide, Real diameter, int field, int line,
               DirectionOf direction, TSpotRayTables& t, SpotRays& r) {
    const int count = gridSide * gridSide;
    const int centre = count / 2 + 1;
    const TPreparedTrace systemTrace(sys, line), imageTrace(scratch, line);
    for (int j = 1; j <= count; ++j) {
        TD3Ray& ray = *r.ray;
        ray.PupilPos = sys.EntrancePupilPos;
        SpotGridPoint(gridSide, diameter, j, ray.Pos.y, ray.Pos.z);
        ray.Pos.x = 0;
        ray.Dir = direction(ray.Pos);
        bool passed;
        if (j == centre) {
            OptionScope noCheck(sys.RayRangeCheck, 0);
            passed = systemTrace.Trace(sys, ray);
        } else {
            passed = systemTrace.Trace(sys, ray);
        }
        t.PosX.at(field, line, j) = ray.Pos.x;
        t.PosY.at(field, line, j) = ray.Pos.y;
        t.PosZ.at(field, line, j) = ray.Pos.z;
        t.DirL.at(field, line, j) = ray.Dir.x;
        t.DirM.at(field, line, j) = ray.Dir.y;
        t.DirN.at(field, line, j) = ray.Dir.z;
        if (!passed) {
            t.PosZ.at(field, line, j) = FailedRayMark;
            t.SpotY.at(field, line, j) = t.SpotZ.at(field, line, j) = FailedRayMark;
            continue;
        }
        // On to the image plane: a second record starting where the first one ended.
        TD3Ray& cont = *r.cont;
        cont.PupilPos = scratch.EntrancePupilPos;
        cont.Pos = ray.Pos;
        cont.Dir = ray.Dir;
        if (imageTrace.Trace(scratch, cont)) {
            t.SpotY.at(field, line, j) = cont.Pos.y;
            t.SpotZ.at(field, line, j) = cont.Pos.z;
        } else {
            t.SpotY.at(field, line, j) = t.SpotZ.at(field, line, j) = FailedRayMark;
        }
    }
}

}  // namespace

Real TSpotData::SpotY(int field, int line, int ray) const {
    CheckSpotIndex(field, line, ray);
    return spot_->SpotY.at(field, line, ray);
}

Real TSpotData::SpotZ(int field, int line, int ray) const {
    CheckSpotIndex(field, line, ray);
    return spot_->SpotZ.at(field, line, ray);
}

Real TSpotData::MeridionalMTF10(int n) const { CheckMtfSample(n); return MeridionalMtf1[n]; }
Real TSpotData::SagittalMTF10(int n) const { CheckMtfSample(n); return SagittalMtf1[n]; }
Real TSpotData::MeridionalMTF30(int n) const { CheckMtfSample(n); return MeridionalMtf2[n]; }
Real TSpotData::SagittalMTF30(int n) const { CheckMtfSample(n); return SagittalMtf2[n]; }
int TSpotData::MtfPassedCount(int n) const { CheckMtfSample(n); return MtfPassed[n]; }

void TSpotData::ClearTables() {
    ClearRayTables(*spot_);
    ClearRayTables(*mtf_);
    for (int n = 0; n <= MtfSampleCount; ++n) {
        MeridionalMtf1[n] = SagittalMtf1[n] = MeridionalMtf2[n] = SagittalMtf2[n] = 0;
        MtfPassed[n] = 0;
    }
    ImageHeight2 = ImageHeight3 = 0;
}

Real SpotFieldAngle(Real a, int field) {
    switch (field) {
        case 1: return 0;
        case 2: case 6: return -a / 2;
        case 3: case 7: return -a;
        case 4: case 8: return a / 2;
        case 5: case 9: return a;
    }
    throw ERangeError();
}

bool SpotFieldIsSagittal(int field) { return field >= 6; }

Real GridPupilDiameter(const TOptSystem& sys) {
    return sys.BeamDiameter != 0 ? sys.BeamDiameter : sys.Surface(1).Diameter;
}

void SpotGridPoint(int gridSide, Real diameter, int j, Real& y, Real& z) {
    const Real step = diameter / (gridSide - 1);
    y = -diameter / 2 + step * ((j - 1) / gridSide);
    z = -diameter / 2 + step * ((j - 1) % gridSide);
}

namespace {

// Sine and cosine of an MTF phase. The phases reach some hundred radians; reducing them
// by quarter turns first keeps the library on its short path for small arguments.
void PhaseSinCos(Real x, Real& s, Real& c) {
    const Real q = x * (2 / Pi);
    if (!(std::fabs(q) < 1e9L)) {  // a ray far off the plane: the library reduces it
        sincosl(x, &s, &c);
        return;
    }
    const long long turns = static_cast<long long>(q + (q >= 0 ? 0.5L : -0.5L));
    const Real r = x - turns * (Pi / 2);
    Real sr, cr;
    sincosl(r, &sr, &cr);
    switch (turns & 3) {
        case 0: s = sr; c = cr; break;
        case 1: s = cr; c = -sr; break;
        case 2: s = -sr; c = -cr; break;
        default: s = -cr; c = sr; break;
    }
}

// The cosine alone, by the same reduction: one library kernel instead of two, the same
// value as PhaseSinCos gives.
Real PhaseCos(Real x) {
    const Real q = x * (2 / Pi);
    if (!(std::fabs(q) < 1e9L)) return cosl(x);
    const long long turns = static_cast<long long>(q + (q >= 0 ? 0.5L : -0.5L));
    const Real r = x - turns * (Pi / 2);
    switch (turns & 3) {
        case 0: return cosl(r);
        case 1: return -sinl(r);
        case 2: return -cosl(r);
        default: return sinl(r);
    }
}

// Contrast sums of one MTF sample: the meridional pair (cosine and sine of the y phase)
// and the sagittal cosine of the z phase, at two frequencies.
struct MtfSums {
    Real cy1 = 0, sy1 = 0, cz1 = 0, cy2 = 0, sy2 = 0, cz2 = 0;

    // Adds one ray at (dy, dz) from the reference. When the second frequency is three
    // times the first (10 and 30 cycles), its terms come from the triple-angle formulas,
    // which agree with a direct evaluation to the rounding of the phase itself.
    void Add(Real k1, Real k2, bool triple, Real dy, Real dz) {
        Real s, c;
        PhaseSinCos(k1 * dy, s, c);
        cy1 += c;
        sy1 += s;
        const Real cz = PhaseCos(k1 * dz);
        cz1 += cz;
        if (triple) {
            cy2 += c * (4 * c * c - 3);
            sy2 += s * (3 - 4 * s * s);
            cz2 += cz * (4 * cz * cz - 3);
            return;
        }
        PhaseSinCos(k2 * dy, s, c);
        cy2 += c;
        sy2 += s;
        cz2 += PhaseCos(k2 * dz);
    }
};

// Copies the rays of one field and line of the spot tables into the MTF tables.
void CopyGrid(const TSpotRayTables& from, int field, TSpotRayTables& to, int sample, int line, int count) {
    TSpotTable TSpotRayTables::*const tables[] = {&TSpotRayTables::PosX, &TSpotRayTables::PosY, &TSpotRayTables::PosZ,
                                                  &TSpotRayTables::DirL, &TSpotRayTables::DirM, &TSpotRayTables::DirN,
                                                  &TSpotRayTables::SpotY, &TSpotRayTables::SpotZ};
    for (auto table : tables) {
        const Real* src = &(from.*table).v[field - 1][line][0];
        Real* dst = &(to.*table).at(sample, line, 1);
        std::copy(src, src + count, dst);
    }
}

// The spot field traced with exactly the direction of MTF sample n, if there is one:
// samples 1, 5 and 9 (0, -A/2, -A) are fields 1, 2 and 3.
int SpotFieldOfSample(int n) {
    switch (n) {
        case 1: return 1;
        case 5: return 2;
        case 9: return 3;
    }
    return 0;
}

void MtfRaysAndSums(TOptSystem& sys, TOptSystem& scratch, TSpotData& d, bool reuseSpotRays) {
    CheckGridSide(d.GridSide);
    const Real diameter = GridPupilDiameter(sys);
    SetupImageSurfaceSystem(sys, scratch, sys.ImageDistance + d.Defocus);
    SpotRays r;
    TSpotRayTables& t = d.Mtf();
    const int count = d.RayCount();
    const int centre = d.CentreRay();
    const Real k1 = 2 * Pi * d.Nu1, k2 = 2 * Pi * d.Nu2;
    const bool triple = d.Nu2 == 3 * d.Nu1;
    for (int n = 1; n <= MtfSampleCount; ++n) {
        const Real angle = -(d.SpotAngle / 8) * (n - 1);
        const Vec3 dir = MeridionalFieldDirection(angle);
        const int field = reuseSpotRays ? SpotFieldOfSample(n) : 0;
        if (field != 0 && MeridionalFieldDirection(SpotFieldAngle(d.SpotAngle, field)) == dir) {
            // The same rays on the same image plane: no need to trace them twice.
            for (int line = 0; line <= sys.LastLine; ++line) CopyGrid(d.Spot(), field, t, n, line, count);
        } else {
            OptionScope obscured(sys.CentralObscurationOn, 1);
            for (int line = 0; line <= sys.LastLine; ++line)
                TraceGrid(sys, scratch, d.GridSide, diameter, n, line, [&](const Vec3&) { return dir; }, t, r);
        }
        const Real y0 = t.SpotY.at(n, 0, centre), z0 = t.SpotZ.at(n, 0, centre);
        int passed = 0;
        MtfSums sums;
        for (int line = 0; line <= sys.LastLine; ++line) {
            for (int j = 1; j <= count; ++j) {
                const Real y = t.SpotY.at(n, line, j);
                if (IsFailedMark(y)) continue;
                ++passed;
                sums.Add(k1, k2, triple, y0 - y, z0 - t.SpotZ.at(n, line, j));
            }
        }
        d.MtfPassed[n] = passed;
        // No passing ray, or no reference ray to measure from: no contrast to show.
        if (passed == 0 || IsFailedMark(y0)) {
            d.MeridionalMtf1[n] = d.SagittalMtf1[n] = d.MeridionalMtf2[n] = d.SagittalMtf2[n] = 0;
            continue;
        }
        d.MeridionalMtf1[n] = std::sqrt(sums.cy1 * sums.cy1 + sums.sy1 * sums.sy1) / passed;
        d.SagittalMtf1[n] = sums.cz1 / passed;
        d.MeridionalMtf2[n] = std::sqrt(sums.cy2 * sums.cy2 + sums.sy2 * sums.sy2) / passed;
        d.SagittalMtf2[n] = sums.cz2 / passed;
    }
}

}  // namespace

bool ComputeSpots(TOptSystem& sys, TOptSystem& scratch, TSpotData& d, const SpotProgress& progress) {
    if (sys.ObjectDistance > InfinityLimit) return false;
    CheckGridSide(d.GridSide);
    const Real diameter = GridPupilDiameter(sys);
    SetupImageSurfaceSystem(sys, scratch, sys.ImageDistance + d.Defocus);
    SpotRays r;
    {
        OptionScope obscured(sys.CentralObscurationOn, 1);
        for (int field = 1; field <= SpotFieldCount; ++field) {
            const Real angle = SpotFieldAngle(d.SpotAngle, field);
            const Vec3 dir = SpotFieldIsSagittal(field) ? SagittalFieldDirection(angle) : MeridionalFieldDirection(angle);
            for (int line = 0; line <= sys.LastLine; ++line)
                TraceGrid(sys, scratch, d.GridSide, diameter, field, line, [&](const Vec3&) { return dir; },
                          d.Spot(), r);
            if (progress) progress(field);
        }
    }
    const int centre = d.CentreRay();
    d.ImageHeight2 = d.Spot().SpotY.at(2, 0, centre);
    d.ImageHeight3 = d.Spot().SpotY.at(3, 0, centre);
    MtfRaysAndSums(sys, scratch, d, true);
    return true;
}

void ComputeMtf(TOptSystem& sys, TOptSystem& scratch, TSpotData& d) { MtfRaysAndSums(sys, scratch, d, false); }

bool ComputeFiniteSpot(TOptSystem& sys, TOptSystem& scratch, TSpotData& d, Real defocus, Real ox, Real oy, Real oz) {
    if (sys.ObjectDistance <= InfinityLimit) return false;
    CheckGridSide(d.GridSide);
    const Real diameter = GridPupilDiameter(sys);
    SetupImageSurfaceSystem(sys, scratch, sys.ImageDistance + defocus);
    SpotRays r;
    const Real e = sys.EntrancePupilPos - sys.ObjectDistance - ox;
    auto fromObjectPoint = [&](const Vec3& start) {
        Vec3 v{e, start.y - oy, start.z - oz};
        const Real len = std::sqrt(Dot(v, v));
        return (e < 0 ? -1 / len : 1 / len) * v;
    };
    for (int line = 0; line <= sys.LastLine; ++line)
        TraceGrid(sys, scratch, d.GridSide, diameter, 1, line, fromObjectPoint, d.Spot(), r);
    return true;
}

TSpotStats SpotStatistics(const TSpotData& d, int field, int line) {
    CheckSpotIndex(field, line, 1);
    const TSpotRayTables& t = d.Spot();
    const int count = d.RayCount();
    const Real yRef = t.SpotY.at(field, 0, d.CentreRay()), zRef = t.SpotZ.at(field, 0, d.CentreRay());
    TSpotStats s;
    Real sumY = 0, sumZ = 0, sumRef = 0;
    for (int j = 1; j <= count; ++j) {
        const Real y = t.SpotY.at(field, line, j);
        if (IsFailedMark(y)) continue;
        const Real z = t.SpotZ.at(field, line, j);
        ++s.Passed;
        sumY += y;
        sumZ += z;
        if (!IsFailedMark(yRef)) sumRef += (y - yRef) * (y - yRef) + (z - zRef) * (z - zRef);
    }
    if (s.Passed == 0) {
        s.RmsRef = s.RmsCentroid = s.CentroidY = s.CentroidZ = FailedRayMark;
        return s;
    }
    s.CentroidY = sumY / s.Passed;
    s.CentroidZ = sumZ / s.Passed;
    Real sumCentroid = 0;
    for (int j = 1; j <= count; ++j) {
        const Real y = t.SpotY.at(field, line, j);
        if (IsFailedMark(y)) continue;
        const Real dy = y - s.CentroidY, dz = t.SpotZ.at(field, line, j) - s.CentroidZ;
        sumCentroid += dy * dy + dz * dz;
    }
    s.RmsCentroid = std::sqrt(sumCentroid / s.Passed);
    s.RmsRef = IsFailedMark(yRef) ? FailedRayMark : std::sqrt(sumRef / s.Passed);
    return s;
}

}  // namespace velm
